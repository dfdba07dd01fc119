#include "naming/field_naming.hpp"

#include <array>
#include <cstdlib>

#include "console/format.hpp"

namespace ingest {

bool FieldDate::nameable() const {
  return month >= 1 && month <= 12 && day >= 0 && day <= 99 && hour >= 0 && hour <= 99 && year2 >= 0;
}

FieldDate run_date(std::int32_t year_of_century, std::int32_t month, std::int32_t day, std::int32_t hour) {
  FieldDate d;
  d.year2 = year_of_century % 100;
  d.year = d.year2 < 50 ? 2000 + d.year2 : 1900 + d.year2;
  d.month = month;
  d.day = day;
  d.hour = hour;
  return d;
}

FieldDate field_date(const DecodedField& f) {
  FieldDate d = run_date(f.kpds(8), f.kpds(9), f.kpds(10), f.kpds(11));
  d.fhour = f.kpds(15) != 0 ? f.kpds(15) : f.kpds(14);
  return d;
}

bool earlier_run(const FieldDate& a, const FieldDate& b) {
  return std::array{a.year, a.month, a.day, a.hour} < std::array{b.year, b.month, b.day, b.hour};
}

bool is_layer_type(int level_type) {
  switch (level_type) {
    case 101: case 104: case 106: case 108: case 110: case 112:
    case 114: case 116: case 121: case 128: case 141:
      return true;
    default:
      return false;
  }
}

LevelOctets level_octets(const DecodedField& f) {
  if (!is_layer_type(f.kpds(6))) return {0, f.kpds(7)};
  return {(f.kpds(7) / 256) % 256, f.kpds(7) % 256};
}

float scale_factor(int exponent) {
  float p = 1.0f;
  for (int i = 0; i < std::abs(exponent); ++i) p *= 10.0f;
  return exponent >= 0 ? p : 1.0f / p;
}

std::string_view month_name(int month) {
  static constexpr std::array<std::string_view, 12> kMonths = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                               "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  return month >= 1 && month <= 12 ? kMonths[static_cast<std::size_t>(month - 1)] : std::string_view("???");
}

std::string file_date_text(const FieldDate& d) {
  return std::string(month_name(d.month)) + fmt_zero(d.day, 2) + fmt_zero(d.year2, 2) + fmt_zero(d.hour, 2);
}

}  // namespace ingest
