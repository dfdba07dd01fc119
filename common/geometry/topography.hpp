#pragma once
// The surface height of a grid's points, interpolated from the global
// topography file DATA\TOPO.GRB (one GRIB1 message of 360 x 181 points at 1
// degree, read as one record of 130404 bytes).

#include <cstdint>
#include <span>

#include "console/sinks.hpp"
#include "navigation/polates.hpp"

namespace ingest {

inline constexpr std::int32_t kTopographyRecord = 130404;
inline constexpr std::int32_t kTopographyPoints = 65160;

// Fills `height` (one value a point of a grid, in the order of its
// navigation) with the surface height interpolated at the points as `grid`
// gives them: the grid's navigation over height.size() points, which placed
// the first grid.no. `navigation_lines` are the progress lines that
// navigation wrote: they are written again where the interpolation starts,
// as for a navigation of the grid of its own. The message is read from the
// file's first 130404 bytes (all of a shorter file). A topography file that
// is missing, empty, undecodable or of another size gives one log line and
// zeros. Returns false when the file could not be used.
bool interpolate_topography(const NavigatedPoints& grid, std::span<float> height, DeferredLines& navigation_lines,
                            const Io& io, const NavSettings& behaviour);

}  // namespace ingest
