#include "geometry/mkltln.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <vector>

#include "console/format.hpp"
#include "navigation/lambert.hpp"
#include "navigation/point_parts.hpp"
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

// The hemisphere of a conformal grid's centre pole: 1 north, -1 south, 0
// when the description does not make a grid of that projection.
float hemisphere_of(const Kgds& kgds, std::string_view code) {
  if (code == "NLCC") {
    if (auto g = nav::LambertGrid::from_kgds(kgds)) return static_cast<float>(g->h);
  } else if (code == "NPST") {
    if (auto g = nav::PolarStereographicGrid::from_kgds(kgds)) return static_cast<float>(g->h);
  }
  return 0.0f;
}

// The Coriolis parameter from the sine of the latitude.
float coriolis_of_sine(float sine) {
  float f = kOmega2 * sine;
  if (std::fabs(f) < kF10) f = f >= 0.0f ? (f + kF10) / 2.0f : (f - kF10) / 2.0f;
  return f;
}

// Whether point k is navigation point k for each of the n points (an empty
// origin says so).
bool first_points_in_order(std::span<const std::int32_t> origin, std::size_t n) {
  if (origin.empty()) return true;
  if (origin.size() < n) return false;
  const std::size_t parts = point_parts(n);
  std::vector<char> in_order(parts, 1);
  for_point_parts(n, parts, [&](std::size_t part, std::size_t first, std::size_t last) {
    for (std::size_t k = first; k < last; ++k) {
      if (origin[k] != static_cast<std::int64_t>(k)) {
        in_order[part] = 0;
        return;
      }
    }
  });
  return std::find(in_order.begin(), in_order.end(), 0) == in_order.end();
}

}  // namespace

float north_direction_offset(float orient_west, float alon, float h) {
  // Seen from the pole the grid is centred on, east runs the other way.
  return half_turn(h * half_turn(orient_west - alon));
}

float coriolis(float lat) { return coriolis_of_sine(std::sin(lat * kRad)); }

std::int32_t MKLTLN(std::span<float> a, const Kgds& kgds, std::array<float, 5>& values, std::string_view code,
                    const GeometryPoints& points, std::int32_t npts, GeometryTarget target, Io io,
                    const GeometrySettings& settings) {
  const SubWindow& window = points.grid;
  const std::span<const std::int32_t> origin = points.origin;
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
  const float hemisphere = hemisphere_of(kgds, code);

  const std::size_t n_nav = static_cast<std::size_t>(std::max(npts, 0));
  // Every array below is written whole before it is read. The grid
  // coordinates GDSWIZ lays out are not needed after it: the columns go to
  // the work space and the rows to an array freed at once, so that a new
  // file's geometry holds no more than the latitudes and longitudes besides
  // the grid being made (and the extra grid's values in the navigation's
  // order while that grid is made).
  std::unique_ptr<float[]> own_x;
  float* x = a.size() >= n_nav ? a.data() : (own_x = std::make_unique_for_overwrite<float[]>(n_nav)).get();
  auto rlat = std::make_unique_for_overwrite<float[]>(n_nav);
  auto rlon = std::make_unique_for_overwrite<float[]>(n_nav);
  io.con.write(" CALCULATING GRID POINT LATS/LONS/SURFACE ELV ");
  // The navigation's progress lines are kept for the extra grid, which
  // takes its points from this navigation.
  DeferredLines navigation_lines;
  std::int32_t nret = 0;
  {
    TeeSink con(io.con, navigation_lines.io().con);
    auto y = std::make_unique_for_overwrite<float[]>(n_nav);
    GDSWIZ(kgds, kGridPointsToEarth, npts, kFill, {x, n_nav}, {y.get(), n_nav}, nret, {rlat.get(), n_nav},
           {rlon.get(), n_nav}, Io{con, io.log}, settings.nav);
  }
  own_x.reset();

  const std::size_t n = static_cast<std::size_t>(window.points());
  // The navigation point of point k of the window; n_nav when it has none.
  // An origin that holds the navigation's first points in order is not
  // looked up.
  const std::span<const std::int32_t> via =
      n <= n_nav && first_points_in_order(origin, n) ? std::span<const std::int32_t>() : origin;
  auto at = [&](std::size_t k) -> std::size_t {
    if (!via.empty()) return k < via.size() ? static_cast<std::size_t>(via[k]) : n_nav;
    return k;
  };
  // Latitude and longitude of point k of the window, row after row: those
  // of its navigation point, FILL where it has none.
  const float* const nav_lat = rlat.get();
  const float* const nav_lon = rlon.get();
  auto lat = [&](std::size_t k) {
    const std::size_t i = at(k);
    return i < n_nav ? nav_lat[i] : kFill;
  };
  auto lon = [&](std::size_t k) {
    const std::size_t i = at(k);
    return i < n_nav ? nav_lon[i] : kFill;
  };

  std::int32_t next = 0;
  const std::int32_t ni = window.i2 - window.i1 + 1;
  const std::int32_t nj = window.j2 - window.j1 + 1;
  // Each grid is worked out in g, one value a point of `window`: in the work
  // space itself when those points are stored as they are, else in an array
  // of its own, from which the stored points take theirs.
  const std::span<const std::int32_t> stored = points.stored;
  const bool reordered = !stored.empty();
  std::unique_ptr<float[]> own_grid;
  float* g = reordered ? (own_grid = std::make_unique_for_overwrite<float[]>(n)).get() : a.data();
  auto add = [&](std::string_view name) {
    std::int32_t out_ni = ni, out_nj = nj;
    std::size_t out = n;
    if (reordered) {
      out_ni = points.ni;
      out_nj = points.nj;
      out = stored.size();
      for_point_parts(out, [&](std::size_t, std::size_t first, std::size_t last) {
        for (std::size_t k = first; k < last; ++k) {
          const auto from = static_cast<std::size_t>(stored[k]);
          a[k] = stored[k] >= 0 && from < n ? g[from] : kFill;
        }
      });
    }
    next = ADDGRD(target.file, target.inventory, a.first(out), out_ni, out_nj, 1.0f, make_name4(name),
                  make_name4("0000"), 0, target.date, target.maxrec, io)
               .next;
  };
  // Fills g[k] with value(k) for every point, in parts.
  auto fill_work = [&](const auto& value) {
    for_point_parts(n, [&](std::size_t, std::size_t first, std::size_t last) {
      for (std::size_t k = first; k < last; ++k) g[k] = value(k);
    });
  };

  fill_work([&](std::size_t k) { return lat(k); });
  add("ALAT");
  fill_work([&](std::size_t k) { return lon(k); });
  add("ALON");
  if (settings.extra && !settings.extra_name.empty()) {
    std::vector<float> values(n_nav, 0.0f);
    const NavigatedPoints navigated{kgds[0], lon_sense(settings.nav, kgds[0]), nret, {nav_lat, n_nav},
                                    {nav_lon, n_nav}};
    if (settings.extra(kgds, navigated, navigation_lines, values)) {
      fill_work([&](std::size_t k) {
        const std::size_t i = at(k);
        return i < n_nav ? values[i] : 0.0f;
      });
      add(settings.extra_name);
    }
  }

  // The column of point k is i1 + k mod NI and its row j1 + k div NI;
  // a part starts from those of its first point and steps along.
  const auto row_length = static_cast<std::size_t>(ni);
  enum class Form { latlon, mercator, lambert, polar, other };
  const Form form = latlon     ? Form::latlon
                    : mercator ? Form::mercator
                    : code == "NLCC" ? Form::lambert
                    : code == "NPST" ? Form::polar
                                     : Form::other;

  // Grid length and Coriolis parameter.
  io.con.write(" CALCULATING GRID POINT FFFF/DMAP");
  write_progress_lines(io.con, static_cast<std::int64_t>(n), npts, false, ProgressArithmetic::hundred_n_over_total);
  const float true_lat_cos = mercator ? std::cos(0.001f * static_cast<float>(kgds[8]) * kRad) : 1.0f;
  for_point_parts(n, [&](std::size_t, std::size_t first, std::size_t last) {
    std::size_t column = first % row_length;
    // The cosine and sine of the latitude before, kept for the next point of
    // the same latitude (every point of a row on many grids).
    std::uint32_t sines_of = 0;
    bool have_sines = false;
    float c = 0.0f, s = 0.0f;
    for (std::size_t k = first; k < last; ++k, column = column + 1 == row_length ? 0 : column + 1) {
      const float la = lat(k);
      if (!placed(la, lon(k))) {
        g[k] = kFill;
        continue;
      }
      if (const auto bits = std::bit_cast<std::uint32_t>(la); !have_sines || bits != sines_of) {
        c = std::cos(la * kRad);
        s = std::sin(la * kRad);
        sines_of = bits;
        have_sines = true;
      }
      switch (form) {
        case Form::polar:
          // Map factor of the projection from the pole it is centred on.
          g[k] = hemisphere != 0.0f ? (hemisphere * s + 1.0f) * spacing / (sin_true + 1.0f) : kFill;
          break;
        case Form::latlon:
          g[k] = spacing * c;
          break;
        case Form::mercator:
          g[k] = true_lat_cos != 0.0f ? spacing * c / true_lat_cos : kFill;
          break;
        case Form::lambert: {
          // Distance to the neighbours in the row: one step at the row's
          // ends, two steps around the other points.
          const std::int32_t i = window.i1 + static_cast<std::int32_t>(column);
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
          const float lat1 = lat(p), lon1 = lon(p), lat2 = lat(q), lon2 = lon(q);
          if (!placed(lat1, lon1) || !placed(lat2, lon2)) {
            g[k] = kFill;
          } else {
            if (factor == 111111.11f) cosine = std::cos((lat1 + lat2) / 2.0f * kRad);
            const float dlat = lat2 - lat1, dlon = short_way(lon2 - lon1) * cosine;
            g[k] = factor * std::sqrt(dlat * dlat + 1e-20f + dlon * dlon);
          }
          break;
        }
        case Form::other:
          g[k] = kFill;
          break;
      }
    }
  });
  add("DMAP");
  // The Coriolis parameter, from the sine of each latitude (kept, as above,
  // for the points that repeat it).
  for_point_parts(n, [&](std::size_t, std::size_t first, std::size_t last) {
    std::uint32_t sine_of = 0;
    bool have_sine = false;
    float s = 0.0f;
    for (std::size_t k = first; k < last; ++k) {
      const float la = lat(k);
      if (!placed(la, lon(k))) {
        g[k] = kFill;
        continue;
      }
      if (const auto bits = std::bit_cast<std::uint32_t>(la); !have_sine || bits != sine_of) {
        s = std::sin(la * kRad);
        sine_of = bits;
        have_sine = true;
      }
      g[k] = coriolis_of_sine(s);
    }
  });
  add("FFFF");

  io.con.write(" CALCULATING GRID POINT NORTH DIRECTION OFFSET");
  write_progress_lines(io.con, static_cast<std::int64_t>(n), npts, false, ProgressArithmetic::hundred_n_over_total);
  const bool conformal = form == Form::polar || form == Form::lambert;
  fill_work([&](std::size_t k) {
    const float lo = lon(k);
    if (!placed(lat(k), lo)) return kFill;
    if (latlon || mercator) return 0.0f;
    if (conformal && hemisphere != 0.0f) return north_direction_offset(values[0], lo, hemisphere);
    return kFill;
  });
  add("EDIR");

  io.con.write(" CALCULATING GRID POINT X DIRECTION");
  write_progress_lines(io.con, static_cast<std::int64_t>(n), npts, false, ProgressArithmetic::hundred_n_over_total);
  for_point_parts(n, [&](std::size_t, std::size_t first, std::size_t last) {
    std::size_t column = first % row_length;
    for (std::size_t k = first; k < last; ++k, column = column + 1 == row_length ? 0 : column + 1)
      g[k] = static_cast<float>(window.i1 + static_cast<std::int32_t>(column));
  });
  add("GRDX");
  io.con.write(" CALCULATING GRID POINT Y DIRECTION");
  write_progress_lines(io.con, static_cast<std::int64_t>(n), npts, false, ProgressArithmetic::hundred_n_over_total);
  for_point_parts(n, [&](std::size_t, std::size_t first, std::size_t last) {
    std::size_t column = first % row_length;
    std::size_t row = first / row_length;
    for (std::size_t k = first; k < last; ++k) {
      g[k] = static_cast<float>(window.j1 + static_cast<std::int32_t>(row));
      if (++column == row_length) {
        column = 0;
        ++row;
      }
    }
  });
  add("GRDY");
  return next;
}

}  // namespace ingest
