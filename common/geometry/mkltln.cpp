#include "geometry/mkltln.hpp"

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

#include "console/format.hpp"
#include "geometry/geometry_grids.hpp"
#include "gridfile/made_grids.hpp"
#include "navigation/point_parts.hpp"

namespace ingest {

namespace {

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

// The latitudes and longitudes of the navigation's npts points (FILL where
// it places none), and its progress lines, kept for a grid that takes its
// points from this navigation.
struct Navigation {
  Navigation(std::span<float> a, const Kgds& kgds, std::int32_t npts, Io io, const NavSettings& settings)
      : points(static_cast<std::size_t>(std::max(npts, 0))),
        lat(std::make_unique_for_overwrite<float[]>(points)),
        lon(std::make_unique_for_overwrite<float[]>(points)) {
    // The grid coordinates GDSWIZ lays out are not needed after it: the
    // columns go to the work space and the rows to an array freed at once,
    // so that a new file's geometry holds no more than the latitudes and
    // longitudes besides the grid being made.
    std::unique_ptr<float[]> own_x;
    float* x = a.size() >= points ? a.data() : (own_x = std::make_unique_for_overwrite<float[]>(points)).get();
    auto y = std::make_unique_for_overwrite<float[]>(points);
    TeeSink con(io.con, lines.io().con);
    GDSWIZ(kgds, kGridPointsToEarth, npts, kGeometryFill, {x, points}, {y.get(), points}, nret, {lat.get(), points},
           {lon.get(), points}, Io{con, io.log}, settings);
  }
  std::span<const float> lats() const { return {lat.get(), points}; }
  std::span<const float> lons() const { return {lon.get(), points}; }

  std::size_t points;
  std::unique_ptr<float[]> lat, lon;
  std::int32_t nret = 0;
  DeferredLines lines;
};

// The window's points as the navigation placed them. An origin that holds
// the navigation's first points in order is not looked up.
WindowPoints window_points(const GeometryPoints& points, const Navigation& nav) {
  const auto n = static_cast<std::size_t>(points.grid.points());
  const std::span<const std::int32_t> via =
      n <= nav.points && first_points_in_order(points.origin, n) ? std::span<const std::int32_t>() : points.origin;
  return WindowPoints(points.grid, nav.lats(), nav.lons(), via);
}

// Adds the geometry grids to the file, one after another. A grid is worked
// out whole on the window's points in its turn: in the work space itself
// when those points are stored as they are, else in an array of its own,
// from which the stored points take theirs. The grids named at the start,
// when stored as worked out, are handed to the packing, which may pack them
// ahead of their turn, each from its values as they are read.
class GeometryGridWriter {
 public:
  GeometryGridWriter(std::span<float> a, const GeometryPoints& points, GeometryTarget target,
                     std::initializer_list<const MadeValues*> grids)
      : a_(a), points_(points), sink_(target.grids), n_(static_cast<std::size_t>(points.grid.points())) {
    if (reordered()) {
      own_grid_ = std::make_unique_for_overwrite<float[]>(n_);
    } else {
      const SubWindow& w = points.grid;
      packed_ = target.packing.start(grids, w.i2 - w.i1 + 1, w.j2 - w.j1 + 1, sink_);
    }
  }

  // A grid named at the start, in the order named.
  void add(std::string_view name, const MadeValues& values) {
    if (const std::optional<PackedGrid> packed = packed_.next()) {
      next_ = sink_.add_constant(name, *packed);
      return;
    }
    add_in_turn(name, values);
  }

  // A grid worked out whole in its turn.
  void add_in_turn(std::string_view name, const MadeValues& values) {
    float* g = reordered() ? own_grid_.get() : a_.data();
    for_point_parts(n_, [&](std::size_t, std::size_t first, std::size_t last) {
      values(first, last - first, g + first);
    });
    const SubWindow& w = points_.grid;
    if (!reordered()) {
      next_ = sink_.add_constant(name, a_.first(n_), w.i2 - w.i1 + 1, w.j2 - w.j1 + 1);
      return;
    }
    const std::span<const std::int32_t> stored = points_.stored;
    for_point_parts(stored.size(), [&](std::size_t, std::size_t first, std::size_t last) {
      for (std::size_t k = first; k < last; ++k) {
        const auto from = static_cast<std::size_t>(stored[k]);
        a_[k] = stored[k] >= 0 && from < n_ ? g[from] : kGeometryFill;
      }
    });
    next_ = sink_.add_constant(name, a_.first(stored.size()), points_.ni, points_.nj);
  }

  std::int32_t next() const { return next_; }

 private:
  bool reordered() const { return !points_.stored.empty(); }

  std::span<float> a_;
  const GeometryPoints& points_;
  ConstantGridSink& sink_;
  const std::size_t n_;
  std::unique_ptr<float[]> own_grid_;
  MadeGridQueue packed_;
  std::int32_t next_ = 0;
};

void progress(Io io, std::string_view text, std::int64_t points, std::int32_t npts) {
  io.con.write(text);
  write_progress_lines(io.con, points, npts, false, ProgressArithmetic::hundred_n_over_total);
}

}  // namespace

std::int32_t MKLTLN(std::span<float> a, const Kgds& kgds, std::array<float, 5>& values, std::string_view code,
                    const GeometryPoints& points, std::int32_t npts, GeometryTarget target, Io io,
                    const GeometrySettings& settings) {
  io.log.write(FreeLine("MAP PROJECTION =     ").text(code));
  FreeLine gds("GRID DESCRIPTION SECTION =         ");
  for (std::int32_t w : target.description ? *target.description : kgds) gds.i32(w);
  io.log.write(gds);
  io.log.write(FreeLine("NPTS = ").i32(npts));
  io.log.write(FreeLine("GRID PROJECTION TYPE = ").text(code));
  // The latitude/longitude spacing is in degrees; Mercator's is already in km.
  if (code == "LTLN") values[3] *= 111.11111f;
  const GeometryProjection projection = GeometryProjection::of(kgds, values, code);

  io.con.write(" CALCULATING GRID POINT LATS/LONS/SURFACE ELV ");
  Navigation nav(a, kgds, npts, io, settings.nav);
  const WindowPoints at = window_points(points, nav);
  const NamedPlaces named{points.source, points.source_grid};
  using Span = std::size_t;
  const MadeValues alat = [&](Span first, Span count, float* out) { latitudes(at, first, count, out); };
  const MadeValues alon = [&](Span first, Span count, float* out) { longitudes(at, first, count, out); };
  const MadeValues dmap = [&](Span first, Span count, float* out) {
    grid_lengths(at, projection, first, count, out);
  };
  const MadeValues ffff = [&](Span first, Span count, float* out) { coriolis_parameters(at, first, count, out); };
  const MadeValues edir = [&](Span first, Span count, float* out) {
    north_offsets(at, projection, first, count, out);
  };
  const MadeValues grdx = [&](Span first, Span count, float* out) {
    grid_columns(points.grid, named, first, count, out);
  };
  const MadeValues grdy = [&](Span first, Span count, float* out) { grid_rows(points.grid, named, first, count, out); };

  GeometryGridWriter grids(a, points, target, {&alat, &alon, &dmap, &ffff, &edir, &grdx, &grdy});
  grids.add("ALAT", alat);
  grids.add("ALON", alon);
  if (settings.extra && !settings.extra_name.empty()) {
    std::vector<float> heights(nav.points, 0.0f);
    const NavigatedPoints navigated{kgds[0], lon_sense(settings.nav, kgds[0]), nav.nret, nav.lats(), nav.lons()};
    if (settings.extra(kgds, navigated, nav.lines, heights))
      grids.add_in_turn(settings.extra_name, [&](Span first, Span count, float* out) {
        surface_heights(at, heights, first, count, out);
      });
  }
  const std::int64_t n = points.grid.points();
  progress(io, " CALCULATING GRID POINT FFFF/DMAP", n, npts);
  grids.add("DMAP", dmap);
  grids.add("FFFF", ffff);
  progress(io, " CALCULATING GRID POINT NORTH DIRECTION OFFSET", n, npts);
  grids.add("EDIR", edir);
  progress(io, " CALCULATING GRID POINT X DIRECTION", n, npts);
  grids.add("GRDX", grdx);
  progress(io, " CALCULATING GRID POINT Y DIRECTION", n, npts);
  grids.add(kLastGeometryGrid, grdy);
  return grids.next();
}

}  // namespace ingest
