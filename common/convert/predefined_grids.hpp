#pragma once
// Predefined GRIB1 grids (W3FI71) and the grid half of R63W72, both in the
// 200-word "W72" grid array form that the grid-number search compares.
//
// W72 grid form, 1-based words:
//   1 number of vertical coordinate parameters, 2 octet of the vertical
//   coordinates or of the points-per-row list (255 = none), 3 data
//   representation type (0 lat/lon, 1 Mercator, 3 Lambert, 4 Gaussian,
//   5 polar stereographic), then by type:
//   0, 4: 4 Ni, 5 Nj, 6 La1, 7 Lo1, 8 resolution flags, 9 La2, 10 Lo2,
//         11 Di, 12 Dj (type 4: N, parallels between a pole and the equator),
//         13 scanning mode, 19 onward the points per row of a thinned grid
//   1:    4 Ni, 5 Nj, 6 La1, 7 Lo1, 8 flags, 9 La2, 10 Lo2, 11 Latin,
//         12 Dj, 13 scanning mode, 14 Di
//   3:    4 Nx, 5 Ny, 6 La1, 7 Lo1, 8 flags, 9 LoV, 10 Dx, 11 Dy,
//         12 projection centre, 13 scanning mode, 15 Latin1, 16 Latin2,
//         17 latitude and 18 longitude of the southern pole
//   5:    4 Nx, 5 Ny, 6 La1, 7 Lo1, 8 flags, 9 LoV, 10 Dx, 11 Dy,
//         12 projection centre, 13 scanning mode
// Every other word is zero. Angles in thousandths of a degree, lengths in
// metres. Predefined longitudes may be given west-negative; the search makes
// them non-negative before comparing.

#include <array>
#include <cstdint>
#include <vector>

namespace ingest {

inline constexpr int kW72GdsWords = 200;
using W72Gds = std::array<std::int32_t, kW72GdsWords>;

// Points-per-row lists of at most this many rows fit a grid description
// (KGDS(22) to KGDS(100)).
inline constexpr int kMaxThinnedRows = 79;

enum W3fi71Status : int {
  kGridDefined = 0,
  kGridNotDefined = 1,  // `gds` is then all zero
};

// W3FI71: the W72 grid form of predefined GRIB1 grid `grid`.
[[nodiscard]] W3fi71Status W3FI71(int grid, W72Gds& gds);

// The grid half of R63W72: the W72 form of a W3FI63-form grid description
// (KGDS, 1-based word k at kgds[k-1]).
void r63w72_grid(const std::array<std::int32_t, 100>& kgds, W72Gds& gds);

// Every grid number W3FI71 defines, ascending.
std::vector<int> predefined_grid_numbers();

}  // namespace ingest
