#pragma once
// Bilinear interpolation of a scalar field from one grid onto another.

#include <cstddef>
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

// The output points of an interpolation as their grid's navigation placed
// them (GDSWIZ option 0): the earth positions of points 1..NO, with their
// longitudes in the sense that navigation returned.
struct NavigatedPoints {
  std::int32_t grid_type = 0;         // KGDSO(1)
  LonSense sense = LonSense::west_positive;
  std::int32_t no = 0;                // NO, the number of points navigated
  std::span<const float> rlat, rlon;  // at least NO values each
};

// The number of output points worked together by interpolate_navigated.
inline constexpr std::size_t kInterpolationBlock = 4096;

// POLATES0 for an output grid already navigated: the same values, flags and
// return codes, with the output points' positions taken from `out` (MO as in
// POLATES0, at least NO); `behaviour` navigates the input grid. No line is
// written. The points are worked in
// blocks of `block` points, so that besides GO and LO nothing of the size of
// the output grid is held; the results do not depend on the block size.
[[nodiscard]] PolatesStatus interpolate_navigated(const Kgds& kgdsi, std::int32_t mi, std::int32_t mo,
                                                  std::int32_t km, std::span<const float> gi,
                                                  const NavigatedPoints& out, std::span<std::uint8_t> lo,
                                                  std::span<float> go, const NavSettings& behaviour,
                                                  std::size_t block = kInterpolationBlock);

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
