// Field decoding, the grid checks and the re-ordering of listed global grids.

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

#include "console/format.hpp"
#include "console/stop.hpp"
#include "convert/cnv21.hpp"
#include "driver.hpp"
#include "field_decode.hpp"
#include "field_stages.hpp"
#include "gridfile/layout.hpp"
#include "grib1/w3fi63.hpp"
#include "grib1/w3fi63_steps.hpp"
#include "naming/field_naming.hpp"

namespace ingest {

namespace {

void report_decoder_error(int kret, std::int32_t messages_in_run, StageReport& report) {
  const FreeLine error = FreeLine(" ****ERROR IN PROCESSING").i32(kret).i32(messages_in_run);
  report.log.write(error);
  report.con.write(error);
  std::vector<std::string> lines;
  switch (kret) {
    case 1: lines = {"\"GRIB\" NOT FOUND IN FIRST 100 CHARS"}; break;
    case 2: lines = {"\"7777\" NOT IN CORRECT LOCATION"}; break;
    case 3: lines = {"UNPACKED FIELD IS TOO LARGE"}; break;
    case 4: lines = {"GDS/GRID NOT ONE OF CURRENTLY ACCEPTED VALUES"}; break;
    case 5: lines = {"GRID NOT CURRENTLY AVAIL FOR CENTER INDICATED"}; break;
    case 7: lines = {"EDITION INDICATED IN KPDS(18) HAS NOT YET BEEN", "INCLUDED IN THE DECODER"}; break;
    case 8: lines = {"TEMP GDS INDICATED, BUT GDS FLAG IS OFF"}; break;
    case 9: lines = {"GDS INDICATES SIZE MISMATCH WITH STD GRID"}; break;
    case 10: lines = {"INCORRECT CENTER INDICATOR"}; break;
    case 11:
      lines = {"BINARY DATA SECTION (BDS) NOT COMPLETELY PROCESSED", "PROGRAM IS NOT SET TO PROCESS FLAG COMBINATIONS",
               "SHOWN IN OCTETS 4 AND 14"};
      break;
    case 12:
      lines = {"BINARY DATA SECTION (BDS) NOT COMPLETELY PROCESSED", "PROGRAM IS NOT SET TO PROCESS FLAG COMBINATIONS"};
      break;
    default: break;
  }
  for (const auto& l : lines) report.con.write(FreeLine(l));
  for (const auto& l : lines) report.log.write(FreeLine(l));
  ++report.errors;
}

}  // namespace

DecodeSettings ModelRunDriver::ahead_settings() const {
  DecodeSettings settings = decode_settings();
  if (pack_decoded_ahead_) {
    const ParameterTable* parameters = &parameters_;
    settings.pack_ahead = DecodeSettings::PackAhead{
        profile_.store_form, [parameters](std::int32_t parameter) {
          const ParameterTableEntry* entry = parameters->find(parameter);
          return scale_factor(entry != nullptr ? entry->scale_exponent : 0);
        }};
  }
  return settings;
}

void ModelRunDriver::handle_message(MessageAhead& gathered, InputFile& file) {
  // Each field is decoded from exactly the message gathered and what the
  // decode before it in the message hands on; its lines are written when
  // its turn comes, before the stages that follow. Fields past those
  // decoded ahead are decoded here, from the carry of the one before.
  const DecodeSettings settings = decode_settings();
  DecodeCarry carry;
  std::size_t next = 0;
  do {
    stop_at_signal();
    FieldDecode d = next < gathered.fields.size()
                        ? std::move(gathered.fields[next++])
                        : decode_field(gathered.bytes, gathered.edition, settings, carry,
                                       retired_field_ ? &*retired_field_ : nullptr);
    carry = d.carry;
    d.lines.replay(io_);
    if (d.stop) std::rethrow_exception(d.stop);
    run_stages(d, gathered.edition, file);
    pass_on_lines();
    // The field's storage goes to a field decoded later.
    retired_field_.emplace(std::move(d.field));
  } while (carry.onefld);
}

void ModelRunDriver::run_stages(FieldDecode& d, int edition, InputFile& file) {
  StageReport report{con_, log_, error_total_};
  switch (d.outcome) {
    case FieldDecode::Outcome::refused_for_size: refuse_grid_area(profile_, report); return;
    case FieldDecode::Outcome::decoder_error:
      report_decoder_error(d.kret, messages_in_run_, report);
      return;
    case FieldDecode::Outcome::no_field:
    case FieldDecode::Outcome::field: break;
  }
  if (edition == 2) {
    // Fields passed over for their size get the grid-area refusal, as a
    // GRIB1 field does.
    for (int i = 0; i < d.oversized; ++i) refuse_grid_area(profile_, report);
    // No further field: the file in use keeps the grid of the last field
    // that went to it. Taking the empty description of a message without a
    // field of its own (or that of a refused field) for the file's would
    // finish the file under it.
    if (d.outcome == FieldDecode::Outcome::no_field) return;
    if (profile_.log_cnv21_complete) log_.write(FreeLine("CNV21 COMPLETE ").i32(0));
  }
  const DecodedField& field = d.field;
  const std::optional<DecodedGrid> grid = check_field(field, d.grid, profile_, report);
  if (!grid) return;

  const Matching matching = match_field(field, MatchTables{parameters_, models_, levels_, msgs_}, accum_span_, report);
  accum_span_ = matching.accum_span;
  if (matching.level_table_unreadable) level_table_unreadable();
  if (!matching.matched) return;
  const MatchedField& matched = *matching.matched;

  // The grid table of the field's kind is loaded once in each input file.
  const bool with_description = (field.kpds(4) & 128) != 0;
  if (with_description ? !file.grid_loaded : !file.spec_loaded) load_grid_table(with_description, file);
  Placing placing = place_field(field, *grid, matched, grid_table_, placement_, profile_, report);
  placement_ = placing.placement;
  if (!placing.placed) return;

  StoreServices services{profile_, output_dir_, keeper_, labeler_, io_, made_grid_packing_};
  Storing storing = store_field(d.field, *grid, matched, placement_, file.name, services, report);
  placement_ = std::move(storing.placement);
  switch (storing.outcome) {
    case Stored::record_cap:
      record_cap_notice(profile_, msgs_, io_);
      finish_file(keeper_, profile_, io_, true);
      end_run();
    case Stored::no_unique_name: fatal_stop(std::nullopt);
    case Stored::stored:
    case Stored::already_in_file:
    case Stored::slot_limit:
    case Stored::not_square: break;
  }
}

std::optional<DecodedGrid> check_field(const DecodedField& f, DecodedGrid decoded, const IngestProfile& profile,
                                       StageReport& report) {
  auto refuse = [&](std::string_view console, std::string_view log) {
    report.con.write(FreeLine(console));
    report.log.write(FreeLine(log));
    ++report.errors;
    return std::optional<DecodedGrid>();
  };
  if (f.kgds(1) == 0 && f.kgds(9) != f.kgds(10))
    return refuse("UNABLE TO PROCESS IRREGULAR LAT/LON GRIDS ", "UNABLE TO PROCESS IRREGULAR LAT/LON GRIDS ");
  // Words 8 and 9 of every grid type but latitude/longitude are compared;
  // they are the two grid lengths of the polar stereographic and Lambert
  // grids. A Mercator grid holds its two grid lengths in words 12 and 13.
  const int type = f.kgds(1);
  const bool unequal = type == 1 ? f.kgds(12) != f.kgds(13) : f.kgds(8) != f.kgds(9);
  if (type != 0 && unequal)
    return refuse("UNABLE TO PROCESS IRREGULAR GRIDS ", "UNABLE TO PROCESS IRREGULAR GRIDS ");
  if (static_cast<std::int64_t>(f.kgds(2)) * f.kgds(3) == 0)
    return refuse("UNABLE TO PROCESS GRID - NO GDS ", "UNABLE TO PROCESS GRID - NO GDS");
  if (f.kpds(23) == 2) {
    FreeLine kens("KENS   =   ");
    for (int i = 1; i <= 5; ++i) kens.i32(f.kens(i));
    report.log.write(kens);
    if (profile.log_all_ensemble_words) {
      FreeLine kprob("KPROB  =   "), kclust("KCLUST =   "), kmembr("KMEMBR =   ");
      for (int i = 1; i <= 2; ++i) kprob.i32(f.kprob(i));
      for (int i = 1; i <= 16; ++i) kclust.i32(f.kclust(i));
      for (int i = 1; i <= 80; ++i) kmembr.i32(f.kmembr(i));
      report.log.write(kprob);
      report.log.write(kclust);
      report.log.write(kmembr);
    }
  }
  // The navigation follows the scanning mode, so it is given the grid as
  // described; the stored description has the Mercator latitudes exchanged
  // where the profile asks, and the grid number as its last word in the MOS
  // program.
  Kgds& kgds = decoded.kgds;
  kgds = f.kgds_array();
  if (profile.set_kgds100) kgds[99] = f.kpds(3);
  canonical_projection_words(kgds);
  decoded.nav_kgds = kgds;
  if (profile.mercator_swap && kgds[0] == 1 && kgds[10] == 64) std::swap(kgds[3], kgds[6]);
  decoded.nx = kgds[1];
  decoded.ny = kgds[2];
  decoded.npts = static_cast<std::int64_t>(decoded.nx) * decoded.ny;
  // The listed global grids are turned when they are stored, with the rest
  // of the storage order. Grid 4: the model-run program reverses the row
  // order (reversed whole, then each row again), the MOS program mirrors
  // each row.
  decoded.whole_reversed = decoded.rows_mirrored = false;
  if (decoded.npts > 0 && static_cast<std::size_t>(decoded.npts) <= f.capacity()) {
    const int grid = f.kpds(3);
    const auto& list = profile.reversed_grids;
    decoded.whole_reversed = std::find(list.begin(), list.end(), grid) != list.end();
    decoded.rows_mirrored = grid == 4 && decoded.nx > 0 && (decoded.whole_reversed || !profile.grid4_rows_reversed);
  }

  std::string line = " KPDS=";
  const int widths[19] = {3, 3, 4, 4, 4, 4, 6, 4, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4};
  for (int i = 1; i <= 19; ++i) line += fmt_int(f.kpds(i), widths[i - 1]);
  report.log.write(line);
  return decoded;
}

}  // namespace ingest
