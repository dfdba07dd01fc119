#include "navigation/rotated.hpp"

#include <cmath>
#include <numbers>

#include "navigation/frame.hpp"

namespace ingest::nav {

namespace {

constexpr double kPi = std::numbers::pi;

// Latitude of the centre that carries the point at rotated (phir, lamr) to
// earth latitude phi1 (radians). The rotation turns the rotated point
// (cos phir cos lamr, cos phir sin lamr, sin phir) about the y axis by the
// centre latitude c, so sin phi1 = A sin c + B cos c with A = cos phir cos
// lamr and B = sin phir.
std::optional<double> centre_latitude(double phir, double lamr, double phi1) {
  const double a = std::cos(phir) * std::cos(lamr);
  const double b = std::sin(phir);
  const double r = std::hypot(a, b);
  if (r < 1.0e-12) return std::nullopt;
  double s = std::sin(phi1) / r;
  if (std::fabs(s) > 1.0) {
    if (std::fabs(s) > 1.0 + 1.0e-12) return std::nullopt;
    s = s > 0.0 ? 1.0 : -1.0;
  }
  const double delta = std::atan2(b, a);
  const double roots[2] = {std::asin(s) - delta, kPi - std::asin(s) - delta};
  for (double c : roots) {
    c = std::remainder(c, 2.0 * kPi);
    if (std::fabs(c) <= kPi / 2.0 + 1.0e-12) return c;
  }
  return std::nullopt;
}

}  // namespace

std::optional<RotatedGrid> RotatedGrid::from_kgds(const Kgds& kgds) {
  const std::int32_t type = word(kgds, 1);
  if (type != 201 && type != 202) return std::nullopt;
  RotatedGrid g;
  g.staggered = type == 201;
  const std::int64_t cols = word(kgds, 7);
  const std::int64_t rows = word(kgds, 8);
  if (cols < 1 || rows < 1) return std::nullopt;
  const std::int64_t im = g.staggered ? 2 * cols - 1 : cols;
  const std::int64_t jm = rows;
  g.im = static_cast<double>(im);
  g.jm = static_cast<double>(jm);
  if (g.staggered) {
    g.kscan = nav::kscan(kgds);
    g.is1 = static_cast<double>(g.kscan == 0.0 ? (jm + 1) / 2 : jm / 2);
  }
  const double hi = iscan(kgds) == 1 ? -1.0 : 1.0;
  const double hj = jscan(kgds) == 0 ? -1.0 : 1.0;
  g.dlon = hi * degrees(word(kgds, 9));
  g.dlat = hj * degrees(word(kgds, 10));
  if (g.dlon == 0.0 || g.dlat == 0.0) return std::nullopt;

  // The first point: full position (1 + KSCAN, 1) of a staggered grid (its
  // row index varying fastest: (1, 1 + KSCAN)), (1, 1) otherwise.
  double i1 = 1.0;
  double j1 = 1.0;
  if (g.staggered && g.kscan != 0.0) {
    if (nscan(kgds) == 0) {
      i1 = im >= 2 ? 2.0 : 1.0;
      j1 = im >= 2 ? 1.0 : 2.0;
    } else {
      j1 = jm >= 2 ? 2.0 : 1.0;
      i1 = jm >= 2 ? 1.0 : 2.0;
    }
  }
  const double lamr = (i1 - (g.im + 1.0) / 2.0) * g.dlon / kDpr;
  const double phir = (j1 - (g.jm + 1.0) / 2.0) * g.dlat / kDpr;
  const double phi1 = degrees(word(kgds, 4)) / kDpr;
  const double lam1 = degrees(word(kgds, 5)) / kDpr;
  const auto c = centre_latitude(phir, lamr, phi1);
  if (!c) return std::nullopt;
  const double xr = std::cos(*c) * std::cos(phir) * std::cos(lamr) - std::sin(*c) * std::sin(phir);
  const double yr = std::cos(phir) * std::sin(lamr);
  const double clon = lam1 - std::atan2(yr, xr);
  const auto clat_deg = nint(*c * kDpr);
  const auto clon_deg = nint(rem(clon * kDpr + 3600.0, 360.0));
  if (!clat_deg || !clon_deg) return std::nullopt;
  g.clat = static_cast<double>(*clat_deg);
  g.clon = static_cast<double>(*clon_deg);
  g.sin_clat = std::sin(g.clat / kDpr);
  g.cos_clat = std::cos(g.clat / kDpr);
  return g;
}

void RotatedGrid::full_position(double x, double y, double& i, double& j) const {
  if (staggered) {
    i = x - is1 + y;
    j = y - x + is1 + kscan;
  } else {
    i = x;
    j = y;
  }
}

void RotatedGrid::grid_position(double i, double j, double& x, double& y) const {
  if (staggered) {
    x = is1 + (i - (j - kscan)) / 2.0;
    y = (i + (j - kscan)) / 2.0;
  } else {
    x = i;
    y = j;
  }
}

bool RotatedGrid::inside(float x, float y) const {
  double i = 0.0;
  double j = 0.0;
  full_position(x, y, i, j);
  return i >= 0.0 && i <= im + 1.0 && j >= 0.0 && j <= jm + 1.0;
}

bool RotatedGrid::to_earth(double x, double y, double& lat, double& lon) const {
  double i = 0.0;
  double j = 0.0;
  full_position(x, y, i, j);
  const double lamr = (i - (im + 1.0) / 2.0) * dlon / kDpr;
  const double phir = (j - (jm + 1.0) / 2.0) * dlat / kDpr;
  const double xr = std::cos(phir) * std::cos(lamr);
  const double yr = std::cos(phir) * std::sin(lamr);
  const double zr = std::sin(phir);
  const double xe = cos_clat * xr - sin_clat * zr;
  const double ze = sin_clat * xr + cos_clat * zr;
  lat = kDpr * std::asin(std::fmax(-1.0, std::fmin(1.0, ze)));
  lon = rem(clon + kDpr * std::atan2(yr, xe) + 3600.0, 360.0);
  return true;
}

bool RotatedGrid::to_grid(double lat, double lon, double& x, double& y) const {
  if (!(std::fabs(lat) <= 90.0)) return false;
  const double phi = lat / kDpr;
  const double lam = (lon - clon) / kDpr;
  const double xe = std::cos(phi) * std::cos(lam);
  const double ye = std::cos(phi) * std::sin(lam);
  const double ze = std::sin(phi);
  const double xr = cos_clat * xe + sin_clat * ze;
  const double zr = -sin_clat * xe + cos_clat * ze;
  const double phir = std::asin(std::fmax(-1.0, std::fmin(1.0, zr)));
  const double lamr = std::atan2(ye, xr);
  const double i = kDpr * lamr / dlon + (im + 1.0) / 2.0;
  const double j = kDpr * phir / dlat + (jm + 1.0) / 2.0;
  grid_position(i, j, x, y);
  return true;
}

}  // namespace ingest::nav

namespace ingest {

namespace {

void navigate_rotated(const Kgds& kgds, std::int32_t type, int iopt, std::int32_t npts, float fill,
                      std::span<float> xpts, std::span<float> ypts, std::int32_t& nret, std::span<float> rlat,
                      std::span<float> rlon, const Io& io, const NavSettings& behaviour) {
  const bool own_type = nav::word(kgds, 1) == type;
  nav::FrameSettings settings;
  settings.sense = lon_sense(behaviour, type);
  nav::navigate(own_type ? nav::RotatedGrid::from_kgds(kgds) : std::nullopt, own_type, iopt, npts, fill, xpts, ypts,
                nret, rlat, rlon, io, settings);
}

}  // namespace

void GDSWIZC9(const Kgds& kgds, int iopt, std::int32_t npts, float fill, std::span<float> xpts, std::span<float> ypts,
              std::int32_t& nret, std::span<float> rlat, std::span<float> rlon, const Io& io, const NavSettings& behaviour) {
  navigate_rotated(kgds, 201, iopt, npts, fill, xpts, ypts, nret, rlat, rlon, io, behaviour);
}

void GDSWIZCA(const Kgds& kgds, int iopt, std::int32_t npts, float fill, std::span<float> xpts, std::span<float> ypts,
              std::int32_t& nret, std::span<float> rlat, std::span<float> rlon, const Io& io, const NavSettings& behaviour) {
  navigate_rotated(kgds, 202, iopt, npts, fill, xpts, ypts, nret, rlat, rlon, io, behaviour);
}

}  // namespace ingest
