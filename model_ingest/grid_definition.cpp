// Grid definition: which GridSpecEntry describes a field, its window and
// sub-window, and the projection values the geometry grids need.

#include "console/format.hpp"
#include "console/stop.hpp"
#include "driver.hpp"
#include "navigation/pole_corners.hpp"
#include "platform/io_status.hpp"
#include "tables/fixed_fields.hpp"

namespace ingest {

namespace {

std::int16_t column_int(const std::string& rec, size_t first, size_t last, bool& ok) {
  long long v = 0;
  if (!read_fixed_int(column_field(rec, first, last), v)) ok = false;
  return static_cast<std::int16_t>(v);
}

}  // namespace

void ModelRunDriver::load_grid_table(bool with_description) {
  const std::string file = with_description ? "GRIB\\GRID.DAT" : "GRIB\\GRIBSPEC.DAT";
  const std::string error = with_description ? " ****ERROR IN  GRID.DAT  - NEEDED TO EXECUTE"
                                             : " ****ERROR IN  GRIBSPEC.DAT  - NEEDED TO EXECUTE";
  if (!with_description) con_.write(FreeLine("OPENING GRIBSPEC.DAT"));
  TextReader in;
  int status = in.open(file);
  int count = 0;
  int read_status = ios::kOk;
  std::string rec;
  while (status == ios::kOk && count < GridSpecTable::kSlots && (read_status = in.read(rec)) == ios::kOk) {
    GridSpecEntry& e = grid_table_.slots[static_cast<size_t>(count)];
    bool ok = true;
    long long grid = 0;
    ok = read_fixed_int(column_field(rec, 1, 3), grid);
    e.grid = static_cast<std::int32_t>(grid);
    if (with_description) {
      e.letter = column_field(rec, 5, 5)[0];
      e.code1 = column_field(rec, 8, 8)[0];
      e.code2 = column_field(rec, 9, 9)[0];
    } else {
      e.col1 = column_int(rec, 4, 6, ok);
      e.col2 = column_int(rec, 7, 9, ok);
      e.row1 = column_int(rec, 10, 12, ok);
      e.row2 = column_int(rec, 13, 15, ok);
      e.letter = column_field(rec, 17, 17)[0];
      e.scol1 = column_int(rec, 19, 21, ok);
      e.scol2 = column_int(rec, 22, 24, ok);
      e.srow1 = column_int(rec, 25, 27, ok);
      e.srow2 = column_int(rec, 28, 30, ok);
      e.code1 = column_field(rec, 33, 33)[0];
      e.code2 = column_field(rec, 34, 34)[0];
    }
    if (!ok) throw FatalIoError{97, file, "input conversion error"};
    // Codes the program does not know are reported here and act as blanks.
    for (char* code : {&e.code1, &e.code2}) {
      if (!known_reorientation_code(*code)) {
        both(FreeLine(" ****UNKNOWN REORIENTATION CODE ").text(std::string(1, *code)).text(" IN ").text(file).text(
            " - IGNORED"));
        *code = ' ';
      }
    }
    ++count;
  }
  if (count >= GridSpecTable::kSlots)
    con_.write(FreeLine(" *** GRID SPECIFICATION LIMIT.  EXTRA ").text("VALUES IGNORED.  LIMIT=").i32(GridSpecTable::kSlots));
  // An empty table reports the status of its first read: the end of the file.
  if (status == ios::kOk && count == 0) status = read_status;
  if (status != ios::kOk || count == 0) {
    log_.write(error);
    con_.write(error);
    if (with_description) con_.write(FreeLine("ERROR = ").i32(status));
    fatal_stop(std::nullopt);
  }
  (with_description ? grid_table_.grid_count : grid_table_.spec_count) = count;
  (with_description ? grid_loaded_in_file_ : spec_loaded_in_file_) = true;
}

void ModelRunDriver::refuse_grid_area() {
  both(FreeLine("UNABLE TO PROCESS GRID AREA -              GREATER THAN " +
                std::to_string(profile_.grid_point_limit) + " GRID POINTS"));
}

bool ModelRunDriver::define_grid(const MatchedField& matched) {
  DecodedField& f = field_;
  GridPlacement& p = placement_;
  const bool with_description = (f.kpds(4) & 128) != 0;
  // The table of the kind a field needs is loaded once in each input file.
  if (with_description ? !grid_loaded_in_file_ : !spec_loaded_in_file_) load_grid_table(with_description);

  if (!with_description) {
    bool found = false, keep_sub = false;
    for (int i = 0; i < grid_table_.spec_count; ++i) {
      const GridSpecEntry& e = grid_table_.slots[static_cast<size_t>(i)];
      if (e.grid != f.kpds(3)) continue;
      found = true;
      p.window.col1 = e.col1;
      p.window.col2 = e.col2;
      p.window.row1 = e.row1;
      p.window.row2 = e.row2;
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
        p.sub.col1 = e.col1;
        p.sub.col2 = e.col2;
        p.sub.row1 = e.row1;
        p.sub.row2 = e.row2;
      } else {
        p.sub.col1 = e.scol1;
        p.sub.col2 = e.scol2;
        p.sub.row1 = e.srow1;
        p.sub.row2 = e.srow2;
      }
      p.nxs = p.sub.col2 - p.sub.col1 + 1;
      p.nys = p.sub.row2 - p.sub.row1 + 1;
      p.nps = static_cast<std::int64_t>(p.nxs) * p.nys;
    }
    if (found && !keep_sub)
      log_.write(FreeLine("GRID DEFINITIONS OBTAINED FROM ").text(profile_.system_word).text(" .DAT FILES"));
    if (!found) {
      con_.write(input_line(matched, matched.date.year2));
      con_.write(FreeLine(" *ERROR* UNKNOWN GRID TYPE #").i32(f.kpds(3)));
      log_.write(FreeLine(" ****ERROR  UNKNOWN GRID TYPE #").i32(f.kpds(3)));
      ++error_total_;
      return false;
    }
    if (p.nps > static_cast<std::int64_t>(profile_.grid_point_limit) || p.npts > static_cast<std::int64_t>(profile_.grid_point_limit) ||
        p.nx <= 0 || p.ny <= 0) {
      refuse_grid_area();
      return false;
    }
    return true;
  }

  bool found = false;
  for (int i = 0; i < grid_table_.grid_count; ++i) {
    const GridSpecEntry& e = grid_table_.slots[static_cast<size_t>(i)];
    if (e.grid != f.kpds(3)) continue;
    found = true;
    p.letter = e.letter;
    p.code1 = e.code1;
    p.code2 = e.code2;
    p.grid_key = matched.model_code.substr(0, 2) + p.letter;
  }
  if (!found) {
    con_.write(FreeLine(" UNKNOWN GRID TYPE # ").i32(f.kpds(3)).text(" PLEASE UPDATE GRID.DAT"));
    log_.write(FreeLine("****ERROR  UNKNOWN GRID TYPE # ").i32(f.kpds(3)).text(" PLEASE UPDATE GRID.DAT"));
    ++error_total_;
    return false;
  }
  p.file_tag = matched.model_code + p.letter;
  if (f.kgds(2) == 65535) {
    both(FreeLine("UNABLE TO PROCESS WAFS GRID. USE CORMADEL.EXE"));
    return false;
  }
  p.nx = f.kgds(2);
  p.ny = f.kgds(3);
  p.window.col1 = p.sub.col1 = 1;
  p.window.col2 = p.sub.col2 = static_cast<std::int16_t>(p.nx);
  p.window.row1 = p.sub.row1 = 1;
  p.window.row2 = p.sub.row2 = static_cast<std::int16_t>(p.ny);
  p.nxs = p.nx;
  p.nys = p.ny;
  p.npts = p.nps = static_cast<std::int64_t>(p.nxs) * p.nys;
  if (p.npts > static_cast<std::int64_t>(profile_.grid_point_limit) || p.nx <= 0 || p.ny <= 0 || p.nx > 32767 || p.ny > 32767) {
    refuse_grid_area();
    return false;
  }
  std::string code;
  std::array<float, 5> v{};
  const auto milli = [&](int word) { return 0.001f * static_cast<float>(f.kgds(word)); };
  switch (f.kgds(1)) {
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
      GDSWIZ5(f.kgds_array(), xpole, ypole);
      v = {-milli(7), xpole, ypole, milli(8), 60.0f};
      break;
    }
    default:
      both("****UNABLE TO PROCESS GRID PROJECTION " + fmt_int(f.kgds(1), 3));
      return false;
  }
  p.proj_code = code;
  p.proj_values = v;
  log_.write(FreeLine("GRID DEFINITIONS OBTAINED FROM GRIB GDS SECTION"));
  return true;
}

}  // namespace ingest
