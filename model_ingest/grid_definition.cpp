// Grid definition: which GridSpecEntry describes a field, its window and
// sub-window, and the projection values the geometry grids need.

#include "console/format.hpp"
#include "console/stop.hpp"
#include "driver.hpp"
#include "field_stages.hpp"
#include "navigation/pole_corners.hpp"
#include "platform/io_status.hpp"

namespace ingest {

void ModelRunDriver::load_grid_table(bool with_description, InputFile& file) {
  const GridTableKind kind = with_description ? GridTableKind::grid : GridTableKind::gribspec;
  if (!with_description) con_.write(FreeLine("OPENING GRIBSPEC.DAT"));
  TeeSink both_sinks(con_, log_);
  const GridTableLoad load = read_grid_table(kind, grid_table_, con_, both_sinks);
  if (load.status != ios::kOk || load.count == 0) {
    const std::string error = with_description ? " ****ERROR IN  GRID.DAT  - NEEDED TO EXECUTE"
                                               : " ****ERROR IN  GRIBSPEC.DAT  - NEEDED TO EXECUTE";
    log_.write(error);
    con_.write(error);
    if (with_description) con_.write(FreeLine("ERROR = ").i32(load.status));
    fatal_stop(std::nullopt);
  }
  (with_description ? file.grid_loaded : file.spec_loaded) = true;
}

namespace {

// Process 115's 303-row grid is stored with 302 rows. The cut is made before
// the file is chosen, so that its header and geometry describe the rows
// stored; it stays in force for the fields that keep the sub-window.
void cut_rows(const DecodedField& f, const IngestProfile& profile, GridPlacement& p) {
  if (profile.row_cut_115 && f.kpds(2) == 115 && p.nys == 303) {
    p.nys = 302;
    p.sub.j2 = static_cast<std::int16_t>(p.sub.j1 + 301);
    p.nps = static_cast<std::int64_t>(p.nxs) * p.nys;
  }
}

}  // namespace

void refuse_grid_area(const IngestProfile& profile, StageReport& report) {
  report.both(FreeLine("UNABLE TO PROCESS GRID AREA -              GREATER THAN " +
                       std::to_string(profile.grid_point_limit) + " GRID POINTS"));
}

Placing place_field(const DecodedField& f, const DecodedGrid& grid, const MatchedField& matched,
                    const GridSpecTable& table, const GridPlacement& previous, const IngestProfile& profile,
                    StageReport& report) {
  Placing placing{previous, false};
  GridPlacement& p = placing.placement;
  // The grid description as the file stores it.
  const auto kgds = [&grid](int word) { return grid.kgds[static_cast<std::size_t>(word - 1)]; };
  const bool with_description = (f.kpds(4) & 128) != 0;

  if (!with_description) {
    bool found = false, keep_sub = false;
    for (int i = 0; i < table.spec_count; ++i) {
      const GridSpecEntry& e = table.slots[static_cast<size_t>(i)];
      if (e.grid != f.kpds(3)) continue;
      found = true;
      p.window.i1 = e.col1;
      p.window.i2 = e.col2;
      p.window.j1 = e.row1;
      p.window.j2 = e.row2;
      p.nx = e.col2 - e.col1 + 1;
      p.ny = e.row2 - e.row1 + 1;
      p.npts = static_cast<std::int64_t>(p.nx) * p.ny;
      p.code1 = e.code1;
      p.code2 = e.code2;
      p.letter = e.letter;
      p.file_tag = matched.model_code + p.letter;
      const std::string key = matched.model_code.substr(0, 2) + p.letter;
      if (key == p.grid_key) {
        keep_sub = true;
        break;
      }
      p.grid_key = key;
      if (e.scol1 == 0) {
        p.sub.i1 = e.col1;
        p.sub.i2 = e.col2;
        p.sub.j1 = e.row1;
        p.sub.j2 = e.row2;
      } else {
        p.sub.i1 = e.scol1;
        p.sub.i2 = e.scol2;
        p.sub.j1 = e.srow1;
        p.sub.j2 = e.srow2;
      }
      p.nxs = p.sub.i2 - p.sub.i1 + 1;
      p.nys = p.sub.j2 - p.sub.j1 + 1;
      p.nps = static_cast<std::int64_t>(p.nxs) * p.nys;
    }
    if (found && !keep_sub)
      report.log.write(FreeLine("GRID DEFINITIONS OBTAINED FROM ").text(profile.system_word).text(" .DAT FILES"));
    if (!found) {
      report.con.write(input_line(f, matched, matched.date.year2));
      report.con.write(FreeLine(" *ERROR* UNKNOWN GRID TYPE #").i32(f.kpds(3)));
      report.log.write(FreeLine(" ****ERROR  UNKNOWN GRID TYPE #").i32(f.kpds(3)));
      ++report.errors;
      return placing;
    }
    if (p.nps > static_cast<std::int64_t>(profile.grid_point_limit) ||
        p.npts > static_cast<std::int64_t>(profile.grid_point_limit) || p.nx <= 0 || p.ny <= 0) {
      refuse_grid_area(profile, report);
      return placing;
    }
    cut_rows(f, profile, p);
    placing.placed = true;
    return placing;
  }

  bool found = false;
  for (int i = 0; i < table.grid_count; ++i) {
    const GridSpecEntry& e = table.slots[static_cast<size_t>(i)];
    if (e.grid != f.kpds(3)) continue;
    found = true;
    p.letter = e.letter;
    p.code1 = e.code1;
    p.code2 = e.code2;
    p.grid_key = matched.model_code.substr(0, 2) + p.letter;
  }
  if (!found) {
    report.con.write(FreeLine(" UNKNOWN GRID TYPE # ").i32(f.kpds(3)).text(" PLEASE UPDATE GRID.DAT"));
    report.log.write(FreeLine("****ERROR  UNKNOWN GRID TYPE # ").i32(f.kpds(3)).text(" PLEASE UPDATE GRID.DAT"));
    ++report.errors;
    return placing;
  }
  p.file_tag = matched.model_code + p.letter;
  if (kgds(2) == kMissing16) {
    report.both(FreeLine("UNABLE TO PROCESS WAFS GRID. USE CORMADEL.EXE"));
    return placing;
  }
  p.nx = kgds(2);
  p.ny = kgds(3);
  p.window.i1 = p.sub.i1 = 1;
  p.window.i2 = p.sub.i2 = static_cast<std::int16_t>(p.nx);
  p.window.j1 = p.sub.j1 = 1;
  p.window.j2 = p.sub.j2 = static_cast<std::int16_t>(p.ny);
  p.nxs = p.nx;
  p.nys = p.ny;
  p.npts = p.nps = static_cast<std::int64_t>(p.nxs) * p.nys;
  if (p.npts > static_cast<std::int64_t>(profile.grid_point_limit) || p.nx <= 0 || p.ny <= 0 || p.nx > 32767 ||
      p.ny > 32767) {
    refuse_grid_area(profile, report);
    return placing;
  }
  std::string code;
  std::array<float, 5> v{};
  const auto milli = [&](int word) { return 0.001f * static_cast<float>(kgds(word)); };
  switch (kgds(1)) {
    case 0:
      code = "LTLN";
      v = {-milli(5), 1.0f, 1.0f, milli(9), milli(7)};
      break;
    case 1:
      code = "MERC";
      v = {-milli(5), 1.0f, 1.0f, milli(13), milli(7)};
      break;
    case 3:
      code = "NLCC";
      v = {-milli(7), milli(4), -milli(5), milli(8), milli(12)};
      break;
    case 5: {
      code = "NPST";
      float xpole = 0, ypole = 0;
      GDSWIZ5(grid.kgds, xpole, ypole);
      v = {-milli(7), xpole, ypole, milli(8), 60.0f};
      break;
    }
    default:
      report.both("****UNABLE TO PROCESS GRID PROJECTION " + fmt_int(kgds(1), 3));
      return placing;
  }
  p.proj_code = code;
  p.proj_values = v;
  report.log.write(FreeLine("GRID DEFINITIONS OBTAINED FROM GRIB GDS SECTION"));
  cut_rows(f, profile, p);
  placing.placed = true;
  return placing;
}

}  // namespace ingest
