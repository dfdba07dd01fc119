// The stages of one octant after its message is read: decoding and checking,
// matching, naming its field's output file, placing it into the composite.

#include <algorithm>
#include <span>
#include <utility>

#include "console/format.hpp"
#include "convert/cnv21.hpp"
#include "field_title.hpp"
#include "grib1/w3fi63.hpp"
#include "grib1/w3fi63_steps.hpp"
#include "octant_stages.hpp"
#include "platform/paths.hpp"

namespace ingest {

namespace {

// The decoded field is what its inventory record says: centre, model,
// parameter, level, run date and times in hours, and for an ensemble record
// its type, member and product.
bool is_recorded_field(const DecodedField& f, const InventoryRecord& r) {
  const std::optional<FieldHours> hours = field_hours(f);
  const bool same = f.kpds(1) == r.centre() && f.kpds(2) == r.process() && f.kpds(5) == r.parameter() &&
                    f.kpds(6) == r.level_type() && f.kpds(7) == r.level() && f.kpds(8) == r.year_of_century() &&
                    f.kpds(9) == r.month() && f.kpds(10) == r.day() && f.kpds(11) == r.hour() && hours &&
                    hours->p1 == r.forecast_hour() && hours->p2 == r.p2();
  if (!same) return false;
  if (r.kens(1) != 1) return true;
  for (int i = 1; i <= 4; ++i)
    if (f.kens(i) != r.kens(i)) return false;
  return true;
}

}  // namespace

OctantDecode decode_octant(const RecordedMessage& message, const InventoryRecord& record, int slot,
                           DecodedField field, std::int32_t label_counter, StageReport& report) {
  OctantDecode r{std::move(field)};
  DecodedField& f = r.field;
  f.kpds_array().fill(0);
  const std::span<const std::uint8_t> msg(message.bytes);
  if (message.edition == 2) {
    bool onefld = record.onefld();
    std::int32_t ifld = record.fields_before();
    f.clear_ensemble();  // non-ensemble templates leave them alone
    const Cnv21Result c = CNV21(msg, f, onefld, ifld, false, LatLonRows::as_coded, report.io());
    if (c.iret != Cnv21Status::kField || ifld != record.fields_before() + 1) {
      refuse_as_read_error(report);
      return r;
    }
  } else {
    const Kret kret = W3FI63(msg, f, report.io(), false);
    if (kret != Kret::Ok) {
      const FreeLine line = FreeLine(" ****ERROR IN GRIB 1 PROCESSING").i32(kret_value(kret)).i32(kret_value(kret));
      report.log.write(line);
      report.con.write(line);
      refuse_as_read_error(report);
      return r;
    }
    const std::size_t head = std::min<std::size_t>(8, msg.size());
    std::string title;
    const TitleStatus status = W3FP11(msg.first(head), msg.subspan(head), title, report.log);
    for (const std::string& line : title_log_lines(status, record_label(label_counter), msg.subspan(head), title,
                                                   static_cast<std::int32_t>(message.length)))
      report.log.write(line);
  }
  // The octant must be the one of its slot, with the thinned octant's points,
  // and the field the one the inventory recorded.
  if (f.kpds(3) != kFirstOctantGrid + slot - 1 || gds_point_count(f) != kThinnedPoints) {
    refuse_as_read_error(report);
    return r;
  }
  if (!is_recorded_field(f, record)) {
    FreeLine line(" ****ERROR FIELD IS NOT THE ONE RECORDED IN THE INVENTORY - KPDS(1,2,5-11,14,15) =");
    for (int w : {1, 2, 5, 6, 7, 8, 9, 10, 11, 14, 15}) line.i32(f.kpds(w));
    report.log.write(line);
    refuse_as_read_error(report);
    return r;
  }
  f.kgds(5) = reduce_longitude(f.kgds(5));
  f.kgds(8) = reduce_longitude(f.kgds(8));
  r.decoded = true;
  return r;
}

OctantMatching match_octant(const DecodedField& f, std::string_view file_name20, const MatchTables& tables,
                            std::optional<FieldDate> run_date, StageReport& report) {
  OctantMatching result;
  result.run_date = run_date;
  if (f.kpds(23) == 2) {
    report.log.write(FreeLine("KPDS(23) = ").i32(f.kpds(23)));
    FreeLine kens("KENS   =   ");
    for (int i = 1; i <= 5; ++i) kens.i32(f.kens(i));
    report.log.write(kens);
  }
  MatchedField m;

  // Date. A date that no file name can hold is refused before it becomes
  // the run's.
  m.date = field_date(f);
  const FieldDate& d = m.date;
  if (!d.nameable()) {
    report.both(FreeLine(" ****ERROR INVALID DATE YR/MO/DY/HR =").i32(f.kpds(8)).i32(d.month).i32(d.day).i32(d.hour));
    ++report.errors;
    return result;
  }
  if (!result.run_date) result.run_date = d;
  const FieldDate& run = *result.run_date;
  if (d.hour != run.hour || d.day != run.day || d.year != run.year || d.month != run.month) {
    report.log.write("     NOT PROCESSED/DATE MISMATCH - YR/MO/DA/HR=" + fmt_int(d.year, 4) + fmt_int(d.month, 4) +
                     fmt_int(d.day, 4) + fmt_int(d.hour, 4));
    ++report.errors;
    return result;
  }

  // Level. A level table that cannot be read is named on the console and
  // in the log.
  const LevelOctets octets = level_octets(f);
  TeeSink both_sinks(report.con, report.log);
  m.level_name = tables.levels.grblvl(f.kpds(6), f.kpds(7), octets.o11, octets.o12, both_sinks, tables.msgs);
  if (m.level_name == "????") {
    ++report.errors;
    result.level_table_unreadable = true;
    return result;
  }
  if (m.level_name == "####") {
    report.con.write(FreeLine("     UNKNOWN GRID LEVEL ").i32(f.kpds(6)));
    report.log.write(FreeLine("     *ERROR* UNKNOWN GRID LEVEL ").i32(f.kpds(6)));
    ++report.errors;
  }
  report.both("     YR/MO/DY/HR/FHR/LVL=" + fmt_int(d.year, 4) + "/" + fmt_int(d.month, 4) + "/" + fmt_int(d.day, 4) +
              "/" + fmt_int(d.hour, 4) + "/" + fmt_int(d.fhour, 4) + "/" + m.level_name +
              " - PARAM=" + fmt_int(f.kpds(5), 4));

  // Parameter.
  const ParameterTableEntry* entry = tables.parameters.find(f.kpds(5));
  if (entry == nullptr) {
    ++report.errors;
    report.log.write(FreeLine("     *ERROR* UNKNOWN GRID PARAMETER # ").i32(f.kpds(5)));
    return result;
  }
  m.param_name = pad_right(entry->name, 4);
  m.scale_exponent = entry->scale_exponent;
  if (entry->level_override != "    ") m.level_name = pad_right(entry->level_override, 4);
  report.both("     INFILE=" + std::string(file_name20) + "=> " + m.param_name + " " + m.level_name +
              fmt_int(d.year, 5) + fmt_int(d.month, 5) + fmt_int(d.day, 5) + fmt_int(d.hour, 5) + fmt_int(d.fhour, 4));

  // Model.
  const ModelTableEntry* model = tables.models.find_any(f.kpds(2));
  if (model == nullptr) {
    ++report.errors;
    report.log.write(FreeLine("     *ERROR* UNKNOWN MODEL TYPE #").i32(f.kpds(2)));
    return result;
  }
  m.model_code = pad_right(model->code, 3);
  result.matched = std::move(m);
  return result;
}

std::string file_tag(const MatchedField& matched, char tag_character) { return matched.model_code + tag_character; }

std::string output_file_name(const MatchedField& matched, std::string_view sector_letters,
                             const std::optional<std::string>& ensemble_label) {
  std::string name = file_date_text(matched.date) + "." + matched.model_code + "-";
  const std::string letters(trim_right(sector_letters));
  if (ensemble_label) {
    name += *ensemble_label;
    if (!letters.empty()) name += letters.size() == 1 ? letters : std::string{letters.front(), letters.back()};
  } else {
    name += letters;
  }
  return pad_right(name, kOutputNameChars);
}

std::string with_retry_letter(std::string name, int retry) {
  if (retry > 0) name[4] = static_cast<char>('A' + retry - 1);
  return name;
}

Placing place_octant(const DecodedField& field, const MatchedField& matched, const OctantPlacement& octant,
                     const GridFileKeeper& keeper, OctantComposite& composite, StageReport& report) {
  if (keeper.slots_full()) {
    report.both("   ****GRID NOT PROCESSED-" + fmt_int(keeper.slot_limit(), 7) + " FIELD LIMIT EXCEEDED");
    ++report.errors;
    return Placing::slots_full;
  }
  if (keeper.holds_grid(make_name4(matched.param_name), make_name4(matched.level_name),
                        static_cast<std::int16_t>(matched.date.fhour))) {
    report.both("     FIELD ALREADY PRESENT - NOT PROCESSED");
    return Placing::already_stored;
  }
  // Grids 37 to 40 are the northern octants, 41 to 44 the southern.
  const int iflag = field.kpds(3) <= kFirstOctantGrid + 3 ? 1 : -1;
  const std::span<const float> thinned(field.data().data(), kThinnedPoints);
  std::vector<float> full(static_cast<std::size_t>(kOctantSide) * kOctantSide, 0.0f);
  if (THICKN(thinned, full, kOctantSide, kOctantSide, iflag) != ThicknStatus::Expanded) {
    report.both(FreeLine("     ERROR EXPANDING GRID DATA"));
    return Placing::not_expanded;
  }
  G2P_STUF(full, kOctantSide, kOctantSide, composite, octant.x_offset, octant.y_offset);
  return Placing::placed;
}

}  // namespace ingest
