// The field loop over the groups of GRIBDATA.INV: each group is one field in
// up to eight octants. A field that no selected octant holds is passed over;
// otherwise every selected octant must be there; each is read from its
// file at its recorded offset, decoded in full, checked to be the recorded
// field, matched against the tables and placed into the composite, which is
// written when the last selected octant is placed. A refusal of any octant
// abandons the group.

#include <array>
#include <optional>

#include "console/stop.hpp"
#include "platform/io_status.hpp"
#include "program.hpp"

namespace ingest {

namespace {

// The reference run: the newest run date and hour (one a file name can
// hold) of the records in the selected octants' slots of the sorted
// inventory.
std::optional<FieldDate> reference_run(const InventoryFile& sorted, const OctantSelection& selection) {
  std::array<bool, kMaxOctants> selected{};
  for (const OctantPlacement& o : selection.octants) selected[static_cast<std::size_t>(octant_slot(o.letter) - 1)] = true;
  std::optional<FieldDate> newest;
  InventoryRecord r;
  // Record n stands in slot (n - 1) mod 8 + 1 of its group.
  for (std::int64_t n = 1; sorted.read(n, r) == ios::kOk; ++n) {
    const RecordKind kind = record_kind(r);
    if (kind == RecordKind::End) break;
    if (kind != RecordKind::Field || !selected[static_cast<std::size_t>((n - 1) % kMaxOctants)]) continue;
    const FieldDate run = run_date(r.year_of_century(), r.month(), r.day(), r.hour());
    if (run.nameable() && (!newest || earlier_run(*newest, run))) newest = run;
  }
  return newest;
}

}  // namespace

const InventoryRecord& CollectProgram::group_record(InventoryGroup& group, int slot) {
  const InventoryRecord* record = group.slot(slot);
  if (record == nullptr) end_run();
  return *record;
}

void CollectProgram::field_loop() {
  const LinesPassedOnAtExit passed_on{*this};
  // The newest run wherever its groups stand in the sorted inventory, so a
  // stale file of an older run never becomes the reference of the current one.
  run_date_ = reference_run(sorted_, selection_);
  for (std::int64_t igroup = 1;; igroup += kMaxOctants) {
    const LinesPassedOnAtExit group_passed_on{*this};
    stop_at_signal();
    // The group's records are each read once, when first looked at.
    InventoryGroup group(sorted_, igroup);
    // The group's first record that holds a path; none: the next group.
    int first = 0;
    for (int slot = 1; slot <= kMaxOctants && first == 0; ++slot) {
      const RecordKind kind = record_kind(group_record(group, slot));
      if (kind == RecordKind::End) end_run();
      if (kind == RecordKind::Field) first = slot;
    }
    if (first == 0) continue;
    // A field that no selected octant holds is not one of this selection's.
    bool selected_any = false;
    for (const OctantPlacement& o : selection_.octants)
      if (record_kind(group_record(group, octant_slot(o.letter))) == RecordKind::Field) selected_any = true;
    if (!selected_any) continue;

    log_.write(FreeLine());
    both(" *** PROCESSING GRIDDATA.INV REC" + fmt_int(igroup + first - 1, 6) + " - ");
    both(FreeLine().text(group_record(group, first).path));

    bool all_present = true;
    for (const OctantPlacement& o : selection_.octants) {
      const RecordKind kind = record_kind(group_record(group, octant_slot(o.letter)));
      if (kind == RecordKind::End) end_run();
      if (kind != RecordKind::Field) {
        both("     *** OCTET MISSING - FIELD NOT PROCESSED");
        ++error_total_;
        all_present = false;
        break;
      }
    }
    if (!all_present) continue;
    log_.write(FreeLine("     ALL OCTETS PRESENT"));
    process_group(group);
  }
}

void CollectProgram::process_group(InventoryGroup& group) {
  // No point of the composite keeps a value of an earlier grid.
  composite_->fill(0.0f);
  int placed = 0;
  std::optional<MatchedField> last;  // the match of the last octant placed
  for (const OctantPlacement& o : selection_.octants) {
    last = handle_octant(o, group_record(group, octant_slot(o.letter)), group.first(), placed == 0);
    if (!last) return;
    ++placed;
  }
  if (placed > 0 && placed == selection_.noct) write_composite(*last);
}

std::optional<MatchedField> CollectProgram::handle_octant(const OctantPlacement& octant, const InventoryRecord& record,
                                                          std::int64_t group_first, bool names_file) {
  StageReport report{con_, log_, error_total_};
  const int slot = octant_slot(octant.letter);
  const std::optional<RecordedMessage> message =
      read_recorded_message(record, OctantPlace{group_first, slot}, octant_files_, counts_, report);
  if (!message) return std::nullopt;

  OctantDecode decoded = decode_octant(*message, record, slot, std::move(field_), counts_.label_counter, report);
  field_ = std::move(decoded.field);
  if (!decoded.decoded) return std::nullopt;
  const DecodedField& field = field_;
  keep_octant_grid_words(kept_words_, octant_letter(field.kpds(3)),
                         std::span<const std::int32_t, 100>(field.kgds_array()));

  const std::string file_name20 = record.file_name().substr(0, 20);
  const OctantMatching matching =
      match_octant(field, file_name20, MatchTables{parameters_, models_, levels_, msgs_}, run_date_, report);
  run_date_ = matching.run_date;
  if (matching.level_table_unreadable) level_table_unreadable();
  if (!matching.matched) return std::nullopt;
  const MatchedField& matched = *matching.matched;
  matched_tag_ = file_tag(matched, selection_.tag_character());

  // The group's first octant names the output file of its field.
  if (names_file) {
    std::optional<std::string> ensemble_label;
    if (field.kens(1) == 1) ensemble_label = labeler_.label(field.kens_array(), record.file_name());
    name_output_file(output_file_name(matched, sector_letters_, ensemble_label), matched);
  }
  switch (place_octant(field, matched, octant, keeper_, *composite_, report)) {
    case Placing::placed: break;
    case Placing::already_stored: return std::nullopt;
    case Placing::slots_full: end_run();
    case Placing::not_expanded: fatal_stop();
  }
  placed_tag_ = matched_tag_;
  log_.write("        GRIB DATA IN - " + file_name20 + " - PROCESSED ");
  return matched;
}

void CollectProgram::level_table_unreadable() { end_run(exit_status::kFatalStop); }

}  // namespace ingest
