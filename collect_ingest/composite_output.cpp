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

constexpr std::size_t kNameChars = 24;

bool blank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

}  // namespace

std::string CollectProgram::output_name() const {
  return keeper_.current_name([this](int letter) { return lettered_output_name(letter); });
}

std::string CollectProgram::lettered_output_name(int retry) const {
  std::string name = file_date_text(matched_.date) + "." + matched_.model_code + "-";
  const std::string letters(trim_right(sector_letters_));
  if (field_.kens(1) == 1) {
    name += ens_label_;
    if (!letters.empty()) name += letters.size() == 1 ? letters : std::string{letters.front(), letters.back()};
  } else {
    name += letters;
  }
  name = pad_right(name, kNameChars);
  if (retry > 0) name[4] = static_cast<char>('A' + retry - 1);
  return name;
}

void CollectProgram::name_output_file() {
  for (;;) {
    const std::string name = output_name();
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
      name_in_force_ = std::string(kNameChars, ' ');
      continue;
    }
    open_output_file();
    return;
  }
}

void CollectProgram::open_output_file() {
  GridFileHeader expected;
  expected.tag = make_name4(file_tag_);
  expected.grw = geometry_.grw;
  expected.first_column = 1;
  expected.last_column = static_cast<std::int16_t>(composite_->nxc());
  expected.first_row = 1;
  expected.last_row = static_cast<std::int16_t>(composite_->nyc());
  expected.year = static_cast<std::int16_t>(matched_.date.year);
  expected.month = static_cast<std::int16_t>(matched_.date.month);
  expected.day = static_cast<std::int16_t>(matched_.date.day);
  expected.hour = static_cast<std::int16_t>(matched_.date.hour);
  expected.kgds = composite_kgds_;
  const KeeperOpen opened = keeper_.open([this](int letter) { return lettered_output_name(letter); },
                                         output_dir_.text, expected, geometry_);
  if (opened == KeeperOpen::no_unique_name) fatal_stop();
  run_date_ = matched_.date;
  name_in_force_ = keeper_.name();
}

bool CollectProgram::check_and_place(const OctantPlacement& octant) {
  if (keeper_.slots_full()) {
    both("   ****GRID NOT PROCESSED-" + fmt_int(kSlotLimit, 7) + " FIELD LIMIT EXCEEDED");
    ++error_total_;
    end_run();
  }
  const Name4 pname = make_name4(matched_.param_name);
  const Name4 lname = make_name4(matched_.level_name);
  if (keeper_.holds_grid(pname, lname, static_cast<std::int16_t>(matched_.date.fhour))) {
    both("     FIELD ALREADY PRESENT - NOT PROCESSED");
    return false;
  }
  const int iflag = field_.kpds(3) <= 40 ? 1 : -1;
  const std::span<const float> thinned(field_.data().data(), kThinnedPoints);
  if (THICKN(thinned, full_octant_, kOctantSide, kOctantSide, iflag) != ThicknStatus::Expanded) {
    both(FreeLine("     ERROR EXPANDING GRID DATA"));
    fatal_stop();
  }
  G2P_STUF(full_octant_, kOctantSide, kOctantSide, *composite_, octant.x_offset, octant.y_offset);
  last_octant_tag_ = file_tag_;
  ++placed_;
  return true;
}

void CollectProgram::write_composite() {
  const OctantComposite& c = *composite_;
  const AddedGrid added =
      keeper_.add_grid(composite_->segments(), c.nxc(), c.nyc(), scale_factor(matched_.scale_exponent),
                       make_name4(matched_.param_name), make_name4(matched_.level_name), matched_.date.fhour);
  if (added.first_in_file) {
    describe_composite();
    keeper_.note_grid(keeper_.tag(), composite_kgds_);
    add_composite_geometry(*composite_, composite_kgds_, selection_.first_row_latitude,
                           GeometryTarget{keeper_.file(), keeper_.inventory(), keeper_.date(), kSlotLimit}, io_);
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
  log_.write(FreeLine("CALLING ADINV: CMODEL = ").text(file_tag_));
  log_.write(FreeLine("CALLING ADINV: CMODELA = ").text(last_octant_tag_));
  const std::string path = output_path();
  keeper_.finish();
  con_.write(FreeLine());
  summary(at_end, path);
}

void CollectProgram::summary(bool at_end, const std::string& path) {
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
        msgs_.twait(paused_ ? -1 : -3);
        paused_ = true;
      }
    }
  }
}

}  // namespace ingest
