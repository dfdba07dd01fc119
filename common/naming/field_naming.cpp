#include "naming/field_naming.hpp"

#include <array>
#include <cstdlib>
#include <limits>

#include "console/format.hpp"

namespace ingest {

bool FieldDate::nameable() const {
  return month >= 1 && month <= 12 && day >= 0 && day <= 99 && hour >= 0 && hour <= 99 && year2 >= 0;
}

namespace {

// One time in hours: `value` counted in `unit`; nullopt when that is not a
// whole number of hours.
std::optional<long long> hours_of(long long value, int unit) {
  if (value == 0) return 0;
  long long seconds = 0;
  switch (unit) {
    case 0: seconds = 60; break;
    case 1: return value;
    case 2: return value * 24;
    case 10: return value * 3;
    case 11: return value * 6;
    case 12: return value * 12;
    case 13: seconds = 900; break;
    case 14: seconds = 1800; break;
    case 254: seconds = 1; break;
    default: return std::nullopt;  // months and longer, or unknown
  }
  if (value * seconds % 3600 != 0) return std::nullopt;
  return value * seconds / 3600;
}

bool fits_stored_hour(int hour) {
  return hour >= std::numeric_limits<std::int16_t>::min() && hour <= std::numeric_limits<std::int16_t>::max();
}

bool fits_int(long long v) { return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max(); }

}  // namespace

bool FieldHours::storable() const { return fits_stored_hour(p1) && fits_stored_hour(p2); }

std::optional<FieldHours> field_hours(const DecodedField& f) {
  const int unit = f.kpds(13);
  const auto p1 = hours_of(f.kpds(14), unit);
  const auto p2 = hours_of(f.kpds(15), unit);
  if (!p1 || !p2 || !fits_int(*p1) || !fits_int(*p2)) return std::nullopt;
  return FieldHours{static_cast<int>(*p1), static_cast<int>(*p2)};
}

FreeLine with_time_words(FreeLine line, const DecodedField& f) {
  for (int word : {13, 14, 15, 16}) line.i32(f.kpds(word));
  return line;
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
  const std::optional<FieldHours> hours = field_hours(f);
  d.whole_hours = hours.has_value();
  if (hours) d.hours = *hours;
  d.fhour = d.hours.stored();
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
