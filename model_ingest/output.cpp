// Output: the file name of a field, the choice of the file in use, and the
// writing of the field, the missing-data masks and the geometry grids.

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "console/format.hpp"
#include "console/stop.hpp"
#include "field_stages.hpp"
#include "geometry/mkltln.hpp"
#include "geometry/topography.hpp"
#include "gridfile/fill_new.hpp"
#include "gridfile/made_grids.hpp"
#include "naming/field_naming.hpp"
#include "navigation/point_parts.hpp"
#include "platform/byte_count.hpp"
#include "platform/paths.hpp"

namespace ingest {

namespace {

// The name of a field's file with retry letter `letter` (0: none).
std::string lettered_output_name(const DecodedField& field, const MatchedField& matched, const std::string& label,
                                 int letter_index, const IngestProfile& profile) {
  const std::string date = file_date_text(matched.date);
  const std::string letter =
      letter_index != 0 ? std::string(1, static_cast<char>('A' + letter_index - 1)) : std::string();
  std::string name;
  if (profile.mos_names) {
    // The MOS form: the retry letter stands before the dot.
    name = date + letter + "." + matched.model_code + "MOS" + fmt_zero(field.kpds(3), 3);
  } else {
    name = date + "." + matched.model_code;
    if (profile.ensemble_labels && field.kens(1) == 1) name += label;
    name += fmt_zero(field.kpds(3), 3);
    if (!letter.empty()) name[4] = letter[0];
  }
  return pad_right(name, profile.output_name_length);
}

void report_name(std::string_view label, const std::string& name, const std::string& path, bool console,
                 const GridFileKeeper& keeper, StageReport& report) {
  if (console) report.con.write(" *****" + std::string(label) + " OUTPUT FILE NAME >> " + name);
  report.log.write(" " + std::string(label == " " ? "..." : label == " NEW" ? "... NEW" : label) + " OUTPUT FILE= " +
                   keeper.log_path(path));
}

// The file of the field: the file in use when the field names it on the
// same grid; else the file in use is finished (when it holds grids) and
// the field's own is opened. False when no retry letter is left.
bool choose_file(const DecodedField& field, const DecodedGrid& grid, const MatchedField& matched,
                 const GridPlacement& p, const std::string& label, StoreServices& services, StageReport& report) {
  GridFileKeeper& keeper = services.keeper;
  const IngestProfile& profile = services.profile;
  const LetteredName name_of = [&](int letter) {
    return lettered_output_name(field, matched, label, letter, profile);
  };
  for (;;) {
    // Evaluated for each field, so that the later fields of a GRIB2 message
    // on the grid of its first go on in the file that field opened.
    const bool grid_changed = grid.kgds != keeper.grid();
    const std::string name = keeper.current_name(name_of);
    const std::string path = services.output_dir + name;
    const bool open = !keeper.name().empty();
    const bool same = open && name == keeper.name();
    if (!same && open) report_name(" NEW", name, path, true, keeper, report);
    else if (!open) report_name(" ", name, path, true, keeper, report);
    else report_name("...", name, path, false, keeper, report);
    if (same && !grid_changed) return true;
    if (open && keeper.holds_unindexed()) {
      finish_file(keeper, profile, services.io, false);
      continue;
    }
    break;
  }
  const GridStoreForm& form = *profile.store_form;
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
  header.kgds = grid.kgds;
  return keeper.open(name_of, services.output_dir, header, grid_geometry(p.nps, form)) != KeeperOpen::no_unique_name;
}

GeometrySettings geometry_settings(StoreServices& services) {
  const IngestProfile& profile = services.profile;
  GeometrySettings form{profile.nav, {}, {}};
  if (profile.surface_height) {
    form.extra_name = "HGHT";
    form.extra = [&profile, io = services.io](const Kgds& kgds, const NavigatedPoints& points,
                                             DeferredLines& navigation_lines, std::span<float> values) {
      // No surface height on the half-degree global grid.
      if (kgds[1] == 720 && kgds[2] == 361) return false;
      (void)interpolate_topography(points, values, navigation_lines, io, profile.nav);
      return true;
    };
  }
  return form;
}

void add_geometry_grids(DecodedField& field, const DecodedGrid& decoded, GridPlacement& p,
                        const StorageOrder& order, std::size_t places, StoreServices& services) {
  GridFileKeeper& keeper = services.keeper;
  // The position of each stored point: the navigation numbers the rows of a
  // latitude/longitude grid in the order the GRIB1 decoder delivers them
  // (south first for a grid described from north to south); values that
  // came in another row order are mapped onto it.
  const std::int32_t gnx = decoded.kgds[1], gny = decoded.kgds[2];
  const std::int32_t grid = decoded.kgds[99];
  const Kgds& nav = decoded.nav_kgds;
  const bool nav_reversed = decoded.kgds[0] == 0 && (nav[3] > nav[6] || grid == 238 || grid == 243);
  const bool flip = decoded.decoder_rows_reversed != nav_reversed && gnx > 0 && gny > 1 &&
                    static_cast<std::int64_t>(gnx) * gny == p.npts;
  auto nav_point = [&](std::int32_t k) { return flip && k < gnx * gny ? (gny - 1 - k / gnx) * gnx + k % gnx : k; };
  std::span<float> work(field.data());
  const GeometryTarget target{keeper, services.packing, &decoded.kgds};
  std::array<float, 5>& proj_values = p.proj_values;  // converted in place, as they carry to the next field
  const auto stored = static_cast<std::size_t>(std::max<std::int64_t>(p.nps, 0));
  // GRDX and GRDY of a turned grid name the column and row of the decoded
  // point each point holds, as the grid is held unturned.
  const bool turned = decoded.whole_reversed || decoded.rows_mirrored;

  // Points the reorientation codes moved take the geometry of the place they
  // came from: it is worked out on the window as the field was held before
  // the codes (after the listed-grid turns), every point with its position
  // and its neighbours in its row there, and the column and row of the
  // decoded point at that place.
  if (!order.held.empty()) {
    const auto window_points = static_cast<std::size_t>(std::max<std::int64_t>(p.npts, 0));
    const std::vector<std::int32_t> turns = turned ? listed_turns(decoded, places) : std::vector<std::int32_t>{};
    std::vector<std::int32_t> window_origin;
    if (turned || flip) {
      window_origin.resize(window_points);
      for_point_parts(window_points, [&](std::size_t, std::size_t first, std::size_t last) {
        for (std::size_t s = first; s < last; ++s)
          window_origin[s] = nav_point(s < turns.size() ? turns[s] : static_cast<std::int32_t>(s));
      });
    }
    const auto held = std::span<const std::int32_t>(order.held).first(std::min(stored, order.held.size()));
    const auto turned_places = std::span<const std::int32_t>(turns).first(std::min(window_points, turns.size()));
    (void)MKLTLN(work, nav, proj_values, p.proj_code,
                 GeometryPoints{p.window, window_origin, held, p.nxs, p.nys, turned_places, p.window},
                 static_cast<std::int32_t>(p.npts), target, services.io, geometry_settings(services));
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
  // A turned grid is never stored in place: its order names the decoded
  // point of every stored point.
  const std::span<const std::int32_t> turned_sources =
      turned && !in_place ? std::span<const std::int32_t>(order.source).first(std::min(stored, order.source.size()))
                          : std::span<const std::int32_t>();
  (void)MKLTLN(work, nav, proj_values, p.proj_code,
               GeometryPoints{p.sub, origin, {}, p.nxs, p.nys, turned_sources, p.window},
               static_cast<std::int32_t>(p.npts), target, services.io, geometry_settings(services));
}

// The masks MSG0 and MSG1 of the field's presence flags, made in the
// field's own values (written before them, as the geometry grids are after
// them), then the geometry grids.
void add_masks_and_geometry(DecodedField& field, const DecodedGrid& decoded, GridPlacement& p,
                            const StorageOrder& order, std::size_t places, StoreServices& services) {
  const std::size_t n = static_cast<std::size_t>(p.nps);
  std::unique_ptr<float[]> own_mask;
  float* mask = field.data().size() >= n ? field.data().data()
                                         : (own_mask = std::make_unique_for_overwrite<float[]>(n)).get();
  const std::uint8_t* present = field.kbms().data();
  // MSG0 is 1 where a value is present, MSG1 where none is.
  const auto mask_of = [present](bool where_present) -> MadeValues {
    return [present, where_present](std::size_t first, std::size_t count, float* out) {
      for (std::size_t i = 0; i < count; ++i) out[i] = (present[first + i] != 0) == where_present ? 1.0f : 0.0f;
    };
  };
  const MadeValues masks[2] = {mask_of(true), mask_of(false)};
  GridFileKeeper& keeper = services.keeper;
  // Both are handed to the packing as grids of the stored points, which may
  // pack them side by side as their values are read.
  MadeGridQueue packed;
  if (p.nxs > 0 && p.nys > 0 && static_cast<std::size_t>(p.nxs) * p.nys <= n)
    packed = services.packing.start({&masks[0], &masks[1]}, p.nxs, p.nys, keeper);
  for (int which = 0; which < 2; ++which) {
    const Name4 name = make_name4(which == 0 ? "MSG0" : "MSG1");
    if (const std::optional<PackedGrid> made = packed.next()) {
      (void)keeper.add_grid(*made, name, make_name4("0000"), 0);
      continue;
    }
    for_point_parts(n, [&](std::size_t, std::size_t first, std::size_t last) {
      masks[which](first, last - first, mask + first);
    });
    (void)keeper.add_grid({mask, n}, p.nxs, p.nys, 1.0f, name, make_name4("0000"), 0);
  }
  own_mask.reset();
  add_geometry_grids(field, decoded, p, order, places, services);
}

}  // namespace

Storing store_field(DecodedField& field, const DecodedGrid& decoded, const MatchedField& matched,
                    GridPlacement placement, const std::string& input_name, StoreServices& services,
                    StageReport& report) {
  Storing storing{Stored::stored, std::move(placement)};
  GridPlacement& p = storing.placement;
  GridFileKeeper& keeper = services.keeper;
  const IngestProfile& profile = services.profile;
  std::string label;
  if (profile.ensemble_labels && field.kens(1) == 1) label = services.labeler.label(field.kens_array(), input_name);
  if (!choose_file(field, decoded, matched, p, label, services, report)) return storing.set(Stored::no_unique_name);

  // The end-of-field step of stored, duplicate and slot-limit fields: the
  // field's grid and tag are noted as those of the file in use.
  const auto note_grid = [&] { keeper.note_grid(make_name4(p.file_tag), decoded.kgds); };
  if (keeper.slots_full()) {
    report.both(" ****GRID NOT PROCESSED-" + fmt_int(profile.inventory_slots, 7) + " FIELD LIMIT EXCEEDED");
    ++report.errors;
    note_grid();
    return storing.set(Stored::slot_limit);
  }
  const Name4 pname = make_name4(matched.param_name);
  const Name4 lname = make_name4(matched.level_name);
  if (keeper.holds_grid(pname, lname, static_cast<std::int16_t>(matched.date.fhour))) {
    report.both(FreeLine(" GRID ALREADY IN OUTPUT FILE - NOT PROCESSED"));
    note_grid();
    return storing.set(Stored::already_in_file);
  }
  report.log.write(FreeLine("REQUESTED GRID BEING PROCESSED"));
  const float scale = scale_factor(matched.scale_exponent);

  // The storage order (listed-grid turns, reorientation, sub-window), built
  // once and applied to the values, the presence flags and, for a new
  // file, the positions of the geometry grids; then the missing-point fill.
  const std::size_t places = std::min(
      field.capacity(), static_cast<std::size_t>(std::max({decoded.npts, p.npts, p.nps, std::int64_t{0}})));
  field.hold_points(places);
  const std::size_t n = static_cast<std::size_t>(p.nps);
  // An order that leaves every point in place is not built: the values stay
  // where the decoder put them.
  const bool in_place = n <= places && keeps_every_point(decoded, p);
  StorageOrder order;
  std::int64_t missing = 0;
  if (in_place) {
    const auto kept_places =
        static_cast<std::size_t>(std::min<std::int64_t>(kept_in_place(p), static_cast<std::int64_t>(n)));
    missing = kept_places == decoded.absent_counted_over
                  ? decoded.absent_points
                  : static_cast<std::int64_t>(count_byte(field.kbms().data(), kept_places, 0));
  } else {
    order = storage_order(decoded, p, places);
    if (order.refused) {
      report.both(FreeLine(" ****UNABLE TO TURN A GRID THAT IS NOT SQUARE - NOT PROCESSED"));
      ++report.errors;
      return storing.set(Stored::not_square);
    }
    std::vector<float> values(n);
    std::vector<std::uint8_t> present(n);
    const PointValues& decoded_values = std::as_const(field).data();
    for (std::size_t i = 0; i < n; ++i) {
      values[i] = decoded_values[static_cast<std::size_t>(order.value_source[i])];
      present[i] = field.kbms()[static_cast<std::size_t>(order.source[i])];
      if (static_cast<std::int64_t>(i) < order.kept && present[i] == 0) ++missing;
    }
    std::copy(values.begin(), values.end(), field.data().begin());
    std::copy(present.begin(), present.end(), field.kbms().begin());
  }
  if (missing != 0) FILL_NEW(std::span<float>(field.data().data(), n), p.nxs, p.nys, std::span(field.kbms().data(), n));

  // The packing the values carry stands for them: every change above went
  // through the field's values, which drops it.
  const std::unique_ptr<PackedGrid> packed = field.take_packed();
  const AddedGrid added = keeper.add_grid(std::span<float>(field.data().data(), n), p.nxs, p.nys, scale, pname, lname,
                                          matched.date.fhour, packed.get());
  if (added.result.next >= profile.record_cap) return storing.set(Stored::record_cap);
  if (added.first_in_file) add_masks_and_geometry(field, decoded, p, order, places, services);
  note_grid();
  return storing;
}

void record_cap_notice(const IngestProfile& profile, MessageServices& msgs, Io io) {
  msgs.twait(-2);
  const std::string word(profile.notice_program_word);
  io.log.write(FreeLine("***** " + word + " CANNOT INGEST ANYMORE DATA"));
  const std::string stars(56, '*');
  const std::string boxed(profile.notice_box_line);
  for (const std::string& line : {stars, stars, std::string("************************ NOTICE ************************"),
                                  stars, boxed, stars, stars})
    io.con.write(FreeLine(line));
  io.con.write(FreeLine(" ** Press  [PAUSE]  to view screen ** "));
  io.con.write(FreeLine());
  msgs.twait(-2);
}

}  // namespace ingest
