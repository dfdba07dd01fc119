#pragma once
// Bilinear interpolation of a scalar field from one grid onto another.

#include <cstdint>
#include <span>

#include "navigation/gdswiz.hpp"

namespace ingest {

// Return codes of POLATES0.
enum class PolatesStatus : std::int32_t {
  ok = 0,
  no_point_on_input = 2,  // no output point lies on the input grid
  no_output_points = 3,   // the output grid yielded no points
};

// Interpolates KM fields of MI points each (GI, field k at gi[k*MI..]) from
// the grid KGDSI onto the MO points of the grid KGDSO (GO and LO, field k at
// [k*MO..]). The output grid is navigated with `behaviour` (its progress lines go
// to io.con); its longitudes are turned east-positive before the input grid
// reads them. Each output point takes the bilinear weighting of the four
// input points around it (wrapped round and reflected over the poles for
// global grids); a point without four neighbours on the input grid gets 0.0
// and LO false. NO is the number of output points navigated; output points
// beyond NO keep their values. IBI is accepted and not used (every input value
// counts); IBO is returned as 0. LO is 0xFF where a value was interpolated,
// 0 elsewhere. Latitude/longitude output grids get one value per pole
// (POLFIXS).
[[nodiscard]] PolatesStatus POLATES0(const Kgds& kgdsi, const Kgds& kgdso, std::int32_t mi, std::int32_t mo,
                                     std::int32_t km, std::span<const std::uint8_t> ibi, std::span<const float> gi,
                                     std::int32_t& no, std::int32_t& ibo, std::span<std::uint8_t> lo,
                                     std::span<float> go, const Io& io, const NavSettings& behaviour);

// The 1-based field position of grid point (I, J) of KGDS, in the order of its
// scanning mode, with columns wrapped round and rows reflected over the poles
// for global latitude/longitude and Gaussian grids (columns wrapped for global
// Mercator grids); 0 when the point is not on the grid.
std::int32_t IJKGDS(std::int32_t i, std::int32_t j, const Kgds& kgds);

// Gives every north-pole point (latitude >= 89.9995) of each of the KM fields
// the mean of those points' values, and every south-pole point (<= -89.9995)
// likewise, when a pole holds more than one point. With IB not 0 only points
// flagged in LO count, and the pole points' flags become true when at least
// half of them counted. RLAT holds NM latitudes; LO and GO hold KM fields of
// NX points each.
void POLFIXS(std::int32_t nm, std::int32_t nx, std::int32_t km, std::span<const float> rlat,
             std::span<const float> rlon, std::int32_t ib, std::span<std::uint8_t> lo, std::span<float> go);

}  // namespace ingest
