#pragma once
// The values that pass between the stages of the model-run driver: the
// decoding stage's DecodedGrid (beside the DecodedField), the matching
// stage's MatchedField and the placing stage's GridPlacement, whose
// StorageOrder the storing stage applies to values, presence flags and
// geometry positions alike. Each stage writes its lines and counts to a
// StageReport.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/format.hpp"
#include "console/sinks.hpp"
#include "console/stage_report.hpp"
#include "geometry/mkltln.hpp"
#include "gridfile/layout.hpp"
#include "naming/field_naming.hpp"

namespace ingest {

// How the decoded values lie: the row order the decoder delivered, the turns
// the profile asks for on listed global grids, and the grid description as
// the navigation reads it (before the Mercator latitudes are exchanged) and
// as the file stores it.
struct DecodedGrid {
  Kgds nav_kgds{};
  Kgds kgds{};  // as stored: projection words made canonical, the profile's exchanges and grid number applied
  bool decoder_rows_reversed = false;  // the decoder delivered the rows south first
  bool whole_reversed = false;         // the field is turned by 180 degrees as a listed grid
  bool rows_mirrored = false;          // each row is then reversed
  std::int32_t nx = 0, ny = 0;         // KGDS(2), KGDS(3)
  std::int64_t npts = 0;
  // Points without a value among the first `absent_counted_over` presence
  // flags, counted where they were decoded (none counted when 0).
  std::int64_t absent_points = 0;
  std::size_t absent_counted_over = 0;
};

// Where each stored point of a field comes from. `source` serves the
// presence flags and the geometry positions, `value_source` the values (the
// same places, with the pole rows that codes N and S fill from one point).
struct StorageOrder {
  std::vector<std::int32_t> source;
  std::vector<std::int32_t> value_source;
  // The place of the window (row after row) each stored point held before
  // the reorientation codes moved it; empty when no code moves points.
  std::vector<std::int32_t> held;
  std::int64_t kept = 0;  // the first `kept` places lie in the window
  bool refused = false;   // a quarter turn of a grid that is not square
};

// Where a field goes in its file: the window of the grid taken, the
// sub-window stored, the reorientation codes, the file tag and the
// projection values of the geometry grids. A field on the grid of the field
// before it keeps that field's sub-window; a field without a grid
// description keeps its projection values.
struct GridPlacement {
  SubWindow window;  // columns i1..i2, rows j1..j2 of the grid, 1-based
  std::int32_t nx = 0, ny = 0;  // the window
  std::int64_t npts = 0;
  SubWindow sub;     // of the grid, 1-based
  std::int32_t nxs = 0, nys = 0;  // the sub-window
  std::int64_t nps = 0;
  char code1 = ' ', code2 = ' ', letter = ' ';
  std::string grid_key = "@@@";
  std::string file_tag;
  std::string proj_code = std::string(4, '\0');
  std::array<float, 5> proj_values{};
};

}  // namespace ingest
