#include "geometry/mkltln.hpp"

#include <cmath>
#include <vector>

#include "console/format.hpp"
#include "navigation/lambert.hpp"
#include "navigation/polar_stereographic.hpp"

namespace ingest {

namespace {

constexpr float kRad = 0.017453292f;      // degrees to radians
constexpr float kOmega2 = 0.000145444f;   // twice the earth's rotation rate
constexpr float kF10 = 2.5256088e-05f;    // the Coriolis parameter at 10 degrees
constexpr float kFill = -9999.0f;

bool placed(float lat, float lon) { return lat != kFill && lon != kFill; }

// A longitude difference taken the short way round, so that a row crossing
// the seam of the longitude range keeps its true spacing.
float short_way(float dlon) {
  if (dlon > 180.0f) return dlon - 360.0f;
  if (dlon < -180.0f) return dlon + 360.0f;
  return dlon;
}

// An angle in degrees brought into (-180, 180].
float half_turn(float deg) {
  float a = std::fmod(deg, 360.0f);
  if (a > 180.0f) a -= 360.0f;
  if (a <= -180.0f) a += 360.0f;
  return a;
}

// The hemisphere of a conformal grid's centre pole (1 north, -1 south) and
// its cone constant (1 for polar stereographic); h is 0 when the description
// does not make a grid of that projection.
struct Conformal {
  float h = 0.0f;
  float an = 1.0f;
};
Conformal conformal_of(const Kgds& kgds, std::string_view code) {
  if (code == "NLCC") {
    if (auto g = nav::LambertGrid::from_kgds(kgds)) return {static_cast<float>(g->h), static_cast<float>(g->an)};
  } else if (code == "NPST") {
    if (auto g = nav::PolarStereographicGrid::from_kgds(kgds)) return {static_cast<float>(g->h), 1.0f};
  }
  return {};
}

}  // namespace

float north_direction_offset(float orient_west, float alon, float h, float an) {
  // The columns run along the orientation meridian, latitude increasing
  // towards +y from either pole, so +y turns by h * AN times the point's
  // longitude east of that meridian.
  return half_turn(h * an * half_turn(orient_west - alon));
}

float coriolis(float lat) {
  float f = kOmega2 * std::sin(lat * kRad);
  if (std::fabs(f) < kF10) f = f >= 0.0f ? (f + kF10) / 2.0f : (f - kF10) / 2.0f;
  return f;
}

std::int32_t MKLTLN(std::span<float> a, const Kgds& kgds, std::array<float, 5>& values, std::string_view code,
                    const SubWindow& window, std::int32_t npts, std::span<const std::int32_t> origin,
                    GeometryTarget target, Io io, const GeometrySettings& settings) {
  io.log.write(FreeLine("MAP PROJECTION =     ").text(code));
  FreeLine gds("GRID DESCRIPTION SECTION =         ");
  for (std::int32_t w : target.description ? *target.description : kgds) gds.i32(w);
  io.log.write(gds);
  io.log.write(FreeLine("NPTS = ").i32(npts));
  io.log.write(FreeLine("GRID PROJECTION TYPE = ").text(code));

  const bool latlon = code == "LTLN";
  const bool mercator = code == "MERC";
  // The latitude/longitude spacing is in degrees; Mercator's is already in km.
  if (latlon) values[3] *= 111.11111f;
  const float spacing = values[3] * 1000.0f;
  const float sin_true = std::sin(values[4] * kRad);
  const Conformal cone = conformal_of(kgds, code);

  const std::size_t n_nav = static_cast<std::size_t>(std::max(npts, 0));
  std::vector<float> x(n_nav), y(n_nav), rlat(n_nav), rlon(n_nav);
  io.con.write(" CALCULATING GRID POINT LATS/LONS/SURFACE ELV ");
  std::int32_t nret = 0;
  GDSWIZ(kgds, kGridPointsToEarth, npts, kFill, x, y, nret, rlat, rlon, io, settings.nav);
  x.clear();
  x.shrink_to_fit();
  y.clear();
  y.shrink_to_fit();

  const std::size_t n = static_cast<std::size_t>(window.points());
  // Latitude and longitude of stored point k.
  auto at = [&](std::size_t k) -> std::size_t {
    if (!origin.empty()) return k < origin.size() ? static_cast<std::size_t>(origin[k]) : n_nav;
    return k;
  };
  auto lat_of = [&](std::size_t k) { std::size_t i = at(k); return i < n_nav ? rlat[i] : kFill; };
  auto lon_of = [&](std::size_t k) { std::size_t i = at(k); return i < n_nav ? rlon[i] : kFill; };

  std::int32_t next = 0;
  const std::int32_t ni = window.i2 - window.i1 + 1;
  const std::int32_t nj = window.j2 - window.j1 + 1;
  auto add = [&](std::string_view name) {
    next = ADDGRD(target.file, target.inventory, a.first(n), ni, nj, 1.0f, make_name4(name), make_name4("0000"), 0,
                  target.date, target.maxrec, io)
               .next;
  };

  for (std::size_t k = 0; k < n; ++k) a[k] = lat_of(k);
  add("ALAT");
  for (std::size_t k = 0; k < n; ++k) a[k] = lon_of(k);
  add("ALON");
  if (settings.extra && !settings.extra_name.empty()) {
    std::vector<float> values(n_nav, 0.0f);
    if (settings.extra(kgds, values)) {
      for (std::size_t k = 0; k < n; ++k) {
        const std::size_t i = at(k);
        a[k] = i < n_nav ? values[i] : 0.0f;
      }
      add(settings.extra_name);
    }
  }

  // Grid length and Coriolis parameter.
  io.con.write(" CALCULATING GRID POINT FFFF/DMAP");
  write_progress_lines(io.con, static_cast<std::int64_t>(n), npts, false, ProgressArithmetic::hundred_n_over_total);
  std::vector<float> f(n);
  const float true_lat_cos = mercator ? std::cos(0.001f * static_cast<float>(kgds[8]) * kRad) : 1.0f;
  for (std::size_t k = 0; k < n; ++k) {
    const float lat = lat_of(k), lon = lon_of(k);
    if (!placed(lat, lon)) {
      a[k] = kFill;
      f[k] = kFill;
      continue;
    }
    const float c = std::cos(lat * kRad), s = std::sin(lat * kRad);
    const std::int32_t i = window.i1 + static_cast<std::int32_t>(k % static_cast<std::size_t>(ni));
    if (code == "NPST") {
      // Map factor of the projection from the pole it is centred on.
      a[k] = cone.h != 0.0f ? (cone.h * s + 1.0f) * spacing / (sin_true + 1.0f) : kFill;
    } else if (latlon) {
      a[k] = spacing * c;
    } else if (mercator) {
      a[k] = true_lat_cos != 0.0f ? spacing * c / true_lat_cos : kFill;
    } else if (code == "NLCC") {
      // Distance to the neighbours in the row: one step at the row's ends,
      // two steps around the other points.
      std::size_t p = k, q = k;
      float factor = 55555.555f, cosine = c;
      if (i == window.i1 || ni == 1) {
        q = k + 1 < n ? k + 1 : k;
        factor = 111111.11f;
      } else if (i == window.i2) {
        p = k - 1;
        factor = 111111.11f;
      } else {
        p = k - 1;
        q = k + 1;
      }
      const float lat1 = lat_of(p), lon1 = lon_of(p), lat2 = lat_of(q), lon2 = lon_of(q);
      if (!placed(lat1, lon1) || !placed(lat2, lon2)) {
        a[k] = kFill;
      } else {
        if (factor == 111111.11f) cosine = std::cos((lat1 + lat2) / 2.0f * kRad);
        const float dlat = lat2 - lat1, dlon = short_way(lon2 - lon1) * cosine;
        a[k] = factor * std::sqrt(dlat * dlat + 1e-20f + dlon * dlon);
      }
    } else {
      a[k] = kFill;
    }
    f[k] = coriolis(lat);
  }
  add("DMAP");
  std::copy(f.begin(), f.end(), a.begin());
  add("FFFF");
  f.clear();

  io.con.write(" CALCULATING GRID POINT NORTH DIRECTION OFFSET");
  write_progress_lines(io.con, static_cast<std::int64_t>(n), npts, false, ProgressArithmetic::hundred_n_over_total);
  const bool conformal = code == "NPST" || code == "NLCC";
  for (std::size_t k = 0; k < n; ++k) {
    if (!placed(lat_of(k), lon_of(k))) a[k] = kFill;
    else if (latlon || mercator) a[k] = 0.0f;
    else if (conformal && cone.h != 0.0f) a[k] = north_direction_offset(values[0], lon_of(k), cone.h, cone.an);
    else a[k] = kFill;
  }
  add("EDIR");

  io.con.write(" CALCULATING GRID POINT X DIRECTION");
  write_progress_lines(io.con, static_cast<std::int64_t>(n), npts, false, ProgressArithmetic::hundred_n_over_total);
  for (std::size_t k = 0; k < n; ++k)
    a[k] = static_cast<float>(window.i1 + static_cast<std::int32_t>(k % static_cast<std::size_t>(ni)));
  add("GRDX");
  io.con.write(" CALCULATING GRID POINT Y DIRECTION");
  write_progress_lines(io.con, static_cast<std::int64_t>(n), npts, false, ProgressArithmetic::hundred_n_over_total);
  for (std::size_t k = 0; k < n; ++k)
    a[k] = static_cast<float>(window.j1 + static_cast<std::int32_t>(k / static_cast<std::size_t>(ni)));
  add("GRDY");
  return next;
}

}  // namespace ingest
