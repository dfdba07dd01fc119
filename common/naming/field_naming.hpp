#pragma once
// The pieces every ingest program names a field with: its run date and
// forecast hour, the level octets the level table reads, the scale factor of
// a parameter's exponent and the month names of output file names.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/format.hpp"
#include "grib1/decoded_field.hpp"

namespace ingest {

// The times of a field in hours. P1 and P2 (KPDS(14), KPDS(15)) count in
// the unit KPDS(13) (WMO code table 4: minute 0, hour 1, day 2, 3, 6 and 12
// hours 10 to 12, 15 and 30 minutes 13 and 14, second 254).
struct FieldHours {
  int p1 = 0, p2 = 0;
  // The forecast hour a field is stored at: P2 when it is not 0, else P1.
  int stored() const { return p2 != 0 ? p2 : p1; }
  // Whether both times fit the 16-bit forecast hour of a GridFile's index
  // entry (-32,768 to 32,767); a field whose times do not is not stored.
  bool storable() const;
};
// The times in hours, or nullopt when one of them is not a whole number of
// hours, is counted in months, years or longer (which have no fixed length)
// or in a unit the table does not hold. A time of 0 is hour 0 in any unit.
std::optional<FieldHours> field_hours(const DecodedField& f);

// A refusal line with the field's time words KPDS(13) to KPDS(16) (unit,
// P1, P2, time range) after its text.
FreeLine with_time_words(FreeLine line, const DecodedField& f);

// The run date and forecast hour of a field (KPDS(8) to KPDS(11) and its
// times in hours). Two-digit years below 50 are of the 2000s.
struct FieldDate {
  int year = 0, year2 = 0, month = 0, day = 0, hour = 0, fhour = 0;
  FieldHours hours;         // fhour is hours.stored()
  bool whole_hours = true;  // false: the times are not whole hours (hours and fhour are then 0)
  // A date every output file name can hold: month 1 to 12, day and hour of
  // two digits.
  bool nameable() const;
};
FieldDate field_date(const DecodedField& f);
// The run date alone (forecast hour 0) from KPDS(8) to KPDS(11).
FieldDate run_date(std::int32_t year_of_century, std::int32_t month, std::int32_t day, std::int32_t hour);
// Whether run `a` is older than run `b`: by year, month, day and hour.
bool earlier_run(const FieldDate& a, const FieldDate& b);

// A field as the tables name it: the matching stage's result.
struct MatchedField {
  FieldDate date;
  int level_type = 0;
  std::string level_name = "    ";
  std::string param_name = "####";
  int scale_exponent = 0;
  std::string model_code = "   ";
};

// Level types whose KPDS(7) holds a layer: its top and bottom in octets 11 and 12.
bool is_layer_type(int level_type);
// Octets 11 and 12 of the level as the level table reads them: split for a
// layer type, else 0 and KPDS(7).
struct LevelOctets {
  int o11 = 0, o12 = 0;
};
LevelOctets level_octets(const DecodedField& f);

// 10 to the power `exponent`, in single precision as the stored scale.
float scale_factor(int exponent);

// "JAN" .. "DEC" for months 1 to 12.
std::string_view month_name(int month);
// "MMMDDYYHH": the date part of an output file name.
std::string file_date_text(const FieldDate& d);

}  // namespace ingest
