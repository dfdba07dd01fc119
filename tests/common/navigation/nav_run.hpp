#pragma once
// Small wrappers that run the dispatcher over vectors and keep its console.

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "console/sinks.hpp"
#include "navigation/gdswiz.hpp"

namespace ingest {

// The navigation settings the programs' profiles set.
inline constexpr NavSettings kModelRunNav{};
inline constexpr NavSettings kMosNav{.lambert_lon_sense = LonSense::west_positive};
inline constexpr NavSettings kCollectedNav{
    .lon_sense = LonSense::east_positive,
    .lambert_lon_sense = LonSense::east_positive,
    .rotated_lon_sense = LonSense::east_positive,
    .lat_lon_grids_only = true,
    .progress = ProgressArithmetic::n_times_reciprocal,
};

}  // namespace ingest

namespace ingest::test {

struct NavRun {
  std::vector<float> x, y, lat, lon;
  std::int32_t nret = -7;
  CaptureSink con;
  CaptureSink log;
};

// KGDS from its first words (word 1 first); word 100 as given.
inline Kgds make_kgds(std::initializer_list<std::int32_t> words, std::int32_t word100 = 255) {
  Kgds k{};
  std::size_t i = 0;
  for (std::int32_t w : words) k[i++] = w;
  k[99] = word100;
  return k;
}

inline void run(NavRun& r, const Kgds& kgds, int iopt, NavSettings form) {
  GDSWIZ(kgds, iopt, static_cast<std::int32_t>(r.x.size()), kNavFill, r.x, r.y, r.nret, r.lat, r.lon, Io{r.con, r.log},
         form);
}

// IOPT 0 over npts points.
inline NavRun all_points(const Kgds& kgds, std::size_t npts, NavSettings form = kModelRunNav) {
  NavRun r;
  r.x.assign(npts, 0.0f);
  r.y.assign(npts, 0.0f);
  r.lat.assign(npts, 0.0f);
  r.lon.assign(npts, 0.0f);
  run(r, kgds, kGridPointsToEarth, form);
  return r;
}

// IOPT 1 at the given grid coordinates.
inline NavRun to_earth(const Kgds& kgds, std::vector<float> x, std::vector<float> y,
                       NavSettings form = kModelRunNav) {
  NavRun r;
  r.x = std::move(x);
  r.y = std::move(y);
  r.lat.assign(r.x.size(), 0.0f);
  r.lon.assign(r.x.size(), 0.0f);
  run(r, kgds, kGridToEarth, form);
  return r;
}

// IOPT -1 at the given earth coordinates (longitudes east-positive).
inline NavRun to_grid(const Kgds& kgds, std::vector<float> lat, std::vector<float> lon,
                      NavSettings form = kModelRunNav) {
  NavRun r;
  r.lat = std::move(lat);
  r.lon = std::move(lon);
  r.x.assign(r.lat.size(), 0.0f);
  r.y.assign(r.lat.size(), 0.0f);
  run(r, kgds, kEarthToGrid, form);
  return r;
}

}  // namespace ingest::test
