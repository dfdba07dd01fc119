// Latitude/longitude navigation: which row lies where, the longitude edges of
// each form, the bounds, and the layout of grid points.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "grib1/decoded_field.hpp"
#include "nav_run.hpp"
#include "navigation/polates.hpp"

namespace ingest {
namespace {

using test::make_kgds;

// Row 1 is the row the field's values begin with as the GRIB1 decoder
// delivers them: the southern row of a grid described north to south (the
// decoder reverses its rows), the first row otherwise, and the northern row of
// grids 238 and 243, which the decoder always reverses.
struct RowCase {
  const char* what;
  std::int32_t im, jm, la1, la2, grid;
  NavSettings form;
  double row1, last;
};

TEST(LatLonRows, RowOneIsTheRowTheValuesBeginWith) {
  const RowCase cases[] = {
      {"global north to south, own description", 10, 19, 90000, -90000, 255, kModelRunNav, -90, 90},
      {"global north to south, predefined grid", 10, 19, 90000, -90000, 3, kModelRunNav, -90, 90},
      {"global south to north, own description", 10, 19, -90000, 90000, 255, kModelRunNav, -90, 90},
      {"global south to north, predefined grid", 10, 19, -90000, 90000, 2, kModelRunNav, -90, 90},
      {"regional north to south, predefined grid", 11, 6, 60000, 10000, 101, kModelRunNav, 10, 60},
      {"regional south to north in the south", 11, 6, -45000, -40000, 255, kModelRunNav, -45, -40},
      {"37 x 37 from the equator north, own description", 37, 37, 0, 90000, 255, kModelRunNav, 0, 90},
      {"37 x 37 from the equator north, grid 21", 37, 37, 0, 90000, 21, kModelRunNav, 0, 90},
      {"75 x 75 north to south", 75, 75, 74000, 0, 255, kModelRunNav, 0, 74},
      {"grid 238, south to north, delivered reversed", 275, 203, 0, 50500, 238, kModelRunNav, 50.5, 0},
      {"MOS, regional north to south", 11, 6, 60000, 10000, 0, kMosNav, 10, 60},
      {"collected, 73 x 73 south to north", 73, 73, -90000, 0, 0, kCollectedNav, -90, 0},
      {"collected, 5328 points north to south", 144, 37, 90000, -90000, 0, kCollectedNav, -90, 90},
      {"collected, global south to north", 10, 19, -90000, 90000, 0, kCollectedNav, -90, 90},
      {"collected, 37 x 37 from the equator north", 37, 37, 0, 90000, 0, kCollectedNav, 0, 90},
  };
  for (const RowCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Kgds k = make_kgds({0, c.im, c.jm, c.la1, 0, 128, c.la2, 10000, 1000, 1000, 0}, c.grid);
    const auto r = test::to_earth(k, {1.0f, 1.0f}, {1.0f, static_cast<float>(c.jm)}, c.form);
    ASSERT_EQ(r.nret, 2);
    EXPECT_NEAR(r.lat[0], c.row1, 1.0e-5);
    EXPECT_NEAR(r.lat[1], c.last, 1.0e-5);
  }
}

// Longitudes of a 361-column grid at exactly one degree from 0 E.
TEST(LatLonLongitudes, EachFormKeepsItsSense) {
  const Kgds k = make_kgds({0, 361, 2, 0, 0, 128, 1000, 0, 1000, 1000, 0});
  const std::vector<float> x = {1.0f, 11.0f, 171.0f, 181.0f, 181.5f, 191.0f, 351.0f};
  const std::vector<float> y(x.size(), 1.0f);
  const auto west = test::to_earth(k, x, y, kModelRunNav);
  const auto east = test::to_earth(k, x, y, kCollectedNav);
  //                         0 E     10 E   170 E   180 E    180.5 E  190 E   350 E
  const float west_expected[] = {-0.0f, -10.0f, -170.0f, -180.0f, 179.5f, 170.0f, 10.0f};
  const float east_expected[] = {0.0f, 10.0f, 170.0f, 180.0f, -179.5f, -170.0f, -10.0f};
  ASSERT_EQ(west.nret, 7);
  ASSERT_EQ(east.nret, 7);
  for (std::size_t n = 0; n < x.size(); ++n) {
    EXPECT_EQ(west.lon[n], west_expected[n]) << "column " << x[n];
    EXPECT_EQ(east.lon[n], east_expected[n]) << "column " << x[n];
  }
  EXPECT_TRUE(std::signbit(west.lon[0]));  // 0 E negated
  EXPECT_EQ(lon_sense(kModelRunNav, 0), LonSense::west_positive);
  EXPECT_EQ(lon_sense(kMosNav, 0), LonSense::west_positive);
  EXPECT_EQ(lon_sense(kCollectedNav, 0), LonSense::east_positive);
}

// Rows spanning less than a degree keep their own step; a last longitude
// equal to the first means once round the earth.
TEST(LatLonLongitudes, SpanOfTheRows) {
  struct Case {
    const char* what;
    std::int32_t im, lo1, lo2, scan;
    float second;  // east longitude of column 2
  };
  const Case cases[] = {
      {"half a degree", 3, 10000, 10500, 64, 10.25f},
      {"across Greenwich, one degree", 3, 359500, 500, 64, 0.0f},
      {"westward, half a degree", 3, 10500, 10000, 64 + 128, 10.25f},
      {"once round, last equal to first", 5, 20000, 20000, 64, 110.0f},
      {"once round, -180 to 180", 5, -180000, 180000, 64, -90.0f},
      {"359 of 360 columns", 360, 0, 359000, 64, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Kgds k = make_kgds({0, c.im, 2, 10000, c.lo1, 128, 11000, c.lo2, 500, 1000, c.scan});
    const auto r = test::to_earth(k, {2.0f}, {1.0f}, kCollectedNav);
    ASSERT_EQ(r.nret, 1);
    EXPECT_NEAR(r.lon[0], c.second, 1.0e-4);
  }
}

TEST(LatLonBounds, GlobalRowsAcceptAPointBeyondTheLastColumn) {
  // 360 columns of one degree go round the earth: X may reach IM + 2.
  const Kgds global = make_kgds({0, 360, 181, 90000, 0, 128, -90000, 359000, 1000, 1000, 0});
  const auto g = test::to_grid(global, {10.0f, 10.0f}, {359.5f, -0.5f});
  ASSERT_EQ(g.nret, 2);
  EXPECT_NEAR(g.x[0], 360.5f, 1.0e-4);
  EXPECT_NEAR(g.x[1], 360.5f, 1.0e-4);
  const auto back = test::to_earth(global, {361.9f, 362.0f, 362.1f}, {5.0f, 5.0f, 5.0f});
  EXPECT_EQ(back.nret, 2);
  EXPECT_EQ(back.lat[2], kNavFill);

  // A regional grid: a point up to one column before column 1 lies between
  // X = 0 and 1; one further west or beyond the last column is off the grid.
  const Kgds regional = make_kgds({0, 21, 11, 50000, 10000, 128, 40000, 30000, 1000, 1000, 0});
  const auto r = test::to_grid(regional, {45.0f, 45.0f, 45.0f, 45.0f, 45.0f}, {10.0f, 9.5f, 8.9f, 30.5f, 31.5f});
  EXPECT_EQ(r.nret, 3);
  EXPECT_NEAR(r.x[0], 1.0f, 1.0e-4);
  EXPECT_NEAR(r.x[1], 0.5f, 1.0e-4);
  EXPECT_EQ(r.x[2], kNavFill);
  EXPECT_NEAR(r.x[3], 21.5f, 1.0e-4);
  EXPECT_EQ(r.x[4], kNavFill);
  EXPECT_EQ(r.y[4], kNavFill);
}

TEST(GridPointLayout, FewerArraySlotsThanPointsPlacesNothing) {
  const Kgds k = make_kgds({0, 4, 3, 10000, 0, 128, 12000, 3000, 1000, 1000, 64});
  const auto r = test::all_points(k, 11);
  EXPECT_EQ(r.nret, 0);
  for (std::size_t n = 0; n < 11; ++n) {
    EXPECT_EQ(r.x[n], kNavFill);
    EXPECT_EQ(r.lat[n], kNavFill);
    EXPECT_EQ(r.lon[n], kNavFill);
  }
}

TEST(GridPointLayout, SlotsBeyondTheGridAreFilled) {
  const Kgds k = make_kgds({0, 4, 3, 10000, 0, 128, 12000, 3000, 1000, 1000, 64});
  const auto r = test::all_points(k, 15);
  EXPECT_EQ(r.nret, 12);
  EXPECT_EQ(r.x[4], 1.0f);
  EXPECT_EQ(r.y[4], 2.0f);
  EXPECT_NEAR(r.lat[4], 11.0f, 1.0e-5);
  for (std::size_t n = 12; n < 15; ++n) {
    EXPECT_EQ(r.x[n], kNavFill);
    EXPECT_EQ(r.y[n], kNavFill);
    EXPECT_EQ(r.lat[n], kNavFill);
    EXPECT_EQ(r.lon[n], kNavFill);
  }
}

TEST(GridPointLayout, RowIndexFastestRunsDownTheColumns) {
  const Kgds k = make_kgds({0, 4, 3, 10000, 0, 128, 12000, 3000, 1000, 1000, 64 + 32});
  const auto r = test::all_points(k, 12);
  const float xs[] = {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4};
  const float ys[] = {1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3};
  for (std::size_t n = 0; n < 12; ++n) {
    EXPECT_EQ(r.x[n], xs[n]);
    EXPECT_EQ(r.y[n], ys[n]);
  }
}

// The layout and IJKGDS are inverses: the field position of the n-th laid-out
// point is n, for every scanning mode and for the staggered grid.
TEST(GridPointLayout, FieldPositionsOfTheLaidOutPointsCountUp) {
  const Kgds cases[] = {
      make_kgds({0, 5, 4, 10000, 0, 128, 13000, 4000, 1000, 1000, 64}),
      make_kgds({0, 5, 4, 10000, 0, 128, 13000, 4000, 1000, 1000, 64 + 32}),
      make_kgds({202, 5, 4, 50000, 10000, 128, 5, 4, 1000, 1000, 64}),
      make_kgds({202, 5, 4, 50000, 10000, 128, 5, 4, 1000, 1000, 64 + 32}),
      make_kgds({201, 99, 1, 50000, 10000, 128, 4, 5, 1000, 1000, 64}),
      make_kgds({201, 99, 1, 50000, 10000, 128, 4, 5, 1000, 1000, 64 + 256}),
      make_kgds({201, 99, 1, 50000, 10000, 128, 4, 6, 1000, 1000, 64 + 256}),
      make_kgds({201, 99, 1, 50000, 10000, 128, 3, 3, 1000, 1000, 64 + 32}),
  };
  for (const Kgds& k : cases) {
    SCOPED_TRACE(k[0]);
    SCOPED_TRACE(k[10]);
    const auto r = test::all_points(k, 40);
    std::int32_t placed = 0;
    for (std::size_t n = 0; n < r.x.size() && r.x[n] != kNavFill; ++n, ++placed) {
      EXPECT_EQ(IJKGDS(static_cast<std::int32_t>(r.x[n]), static_cast<std::int32_t>(r.y[n]), k),
                static_cast<std::int32_t>(n + 1))
          << "point " << r.x[n] << "," << r.y[n];
    }
    EXPECT_GT(placed, 0);
  }
}

TEST(GridPointLayout, StaggeredGridPointsAsLaidOut) {
  // 2 x 3 - 1 = 5 full columns, 3 rows, every other point: 8 points.
  const Kgds k = make_kgds({201, 99, 1, 50000, 10000, 128, 3, 3, 1000, 1000, 64});
  const auto r = test::all_points(k, 9);
  const float xs[] = {2, 3, 4, 2, 3, 1, 2, 3, kNavFill};
  const float ys[] = {1, 2, 3, 2, 3, 2, 3, 4, kNavFill};
  for (std::size_t n = 0; n < 9; ++n) {
    EXPECT_EQ(r.x[n], xs[n]) << n;
    EXPECT_EQ(r.y[n], ys[n]) << n;
  }
  EXPECT_EQ(r.nret, 8);
}

TEST(GridPointLayout, TakesTheDecodedFieldsDescription) {
  DecodedField field(6);
  const std::int32_t words[] = {0, 3, 2, 10000, 20000, 128, 11000, 22000, 1000, 1000, 64};
  for (int i = 1; i <= 11; ++i) field.kgds(i) = words[i - 1];
  std::vector<float> x(6), y(6), lat(6), lon(6);
  std::int32_t nret = 0;
  NullSink quiet;
  GDSWIZ(field.kgds_array(), kGridPointsToEarth, 6, kNavFill, x, y, nret, lat, lon, Io{quiet, quiet},
         kModelRunNav);
  EXPECT_EQ(nret, 6);
  EXPECT_NEAR(lat[5], 11.0f, 1.0e-5);
  EXPECT_NEAR(lon[5], -22.0f, 1.0e-5);
}

}  // namespace
}  // namespace ingest
