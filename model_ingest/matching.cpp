// Field matching: level octets, date and forecast hour, level name,
// parameter, model.

#include "console/format.hpp"
#include "console/stop.hpp"
#include "driver.hpp"
#include "naming/field_naming.hpp"

namespace ingest {

std::string ModelRunDriver::input_line(int year) const {
  return " INPUT YR/MO/DY/HR/FHR/LVL=" + fmt_int(year, 4) + "/" + fmt_int(month_, 2) + "/" + fmt_int(day_, 2) + "/" +
         fmt_int(hour_, 2) + "/" + fmt_int(fhour_, 3) + "/" + level_name_ + " - PARAM=" + fmt_int(field_.kpds(5), 3) +
         "  (" + param_name_ + level_name_ + ")";
}

bool ModelRunDriver::match_field() {
  const DecodedField& f = field_;
  // 1. Level octets.
  level_type_ = static_cast<std::int16_t>(f.kpds(6));
  const LevelOctets octets = level_octets(f);
  // 2. Date and forecast hour.
  const FieldDate date = field_date(f);
  year2_ = date.year2;
  year_ = date.year;
  month_ = date.month;
  day_ = date.day;
  hour_ = date.hour;
  fhour_ = date.fhour;
  // A date that cannot be written in a file name is refused.
  if (!date.nameable()) {
    const FreeLine line = FreeLine(" ****ERROR INVALID DATE YR/MO/DY/HR =").i32(f.kpds(8)).i32(month_).i32(day_).i32(hour_);
    both(line);
    ++error_total_;
    return false;
  }
  // 3. Level name.
  // A level table that cannot be read is named on the console and in the log.
  TeeSink both_sinks(con_, log_);
  level_name_ = levels_.grblvl(level_type_, f.kpds(7), octets.o11, octets.o12, both_sinks, msgs_);
  if (level_name_ == "????") {
    ++error_total_;
    level_table_unreadable();
  }
  if (level_name_ == "####") {
    con_.write(FreeLine(" UNKNOWN GRID LEVEL ").i16(level_type_));
    log_.write(FreeLine(" ****ERROR  UNKNOWN GRID LEVEL ").i16(level_type_));
    ++error_total_;
  }
  // 4. Parameter.
  param_name_ = "####";
  const ParameterTableEntry* entry = parameters_.find(f.kpds(5));
  if (entry != nullptr) {
    param_name_ = entry->name;
    scale_exponent_ = entry->scale_exponent;
    if (f.kpds(16) == 4) {
      accum_span_ = f.kpds(15) - f.kpds(14);
      if (accum_span_ < 10) param_name_[3] = accum_span_ < 0 ? '*' : static_cast<char>('0' + accum_span_);
    }
    log_.write(" ACCUM " + fmt_int(f.kpds(14), 5) + fmt_int(f.kpds(15), 5) + fmt_int(f.kpds(16), 5) +
               fmt_int(accum_span_, 5) + " " + entry->name + " " + param_name_);
    if (entry->level_override != "    ") level_name_ = entry->level_override;
  } else {
    // An unknown parameter is stored unscaled under "####".
    scale_exponent_ = 0;
  }
  // 5. The input line.
  log_.write(input_line(year_));
  // 6. Unknown parameter: counted, the field goes on.
  if (entry == nullptr) {
    con_.write(FreeLine(" UNKNOWN GRID PARAMETER # ").i32(f.kpds(5)));
    log_.write(FreeLine(" ****ERROR UNKNOWN GRID PARAMETER # ").i32(f.kpds(5)));
    ++error_total_;
  }
  // 7. Model.
  const ModelTableEntry* model = models_.find(f.kpds(2));
  if (model == nullptr) {
    con_.write(input_line(year2_));
    con_.write(FreeLine(" UNKNOWN MODEL TYPE # ").i32(f.kpds(2)));
    log_.write(FreeLine(" ****ERROR  UNKNOWN MODEL TYPE # ").i32(f.kpds(2)));
    ++error_total_;
    return false;
  }
  model_code_ = model->code;
  return true;
}

}  // namespace ingest
