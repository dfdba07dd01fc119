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
#include "naming/field_naming.hpp"
#include "platform/io_status.hpp"
#include "platform/paths.hpp"

namespace ingest {

std::string ModelRunDriver::lettered_output_name(int letter_index) const {
  FieldDate d;
  d.year = year_, d.year2 = year2_, d.month = month_, d.day = day_, d.hour = hour_;
  const std::string date = file_date_text(d);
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


void ModelRunDriver::report_name(std::string_view label, const std::string& name, const std::string& path,
                                 bool console) {
  if (console) con_.write(" *****" + std::string(label) + " OUTPUT FILE NAME >> " + name);
  log_.write(" " + std::string(label == " " ? "..." : label == " NEW" ? "... NEW" : label) + " OUTPUT FILE= " +
             keeper_.log_path(path));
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
    const std::string name = keeper_.current_name([this](int letter) { return lettered_output_name(letter); });
    const std::string path = output_dir_ + name;
    const bool open = !keeper_.name().empty();
    const bool same = open && name == keeper_.name();
    if (!same && open) report_name(" NEW", name, path, true);
    else if (!open) report_name(" ", name, path, true);
    else report_name("...", name, path, false);
    if (same && !grid_changed_) break;
    if (open && keeper_.file().nrec > 2) {
      finish_file(false);
      continue;
    }
    open_output_file();
    break;
  }
  write_field(keeper_.path());
}

void ModelRunDriver::open_output_file() {
  const GridStoreForm& form = *profile_.store_form;
  GridFileHeader header;
  header.tag = make_name4(file_tag_);
  header.grw = grid_geometry(nps_, form).grw;
  header.first_column = sub_col1_;
  header.last_column = sub_col2_;
  header.first_row = sub_row1_;
  header.last_row = sub_row2_;
  header.year = static_cast<std::int16_t>(year_);
  header.month = static_cast<std::int16_t>(month_);
  header.day = static_cast<std::int16_t>(day_);
  header.hour = static_cast<std::int16_t>(hour_);
  header.kgds = field_.kgds_array();
  const KeeperOpen opened = keeper_.open([this](int letter) { return lettered_output_name(letter); }, output_dir_,
                                         header, grid_geometry(nps_, form));
  if (opened == KeeperOpen::no_unique_name) fatal_stop(std::nullopt);
}

void ModelRunDriver::write_field(const std::string& path) {
  // Slot limit.
  if (keeper_.file().nrec > profile_.inventory_slots) {
    both(" ****GRID NOT PROCESSED-" + fmt_int(profile_.inventory_slots, 7) + " FIELD LIMIT EXCEEDED");
    ++error_total_;
    save_grid();
    return;
  }
  const Name4 pname = make_name4(param_name_);
  const Name4 lname = make_name4(level_name_);
  if (keeper_.inventory().find(pname, lname, static_cast<std::int16_t>(fhour_), keeper_.file().nrec) != 0) {
    both(FreeLine(" GRID ALREADY IN OUTPUT FILE - NOT PROCESSED"));
    save_grid();
    return;
  }
  log_.write(FreeLine("REQUESTED GRID BEING PROCESSED"));
  const float scale = scale_factor(scale_exponent_);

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

  if (!keeper_.file().unit.is_open()) {
    const int status = keeper_.file().create(path);
    if (status != ios::kOk) {
      both(FreeLine("FILE OPEN ERROR:  ERROR,FILE=").i32(status).text(path));
      fatal_stop(std::string(" "));
    }
  }
  const std::int32_t slot_before = keeper_.file().nrec;
  AddgrdResult added = ADDGRD(keeper_.file(), keeper_.inventory(), kept, nxs_, nys_, scale, pname, lname, fhour_, keeper_.date(),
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
                             GeometryTarget{keeper_.file(), keeper_.inventory(), keeper_.date(), profile_.inventory_slots, &field_.kgds_array()}, io_,
                             geometry_form());
}

GeometryForm ModelRunDriver::geometry_form() {
  GeometryForm form{profile_.nav_form, {}, {}};
  if (profile_.surface_height) {
    form.extra_name = "HGHT";
    form.extra = [this](const Kgds& kgds, std::span<float> values) {
      // No surface height on the half-degree global grid.
      if (kgds[1] == 720 && kgds[2] == 361) return false;
      (void)interpolate_topography(kgds, static_cast<std::int32_t>(values.size()), values, io_, profile_.nav_form);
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
