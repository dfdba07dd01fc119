#include "navigation/gaussian.hpp"

#include <cmath>

#include "navigation/frame.hpp"
#include "navigation/gausslat.hpp"

namespace ingest::nav {

// Row 1 is the Gaussian row nearest the first latitude, KGDS(4); rows run
// southward when JSCAN is 0, as in the message.
std::optional<GaussianGrid> GaussianGrid::from_kgds(const Kgds& kgds) {
  if (word(kgds, 1) != 4) return std::nullopt;
  const std::int32_t jm = word(kgds, 3);
  const std::int32_t half = word(kgds, 10);
  if (jm < 1 || half < 1 || half > kMaxGaussianLatitudes / 2) return std::nullopt;
  const auto columns = LongitudeColumns::from_kgds(kgds);
  if (!columns) return std::nullopt;

  GaussianGrid g;
  g.columns = *columns;
  g.jg = 2 * half;
  const auto n = static_cast<std::size_t>(g.jg);
  std::vector<double> slat(n);
  std::vector<double> wlat(n);
  GAUSSLAT(g.jg, slat, wlat);
  g.alat.resize(n + 2);
  for (std::size_t j = 0; j < n; ++j) g.alat[j + 1] = kDpr * std::asin(slat[j]);
  g.alat[0] = 180.0 - g.alat[1];
  g.alat[n + 1] = -g.alat[0];

  const double rlat1 = degrees(word(kgds, 4));
  int j = 1;
  while (j < g.jg && rlat1 < (g.alat[static_cast<std::size_t>(j)] + g.alat[static_cast<std::size_t>(j) + 1]) / 2.0) ++j;
  g.j1 = j;
  g.jh = jscan(kgds) == 1 ? -1.0 : 1.0;
  g.ymax = jm + 0.5;
  return g;
}

bool GaussianGrid::to_earth(double x, double y, double& lat, double& lon) const {
  // Fractional Gaussian row; beyond the padded rows there is no latitude.
  const double jf = j1 + jh * (y - 1.0);
  if (!(jf >= 0.0 && jf <= jg + 1.0)) return false;
  auto jl = static_cast<std::size_t>(jf);
  if (jl == static_cast<std::size_t>(jg) + 1) jl = static_cast<std::size_t>(jg);
  const double f = jf - static_cast<double>(jl);
  lat = alat[jl] + f * (alat[jl + 1] - alat[jl]);
  lon = columns.longitude(x);
  return true;
}

bool GaussianGrid::to_grid(double lat, double lon, double& x, double& y) const {
  if (!(std::fabs(lat) <= 90.0)) return false;
  // The padded latitudes decrease from above 90 to below -90: find the pair
  // alat[lo] >= lat >= alat[lo + 1].
  // The latitudes lie close to equal steps, so a first guess from equal steps
  // is at most a row or two away.
  const auto last = static_cast<std::ptrdiff_t>(jg);
  auto lo = static_cast<std::ptrdiff_t>((90.0 - lat) / 180.0 * jg + 0.5);
  lo = lo < 0 ? 0 : (lo > last ? last : lo);
  while (lo > 0 && alat[static_cast<std::size_t>(lo)] < lat) --lo;
  while (lo < last && alat[static_cast<std::size_t>(lo) + 1] >= lat) ++lo;
  const auto k = static_cast<std::size_t>(lo);
  const double jf = static_cast<double>(lo) + (alat[k] - lat) / (alat[k] - alat[k + 1]);
  x = columns.column(lon);
  y = 1.0 + (jf - j1) / jh;
  return true;
}

}  // namespace ingest::nav

namespace ingest {

void GDSWIZ04(const Kgds& kgds, int iopt, std::int32_t npts, float fill, std::span<float> xpts, std::span<float> ypts,
              std::int32_t& nret, std::span<float> rlat, std::span<float> rlon, const Io& io, const NavSettings& behaviour) {
  nav::FrameSettings settings;
  settings.sense = lon_sense(behaviour, 4);
  // More Gaussian latitudes than the routine holds: treated as a grid of
  // another type.
  const bool own_type = nav::word(kgds, 1) == 4 && nav::word(kgds, 10) <= nav::kMaxGaussianLatitudes / 2;
  nav::navigate(nav::GaussianGrid::from_kgds(kgds), own_type, iopt, npts, fill, xpts, ypts, nret, rlat, rlon, io,
                settings);
}

}  // namespace ingest
