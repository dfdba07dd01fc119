#pragma once
// The loop every projection routine shares: check the arrays, convert point by
// point in the asked direction, count the points converted and fill the rest.
//
// A projection is a constants struct with
//   bool inside(float x, float y) const;              grid bounds
//   bool to_earth(double x, double y, double& lat, double& lon) const;
//                                                       lon east, normally [0, 360)
//   bool to_grid(double lat, double lon, double& x, double& y) const;
//                                                       lon east-positive, |lon| <= 360
// A point whose results are not finite numbers counts as not converted.

#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

#include "navigation/gdswiz.hpp"
#include "navigation/nav_common.hpp"
#include "navigation/point_parts.hpp"

namespace ingest::nav {

struct FrameSettings {
  LonSense sense = LonSense::west_positive;
  bool progress_flag = false;  // starting value of the progress flag
  ProgressArithmetic arithmetic = ProgressArithmetic::hundred_n_over_total;
};

// The arrays must hold NPTS values; a negative NPTS converts nothing.
inline std::size_t checked_count(std::int32_t npts, std::span<float> xpts, std::span<float> ypts, std::span<float> rlat,
                                 std::span<float> rlon) {
  if (npts <= 0) return 0;
  const auto n = static_cast<std::size_t>(npts);
  if (xpts.size() < n || ypts.size() < n || rlat.size() < n || rlon.size() < n) {
    throw std::invalid_argument("grid navigation: coordinate arrays shorter than NPTS");
  }
  return n;
}

// A description the routine cannot navigate: the outputs of the asked
// direction are FILL and nothing is counted.
inline void refuse(int iopt, std::int32_t npts, float fill, std::span<float> xpts, std::span<float> ypts,
                   std::int32_t& nret, std::span<float> rlat, std::span<float> rlon) {
  const std::size_t n = checked_count(npts, xpts, ypts, rlat, rlon);
  if (iopt >= 0) {
    for (std::size_t k = 0; k < n; ++k) rlat[k] = rlon[k] = fill;
  }
  if (iopt <= 0) {
    for (std::size_t k = 0; k < n; ++k) xpts[k] = ypts[k] = fill;
  }
  nret = 0;
}

template <class Projection>
void run_frame(const Projection& p, int iopt, std::int32_t npts, float fill, std::span<float> xpts,
               std::span<float> ypts, std::int32_t& nret, std::span<float> rlat, std::span<float> rlon, const Io& io,
               const FrameSettings& settings);

// Navigates with the projection's constants, or, when the description could
// not give them, places nothing. A description of the routine's own type still
// reports the progress of its grid-to-earth pass, as the pass is made over
// every point whether or not it can be placed.
template <class Projection>
void navigate(const std::optional<Projection>& p, bool own_type, int iopt, std::int32_t npts, float fill,
              std::span<float> xpts, std::span<float> ypts, std::int32_t& nret, std::span<float> rlat,
              std::span<float> rlon, const Io& io, const FrameSettings& settings) {
  if (p) {
    run_frame(*p, iopt, npts, fill, xpts, ypts, nret, rlat, rlon, io, settings);
    return;
  }
  const std::size_t n = checked_count(npts, xpts, ypts, rlat, rlon);
  if (own_type && (iopt == kGridPointsToEarth || iopt == kGridToEarth)) {
    write_progress_lines(io.con, static_cast<std::int64_t>(n), static_cast<std::int64_t>(n), settings.progress_flag,
                         settings.arithmetic);
  }
  refuse(iopt, npts, fill, xpts, ypts, nret, rlat, rlon);
}

template <class Projection>
void run_frame(const Projection& p, int iopt, std::int32_t npts, float fill, std::span<float> xpts,
               std::span<float> ypts, std::int32_t& nret, std::span<float> rlat, std::span<float> rlon, const Io& io,
               const FrameSettings& settings) {
  const std::size_t n = checked_count(npts, xpts, ypts, rlat, rlon);
  nret = 0;
  // Each point is converted alone, so the points are worked in parts on the
  // workers; the count of each part is added up at the end.
  const std::size_t parts = point_parts(n);
  std::vector<std::int32_t> counts(parts, 0);
  if (iopt == kGridPointsToEarth || iopt == kGridToEarth) {
    // The progress lines depend only on the point count, so they are written
    // ahead of the pass that they describe.
    write_progress_lines(io.con, static_cast<std::int64_t>(n), static_cast<std::int64_t>(n), settings.progress_flag,
                         settings.arithmetic);
    for_point_parts(n, parts, [&](std::size_t part, std::size_t first, std::size_t last) {
      std::int32_t converted = 0;
      for (std::size_t k = first; k < last; ++k) {
        const float x = xpts[k];
        const float y = ypts[k];
        double lat = 0.0;
        double lon = 0.0;
        if (p.inside(x, y) && p.to_earth(x, y, lat, lon)) {
          const auto la = static_cast<float>(lat);
          const auto lo = static_cast<float>(apply_lon_sense(lon, settings.sense));
          if (std::isfinite(la) && std::isfinite(lo)) {
            rlat[k] = la;
            rlon[k] = lo;
            ++converted;
            continue;
          }
        }
        rlat[k] = fill;
        rlon[k] = fill;
      }
      counts[part] = converted;
    });
  } else if (iopt == kEarthToGrid) {
    for_point_parts(n, parts, [&](std::size_t part, std::size_t first, std::size_t last) {
      std::int32_t converted = 0;
      for (std::size_t k = first; k < last; ++k) {
        const float lat = rlat[k];
        const float lon = rlon[k];
        double x = 0.0;
        double y = 0.0;
        if (std::fabs(lon) <= 360.0f && p.to_grid(lat, lon, x, y)) {
          const auto xf = static_cast<float>(x);
          const auto yf = static_cast<float>(y);
          if (std::isfinite(xf) && std::isfinite(yf) && p.inside(xf, yf)) {
            xpts[k] = xf;
            ypts[k] = yf;
            ++converted;
            continue;
          }
        }
        xpts[k] = fill;
        ypts[k] = fill;
      }
      counts[part] = converted;
    });
  }
  std::int32_t converted = 0;
  for (std::int32_t c : counts) converted += c;
  nret = converted;
}

}  // namespace ingest::nav
