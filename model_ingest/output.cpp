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
#include "navigation/point_parts.hpp"
#include "platform/byte_count.hpp"
#include "platform/io_status.hpp"
#include "platform/paths.hpp"

namespace ingest {

std::string ModelRunDriver::lettered_output_name(const MatchedField& matched, const std::string& label,
                                                 int letter_index) const {
  const std::string date = file_date_text(matched.date);
  const std::string letter =
      letter_index != 0 ? std::string(1, static_cast<char>('A' + letter_index - 1)) : std::string();
  std::string name;
  if (profile_.mos_names) {
    // The MOS form: the retry letter stands before the dot.
    name = date + letter + "." + matched.model_code + "MOS" + fmt_zero(field_.kpds(3), 3);
  } else {
    name = date + "." + matched.model_code;
    if (profile_.ensemble_labels && field_.kens(1) == 1) name += label;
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

void ModelRunDriver::store_field(const DecodedGrid& decoded, const MatchedField& matched) {
  GridPlacement& p = placement_;
  // Process 115's 303-row grid is stored with 302 rows; the cut is made before
  // the file is chosen so that its header and geometry describe the rows stored.
  if (profile_.row_cut_115 && field_.kpds(2) == 115 && p.nys == 303) {
    p.nys = 302;
    p.sub.j2 = static_cast<std::int16_t>(p.sub.j1 + 301);
    p.nps = static_cast<std::int64_t>(p.nxs) * p.nys;
  }
  std::string label;
  if (profile_.ensemble_labels && field_.kens(1) == 1) label = labeler_.label(field_.kens_array(), input_name_);
  for (;;) {
    // Evaluated for each field, so that the later fields of a GRIB2 message
    // on the grid of its first go on in the file that field opened.
    const bool grid_changed = field_.kgds_array() != keeper_.grid();
    const std::string name =
        keeper_.current_name([&](int letter) { return lettered_output_name(matched, label, letter); });
    const std::string path = output_dir_ + name;
    const bool open = !keeper_.name().empty();
    const bool same = open && name == keeper_.name();
    if (!same && open) report_name(" NEW", name, path, true);
    else if (!open) report_name(" ", name, path, true);
    else report_name("...", name, path, false);
    if (same && !grid_changed) break;
    if (open && keeper_.holds_unindexed()) {
      finish_file(false);
      continue;
    }
    open_output_file(matched, label);
    break;
  }
  write_field(decoded, matched, keeper_.path());
}

void ModelRunDriver::open_output_file(const MatchedField& matched, const std::string& label) {
  const GridPlacement& p = placement_;
  const GridStoreForm& form = *profile_.store_form;
  GridFileHeader header;
  header.tag = make_name4(p.file_tag);
  header.grw = grid_geometry(p.nps, form).grw;
  header.first_column = static_cast<std::int16_t>(p.sub.i1);
  header.last_column = static_cast<std::int16_t>(p.sub.i2);
  header.first_row = static_cast<std::int16_t>(p.sub.j1);
  header.last_row = static_cast<std::int16_t>(p.sub.j2);
  header.year = static_cast<std::int16_t>(matched.date.year);
  header.month = static_cast<std::int16_t>(matched.date.month);
  header.day = static_cast<std::int16_t>(matched.date.day);
  header.hour = static_cast<std::int16_t>(matched.date.hour);
  header.kgds = field_.kgds_array();
  const KeeperOpen opened = keeper_.open([&](int letter) { return lettered_output_name(matched, label, letter); },
                                         output_dir_, header, grid_geometry(p.nps, form));
  if (opened == KeeperOpen::no_unique_name) fatal_stop(std::nullopt);
}

void ModelRunDriver::write_field(const DecodedGrid& decoded, const MatchedField& matched, const std::string& path) {
  const GridPlacement& p = placement_;
  // Slot limit.
  if (keeper_.file().nrec > profile_.inventory_slots) {
    both(" ****GRID NOT PROCESSED-" + fmt_int(profile_.inventory_slots, 7) + " FIELD LIMIT EXCEEDED");
    ++error_total_;
    save_grid();
    return;
  }
  const Name4 pname = make_name4(matched.param_name);
  const Name4 lname = make_name4(matched.level_name);
  if (keeper_.inventory().find(pname, lname, static_cast<std::int16_t>(matched.date.fhour), keeper_.file().nrec) != 0) {
    both(FreeLine(" GRID ALREADY IN OUTPUT FILE - NOT PROCESSED"));
    save_grid();
    return;
  }
  log_.write(FreeLine("REQUESTED GRID BEING PROCESSED"));
  const float scale = scale_factor(matched.scale_exponent);

  // The storage order (listed-grid turns, reorientation, sub-window), built
  // once and applied to the values, the presence flags and, for a new
  // file, the positions of the geometry grids; then the missing-point fill.
  const std::size_t places = std::min(
      field_.capacity(),
      static_cast<std::size_t>(std::max({decoded.npts, p.npts, p.nps, std::int64_t{0}})));
  field_.hold_points(places);
  const std::size_t n = static_cast<std::size_t>(p.nps);
  // An order that leaves every point in place is not built: the values stay
  // where the decoder put them.
  const bool in_place = n <= places && keeps_every_point(decoded, p);
  StorageOrder order;
  std::int64_t missing = 0;
  if (in_place) {
    const auto kept_places = static_cast<std::size_t>(std::min<std::int64_t>(kept_in_place(p), static_cast<std::int64_t>(n)));
    missing = kept_places == decoded.absent_counted_over
                  ? decoded.absent_points
                  : static_cast<std::int64_t>(count_byte(field_.kbms().data(), kept_places, 0));
  } else {
    order = storage_order(decoded, p, places);
    if (order.refused) {
      both(FreeLine(" ****UNABLE TO TURN A GRID THAT IS NOT SQUARE - NOT PROCESSED"));
      ++error_total_;
      return;
    }
    std::vector<float> values(n);
    std::vector<std::uint8_t> present(n);
    for (std::size_t i = 0; i < n; ++i) {
      values[i] = field_.data()[static_cast<std::size_t>(order.value_source[i])];
      present[i] = field_.kbms()[static_cast<std::size_t>(order.source[i])];
      if (static_cast<std::int64_t>(i) < order.kept && present[i] == 0) ++missing;
    }
    std::copy(values.begin(), values.end(), field_.data().begin());
    std::copy(present.begin(), present.end(), field_.kbms().begin());
  }
  std::span<float> kept(field_.data().data(), n);
  std::span<std::uint8_t> kept_flags(field_.kbms().data(), n);
  if (missing != 0) FILL_NEW(kept, p.nxs, p.nys, kept_flags);

  if (!keeper_.file().unit.is_open()) {
    const int status = keeper_.file().create(path);
    if (status != ios::kOk) {
      both(FreeLine("FILE OPEN ERROR:  ERROR,FILE=").i32(status).text(path));
      fatal_stop(std::string(" "));
    }
  }
  const std::int32_t slot_before = keeper_.file().nrec;
  // A field stored whole, as decoded and unfilled may have had the packing's
  // first pass done ahead.
  const ChosenAhead* ahead = in_place && missing == 0 && chosen_ahead_ ? &*chosen_ahead_ : nullptr;
  AddgrdResult added = ADDGRD(keeper_.file(), keeper_.inventory(), kept, p.nxs, p.nys, scale, pname, lname,
                              matched.date.fhour, keeper_.date(), profile_.inventory_slots, io_, ahead);
  chosen_ahead_.reset();
  if (added.next >= profile_.record_cap) {
    record_cap_notice();
    finish_file(true);
    end_run();
  }
  if (slot_before == 2) add_masks_and_geometry(decoded, order, places);
  save_grid();
}

void ModelRunDriver::add_geometry_grids(const DecodedGrid& decoded, const StorageOrder& order, std::size_t places) {
  const GridPlacement& p = placement_;
  // The position of each stored point: the navigation numbers the rows of a
  // latitude/longitude grid in the order the GRIB1 decoder delivers them
  // (south first for a grid described from north to south); values that
  // came in another row order are mapped onto it.
  const std::int32_t gnx = field_.kgds(2), gny = field_.kgds(3);
  const std::int32_t grid = field_.kgds(100);
  const Kgds& nav = decoded.nav_kgds;
  const bool nav_reversed = field_.kgds(1) == 0 && (nav[3] > nav[6] || grid == 238 || grid == 243);
  const bool flip = decoded.decoder_rows_reversed != nav_reversed && gnx > 0 && gny > 1 &&
                    static_cast<std::int64_t>(gnx) * gny == p.npts;
  auto nav_point = [&](std::int32_t k) { return flip && k < gnx * gny ? (gny - 1 - k / gnx) * gnx + k % gnx : k; };
  std::span<float> work(field_.data());
  const GeometryTarget target{keeper_.file(), keeper_.inventory(), keeper_.date(), profile_.inventory_slots,
                              &field_.kgds_array()};
  const auto stored = static_cast<std::size_t>(std::max<std::int64_t>(p.nps, 0));

  // Points the reorientation codes moved take the geometry of the place they
  // came from: it is worked out on the window as the field was held before
  // the codes (after the listed-grid turns), every point with its column
  // and row and its neighbours in its row there.
  if (!order.held.empty()) {
    const auto window_points = static_cast<std::size_t>(std::max<std::int64_t>(p.npts, 0));
    const bool turned = decoded.whole_reversed || decoded.rows_mirrored;
    std::vector<std::int32_t> window_origin;
    if (turned || flip) {
      const std::vector<std::int32_t> turns = turned ? listed_turns(decoded, places) : std::vector<std::int32_t>{};
      window_origin.resize(window_points);
      for_point_parts(window_points, [&](std::size_t, std::size_t first, std::size_t last) {
        for (std::size_t s = first; s < last; ++s)
          window_origin[s] = nav_point(s < turns.size() ? turns[s] : static_cast<std::int32_t>(s));
      });
    }
    const auto held = std::span<const std::int32_t>(order.held).first(std::min(stored, order.held.size()));
    (void)MKLTLN(work, nav, placement_.proj_values, p.proj_code, GeometryPoints{p.window, window_origin, held, p.nxs, p.nys},
                 static_cast<std::int32_t>(p.npts), target, io_, geometry_settings());
    return;
  }

  // The storage order's sources are the positions themselves unless the rows
  // are flipped or places past the window (which take position 0) are
  // stored. A field stored in place has no order built: its sources are its
  // places, and its stored points the navigation's first points in order.
  const bool in_place = order.source.empty();
  const std::size_t sources = in_place ? places : order.source.size();
  auto source_of = [&](std::size_t i) { return in_place ? static_cast<std::int32_t>(i) : order.source[i]; };
  std::vector<std::int32_t> flipped;
  std::span<const std::int32_t> origin;
  if (!flip && p.nps <= p.npts && stored <= sources && (!in_place || p.nps == p.sub.points())) {
    if (!in_place) origin = std::span<const std::int32_t>(order.source).first(stored);
  } else {
    flipped.resize(stored);
    const auto positioned =
        std::min({stored, static_cast<std::size_t>(std::max<std::int64_t>(p.npts, 0)), sources});
    for_point_parts(stored, [&](std::size_t, std::size_t first, std::size_t last) {
      for (std::size_t i = first; i < last; ++i) {
        if (i >= positioned) {
          flipped[i] = 0;
          continue;
        }
        flipped[i] = nav_point(source_of(i));
      }
    });
    origin = flipped;
  }
  (void)MKLTLN(work, nav, placement_.proj_values, p.proj_code, GeometryPoints{p.sub, origin, {}, p.nxs, p.nys},
               static_cast<std::int32_t>(p.npts), target, io_, geometry_settings());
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

void ModelRunDriver::save_grid() { keeper_.note_grid(make_name4(placement_.file_tag), field_.kgds_array()); }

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
