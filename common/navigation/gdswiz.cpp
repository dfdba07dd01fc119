#include "navigation/gdswiz.hpp"

#include <algorithm>
#include <cmath>

#include "navigation/frame.hpp"
#include "navigation/nav_common.hpp"
#include "navigation/point_parts.hpp"

namespace ingest {

LonSense lon_sense(const NavSettings& behaviour, std::int32_t grid_type) {
  if (grid_type == 201 || grid_type == 202) return behaviour.rotated_lon_sense;
  if (grid_type == 3) return behaviour.lambert_lon_sense;
  return behaviour.lon_sense;
}

double east_longitude(double lon, LonSense sense) {
  switch (sense) {
    case LonSense::west_positive:
      return -lon;
    case LonSense::west_360_minus_east:
      return 360.0 - lon;
    case LonSense::east_0_to_360:
    case LonSense::east_positive:
      return lon;
  }
  return lon;
}

namespace {

// Grid coordinates of every grid point in storage order (option 0); FILL
// beyond the grid, and everywhere when the arrays are shorter than the grid.
void lay_out_grid_points(const Kgds& kgds, std::size_t npts, float fill, std::span<float> xpts, std::span<float> ypts) {
  const std::int32_t type = nav::word(kgds, 1);
  const bool by_column = nav::nscan(kgds) == 1;
  std::int64_t im = 0;
  std::int64_t jm = 0;
  std::int64_t nm = 0;
  std::int64_t is1 = 0;
  const std::int64_t kscan = type == 201 ? nav::kscan(kgds) : 0;
  if (type == 201) {
    im = 2 * static_cast<std::int64_t>(nav::word(kgds, 7)) - 1;
    jm = nav::word(kgds, 8);
    if (im >= 1 && jm >= 1) {
      if (kscan == 0) {
        is1 = (jm + 1) / 2;
        nm = (im / 2 + 1) * jm - jm / 2;
      } else {
        is1 = jm / 2;
        nm = (im / 2) * jm + jm / 2;
      }
    }
  } else {
    im = type == 202 ? nav::word(kgds, 7) : nav::word(kgds, 2);
    jm = type == 202 ? nav::word(kgds, 8) : nav::word(kgds, 3);
    if (im >= 1 && jm >= 1) nm = im * jm;
  }

  const auto count = static_cast<std::int64_t>(npts);
  if (nm > count || nm <= 0) {
    for (std::size_t k = 0; k < npts; ++k) xpts[k] = ypts[k] = fill;
    return;
  }
  // Each point's coordinates follow from its place alone, so the points are
  // laid out in parts on the workers.
  const auto laid = static_cast<std::size_t>(nm);
  for_point_parts(npts, [&](std::size_t, std::size_t first, std::size_t last) {
    const std::size_t end = std::min(last, laid);
    if (type == 201) {
      for (std::size_t n = first; n < end; ++n) {
        const std::int64_t nn = 2 * static_cast<std::int64_t>(n) + 1 + kscan;
        std::int64_t i = 0;
        std::int64_t j = 0;
        if (!by_column) {
          j = (nn - 1) / im + 1;
          i = nn - im * (j - 1);
        } else {
          i = (nn - 1) / jm + 1;
          j = nn - jm * (i - 1);
        }
        xpts[n] = static_cast<float>(is1 + (i - (j - kscan)) / 2);
        ypts[n] = static_cast<float>((i + (j - kscan)) / 2);
      }
    } else if (first < end) {
      // Point n lies in row n / IM + 1, column n mod IM + 1 (by rows), or
      // column n / JM + 1, row n mod JM + 1 (by columns).
      const std::int64_t fast = by_column ? jm : im;
      std::int64_t slow = static_cast<std::int64_t>(first) / fast + 1;
      std::int64_t step = static_cast<std::int64_t>(first) % fast + 1;
      float* along = by_column ? ypts.data() : xpts.data();
      float* across = by_column ? xpts.data() : ypts.data();
      for (std::size_t n = first; n < end; ++n) {
        along[n] = static_cast<float>(step);
        across[n] = static_cast<float>(slow);
        if (++step > fast) {
          step = 1;
          ++slow;
        }
      }
    }
    for (std::size_t n = std::max(first, end); n < last; ++n) xpts[n] = ypts[n] = fill;
  });
}

}  // namespace

void GDSWIZ(const Kgds& kgds, int iopt, std::int32_t npts, float fill, std::span<float> xpts, std::span<float> ypts,
            std::int32_t& nret, std::span<float> rlat, std::span<float> rlon, const Io& io, const NavSettings& behaviour) {
  const std::size_t n = nav::checked_count(npts, xpts, ypts, rlat, rlon);
  if (iopt == kGridPointsToEarth) lay_out_grid_points(kgds, n, fill, xpts, ypts);
  const std::int32_t type = nav::word(kgds, 1);
  if (behaviour.lat_lon_grids_only && type != 0) {
    nav::refuse(iopt, npts, fill, xpts, ypts, nret, rlat, rlon);
    return;
  }
  switch (type) {
    case 0:
      GDSWIZ00(kgds, iopt, npts, fill, xpts, ypts, nret, rlat, rlon, io, behaviour);
      return;
    case 1:
      GDSWIZ01(kgds, iopt, npts, fill, xpts, ypts, nret, rlat, rlon, io, behaviour);
      return;
    case 3:
      GDSWIZ03(kgds, iopt, npts, fill, xpts, ypts, nret, rlat, rlon, io, behaviour);
      return;
    case 4:
      GDSWIZ04(kgds, iopt, npts, fill, xpts, ypts, nret, rlat, rlon, io, behaviour);
      return;
    case 5:
      GDSWIZ05(kgds, iopt, npts, fill, xpts, ypts, nret, rlat, rlon, io, behaviour);
      return;
    case 201:
      GDSWIZC9(kgds, iopt, npts, fill, xpts, ypts, nret, rlat, rlon, io, behaviour);
      return;
    case 202:
      GDSWIZCA(kgds, iopt, npts, fill, xpts, ypts, nret, rlat, rlon, io, behaviour);
      return;
    default:
      // A type without navigation: nothing can be placed.
      nav::refuse(iopt, npts, fill, xpts, ypts, nret, rlat, rlon);
      return;
  }
}

}  // namespace ingest
