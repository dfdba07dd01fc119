#pragma once
// The geometry grids of a new GridFile: latitude ALAT, longitude ALON (in the
// navigation form's sense), grid length DMAP, Coriolis parameter FFFF,
// north-direction offset EDIR and the column and row numbers GRDX, GRDY, each
// added to the file through its keeper with level "0000" and forecast hour 0.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "console/sinks.hpp"
#include "geometry/geometry_grids.hpp"
#include "gridfile/constant_grids.hpp"
#include "gridfile/made_grids.hpp"
#include "navigation/gdswiz.hpp"
#include "navigation/polates.hpp"

namespace ingest {

// Where the grids go: the file in use, through its keeper, and how the grids
// stored as worked out are packed.
struct GeometryTarget {
  ConstantGridSink& grids;
  const MadeGridPacking& packing;
  // The grid description the file holds, for the log; the navigated one when
  // null.
  const Kgds* description = nullptr;
};

// The points the geometry grids are worked out on, and the points stored.
// The grids are worked out on the points of `grid` (its columns and rows,
// row after row): point k lies at navigation point origin[k], or at
// navigation point k when `origin` is empty. When `stored` is empty those
// points are stored as they are; else the stored grid is ni by nj points and
// its point k takes everything point stored[k] has: its position, grid
// length and direction, and its column and row (none when stored[k] is past
// the points of `grid`). GRDX and GRDY give point k of `grid` the column
// and row of place source[k] of `source_grid` (row after row), the place
// whose value it holds in a grid turned before it was stored; its own column
// and row when `source` is empty or names no place of that grid for it.
struct GeometryPoints {
  SubWindow grid;
  std::span<const std::int32_t> origin;
  std::span<const std::int32_t> stored;
  std::int32_t ni = 0, nj = 0;
  std::span<const std::int32_t> source;
  SubWindow source_grid;
};

// A grid added between ALON and DMAP (the MOS program's surface height): it
// fills `values` (one per navigation point of the grid, in its own order)
// from the grid's description and the points as the geometry's navigation
// placed them, and returns false to add nothing. `navigation_lines` are the
// progress lines that navigation wrote, for a grid that reports a
// navigation of its own.
using ExtraGeometryGrid = std::function<bool(const Kgds& kgds, const NavigatedPoints& points,
                                             DeferredLines& navigation_lines, std::span<float> values)>;

// What a program adds to or changes in its geometry grids.
struct GeometrySettings {
  NavSettings nav;
  std::string_view extra_name;       // name of the extra grid ("HGHT"), empty for none
  ExtraGeometryGrid extra;
};

// MKLTLN: the grids of geometry_grids.hpp, in the order above (the extra
// grid after ALON). `a` is work space of at least npts reals and of as many
// as the points worked out and stored; `values` are the five projection values
// (value 4 is turned into kilometres for "LTLN"); `code` is "LTLN", "MERC",
// "NLCC" or "NPST"; npts is the number of points the navigation covers.
// Returns the record the grid after the last would start at.
std::int32_t MKLTLN(std::span<float> a, const Kgds& kgds, std::array<float, 5>& values, std::string_view code,
                    const GeometryPoints& points, std::int32_t npts, GeometryTarget target, Io io,
                    const GeometrySettings& settings = {});

}  // namespace ingest
