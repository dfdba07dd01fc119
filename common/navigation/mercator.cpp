#include "navigation/mercator.hpp"

#include <cmath>

#include "navigation/frame.hpp"

namespace ingest::nav {

std::optional<MercatorGrid> MercatorGrid::from_kgds(const Kgds& kgds) {
  if (word(kgds, 1) != 1) return std::nullopt;
  const std::int32_t jm = word(kgds, 3);
  if (jm < 1) return std::nullopt;
  const auto columns = LongitudeColumns::from_kgds(kgds);
  if (!columns) return std::nullopt;
  const double rlat1 = latitude_degrees(word(kgds, 4));
  const double rlati = latitude_degrees(word(kgds, 9));
  const double dy = word(kgds, 13);
  if (dy == 0.0 || !(std::fabs(rlati) < 90.0) || !(std::fabs(rlat1) < 90.0)) return std::nullopt;
  const double hj = jscan(kgds) == 0 ? -1.0 : 1.0;
  MercatorGrid g;
  g.columns = *columns;
  g.dlat = hj * dy / (kEarthRadius * std::cos(rlati / kDpr));
  g.ye = 1.0 - std::log(std::tan((rlat1 + 90.0) / 2.0 / kDpr)) / g.dlat;
  if (!std::isfinite(g.dlat) || g.dlat == 0.0 || !std::isfinite(g.ye)) return std::nullopt;
  g.ymax = jm + 1;
  return g;
}

bool MercatorGrid::to_earth(double x, double y, double& lat, double& lon) const {
  lon = columns.longitude(x);
  lat = 2.0 * std::atan(std::exp(dlat * (y - ye))) * kDpr - 90.0;
  return true;
}

bool MercatorGrid::to_grid(double lat, double lon, double& x, double& y) const {
  if (!(std::fabs(lat) < 90.0)) return false;
  x = columns.column(lon);
  y = ye + std::log(std::tan((lat + 90.0) / 2.0 / kDpr)) / dlat;
  return true;
}

}  // namespace ingest::nav

namespace ingest {

void GDSWIZ01(const Kgds& kgds, int iopt, std::int32_t npts, float fill, std::span<float> xpts, std::span<float> ypts,
              std::int32_t& nret, std::span<float> rlat, std::span<float> rlon, const Io& io, const NavSettings& behaviour) {
  nav::FrameSettings settings;
  settings.sense = lon_sense(behaviour, 1);
  nav::navigate(nav::MercatorGrid::from_kgds(kgds), nav::word(kgds, 1) == 1, iopt, npts, fill, xpts, ypts, nret, rlat,
                rlon, io, settings);
}

}  // namespace ingest
