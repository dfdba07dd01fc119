#include "geometry/geometry_grids.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include "navigation/lambert.hpp"
#include "navigation/polar_stereographic.hpp"

namespace ingest {

namespace {

constexpr float kRad = 0.017453292f;      // degrees to radians
constexpr float kOmega2 = 0.000145444f;   // twice the earth's rotation rate
constexpr float kF10 = 2.5256088e-05f;    // the Coriolis parameter at 10 degrees
constexpr float kFill = kGeometryFill;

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

// value(c, s) at every placed point of a span from the cosine and sine of
// its latitude, kept for the next point of the same latitude (every point
// of a row on many grids); FILL elsewhere.
template <class Value>
void by_latitude(const WindowPoints& points, std::size_t first, std::size_t count, float* out, const Value& value) {
  std::vector<float> buf;
  const WindowPoints::Positions p = points.positions(first, count, buf);
  std::uint32_t sines_of = 0;
  bool have_sines = false;
  float c = 0.0f, s = 0.0f;
  for (std::size_t i = 0; i < count; ++i) {
    const float la = p.lat[i];
    if (!placed(la, p.lon[i])) {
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
}

// The Lambert grid length: the distance to the neighbours in the row, one
// step at the row's ends, two steps around the other points.
void row_neighbour_distances(const WindowPoints& points, std::size_t first, std::size_t count, float* out) {
  const SubWindow& window = points.window();
  const std::size_t row_length = points.columns();
  const std::size_t n = points.size();
  const std::int32_t ni = window.i2 - window.i1 + 1;
  std::size_t column = first % row_length;
  for (std::size_t k = first; k < first + count; ++k, column = column + 1 == row_length ? 0 : column + 1) {
    float& g = out[k - first];
    const float la = points.lat(k);
    if (!placed(la, points.lon(k))) {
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
    const float lat1 = points.lat(p), lon1 = points.lon(p), lat2 = points.lat(q), lon2 = points.lon(q);
    if (!placed(lat1, lon1) || !placed(lat2, lon2)) {
      g = kFill;
    } else {
      if (factor == 111111.11f) cosine = std::cos((lat1 + lat2) / 2.0f * kRad);
      const float dlat = lat2 - lat1, dlon = short_way(lon2 - lon1) * cosine;
      g = factor * std::sqrt(dlat * dlat + 1e-20f + dlon * dlon);
    }
  }
}

// Place source[k] of the named grid; -1 for the point's own.
std::int64_t named_place(const NamedPlaces& named, std::size_t k) {
  if (k >= named.source.size()) return -1;
  const std::int64_t s = named.source[k];
  return s >= 0 && s < named.grid.points() ? s : -1;
}

std::int64_t named_columns(const NamedPlaces& named) { return std::max(named.grid.i2 - named.grid.i1 + 1, 1); }

}  // namespace

WindowPoints::Positions WindowPoints::positions(std::size_t first, std::size_t count, std::vector<float>& buf) const {
  if (via_.empty() && first + count <= lat_.size()) return Positions{lat_.data() + first, lon_.data() + first};
  buf.resize(2 * count);
  for (std::size_t i = 0; i < count; ++i) {
    buf[i] = lat(first + i);
    buf[count + i] = lon(first + i);
  }
  return Positions{buf.data(), buf.data() + count};
}

GeometryProjection GeometryProjection::of(const Kgds& kgds, const std::array<float, 5>& values,
                                          std::string_view code) {
  GeometryProjection p;
  p.form = code == "LTLN"   ? Form::latlon
           : code == "MERC" ? Form::mercator
           : code == "NLCC" ? Form::lambert
           : code == "NPST" ? Form::polar
                            : Form::other;
  p.spacing = values[3] * 1000.0f;
  p.sin_true = std::sin(values[4] * kRad);
  p.hemisphere = hemisphere_of(kgds, code);
  p.true_lat_cos = p.form == Form::mercator ? std::cos(0.001f * static_cast<float>(kgds[8]) * kRad) : 1.0f;
  p.orient_west = values[0];
  return p;
}

void latitudes(const WindowPoints& points, std::size_t first, std::size_t count, float* out) {
  std::vector<float> buf;
  std::copy_n(points.positions(first, count, buf).lat, count, out);
}

void longitudes(const WindowPoints& points, std::size_t first, std::size_t count, float* out) {
  std::vector<float> buf;
  std::copy_n(points.positions(first, count, buf).lon, count, out);
}

void grid_lengths(const WindowPoints& points, const GeometryProjection& projection, std::size_t first,
                  std::size_t count, float* out) {
  const float spacing = projection.spacing;
  switch (projection.form) {
    case GeometryProjection::Form::polar: {
      const float h = projection.hemisphere, sin_true = projection.sin_true;
      by_latitude(points, first, count, out,
                  [&](float, float s) { return h != 0.0f ? (h * s + 1.0f) * spacing / (sin_true + 1.0f) : kFill; });
      return;
    }
    case GeometryProjection::Form::latlon:
      by_latitude(points, first, count, out, [&](float c, float) { return spacing * c; });
      return;
    case GeometryProjection::Form::mercator: {
      const float true_lat_cos = projection.true_lat_cos;
      by_latitude(points, first, count, out,
                  [&](float c, float) { return true_lat_cos != 0.0f ? spacing * c / true_lat_cos : kFill; });
      return;
    }
    case GeometryProjection::Form::lambert:
      row_neighbour_distances(points, first, count, out);
      return;
    case GeometryProjection::Form::other:
      std::fill_n(out, count, kFill);
      return;
  }
}

void coriolis_parameters(const WindowPoints& points, std::size_t first, std::size_t count, float* out) {
  by_latitude(points, first, count, out, [](float, float s) { return coriolis_of_sine(s); });
}

void north_offsets(const WindowPoints& points, const GeometryProjection& projection, std::size_t first,
                   std::size_t count, float* out) {
  using Form = GeometryProjection::Form;
  std::vector<float> buf;
  const WindowPoints::Positions p = points.positions(first, count, buf);
  const Form form = projection.form;
  const float h = projection.hemisphere;
  if (form == Form::latlon || form == Form::mercator) {
    for (std::size_t i = 0; i < count; ++i) out[i] = placed(p.lat[i], p.lon[i]) ? 0.0f : kFill;
  } else if ((form == Form::polar || form == Form::lambert) && h != 0.0f) {
    for (std::size_t i = 0; i < count; ++i)
      out[i] = placed(p.lat[i], p.lon[i]) ? north_direction_offset(projection.orient_west, p.lon[i], h) : kFill;
  } else {
    std::fill_n(out, count, kFill);
  }
}

void grid_columns(const SubWindow& window, const NamedPlaces& named, std::size_t first, std::size_t count,
                  float* out) {
  const auto row_length = static_cast<std::size_t>(window.i2 - window.i1 + 1);
  std::size_t column = first % row_length;
  for (std::size_t k = 0; k < count; ++k, column = column + 1 == row_length ? 0 : column + 1)
    out[k] = static_cast<float>(window.i1 + static_cast<std::int32_t>(column));
  if (named.source.empty()) return;
  const std::int64_t columns = named_columns(named);
  for (std::size_t k = 0; k < count; ++k)
    if (const std::int64_t s = named_place(named, first + k); s >= 0)
      out[k] = static_cast<float>(named.grid.i1 + s % columns);
}

void grid_rows(const SubWindow& window, const NamedPlaces& named, std::size_t first, std::size_t count,
               float* out) {
  const auto row_length = static_cast<std::size_t>(window.i2 - window.i1 + 1);
  std::size_t column = first % row_length;
  std::size_t row = first / row_length;
  for (std::size_t k = 0; k < count; ++k) {
    out[k] = static_cast<float>(window.j1 + static_cast<std::int32_t>(row));
    if (++column == row_length) {
      column = 0;
      ++row;
    }
  }
  if (named.source.empty()) return;
  const std::int64_t columns = named_columns(named);
  for (std::size_t k = 0; k < count; ++k)
    if (const std::int64_t s = named_place(named, first + k); s >= 0)
      out[k] = static_cast<float>(named.grid.j1 + s / columns);
}

void surface_heights(const WindowPoints& points, std::span<const float> heights, std::size_t first,
                     std::size_t count, float* out) {
  for (std::size_t k = first; k < first + count; ++k) {
    const std::size_t i = points.nav_point(k);
    out[k - first] = i < heights.size() ? heights[i] : 0.0f;
  }
}

float north_direction_offset(float orient_west, float alon, float h) {
  // Seen from the pole the grid is centred on, east runs the other way.
  return half_turn(h * half_turn(orient_west - alon));
}

float coriolis(float lat) { return coriolis_of_sine(std::sin(lat * kRad)); }

}  // namespace ingest
