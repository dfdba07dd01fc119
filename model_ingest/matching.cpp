// Field matching: level octets, date and forecast hour, level name,
// parameter, model.

#include "console/format.hpp"
#include "console/stop.hpp"
#include "field_stages.hpp"
#include "naming/field_naming.hpp"

namespace ingest {

std::string input_line(const DecodedField& field, const MatchedField& m, int year) {
  return " INPUT YR/MO/DY/HR/FHR/LVL=" + fmt_int(year, 4) + "/" + fmt_int(m.date.month, 2) + "/" +
         fmt_int(m.date.day, 2) + "/" + fmt_int(m.date.hour, 2) + "/" + fmt_int(m.date.fhour, 3) + "/" + m.level_name +
         " - PARAM=" + fmt_int(field.kpds(5), 3) + "  (" + m.param_name + m.level_name + ")";
}

Matching match_field(const DecodedField& f, const MatchTables& tables, int accum_span, StageReport& report) {
  Matching result;
  result.accum_span = accum_span;
  MatchedField m;
  // The level type and the octets that hold its value.
  m.level_type = static_cast<std::int16_t>(f.kpds(6));
  const LevelOctets octets = level_octets(f);
  // Date and forecast hour; a date that cannot be written in a file name is refused.
  m.date = field_date(f);
  if (!m.date.nameable()) {
    const FreeLine line =
        FreeLine(" ****ERROR INVALID DATE YR/MO/DY/HR =").i32(f.kpds(8)).i32(m.date.month).i32(m.date.day).i32(m.date.hour);
    report.both(line);
    ++report.errors;
    return result;
  }
  // Times that are not whole hours give no forecast hour to store the field at.
  if (!m.date.whole_hours) {
    report.con.write(with_time_words(FreeLine(" FORECAST TIME NOT IN WHOLE HOURS - UNIT/P1/P2/TR ="), f));
    report.log.write(with_time_words(FreeLine(" ****ERROR FORECAST TIME NOT IN WHOLE HOURS - UNIT/P1/P2/TR ="), f));
    ++report.errors;
    return result;
  }
  // Nor do times past the 16-bit forecast hour of the file's index.
  if (!m.date.hours.storable()) {
    report.con.write(with_time_words(FreeLine(" FORECAST HOUR NOT STORABLE IN 16 BITS - UNIT/P1/P2/TR ="), f));
    report.log.write(with_time_words(FreeLine(" ****ERROR FORECAST HOUR NOT STORABLE IN 16 BITS - UNIT/P1/P2/TR ="), f));
    ++report.errors;
    return result;
  }
  // Level name. A level table that cannot be read is named on the console
  // and in the log.
  TeeSink both_sinks(report.con, report.log);
  m.level_name = tables.levels.grblvl(m.level_type, f.kpds(7), octets.o11, octets.o12, both_sinks, tables.msgs);
  if (m.level_name == "????") {
    ++report.errors;
    result.level_table_unreadable = true;
    return result;
  }
  if (m.level_name == "####") {
    report.con.write(FreeLine(" UNKNOWN GRID LEVEL ").i16(m.level_type));
    report.log.write(FreeLine(" ****ERROR  UNKNOWN GRID LEVEL ").i16(m.level_type));
    ++report.errors;
  }
  // Parameter: an accumulation over fewer than ten hours has its span in
  // the name's fourth character. The times are taken in hours.
  m.param_name = "####";
  const ParameterTableEntry* entry = tables.parameters.find(f.kpds(5));
  if (entry != nullptr) {
    m.param_name = entry->name;
    m.scale_exponent = entry->scale_exponent;
    const FieldHours& hours = m.date.hours;
    if (f.kpds(16) == 4) {
      const int span = hours.p2 - hours.p1;
      result.accum_span = span;
      if (span < 10) m.param_name[3] = span < 0 ? '*' : static_cast<char>('0' + span);
    }
    report.log.write(" ACCUM " + fmt_int(hours.p1, 5) + fmt_int(hours.p2, 5) + fmt_int(f.kpds(16), 5) +
                     fmt_int(result.accum_span, 5) + " " + entry->name + " " + m.param_name);
    if (entry->level_override != "    ") m.level_name = entry->level_override;
  }
  // The input line; an unknown parameter is counted and stored unscaled
  // under "####".
  report.log.write(input_line(f, m, m.date.year));
  if (entry == nullptr) {
    report.con.write(FreeLine(" UNKNOWN GRID PARAMETER # ").i32(f.kpds(5)));
    report.log.write(FreeLine(" ****ERROR UNKNOWN GRID PARAMETER # ").i32(f.kpds(5)));
    ++report.errors;
  }
  // Model: a model not in the table is an error and the field is not stored.
  const ModelTableEntry* model = tables.models.find(f.kpds(2));
  if (model == nullptr) {
    report.con.write(input_line(f, m, m.date.year2));
    report.con.write(FreeLine(" UNKNOWN MODEL TYPE # ").i32(f.kpds(2)));
    report.log.write(FreeLine(" ****ERROR  UNKNOWN MODEL TYPE # ").i32(f.kpds(2)));
    ++report.errors;
    return result;
  }
  m.model_code = model->code;
  result.matched = std::move(m);
  return result;
}

}  // namespace ingest
