// Each geometry grid alone, on a few points placed by hand, against values
// worked out from its formula.

#include "geometry/geometry_grids.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace ingest {
namespace {

using Grid = void (*)(const WindowPoints&, std::size_t, std::size_t, float*);

// The grid's values at every point of `points`, worked out as one span, and
// again one point at a time.
template <class Make>
std::vector<float> all_points(const WindowPoints& points, const Make& make) {
  std::vector<float> whole(points.size()), single(points.size());
  make(std::size_t{0}, points.size(), whole.data());
  for (std::size_t k = 0; k < points.size(); ++k) make(k, std::size_t{1}, &single[k]);
  EXPECT_EQ(whole, single);
  return whole;
}

Kgds kgds_of(std::initializer_list<std::pair<int, std::int32_t>> words) {
  Kgds k{};
  for (const auto& [i, v] : words) k[static_cast<std::size_t>(i - 1)] = v;
  return k;
}

// A polar stereographic grid centred on the north pole, 60 km at 60 degrees.
const Kgds kPolarNorth = kgds_of({{1, 5}, {2, 31}, {3, 19}, {4, 30000}, {5, -150000}, {6, 8}, {7, -105000},
                                  {8, 60000}, {9, 60000}, {10, 0}, {11, 64}});

// DMAP by projection: the spacing times the cosine of the latitude for a
// latitude/longitude grid (1 degree = 111.11111 km), the map factor from
// the pole for a polar stereographic grid, and FILL where no point is
// placed or the projection is none of the four.
TEST(GeometryGridsTest, GridLengthByProjection) {
  struct Case {
    const char* name;
    const char* code;
    Kgds kgds;
    std::array<float, 5> values;
    std::vector<float> lat;
    std::vector<float> expected;
    double tolerance;
  };
  const Case cases[] = {
      {"1-degree latitude/longitude", "LTLN", {}, {0, 0, 0, 111.11111f, 0}, {0, 60, -60, 90},
       {111111.1f, 55555.55f, 55555.55f, 0.0f}, 0.05},
      // 60000 x (1 + sin lat) / (1 + sin 60).
      {"polar stereographic, 60 km at 60", "NPST", kPolarNorth, {105, 0, 0, 60.0f, 60.0f}, {60, 90, 0},
       {60000.0f, 64307.8f, 32153.9f}, 0.1},
      // Mercator true at 20 degrees (KGDS(9) 20000): the spacing over cos 20.
      {"Mercator true at 20", "MERC", kgds_of({{1, 1}, {9, 20000}}), {0, 0, 0, 200.0f, 20.0f}, {0, 20},
       {212835.5f, 200000.0f}, 0.1},
      {"no projection", "ROTL", {}, {0, 0, 0, 50.0f, 0}, {0, 10}, {-9999.0f, -9999.0f}, 0},
      {"a point not placed", "LTLN", {}, {0, 0, 0, 111.11111f, 0}, {-9999.0f, 0}, {-9999.0f, 111111.1f}, 0.05},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<float> lon(c.lat.size(), 10.0f);
    const auto n = static_cast<std::int32_t>(c.lat.size());
    const WindowPoints points(SubWindow{1, n, 1, 1}, c.lat, lon, {});
    const GeometryProjection projection = GeometryProjection::of(c.kgds, c.values, c.code);
    const std::vector<float> dmap = all_points(points, [&](std::size_t first, std::size_t count, float* out) {
      grid_lengths(points, projection, first, count, out);
    });
    for (std::size_t k = 0; k < dmap.size(); ++k) EXPECT_NEAR(dmap[k], c.expected[k], c.tolerance) << k;
  }
}

// DMAP of a Lambert grid: the distance in the row, at 111111.11 m a degree,
// to the next point from the first column and from the point before in the
// last (with the cosine of their mean latitude), and between the two
// neighbours of the other points, halved (with the cosine of the point's
// own latitude). Each row on its own: the last point of a row is never
// paired with the first of the next. Across the seam of the longitudes the
// difference is taken the short way round.
TEST(GeometryGridsTest, LambertGridLengthIsTheDistanceInTheRow) {
  const Kgds none{};
  const GeometryProjection lambert = GeometryProjection::of(none, {95, 0, 0, 40, 25}, "NLCC");
  // Two rows of three at 60 degrees, 1 and 2 degrees of longitude apart.
  const std::vector<float> lat = {60, 60, 60, 60, 60, 60, 0, 0};
  const std::vector<float> lon = {0, 1, 3, 10, 11, 13, 359.5f, 0.5f};
  const WindowPoints rows(SubWindow{4, 6, 2, 3}, lat, lon, {});
  const std::vector<float> dmap = all_points(rows, [&](std::size_t first, std::size_t count, float* out) {
    grid_lengths(rows, lambert, first, count, out);
  });
  // cos 60 = 0.5: one degree 55555.555, three degrees over two steps 83333.33,
  // two degrees 111111.11.
  const std::vector<double> expected = {55555.56, 83333.33, 111111.1, 55555.56, 83333.33, 111111.1};
  for (std::size_t k = 0; k < expected.size(); ++k) EXPECT_NEAR(dmap[k], expected[k], 0.1) << k;

  // A row across the seam at the equator: one degree apart.
  const WindowPoints seam(SubWindow{1, 2, 1, 1}, std::span(lat).subspan(6), std::span(lon).subspan(6), {});
  const std::vector<float> across = all_points(seam, [&](std::size_t first, std::size_t count, float* out) {
    grid_lengths(seam, lambert, first, count, out);
  });
  EXPECT_NEAR(across[0], 111111.11, 0.1);
  EXPECT_NEAR(across[1], 111111.11, 0.1);
}

// FFFF: 0.000145444 sin(lat), brought halfway to the value at 10 degrees
// (2.5256088e-05) within 10 degrees of the equator; FILL where no point is placed.
TEST(GeometryGridsTest, CoriolisIsKeptAwayFromZeroNearTheEquator) {
  const std::vector<float> lat = {5, 0, -5, 30, -9999.0f};
  const std::vector<float> lon = {0, 0, 0, 0, 0};
  const WindowPoints points(SubWindow{1, 5, 1, 1}, lat, lon, {});
  const std::vector<float> ffff = all_points(points, [&](std::size_t first, std::size_t count, float* out) {
    coriolis_parameters(points, first, count, out);
  });
  const double expected[] = {1.8966e-05, 1.2628e-05, -1.8966e-05, 7.2722e-05};
  for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(ffff[k], expected[k], 5e-9) << k;
  EXPECT_EQ(ffff[4], -9999.0f);
  EXPECT_NEAR(coriolis(5.0f), 1.8966e-05, 5e-9);
}

// EDIR: 0 on latitude/longitude and Mercator grids; on polar stereographic
// and Lambert grids projection value 1 (west-positive) minus ALON, in
// (-180, 180], with the sign of the centre pole's hemisphere.
TEST(GeometryGridsTest, NorthOffsetIsTheOrientationMinusTheLongitude) {
  const std::vector<float> lat = {50, 50, 50, -9999.0f};
  const std::vector<float> lon = {100, 460, 95, 100};
  const WindowPoints points(SubWindow{1, 4, 1, 1}, lat, lon, {});
  struct Case {
    const char* code;
    Kgds kgds;
    std::vector<float> expected;
  };
  const Kgds polar_south = [] {
    Kgds k = kPolarNorth;
    k[9] = 128;
    return k;
  }();
  const Case cases[] = {
      {"LTLN", {}, {0, 0, 0, -9999.0f}},
      {"MERC", kgds_of({{1, 1}}), {0, 0, 0, -9999.0f}},
      {"NPST", kPolarNorth, {-5, -5, 0, -9999.0f}},
      {"NPST", polar_south, {5, 5, 0, -9999.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " " + std::to_string(c.kgds[9]));
    const GeometryProjection projection = GeometryProjection::of(c.kgds, {95, 0, 0, 60, 60}, c.code);
    const std::vector<float> edir = all_points(points, [&](std::size_t first, std::size_t count, float* out) {
      north_offsets(points, projection, first, count, out);
    });
    EXPECT_EQ(edir, c.expected);
  }
}

// GRDX and GRDY of a sub-window from column 5 and row 3 begin with 5 and 3;
// a point the turned grid's places name takes that place's column and row.
TEST(GeometryGridsTest, ColumnsAndRowsOfASubWindow) {
  const SubWindow window{5, 8, 3, 4};
  const std::vector<float> none(8, 0.0f);
  const WindowPoints points(window, none, none, {});
  const auto grdx = all_points(points, [&](std::size_t first, std::size_t count, float* out) {
    grid_columns(window, NamedPlaces{}, first, count, out);
  });
  const auto grdy = all_points(points, [&](std::size_t first, std::size_t count, float* out) {
    grid_rows(window, NamedPlaces{}, first, count, out);
  });
  EXPECT_EQ(grdx, (std::vector<float>{5, 6, 7, 8, 5, 6, 7, 8}));
  EXPECT_EQ(grdy, (std::vector<float>{3, 3, 3, 3, 4, 4, 4, 4}));

  // The window turned by 180 degrees: point k names place 7 - k; a place
  // past the grid (or none) leaves the point its own.
  const std::vector<std::int32_t> turned = {7, 6, 5, 4, 3, 2, 99};
  const NamedPlaces named{turned, window};
  const auto named_x = all_points(points, [&](std::size_t first, std::size_t count, float* out) {
    grid_columns(window, named, first, count, out);
  });
  const auto named_y = all_points(points, [&](std::size_t first, std::size_t count, float* out) {
    grid_rows(window, named, first, count, out);
  });
  EXPECT_EQ(named_x, (std::vector<float>{8, 7, 6, 5, 8, 7, 7, 8}));
  EXPECT_EQ(named_y, (std::vector<float>{4, 4, 4, 4, 3, 3, 4, 4}));
}

// ALAT, ALON and HGHT take the values of each point's navigation point: the
// first points in order when no origin is given (a window smaller than the
// navigation), the named ones otherwise; a point past the navigation is
// FILL (0 for the height).
TEST(GeometryGridsTest, PositionsAndHeightsAreThoseOfTheNavigationPoints) {
  const std::vector<float> lat = {10, 11, 12, 13, 14, 15};
  const std::vector<float> lon = {20, 21, 22, 23, 24, 25};
  const std::vector<float> heights = {100, 101, 102, 103, 104, 105};
  const WindowPoints first_four(SubWindow{1, 2, 1, 2}, lat, lon, {});
  const std::vector<std::int32_t> via = {5, 0, 6, 2};
  const WindowPoints named(SubWindow{1, 2, 1, 2}, lat, lon, via);
  const auto grid = [](const WindowPoints& points, auto make) {
    return all_points(points, [&](std::size_t first, std::size_t count, float* out) {
      make(points, first, count, out);
    });
  };
  EXPECT_EQ(grid(first_four, latitudes), (std::vector<float>{10, 11, 12, 13}));
  EXPECT_EQ(grid(first_four, longitudes), (std::vector<float>{20, 21, 22, 23}));
  EXPECT_EQ(grid(named, latitudes), (std::vector<float>{15, 10, -9999.0f, 12}));
  EXPECT_EQ(grid(named, longitudes), (std::vector<float>{25, 20, -9999.0f, 22}));
  const auto hght = [&](const WindowPoints& points, std::size_t first, std::size_t count, float* out) {
    surface_heights(points, heights, first, count, out);
  };
  EXPECT_EQ(grid(named, hght), (std::vector<float>{105, 100, 0, 102}));
  // A window past the navigation's points.
  const WindowPoints past(SubWindow{1, 4, 1, 2}, lat, lon, {});
  EXPECT_EQ(grid(past, latitudes), (std::vector<float>{10, 11, 12, 13, 14, 15, -9999.0f, -9999.0f}));
}

}  // namespace
}  // namespace ingest
