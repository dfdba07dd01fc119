// Composite output: the file a field goes into (named by its date, model,
// octant letters and ensemble label), opening or creating it, refusing
// fields it already holds, writing the composite and, for a new file, its
// geometry grids; finishing a file with its index and its summary by
// forecast hour; the end of the run.

#include <cmath>
#include <filesystem>

#include "composite_geometry.hpp"
#include "console/stop.hpp"
#include "naming/field_naming.hpp"
#include "platform/io_status.hpp"
#include "platform/paths.hpp"
#include "program.hpp"

namespace ingest {

namespace {

bool blank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

}  // namespace

void CollectProgram::name_output_file(const std::string& plain, const MatchedField& matched) {
  const LetteredName lettered = [&plain](int letter) { return with_retry_letter(plain, letter); };
  for (;;) {
    const std::string name = keeper_.current_name(lettered);
    const std::string path = output_dir_.text + name;
    const bool unset = !name_in_force_.has_value();
    const bool previous_blank = !unset && blank(*name_in_force_);
    if (!unset && *name_in_force_ == name) {
      log_.write(" ... OUTPUT FILE= " + keeper_.log_path(path));
      return;
    }
    if (previous_blank) {
      con_.write(" *****  OUTPUT FILE NAME >> " + name);
      log_.write(" ... OUTPUT FILE= " + keeper_.log_path(path));
    } else {
      con_.write(" ***** NEW OUTPUT FILE NAME >> " + name);
      log_.write(" ... NEW OUTPUT FILE= " + keeper_.log_path(path));
    }
    if (file_in_use() && !unset && !previous_blank) {
      con_.write(" " + std::string(15, '-'));
      finish_file(false);
      name_in_force_ = std::string(kOutputNameChars, ' ');
      continue;
    }
    open_output_file(plain, matched);
    return;
  }
}

void CollectProgram::open_output_file(const std::string& plain, const MatchedField& matched) {
  GridFileHeader expected;
  expected.tag = make_name4(file_tag(matched, selection_.tag_character()));
  expected.grw = geometry_.grw;
  expected.first_column = 1;
  expected.last_column = static_cast<std::int16_t>(composite_->nxc());
  expected.first_row = 1;
  expected.last_row = static_cast<std::int16_t>(composite_->nyc());
  expected.year = static_cast<std::int16_t>(matched.date.year);
  expected.month = static_cast<std::int16_t>(matched.date.month);
  expected.day = static_cast<std::int16_t>(matched.date.day);
  expected.hour = static_cast<std::int16_t>(matched.date.hour);
  expected.kgds = composite_kgds_;
  const KeeperOpen opened = keeper_.open([&plain](int letter) { return with_retry_letter(plain, letter); },
                                         output_dir_.text, expected, geometry_);
  if (opened == KeeperOpen::no_unique_name) fatal_stop();
  run_date_ = matched.date;
  name_in_force_ = keeper_.name();
}

void CollectProgram::write_composite(const MatchedField& matched) {
  const OctantComposite& c = *composite_;
  const AddedGrid added =
      keeper_.add_grid(composite_->segments(), c.nxc(), c.nyc(), scale_factor(matched.scale_exponent),
                       make_name4(matched.param_name), make_name4(matched.level_name), matched.date.fhour);
  if (added.first_in_file) {
    describe_composite();
    keeper_.note_grid(keeper_.tag(), composite_kgds_);
    add_composite_geometry(*composite_, composite_kgds_, selection_.first_row_latitude, keeper_, io_);
  }
}

void CollectProgram::describe_composite() {
  const OctantComposite& c = *composite_;
  const bool table_row =
      composite_grid_description(sector_letters_, kept_words_, c.nxc(), c.nyc(), composite_kgds_, log_);
  const std::int32_t words[4] = {composite_kgds_[3], composite_kgds_[4], composite_kgds_[6], composite_kgds_[7]};
  if (table_row && describes_layout(words, layout_)) return;
  // Resolution flags and scanning mode are the octants' own (those of the
  // first selected octant), the points those of the layout.
  const auto& first = kept_words_[static_cast<std::size_t>(selection_.octants.front().letter - 'I')].words;
  composite_kgds_[3] = layout_.la1;
  composite_kgds_[4] = layout_.lo1;
  composite_kgds_[5] = first[2];
  composite_kgds_[6] = layout_.la2;
  composite_kgds_[7] = layout_.lo2;
  composite_kgds_[10] = first[5];
  log_.write(FreeLine("GRID DESCRIPTION FROM THE OCTANT LAYOUT"));
  FreeLine all("GDS = ");
  for (std::int32_t w : composite_kgds_) all.i32(w);
  log_.write(all);
}

void CollectProgram::finish_file(bool at_end) {
  log_.write(FreeLine("CALLING ADINV: CMODEL = ").text(matched_tag_));
  log_.write(FreeLine("CALLING ADINV: CMODELA = ").text(placed_tag_));
  const std::string path = output_path();
  keeper_.finish();
  con_.write(FreeLine());
  summary(at_end, path);
}

void CollectProgram::summary(bool at_end, const std::string& path) {
  bool paused = false;  // the first pause is longer
  std::string sectors = " ----    DATA PROCESSED FOR SECTORS ";
  for (const OctantPlacement& o : selection_.octants) sectors += std::string{o.letter, ','};
  for (const HourGrids& hour : keeper_.grids_by_hour(240)) {
    const auto& entries = hour.entries;
    for (std::size_t i = 0; i < entries.size(); i += 8) {
      if (i % 160 == 0) {
        both(sectors);
        both(" AT FORECAST HOUR" + fmt_int(hour.fhour, 4) + " -- IN FILE - " + pad_right(path, 45));
      }
      std::string line;
      const std::size_t end = std::min(entries.size(), i + 8);
      for (std::size_t k = i; k < end; ++k) line += " " + std::string(view(entries[k].pname)) + std::string(view(entries[k].lname));
      both(line);
      if (at_end && (end == entries.size() || end % 160 == 0)) {
        con_.write(FreeLine(" ** Press  [PAUSE]  to view screen ** "));
        con_.write(FreeLine());
        msgs_.twait(paused ? -1 : -3);
        paused = true;
      }
    }
  }
}

}  // namespace ingest
