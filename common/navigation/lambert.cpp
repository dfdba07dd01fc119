#include "navigation/lambert.hpp"

#include <cmath>

#include "navigation/frame.hpp"

namespace ingest::nav {

// The grid is laid out as the grid definitions describe it: seen from the
// centre pole, the orientation meridian runs along the columns, with latitude
// increasing towards +y; x = r sin(AN dlon) and y = -H r cos(AN dlon) from the
// pole, for either pole.
std::optional<LambertGrid> LambertGrid::from_kgds(const Kgds& kgds) {
  if (word(kgds, 1) != 3) return std::nullopt;
  const std::int32_t im = word(kgds, 2);
  const std::int32_t jm = word(kgds, 3);
  if (im < 1 || jm < 1) return std::nullopt;
  const double rlat1 = latitude_degrees(word(kgds, 4));
  const double rlon1 = degrees(word(kgds, 5));
  const double rlati1 = latitude_degrees(word(kgds, 12));
  const double rlati2 = latitude_degrees(word(kgds, 13));
  LambertGrid g;
  g.orient = degrees(word(kgds, 7));
  g.h = (word(kgds, 10) / 128) % 2 != 0 ? -1.0 : 1.0;
  const double hi = iscan(kgds) == 1 ? -1.0 : 1.0;
  const double hj = jscan(kgds) == 0 ? -1.0 : 1.0;
  g.dxs = word(kgds, 8) * hi;
  g.dys = word(kgds, 9) * hj;
  if (g.dxs == 0.0 || g.dys == 0.0) return std::nullopt;
  // Standard latitudes and the first point must lie off the opposite pole.
  if (!(g.h * rlati1 > -90.0) || !(g.h * rlati2 > -90.0) || !(g.h * rlat1 > -90.0)) return std::nullopt;
  if (!(std::fabs(rlati1) <= 90.0) || !(std::fabs(rlati2) <= 90.0) || !(std::fabs(rlat1) <= 90.0)) {
    return std::nullopt;
  }

  // A tangent cone when the standard latitudes agree in single precision.
  if (static_cast<float>(rlati1) == static_cast<float>(rlati2)) {
    g.an = std::sin(g.h * rlati1 / kDpr);
  } else {
    g.an = std::log(std::cos(rlati1 / kDpr) / std::cos(rlati2 / kDpr)) /
           std::log(std::tan((g.h * 90.0 - rlati1) / 2.0 / kDpr) / std::tan((g.h * 90.0 - rlati2) / 2.0 / kDpr));
  }
  if (!std::isfinite(g.an) || !(g.an > 0.0)) return std::nullopt;
  g.de = kEarthRadius * std::cos(rlati1 / kDpr) * std::pow(std::tan((g.h * rlati1 + 90.0) / 2.0 / kDpr), g.an) / g.an;
  if (!std::isfinite(g.de) || !(g.de > 0.0)) return std::nullopt;

  if (g.h * rlat1 == 90.0) {
    g.xp = 1.0;
    g.yp = 1.0;
  } else {
    const double dr = g.de / std::pow(std::tan((g.h * rlat1 + 90.0) / 2.0 / kDpr), g.an);
    const double dlon1 = rem(rlon1 - g.orient + 180.0 + 3600.0, 360.0) - 180.0;
    g.xp = 1.0 - std::sin(g.an * dlon1 / kDpr) * dr / g.dxs;
    g.yp = 1.0 + g.h * std::cos(g.an * dlon1 / kDpr) * dr / g.dys;
  }
  g.antr = 1.0 / (2.0 * g.an);
  g.de2 = g.de * g.de;
  if (!std::isfinite(g.xp) || !std::isfinite(g.yp) || !std::isfinite(g.de2)) return std::nullopt;
  g.xmax = im + 1;
  g.ymax = jm + 1;
  return g;
}

bool LambertGrid::to_earth(double x, double y, double& lat, double& lon) const {
  const double di = (x - xp) * dxs;
  const double dj = (y - yp) * dys;
  const double dr2 = di * di + dj * dj;
  if (dr2 < de2 * 1.0e-6) {
    lon = 0.0;
    lat = h * 90.0;
  } else {
    lon = rem(orient + 1.0 / an * kDpr * std::atan2(di, -h * dj) + 3600.0, 360.0);
    lat = h * (2.0 * kDpr * std::atan(std::pow(de2 / dr2, antr)) - 90.0);
  }
  return true;
}

bool LambertGrid::to_grid(double lat, double lon, double& x, double& y) const {
  if (!(std::fabs(lat) <= 90.0) || h * lat == -90.0) return false;
  const double dr = de * std::pow(std::tan((90.0 - h * lat) / 2.0 / kDpr), an);
  const double dlon = rem(lon - orient + 180.0 + 3600.0, 360.0) - 180.0;
  x = xp + std::sin(an * dlon / kDpr) * dr / dxs;
  y = yp - h * std::cos(an * dlon / kDpr) * dr / dys;
  return true;
}

}  // namespace ingest::nav

namespace ingest {

void GDSWIZ03(const Kgds& kgds, int iopt, std::int32_t npts, float fill, std::span<float> xpts, std::span<float> ypts,
              std::int32_t& nret, std::span<float> rlat, std::span<float> rlon, const Io& io, const NavSettings& behaviour) {
  nav::FrameSettings settings;
  settings.sense = lon_sense(behaviour, 3);
  nav::navigate(nav::LambertGrid::from_kgds(kgds), nav::word(kgds, 1) == 3, iopt, npts, fill, xpts, ypts, nret, rlat,
                rlon, io, settings);
}

}  // namespace ingest
