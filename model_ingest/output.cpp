// Output: the file name of a field, the choice of the file in use, and the
// writing of the field, the missing-data masks and the geometry grids.

#include <algorithm>
#include <cmath>

#include "console/format.hpp"
#include "console/stop.hpp"
#include "driver.hpp"
#include "geometry/mkltln.hpp"
#include "geometry/topography.hpp"
#include "gridfile/fexist.hpp"
#include "gridfile/fill_new.hpp"
#include "platform/io_status.hpp"
#include "platform/paths.hpp"

namespace ingest {

namespace {

constexpr const char* kMonths[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                     "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

float scale_of(int exponent) {
  if (exponent == 0) return 1.0f;
  float p = 1.0f;
  for (int i = 0; i < std::abs(exponent); ++i) p *= 10.0f;
  return exponent > 0 ? p : 1.0f / p;
}

}  // namespace

std::string ModelRunDriver::lettered_output_name(int letter_index) const {
  const std::string date = kMonths[month_ - 1] + fmt_zero(day_, 2) + fmt_zero(year2_, 2) + fmt_zero(hour_, 2);
  const std::string letter =
      letter_index != 0 ? std::string(1, static_cast<char>('A' + letter_index - 1)) : std::string();
  std::string name;
  if (profile_.mos_names) {
    // The MOS form: the retry letter stands before the dot.
    name = date + letter + "." + model_code_ + "MOS" + fmt_zero(field_.kpds(3), 3);
  } else {
    name = date + "." + model_code_;
    if (profile_.ensemble_labels && field_.kens(1) == 1) name += current_label_;
    name += fmt_zero(field_.kpds(3), 3);
    if (!letter.empty()) name[4] = letter[0];
  }
  return pad_right(name, profile_.output_name_length);
}

std::string ModelRunDriver::plain_output_name() const { return lettered_output_name(0); }

std::string ModelRunDriver::output_name() const {
  // The retry letter belongs to the file it was found for: a field whose own
  // name differs (if only in the day digit the letter replaces) names
  // another file.
  const std::string plain = plain_output_name();
  return retry_ != 0 && plain == open_plain_name_ ? lettered_output_name(retry_) : plain;
}

void ModelRunDriver::report_name(std::string_view label, const std::string& name, const std::string& path,
                                 bool console) {
  if (console) con_.write(" *****" + std::string(label) + " OUTPUT FILE NAME >> " + name);
  log_.write(" " + std::string(label == " " ? "..." : label == " NEW" ? "... NEW" : label) + " OUTPUT FILE= " +
             pad_right(path, profile_.log_path_width));
}

void ModelRunDriver::store_field() {
  // Process 115's 303-row grid is stored with 302 rows; the cut is made before
  // the file is chosen so that its header and geometry describe the rows stored.
  if (profile_.row_cut_115 && field_.kpds(2) == 115 && nys_ == 303) {
    nys_ = 302;
    sub_row2_ = static_cast<std::int16_t>(sub_row1_ + 301);
    nps_ = static_cast<std::int64_t>(nxs_) * nys_;
  }
  if (profile_.ensemble_labels && field_.kens(1) == 1) current_label_ = labeler_.label(field_.kens_array(), input_name_);
  for (;;) {
    // Evaluated for each field, so that the later fields of a GRIB2 message
    // on the grid of its first go on in the file that field opened.
    grid_changed_ = field_.kgds_array() != saved_kgds_;
    std::string name = output_name();
    std::string path = output_dir_ + name;
    const bool open = !open_name_.empty();
    const bool same = open && name == open_name_;
    if (!same && open) report_name(" NEW", name, path, true);
    else if (!open) report_name(" ", name, path, true);
    else report_name("...", name, path, false);
    if (same && !grid_changed_) break;
    if (open && file_.nrec > 2) {
      finish_file(false);
      continue;
    }
    open_output_file(name, path);
    break;
  }
  write_field(open_path_);
}

void ModelRunDriver::open_output_file(std::string& name, std::string& path) {
  file_.close();
  for (;;) {
    inventory_.clear();
    const GridStoreForm& form = *profile_.store_form;
    const GridGeometry geometry = grid_geometry(nps_, form);
    GridFileHeader header;
    header.tag = make_name4(file_tag_);
    header.grw = geometry.grw;
    header.first_column = sub_col1_;
    header.last_column = sub_col2_;
    header.first_row = sub_row1_;
    header.last_row = sub_row2_;
    header.year = static_cast<std::int16_t>(year_);
    header.month = static_cast<std::int16_t>(month_);
    header.day = static_cast<std::int16_t>(day_);
    header.hour = static_cast<std::int16_t>(hour_);
    header.kgds = field_.kgds_array();
    FexistResult r = FEXIST(path, header, profile_.inventory_slots, inventory_, file_, io_, 1, form);
    // Anything of that name that FEXIST cannot use (older layout, unreadable,
    // a folder, a link to nothing or a loop of links) is never overwritten:
    // it is a misfit like the others.
    const bool exists = entry_present(path);
    if (r.status == FexistStatus::kNoFile && !exists) {
      file_.start_new(header, geometry, form);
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
      fatal_stop(std::nullopt);
    }
    name = lettered_output_name(retry_);
    path = output_dir_ + name;
    report_name(" ... TRYING", name, path, true);
  }
  open_name_ = name;
  open_plain_name_ = plain_output_name();
  open_path_ = path;
  file_date_ = GridDate{year_, month_, day_, hour_};
}

void ModelRunDriver::write_field(const std::string& path) {
  // Slot limit.
  if (file_.nrec > profile_.inventory_slots) {
    both(" ****GRID NOT PROCESSED-" + fmt_int(profile_.inventory_slots, 7) + " FIELD LIMIT EXCEEDED");
    ++error_total_;
    save_grid();
    return;
  }
  const Name4 pname = make_name4(param_name_);
  const Name4 lname = make_name4(level_name_);
  if (inventory_.find(pname, lname, static_cast<std::int16_t>(fhour_), file_.nrec) != 0) {
    both(FreeLine(" GRID ALREADY IN OUTPUT FILE - NOT PROCESSED"));
    save_grid();
    return;
  }
  log_.write(FreeLine("REQUESTED GRID BEING PROCESSED"));
  const float scale = scale_of(scale_exponent_);

  // Reorientation, sub-window and missing-point fill.
  std::span<float> data(field_.data().data(), static_cast<std::size_t>(npts_));
  std::span<std::uint8_t> present(field_.kbms().data(), static_cast<std::size_t>(npts_));
  for (char code : {code1_, code2_}) {
    if (!reorient(code, data, present, nx_, ny_)) {
      both(FreeLine(" ****UNABLE TO TURN A GRID THAT IS NOT SQUARE - NOT PROCESSED"));
      ++error_total_;
      return;
    }
  }
  const std::int64_t missing =
      cut_sub_window(data, present, win_col1_, nx_, win_row1_, ny_, sub_col1_, sub_col2_, sub_row1_, sub_row2_);
  std::span<float> kept = data.first(static_cast<std::size_t>(nps_));
  std::span<std::uint8_t> kept_flags = present.first(static_cast<std::size_t>(nps_));
  if (missing != 0) FILL_NEW(kept, nxs_, nys_, kept_flags);

  if (!file_.unit.is_open()) {
    const int status = file_.create(path);
    if (status != ios::kOk) {
      both(FreeLine("FILE OPEN ERROR:  ERROR,FILE=").i32(status).text(path));
      fatal_stop(std::string(" "));
    }
  }
  const std::int32_t slot_before = file_.nrec;
  AddgrdResult added = ADDGRD(file_, inventory_, kept, nxs_, nys_, scale, pname, lname, fhour_, file_date_,
                              profile_.inventory_slots, io_);
  last_next_record_ = added.next;
  if (added.next >= profile_.record_cap) {
    record_cap_notice();
    finish_file(true);
    end_run();
  }
  if (slot_before == 2) add_masks_and_geometry();
  save_grid();
}

std::vector<std::int32_t> ModelRunDriver::storage_origin() const {
  // Replays on point numbers what was done to the values, so that every
  // stored value gets the position of the point it came from.
  const std::int32_t gnx = field_.kgds(2), gny = field_.kgds(3);
  std::vector<std::int32_t> origin(static_cast<std::size_t>(std::max<std::int64_t>(npts_, 0)));
  for (std::size_t i = 0; i < origin.size(); ++i) origin[i] = static_cast<std::int32_t>(i);
  std::span<std::int32_t> o(origin);
  // The navigation numbers the rows of a latitude/longitude grid in the order
  // the GRIB1 decoder delivers them (south first for a grid described from
  // north to south); values in another row order are mapped onto it.
  const std::int32_t grid = field_.kgds(100);
  const bool nav_reversed =
      field_.kgds(1) == 0 && (nav_kgds_[3] > nav_kgds_[6] || grid == 238 || grid == 243);
  if (decoder_reversed_rows_ != nav_reversed && gnx > 0 && gny > 1 && static_cast<std::int64_t>(gnx) * gny == npts_) {
    for (std::int32_t top = 0, bottom = gny - 1; top < bottom; ++top, --bottom)
      std::swap_ranges(o.begin() + static_cast<std::ptrdiff_t>(top) * gnx, o.begin() + static_cast<std::ptrdiff_t>(top + 1) * gnx,
                       o.begin() + static_cast<std::ptrdiff_t>(bottom) * gnx);
  }
  if (whole_reversed_) std::reverse(o.begin(), o.end());
  if (rows_mirrored_)
    for (std::int64_t row = 0; row < ny_; ++row) std::reverse(o.begin() + row * nx_, o.begin() + (row + 1) * nx_);
  std::vector<std::uint8_t> flags(origin.size(), 1);
  for (char code : {code1_, code2_})
    if (code == '>' || code == '^' || code == 'X') (void)reorient(code, o, std::span<std::uint8_t>(flags), nx_, ny_);
  (void)cut_sub_window(o, std::span<std::uint8_t>(flags), win_col1_, nx_, win_row1_, ny_, sub_col1_, sub_col2_, sub_row1_,
                       sub_row2_);
  origin.resize(static_cast<std::size_t>(nps_));
  return origin;
}

void ModelRunDriver::add_geometry_grids() {
  const std::vector<std::int32_t> origin = storage_origin();
  const SubWindow window{sub_col1_, sub_col2_, sub_row1_, sub_row2_};
  std::span<float> work(field_.data().data(), field_.capacity());
  last_next_record_ = MKLTLN(work, nav_kgds_, proj_values_, proj_code_, window,
                             static_cast<std::int32_t>(npts_), origin,
                             GeometryTarget{file_, inventory_, file_date_, profile_.inventory_slots, &field_.kgds_array()}, io_,
                             geometry_settings());
}

GeometrySettings ModelRunDriver::geometry_settings() {
  GeometrySettings form{profile_.nav, {}, {}};
  if (profile_.surface_height) {
    form.extra_name = "HGHT";
    form.extra = [this](const Kgds& kgds, std::span<float> values) {
      // No surface height on the half-degree global grid.
      if (kgds[1] == 720 && kgds[2] == 361) return false;
      (void)interpolate_topography(kgds, static_cast<std::int32_t>(values.size()), values, io_, profile_.nav);
      return true;
    };
  }
  return form;
}

void ModelRunDriver::save_grid() {
  saved_kgds_ = field_.kgds_array();
  saved_tag_ = pad_right(file_tag_, 4);
}

void ModelRunDriver::record_cap_notice() {
  msgs_.twait(-2);
  const std::string word(profile_.notice_program_word);
  log_.write(FreeLine("***** " + word + " CANNOT INGEST ANYMORE DATA"));
  const std::string stars(56, '*');
  const std::string boxed(profile_.notice_box_line);
  for (const std::string& line : {stars, stars, std::string("************************ NOTICE ************************"), stars,
                                  boxed, stars, stars})
    con_.write(FreeLine(line));
  con_.write(FreeLine(" ** Press  [PAUSE]  to view screen ** "));
  con_.write(FreeLine());
  msgs_.twait(-2);
}

void ModelRunDriver::level_table_unreadable() {
  finish_open_file();
  end_run(exit_status::kFatalStop);
}

void ModelRunDriver::fatal_stop(std::optional<std::string> text) {
  finish_open_file();
  throw ProgramStop{std::move(text), exit_status::kFatalStop};
}

}  // namespace ingest
