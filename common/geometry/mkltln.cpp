#include "geometry/mkltln.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "console/format.hpp"
#include "gridfile/pack_ahead.hpp"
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
  auto at = [via, n_nav](std::size_t k) -> std::size_t {
    if (!via.empty()) return k < via.size() ? static_cast<std::size_t>(via[k]) : n_nav;
    return k;
  };
  // Latitude and longitude of point k of the window, row after row: those
  // of its navigation point, FILL where it has none.
  const float* const nav_lat = rlat.get();
  const float* const nav_lon = rlon.get();
  // (Held by value, so that copies in a loop stay in registers across calls.)
  const auto lat = [at, nav_lat, n_nav](std::size_t k) {
    const std::size_t i = at(k);
    return i < n_nav ? nav_lat[i] : kFill;
  };
  const auto lon = [at, nav_lon, n_nav](std::size_t k) {
    const std::size_t i = at(k);
    return i < n_nav ? nav_lon[i] : kFill;
  };

  std::int32_t next = 0;
  const std::int32_t ni = window.i2 - window.i1 + 1;
  const std::int32_t nj = window.j2 - window.j1 + 1;
  const std::span<const std::int32_t> stored = points.stored;
  const bool reordered = !stored.empty();
  const auto row_length = static_cast<std::size_t>(ni);
  enum class Form { latlon, mercator, lambert, polar, other };
  const Form form = latlon     ? Form::latlon
                    : mercator ? Form::mercator
                    : code == "NLCC" ? Form::lambert
                    : code == "NPST" ? Form::polar
                                     : Form::other;

  // Each grid's values over the points of `window`, row after row, for any
  // span of them. The latitudes and longitudes of a span are read in place
  // where its points are the navigation's own, else gathered into `buf`.
  struct SpanPositions {
    const float* la;
    const float* lo;
  };
  const auto positions = [lat, lon, via, n_nav, nav_lat, nav_lon](std::size_t first, std::size_t count,
                                                                  std::vector<float>& buf) {
    if (via.empty() && first + count <= n_nav) return SpanPositions{nav_lat + first, nav_lon + first};
    buf.resize(2 * count);
    for (std::size_t i = 0; i < count; ++i) {
      buf[i] = lat(first + i);
      buf[count + i] = lon(first + i);
    }
    return SpanPositions{buf.data(), buf.data() + count};
  };
  const MadeValues latitudes = [&](std::size_t first, std::size_t count, float* out) {
    std::vector<float> buf;
    const SpanPositions p = positions(first, count, buf);
    std::copy_n(p.la, count, out);
  };
  const MadeValues longitudes = [&](std::size_t first, std::size_t count, float* out) {
    std::vector<float> buf;
    const SpanPositions p = positions(first, count, buf);
    std::copy_n(p.lo, count, out);
  };
  // value(c, s) at every placed point of a span from the cosine and sine of
  // its latitude, kept for the next point of the same latitude (every point
  // of a row on many grids); FILL elsewhere.
  const auto by_latitude = [&](std::size_t first, std::size_t count, float* out, const auto& value) {
    std::vector<float> buf;
    const SpanPositions p = positions(first, count, buf);
    std::uint32_t sines_of = 0;
    bool have_sines = false;
    float c = 0.0f, s = 0.0f;
    for (std::size_t i = 0; i < count; ++i) {
      const float la = p.la[i];
      if (!placed(la, p.lo[i])) {
        out[i] = kFill;
        continue;
      }
      if (const auto bits = std::bit_cast<std::uint32_t>(la); !have_sines || bits != sines_of) {
        c = std::cos(la * kRad);
        s = std::sin(la * kRad);
        sines_of = bits;
        have_sines = true;
      }
      out[i] = value(c, s);
    }
  };
  // Grid length; the column of point k is i1 + k mod NI.
  const float true_lat_cos = mercator ? std::cos(0.001f * static_cast<float>(kgds[8]) * kRad) : 1.0f;
  const MadeValues grid_lengths = [&](std::size_t first, std::size_t count, float* out) {
    switch (form) {
      case Form::polar:
        // Map factor of the projection from the pole it is centred on.
        by_latitude(first, count, out, [&](float, float s) {
          return hemisphere != 0.0f ? (hemisphere * s + 1.0f) * spacing / (sin_true + 1.0f) : kFill;
        });
        return;
      case Form::latlon:
        by_latitude(first, count, out, [&](float c, float) { return spacing * c; });
        return;
      case Form::mercator:
        by_latitude(first, count, out,
                    [&](float c, float) { return true_lat_cos != 0.0f ? spacing * c / true_lat_cos : kFill; });
        return;
      case Form::other:
        std::fill_n(out, count, kFill);
        return;
      case Form::lambert:
        break;
    }
    // Distance to the neighbours in the row: one step at the row's ends,
    // two steps around the other points.
    std::size_t column = first % row_length;
    for (std::size_t k = first; k < first + count; ++k, column = column + 1 == row_length ? 0 : column + 1) {
      float& g = out[k - first];
      const float la = lat(k);
      if (!placed(la, lon(k))) {
        g = kFill;
        continue;
      }
      const std::int32_t i = window.i1 + static_cast<std::int32_t>(column);
      std::size_t p = k, q = k;
      float factor = 55555.555f, cosine = 0.0f;
      if (i == window.i1 || ni == 1) {
        q = k + 1 < n ? k + 1 : k;
        factor = 111111.11f;
      } else if (i == window.i2) {
        p = k - 1;
        factor = 111111.11f;
      } else {
        p = k - 1;
        q = k + 1;
        cosine = std::cos(la * kRad);
      }
      const float lat1 = lat(p), lon1 = lon(p), lat2 = lat(q), lon2 = lon(q);
      if (!placed(lat1, lon1) || !placed(lat2, lon2)) {
        g = kFill;
      } else {
        if (factor == 111111.11f) cosine = std::cos((lat1 + lat2) / 2.0f * kRad);
        const float dlat = lat2 - lat1, dlon = short_way(lon2 - lon1) * cosine;
        g = factor * std::sqrt(dlat * dlat + 1e-20f + dlon * dlon);
      }
    }
  };
  // The Coriolis parameter, from the sine of each latitude.
  const MadeValues coriolis_values = [&](std::size_t first, std::size_t count, float* out) {
    by_latitude(first, count, out, [](float, float s) { return coriolis_of_sine(s); });
  };
  const bool conformal = form == Form::polar || form == Form::lambert;
  const MadeValues north_offsets = [&](std::size_t first, std::size_t count, float* out) {
    std::vector<float> buf;
    const SpanPositions p = positions(first, count, buf);
    if (latlon || mercator) {
      for (std::size_t i = 0; i < count; ++i) out[i] = placed(p.la[i], p.lo[i]) ? 0.0f : kFill;
    } else if (conformal && hemisphere != 0.0f) {
      for (std::size_t i = 0; i < count; ++i)
        out[i] = placed(p.la[i], p.lo[i]) ? north_direction_offset(values[0], p.lo[i], hemisphere) : kFill;
    } else {
      std::fill_n(out, count, kFill);
    }
  };
  // The place of the source grid whose column and row point k names; -1
  // for its own.
  const std::span<const std::int32_t> source = points.source;
  const SubWindow& source_grid = points.source_grid;
  const std::int64_t source_ni = std::max(source_grid.i2 - source_grid.i1 + 1, 1);
  const std::int64_t source_places = source_grid.points();
  const auto source_place = [source, source_places](std::size_t k) -> std::int64_t {
    if (k >= source.size()) return -1;
    const std::int64_t s = source[k];
    return s >= 0 && s < source_places ? s : -1;
  };
  const MadeValues columns = [&](std::size_t first, std::size_t count, float* out) {
    std::size_t column = first % row_length;
    for (std::size_t k = 0; k < count; ++k, column = column + 1 == row_length ? 0 : column + 1)
      out[k] = static_cast<float>(window.i1 + static_cast<std::int32_t>(column));
    if (source.empty()) return;
    for (std::size_t k = 0; k < count; ++k)
      if (const std::int64_t s = source_place(first + k); s >= 0)
        out[k] = static_cast<float>(source_grid.i1 + s % source_ni);
  };
  const MadeValues rows = [&](std::size_t first, std::size_t count, float* out) {
    std::size_t column = first % row_length;
    std::size_t row = first / row_length;
    for (std::size_t k = 0; k < count; ++k) {
      out[k] = static_cast<float>(window.j1 + static_cast<std::int32_t>(row));
      if (++column == row_length) {
        column = 0;
        ++row;
      }
    }
    if (source.empty()) return;
    for (std::size_t k = 0; k < count; ++k)
      if (const std::int64_t s = source_place(first + k); s >= 0)
        out[k] = static_cast<float>(source_grid.j1 + s / source_ni);
  };

  // With workers to share them, these grids, when stored as worked out, are
  // packed side by side ahead of their turn, each from its values as they
  // are read, and added in their turn (in this order); otherwise each is
  // worked out whole in its turn, and so is the extra grid.
  std::optional<GridsPackedAhead> ahead;
  if (!reordered && sharing_workers() > 1) {
    ahead.emplace(target.grids.packing_step(), target.grids.record_length());
    for (const MadeValues* v :
         {&latitudes, &longitudes, &grid_lengths, &coriolis_values, &north_offsets, &columns, &rows})
      ahead->start(*v, ni, nj);
  }

  // Each grid worked out whole is worked out in g, one value a point of
  // `window`: in the work space itself when those points are stored as they
  // are, else in an array of its own, from which the stored points take
  // theirs.
  std::unique_ptr<float[]> own_grid;
  float* g = reordered ? (own_grid = std::make_unique_for_overwrite<float[]>(n)).get() : a.data();
  auto add_worked_out = [&](std::string_view name) {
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
    next = target.grids.add_constant(name, a.first(out), out_ni, out_nj);
  };
  auto work_out = [&](const MadeValues& v) {
    for_point_parts(n, [&](std::size_t, std::size_t first, std::size_t last) { v(first, last - first, g + first); });
  };
  auto add = [&](std::string_view name, const MadeValues& v) {
    if (ahead) {
      if (const std::optional<PackedGrid> packed = ahead->take()) {
        next = target.grids.add_constant(name, *packed);
        return;
      }
    }
    work_out(v);
    add_worked_out(name);
  };

  add("ALAT", latitudes);
  add("ALON", longitudes);
  if (settings.extra && !settings.extra_name.empty()) {
    std::vector<float> extra(n_nav, 0.0f);
    const NavigatedPoints navigated{kgds[0], lon_sense(settings.nav, kgds[0]), nret, {nav_lat, n_nav},
                                    {nav_lon, n_nav}};
    if (settings.extra(kgds, navigated, navigation_lines, extra)) {
      work_out([&](std::size_t first, std::size_t count, float* out) {
        for (std::size_t k = first; k < first + count; ++k) {
          const std::size_t i = at(k);
          out[k - first] = i < n_nav ? extra[i] : 0.0f;
        }
      });
      add_worked_out(settings.extra_name);
    }
  }

  io.con.write(" CALCULATING GRID POINT FFFF/DMAP");
  write_progress_lines(io.con, static_cast<std::int64_t>(n), npts, false, ProgressArithmetic::hundred_n_over_total);
  add("DMAP", grid_lengths);
  add("FFFF", coriolis_values);

  io.con.write(" CALCULATING GRID POINT NORTH DIRECTION OFFSET");
  write_progress_lines(io.con, static_cast<std::int64_t>(n), npts, false, ProgressArithmetic::hundred_n_over_total);
  add("EDIR", north_offsets);

  io.con.write(" CALCULATING GRID POINT X DIRECTION");
  write_progress_lines(io.con, static_cast<std::int64_t>(n), npts, false, ProgressArithmetic::hundred_n_over_total);
  add("GRDX", columns);
  io.con.write(" CALCULATING GRID POINT Y DIRECTION");
  write_progress_lines(io.con, static_cast<std::int64_t>(n), npts, false, ProgressArithmetic::hundred_n_over_total);
  add("GRDY", rows);
  return next;
}

}  // namespace ingest
