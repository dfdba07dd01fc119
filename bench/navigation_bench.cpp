// Grid navigation speed: grid to earth and earth to grid for 7,500,000 points
// per projection, in nanoseconds per point, beside PROJ's inverse and forward
// projection of the same points in the same run (one core each).
//
// Usage: navigation_bench [points along a row] [rows]   (default 3000 2500)

#include <proj.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_line.hpp"
#include "console/sinks.hpp"
#include "navigation/gdswiz.hpp"

namespace {

using ingest::Kgds;
using ingest::NavSettings;

struct Case {
  const char* name;
  Kgds kgds;
  std::string proj;  // PROJ's form of the same projection
};

Kgds words(std::initializer_list<std::int32_t> w) {
  Kgds k{};
  std::size_t i = 0;
  for (std::int32_t v : w) k[i++] = v;
  k[99] = 255;
  return k;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

template <class F>
double best_of(int runs, F&& f) {
  double best = 1e30;
  for (int r = 0; r < runs; ++r) {
    const auto start = std::chrono::steady_clock::now();
    f();
    best = std::min(best, seconds_since(start));
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const std::int32_t im = argc > 1 ? std::atoi(argv[1]) : 3000;
  const std::int32_t jm = argc > 2 ? std::atoi(argv[2]) : 2500;
  const auto n = static_cast<std::size_t>(im) * static_cast<std::size_t>(jm);
  const auto npts = static_cast<std::int32_t>(n);
  const std::string sphere = " +R=6371200 +units=m +no_defs";

  const std::vector<Case> cases = {
      {"latitude/longitude", words({0, im, jm, -50000, 0, 128, -50000 + 50 * (jm - 1), 100 * (im - 1), 100, 50, 64}),
       "+proj=eqc" + sphere},
      {"Mercator", words({1, im, jm, -40000, 200000, 128, 0, 200000 + 50 * (im - 1), 20000, 0, 64, 5000, 5000}),
       "+proj=merc +lat_ts=20" + sphere},
      {"Lambert conformal", words({3, im, jm, 10000, 220000, 8, 262500, 3000, 3000, 0, 64, 38500, 38500}),
       "+proj=lcc +lat_1=38.5 +lat_2=38.5 +lat_0=38.5 +lon_0=262.5" + sphere},
      // At most 2000 Gaussian latitudes: the same number of points as 2000 rows.
      {"Gaussian",
       words({4, static_cast<std::int32_t>(n / 2000), 2000, 89932, 0, 128, -89932,
              360000 - static_cast<std::int32_t>(360000 / (n / 2000)), static_cast<std::int32_t>(360000 / (n / 2000)),
              1000, 0}),
       "+proj=eqc" + sphere},
      {"polar stereographic", words({5, im, jm, 10000, 200000, 8, 255000, 5000, 5000, 0, 64}),
       "+proj=stere +lat_0=90 +lat_ts=60 +lon_0=255" + sphere},
      {"rotated lat/lon", words({202, 0, 0, 30000, 330000, 128, im, jm, 20, 20, 64}),
       "+proj=ob_tran +o_proj=longlat +o_lat_p=30 +o_lon_p=0 +lon_0=190 +to_meter=0.0174532925199433" + sphere},
  };

  ingest::NullSink quiet;
  const ingest::Io io{quiet, quiet};
  std::vector<float> x(n), y(n), lat(n), lon(n);
  std::vector<double> px(n), py(n);
  PJ_CONTEXT* ctx = proj_context_create();
  proj_log_level(ctx, PJ_LOG_NONE);

  std::printf("%d x %d = %zu points, one core\n\n", im, jm, n);
  std::printf("%-20s %12s %12s %12s %12s   %s\n", "projection", "grid>earth", "earth>grid", "PROJ inv", "PROJ fwd",
              "ns per point; grid>earth seconds");
  bool all_met = true;
  for (const Case& c : cases) {
    std::int32_t nret = 0;
    const double to_earth = best_of(2, [&] {
      ingest::GDSWIZ(c.kgds, ingest::kGridPointsToEarth, npts, ingest::kNavFill, x, y, nret, lat, lon, io,
                     NavSettings{});
    });
    if (nret != npts) {
      std::printf("%-20s only %d of %d points placed\n", c.name, nret, npts);
      all_met = false;
      continue;
    }
    const ingest::LonSense sense = ingest::lon_sense(NavSettings{}, c.kgds[0]);
    for (std::size_t k = 0; k < n; ++k) lon[k] = static_cast<float>(ingest::east_longitude(lon[k], sense));
    std::vector<float> x2(n), y2(n);
    const double to_grid = best_of(2, [&] {
      ingest::GDSWIZ(c.kgds, ingest::kEarthToGrid, npts, ingest::kNavFill, x2, y2, nret, lat, lon, io,
                     NavSettings{});
    });

    // PROJ on the same earth points: forward to projected metres, then back.
    PJ* p = proj_create(ctx, c.proj.c_str());
    if (p == nullptr) {
      std::printf("%-20s PROJ cannot build \"%s\"\n", c.name, c.proj.c_str());
      continue;
    }
    const double d2r = 3.14159265358979323846 / 180.0;
    const auto load = [&] {
      for (std::size_t k = 0; k < n; ++k) {
        px[k] = lon[k] * d2r;
        py[k] = lat[k] * d2r;
      }
    };
    double fwd = 1e30;
    for (int r = 0; r < 2; ++r) {
      load();
      const auto start = std::chrono::steady_clock::now();
      proj_trans_generic(p, PJ_FWD, px.data(), sizeof(double), n, py.data(), sizeof(double), n, nullptr, 0, 0, nullptr,
                         0, 0);
      fwd = std::min(fwd, seconds_since(start));
    }
    const std::vector<double> fx = px, fy = py;
    double inv = 1e30;
    for (int r = 0; r < 2; ++r) {
      px = fx;
      py = fy;
      const auto start = std::chrono::steady_clock::now();
      proj_trans_generic(p, PJ_INV, px.data(), sizeof(double), n, py.data(), sizeof(double), n, nullptr, 0, 0, nullptr,
                         0, 0);
      inv = std::min(inv, seconds_since(start));
    }
    proj_destroy(p);

    const double per = 1e9 / static_cast<double>(n);
    const bool met = to_earth < 1.0 && to_earth <= inv && to_grid <= fwd;
    all_met = all_met && met;
    std::printf("%-20s %12.1f %12.1f %12.1f %12.1f   %.3f s %s\n", c.name, to_earth * per, to_grid * per, inv * per,
                fwd * per, to_earth, met ? "" : "(target missed)");
    const std::string to_earth_row = std::string("GDSWIZ ") + c.name + ", grid to earth";
    const std::string to_grid_row = std::string("GDSWIZ ") + c.name + ", earth to grid";
    ingest::bench::time_line(to_earth_row.c_str(), "ns/point", to_earth * per, "PROJ inverse", inv * per);
    ingest::bench::time_line(to_grid_row.c_str(), "ns/point", to_grid * per, "PROJ forward", fwd * per);
  }
  proj_context_destroy(ctx);
  std::printf("\ntarget (each projection under one second and at least as fast as PROJ): %s\n",
              all_met ? "met" : "MISSED");
  return 0;
}
