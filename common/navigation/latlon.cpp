#include "navigation/latlon.hpp"

#include <algorithm>
#include <cmath>

#include "navigation/frame.hpp"

namespace ingest::nav {

RowLatitudes row_latitudes(const Kgds& kgds) {
  const double la1 = degrees(word(kgds, 4));
  const double la2 = degrees(word(kgds, 7));
  const std::int32_t grid = word(kgds, 100);
  const bool reversed = la1 > la2 || grid == 238 || grid == 243;
  return reversed ? RowLatitudes{la2, la1} : RowLatitudes{la1, la2};
}

std::optional<LatLonGrid> LatLonGrid::from_kgds(const Kgds& kgds) {
  if (word(kgds, 1) != 0) return std::nullopt;
  const std::int32_t jm = word(kgds, 3);
  if (jm < 2) return std::nullopt;
  const auto columns = LongitudeColumns::from_kgds(kgds);
  if (!columns) return std::nullopt;
  const RowLatitudes rows = row_latitudes(kgds);
  LatLonGrid g;
  g.columns = *columns;
  g.rlat1 = rows.first;
  g.dlat = (rows.last - rows.first) / (jm - 1);
  if (!std::isfinite(g.dlat) || g.dlat == 0.0) return std::nullopt;
  g.ymax = jm + 1;
  return g;
}

bool LatLonGrid::to_earth(double x, double y, double& lat, double& lon) const {
  lon = columns.longitude(x);
  lat = std::clamp(rlat1 + dlat * (y - 1.0), -90.0, 90.0);
  return true;
}

bool LatLonGrid::to_grid(double lat, double lon, double& x, double& y) const {
  if (!(std::fabs(lat) <= 90.0)) return false;
  x = columns.column(lon);
  y = 1.0 + (lat - rlat1) / dlat;
  return true;
}

}  // namespace ingest::nav

namespace ingest {

void GDSWIZ00(const Kgds& kgds, int iopt, std::int32_t npts, float fill, std::span<float> xpts, std::span<float> ypts,
              std::int32_t& nret, std::span<float> rlat, std::span<float> rlon, const Io& io, const NavSettings& behaviour) {
  nav::FrameSettings settings;
  settings.sense = lon_sense(behaviour, 0);
  settings.progress_flag = true;
  settings.arithmetic = behaviour.progress;
  nav::navigate(nav::LatLonGrid::from_kgds(kgds), nav::word(kgds, 1) == 0, iopt, npts, fill, xpts, ypts, nret, rlat,
                rlon, io, settings);
}

}  // namespace ingest
