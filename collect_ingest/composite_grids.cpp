#include "composite_grids.hpp"

#include <algorithm>
#include <cmath>

namespace ingest {

namespace {

constexpr float kRad = 0.01745328f;          // degrees to radians
constexpr float kSpacing = 1.25f;            // degrees between rows and between columns
constexpr float kEdgeNudge = 0.02f;          // first and last row and column are nudged outward
constexpr float kOmega2 = 0.000145444f;      // twice the earth's rotation rate
constexpr float kF10 = 2.525607e-05f;        // the Coriolis parameter about 10 degrees from the equator
constexpr float kHalfF10 = 1.2628035e-05f;
constexpr float kStepMetres = 138888.89f;     // one 1.25-degree step along the equator, in metres
constexpr float kLeastGridLength = 6058.4062f;

// f(lat) of each of `rows` rows from `lat` on, 1.25 degrees apart.
template <class F>
std::vector<float> by_row(float lat, int rows, const F& f) {
  std::vector<float> v(static_cast<std::size_t>(std::max(rows, 0)));
  for (float& x : v) {
    x = f(lat);
    lat += kSpacing;
  }
  return v;
}

}  // namespace

std::vector<float> composite_latitudes(float la1, int nyc) {
  std::vector<float> rows(static_cast<std::size_t>(std::max(nyc, 0)));
  if (rows.empty()) return rows;
  float v = la1 - kEdgeNudge;
  rows[0] = v;
  for (int r = 1; r <= nyc - 1; ++r) {
    v += kSpacing;
    if (r == 1 || r == nyc - 1) v += kEdgeNudge;
    rows[static_cast<std::size_t>(r)] = v;
  }
  return rows;
}

std::vector<float> composite_longitudes(float lo1, int nxc) {
  std::vector<float> columns(static_cast<std::size_t>(std::max(nxc, 0)));
  float v = lo1 - kEdgeNudge;
  for (int c = 1; c <= nxc; ++c) {
    columns[static_cast<std::size_t>(c - 1)] = v;
    v += kSpacing;
    if (v > 180.0f) v -= 360.0f;
    if (c == 1 || c == nxc - 1) v += kEdgeNudge;
  }
  return columns;
}

std::vector<float> composite_coriolis(float first_row_latitude, int nyc) {
  return by_row(first_row_latitude, nyc, [](float lat) {
    float f = kOmega2 * std::sin(lat * kRad);
    if (std::fabs(f) < kF10) f = f >= 0.0f ? 0.5f * f + kHalfF10 : 0.5f * f - kHalfF10;
    return f;
  });
}

std::vector<float> composite_grid_lengths(float la1, int nyc) {
  return by_row(la1 - kEdgeNudge, nyc,
                [](float lat) { return std::max(kStepMetres * std::cos(lat * kRad), kLeastGridLength); });
}

std::vector<float> composite_latitude_cosines(float la1, int nyc) {
  return by_row(la1 - kEdgeNudge, nyc, [](float lat) { return std::cos(lat * kRad); });
}

}  // namespace ingest
