#pragma once
// Where the selected octants' data lie. Each WAFS octant (GRIB1 grids 37 to
// 44) covers 90 degrees of longitude of one hemisphere on a 1.25-degree grid
// whose expanded rows run from south to north, so an octant placed at its
// offsets puts the composite's first point at one latitude and longitude.
// A selection is usable when all its octants put that point at the same
// place, the composite stays between the poles and within one turn of the
// globe, and every point of it lies in a selected octant; the composite
// grid description then follows from the layout.

#include <cstdint>
#include <optional>
#include <string>

#include "composite.hpp"
#include "octant_selection.hpp"

namespace ingest {

// The composite as a latitude/longitude grid, millidegrees: first point
// (la1, lo1) and last point (la2, lo2), longitudes west of 180 negative
// (a composite starting at octant K or O starts at -210000, as those
// octants' first longitude is kept).
struct CompositeLayout {
  std::int32_t la1 = 0, lo1 = 0, la2 = 0, lo2 = 0;
  bool round_globe = false;  // NXC columns span 360 degrees
};

// The layout of `selection`, or the reason it has none (a text for the
// refusal line): an offset that is not a whole number of grid intervals,
// octants that do not adjoin as placed, rows beyond a pole, a composite
// wider than the globe, an octant at column position 0 (wrapped to the
// east end) in a composite that is not round the globe, or points of the
// composite that no octant covers (they would be stored as 0). A selection
// of no octants has the empty layout.
[[nodiscard]] std::optional<std::string> composite_layout(const OctantSelection& selection, CompositeLayout& layout);

// Whether composite description words 4, 5, 7 and 8 (1-based, in `kgds`)
// give the layout's first and last points (longitudes modulo 360 degrees;
// word 8 of a composite round the globe is not compared, as its first and
// last columns are one meridian).
[[nodiscard]] bool describes_layout(const std::int32_t (&words)[4], const CompositeLayout& layout);

}  // namespace ingest
