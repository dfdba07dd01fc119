#pragma once
// The surface height of a grid's points, interpolated from the global
// topography file DATA\TOPO.GRB (one GRIB1 message of 360 x 181 points at 1
// degree, read as one record of 130404 bytes).

#include <cstdint>
#include <span>

#include "console/sinks.hpp"
#include "navigation/gdswiz.hpp"

namespace ingest {

inline constexpr std::int32_t kTopographyRecord = 130404;
inline constexpr std::int32_t kTopographyPoints = 65160;

// Fills `height` (npts points of the grid `kgds`, in its own point order)
// with the interpolated surface height. The message is read from the file's
// first 130404 bytes (all of a shorter file). A topography file that is
// missing, empty, undecodable or of another size gives one log line and zeros.
// Returns false when the file could not be used.
bool interpolate_topography(const Kgds& kgds, std::int32_t npts, std::span<float> height, const Io& io,
                            const NavSettings& behaviour);

}  // namespace ingest
