// Composite output: the file a field goes into (named by its date, model,
// octant letters and ensemble label), opening or creating it, refusing
// fields it already holds, writing the composite and, for a new file, its
// geometry grids; finishing a file with its index and its summary by
// forecast hour; the end of the run.

#include <cmath>
#include <filesystem>

#include "composite_geometry.hpp"
#include "console/stop.hpp"
#include "gridfile/fexist.hpp"
#include "platform/io_status.hpp"
#include "platform/paths.hpp"
#include "program.hpp"

namespace ingest {

namespace {

constexpr const char* kMonths[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                     "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
constexpr std::size_t kNameChars = 24;
constexpr std::size_t kPathField = 50;

float scale_of(int exponent) {
  float p = 1.0f;
  for (int i = 0; i < std::abs(exponent); ++i) p *= 10.0f;
  return exponent >= 0 ? p : 1.0f / p;
}

bool blank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

// The path in its 50-character field: padded, never cut.
std::string path_field(const std::string& path) { return path.size() < kPathField ? pad_right(path, kPathField) : path; }

}  // namespace

std::string CollectProgram::output_name() const {
  // The retry letter belongs to the file it was found for: a field whose own
  // name differs (if only in the day digit the letter replaces) names
  // another file.
  const std::string plain = lettered_output_name(0);
  return retry_ > 0 && plain == open_plain_name_ ? lettered_output_name(retry_) : plain;
}

std::string CollectProgram::lettered_output_name(int retry) const {
  std::string name = std::string(kMonths[month_ - 1]) + fmt_zero(day_, 2) + fmt_zero(year2_, 2) + fmt_zero(hour_, 2) +
                     "." + model_code_ + "-";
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
      log_.write(" ... OUTPUT FILE= " + path_field(path));
      return;
    }
    if (previous_blank) {
      con_.write(" *****  OUTPUT FILE NAME >> " + name);
      log_.write(" ... OUTPUT FILE= " + path_field(path));
    } else {
      con_.write(" ***** NEW OUTPUT FILE NAME >> " + name);
      log_.write(" ... NEW OUTPUT FILE= " + path_field(path));
    }
    if (file_in_use() && file_.nrec >= 3 && !unset && !previous_blank) {
      con_.write(" " + std::string(15, '-'));
      finish_file(false);
      retry_ = 0;
      name_in_force_ = std::string(kNameChars, ' ');
      continue;
    }
    open_output_file(name, path);
    return;
  }
}

void CollectProgram::open_output_file(std::string name, std::string path) {
  file_.close();
  const std::string plain = lettered_output_name(0);
  if (plain != open_plain_name_) retry_ = 0;
  for (;;) {
    GridFileHeader expected;
    expected.tag = make_name4(file_tag_);
    expected.grw = geometry_.grw;
    expected.first_column = 1;
    expected.last_column = static_cast<std::int16_t>(composite_->nxc());
    expected.first_row = 1;
    expected.last_row = static_cast<std::int16_t>(composite_->nyc());
    expected.year = static_cast<std::int16_t>(year_);
    expected.month = static_cast<std::int16_t>(month_);
    expected.day = static_cast<std::int16_t>(day_);
    expected.hour = static_cast<std::int16_t>(hour_);
    expected.kgds = composite_kgds_;
    const FexistResult r = FEXIST(path, expected, kSlotLimit, inventory_, file_, io_, 1, kCollectedStore);
    // A file of that name that FEXIST cannot use (older layout, unreadable)
    // is not overwritten: it is a misfit like the others.
    const bool exists = entry_present(path);
    if (r.status == FexistStatus::kNoFile && !exists) {
      inventory_.clear();
      file_.start_new(expected, geometry_, kCollectedStore);
      break;
    }
    if (r.status == FexistStatus::kMatch) {
      both(FreeLine(" EXISTING OUTPUT FILE RE-OPENED"));
      break;
    }
    both(FreeLine(" FILE ALREADY EXISTS WITH DIFFERENT MODEL SPECS"));
    ++retry_;
    if (retry_ >= 26) {
      both(FreeLine(" UNIQUE FILE NAME NOT AVAILABLE - DELETE FILES"));
      fatal_stop();
    }
    name[4] = static_cast<char>('A' + retry_ - 1);
    path = output_dir_.text + name;
    con_.write(" ***** ... TRYING OUTPUT FILE NAME >> " + name);
    log_.write(" ... TRYING OUTPUT FILE= " + path_field(path));
  }
  ref_year_ = year_;
  ref_month_ = month_;
  ref_day_ = day_;
  ref_hour_ = hour_;
  name_in_force_ = name;
  open_plain_name_ = plain;
  path_ = std::string(trim_right(path));
  open_tag_ = file_tag_;
  file_date_ = GridDate{year_, month_, day_, hour_};
}

bool CollectProgram::check_and_place(const OctantPlacement& octant) {
  if (file_.nrec > kSlotLimit) {
    both("   ****GRID NOT PROCESSED-" + fmt_int(kSlotLimit, 7) + " FIELD LIMIT EXCEEDED");
    ++error_total_;
    end_run();
  }
  const Name4 pname = make_name4(param_name_);
  const Name4 lname = make_name4(level_name_);
  if (inventory_.find(pname, lname, static_cast<std::int16_t>(fhour_), file_.nrec - 1) != 0) {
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
  if (file_.nrec == 2 && !file_.unit.is_open()) {
    const int status = file_.create(path_);
    if (status != ios::kOk) {
      both(FreeLine("FILE OPEN ERROR:  ERROR,FILE=").i32(status).text(path_));
      fatal_stop();
    }
  }
  const OctantComposite& c = *composite_;
  (void)ADDGR3(file_, inventory_, composite_->segments(), c.nxc(), c.nyc(), scale_of(scale_exponent_),
               make_name4(param_name_), make_name4(level_name_), fhour_, file_date_, kSlotLimit, io_);
  if (file_.nrec == 3) {
    describe_composite();
    file_.header.kgds = composite_kgds_;
    add_composite_geometry(*composite_, composite_kgds_, selection_.first_row_latitude,
                           GeometryTarget{file_, inventory_, file_date_, kSlotLimit}, io_);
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
  file_.header.tag = make_name4(open_tag_);
  ADDINV(file_, inventory_, io_);
  file_.close();
  con_.write(FreeLine());
  summary(at_end);
}

void CollectProgram::summary(bool at_end) {
  constexpr int kFirstHour = -6, kLastHour = 240;
  std::vector<std::vector<GridIndexEntry>> by_hour(kLastHour - kFirstHour + 1);
  const Name4 tag = make_name4(open_tag_);
  for (std::int32_t slot = 1; slot <= file_.nrec && slot <= inventory_.stored(); ++slot) {
    const GridIndexEntry e = inventory_.entry(slot);
    if (e.fhour < kFirstHour || e.fhour > kLastHour) continue;
    if (e.pname == kBlankName || e.pname == kNulName || e.pname == tag) continue;
    by_hour[static_cast<std::size_t>(e.fhour - kFirstHour)].push_back(e);
  }
  std::string sectors = " ----    DATA PROCESSED FOR SECTORS ";
  for (const OctantPlacement& o : selection_.octants) sectors += std::string{o.letter, ','};
  for (int h = kFirstHour; h <= kLastHour; ++h) {
    const auto& entries = by_hour[static_cast<std::size_t>(h - kFirstHour)];
    for (std::size_t i = 0; i < entries.size(); i += 8) {
      if (i % 160 == 0) {
        both(sectors);
        both(" AT FORECAST HOUR" + fmt_int(h, 4) + " -- IN FILE - " + pad_right(path_, 45));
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
