#include "navigation/polar_stereographic.hpp"

#include <cmath>

#include "navigation/frame.hpp"

namespace ingest::nav {

// As for the Lambert grids: seen from the centre pole the orientation meridian
// runs along the columns with latitude increasing towards +y, so
// x = r sin(dlon) and y = -H r cos(dlon) from the pole, for either pole.
std::optional<PolarStereographicGrid> PolarStereographicGrid::from_kgds(const Kgds& kgds) {
  if (word(kgds, 1) != 5) return std::nullopt;
  const std::int32_t im = word(kgds, 2);
  const std::int32_t jm = word(kgds, 3);
  if (im < 1 || jm < 1) return std::nullopt;
  const double rlat1 = latitude_degrees(word(kgds, 4));
  const double rlon1 = degrees(word(kgds, 5));
  PolarStereographicGrid g;
  g.orient = degrees(word(kgds, 7));
  g.h = (word(kgds, 10) / 128) % 2 != 0 ? -1.0 : 1.0;
  const double hi = iscan(kgds) == 1 ? -1.0 : 1.0;
  const double hj = jscan(kgds) == 0 ? -1.0 : 1.0;
  g.dxs = word(kgds, 8) * hi;
  g.dys = word(kgds, 9) * hj;
  if (g.dxs == 0.0 || g.dys == 0.0) return std::nullopt;
  if (!(std::fabs(rlat1) <= 90.0) || !(g.h * rlat1 > -90.0)) return std::nullopt;
  const double dr = kPolarDe * std::cos(rlat1 / kDpr) / (1.0 + g.h * std::sin(rlat1 / kDpr));
  g.xp = 1.0 - std::sin((rlon1 - g.orient) / kDpr) * dr / g.dxs;
  g.yp = 1.0 + g.h * std::cos((rlon1 - g.orient) / kDpr) * dr / g.dys;
  if (!std::isfinite(g.xp) || !std::isfinite(g.yp)) return std::nullopt;
  g.xmax = im + 1;
  g.ymax = jm + 1;
  return g;
}

bool PolarStereographicGrid::to_earth(double x, double y, double& lat, double& lon) const {
  const double di = (x - xp) * dxs;
  const double dj = (y - yp) * dys;
  const double dr2 = di * di + dj * dj;
  if (dr2 < kPolarPoleDr2) {
    lon = 0.0;
    lat = h * 90.0;
  } else {
    lon = rem(orient + kDpr * std::atan2(di, -h * dj) + 3600.0, 360.0);
    lat = h * kDpr * std::asin((kPolarDe2 - dr2) / (kPolarDe2 + dr2));
  }
  return true;
}

bool PolarStereographicGrid::to_grid(double lat, double lon, double& x, double& y) const {
  if (!(std::fabs(lat) <= 90.0) || h * lat == -90.0) return false;
  const double dr = kPolarDe * std::tan((90.0 - h * lat) / 2.0 / kDpr);
  x = xp + std::sin((lon - orient) / kDpr) * dr / dxs;
  y = yp - h * std::cos((lon - orient) / kDpr) * dr / dys;
  return true;
}

}  // namespace ingest::nav

namespace ingest {

void GDSWIZ05(const Kgds& kgds, int iopt, std::int32_t npts, float fill, std::span<float> xpts, std::span<float> ypts,
              std::int32_t& nret, std::span<float> rlat, std::span<float> rlon, const Io& io, const NavSettings& behaviour) {
  nav::FrameSettings settings;
  settings.sense = lon_sense(behaviour, 5);
  nav::navigate(nav::PolarStereographicGrid::from_kgds(kgds), nav::word(kgds, 1) == 5, iopt, npts, fill, xpts, ypts,
                nret, rlat, rlon, io, settings);
}

}  // namespace ingest
