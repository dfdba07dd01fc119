// Mercator, Lambert conformal, polar stereographic and rotated grids: the
// pole, the latitude limits, each form's longitudes, and descriptions that
// cannot be navigated.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "nav_run.hpp"
#include "navigation/lambert.hpp"
#include "navigation/polar_stereographic.hpp"

namespace ingest {
namespace {

using test::make_kgds;

// Mercator true at 20 N, 0.5 degree columns from 110 W.
const Kgds kMercator = make_kgds({1, 21, 31, -10000, 250000, 128, 4942, 260000, 20000, 0, 64, 52000, 52000});
// Lambert conformal, tangent at 25 N, oriented along 95 W.
const Kgds kLambert = make_kgds({3, 93, 65, 12190, 226541, 8, 265000, 80000, 80000, 0, 64, 25000, 25000});
// Polar stereographic on the north pole, 60 km, oriented along 105 W.
const Kgds kPolar = make_kgds({5, 65, 65, 10000, 200000, 8, 255000, 60000, 60000, 0, 64});

TEST(Mercator, PolesAreRefusedJustShortOfThemConverted) {
  const auto r = test::to_grid(kMercator, {90.0f, -90.0f, 89.9f, -89.9f}, {255.0f, 255.0f, 255.0f, 255.0f});
  EXPECT_EQ(r.nret, 0);  // 89.9 lies far beyond the grid's rows
  EXPECT_EQ(r.x[0], kNavFill);
  EXPECT_EQ(r.x[1], kNavFill);
  // On a grid tall enough to hold it, 89.9 is converted.
  const Kgds tall = make_kgds({1, 21, 2000, -10000, 250000, 128, 0, 260000, 20000, 0, 64, 52000, 52000});
  const auto t = test::to_grid(tall, {90.0f, 89.9f}, {255.0f, 255.0f});
  EXPECT_EQ(t.nret, 1);
  EXPECT_EQ(t.x[0], kNavFill);
  EXPECT_NEAR(t.x[1], 11.0f, 1.0e-3);
}

TEST(Lambert, ConeConstantOfATangentCone) {
  const auto g = nav::LambertGrid::from_kgds(kLambert);
  ASSERT_TRUE(g);
  EXPECT_NEAR(g->an, 0.4226183, 1.0e-7);
}

TEST(Lambert, EachFormReturnsItsOwnLongitudes) {
  const auto g = nav::LambertGrid::from_kgds(kLambert);
  ASSERT_TRUE(g);
  // The pole, a point on 100 W and one on 10 E (found through earth to grid).
  const auto at = test::to_grid(kLambert, {40.0f}, {-100.0f});
  ASSERT_EQ(at.nret, 1);
  std::vector<float> x = {static_cast<float>(g->xp), at.x[0], 0.0f};
  std::vector<float> y = {static_cast<float>(g->yp), at.y[0], 0.0f};
  double gx = 0.0, gy = 0.0;
  ASSERT_TRUE(g->to_grid(30.0, 10.0, gx, gy));
  x[2] = static_cast<float>(gx);
  y[2] = static_cast<float>(gy);
  // The pole and 10 E lie off the grid; a grid of 2000 x 2000 points holds them.
  Kgds wide = kLambert;
  wide[1] = wide[2] = 2000;
  const auto model = test::to_earth(wide, x, y, kModelRunNav);
  const auto mos = test::to_earth(wide, x, y, kMosNav);
  EXPECT_EQ(model.lat[0], 90.0f);
  EXPECT_EQ(model.lon[0], 360.0f);  // 360 minus 0
  EXPECT_EQ(mos.lon[0], 0.0f);
  EXPECT_TRUE(std::signbit(mos.lon[0]));      // the negated zero
  EXPECT_NEAR(model.lon[1], 100.0f, 1.0e-4);  // 360 - 260
  EXPECT_NEAR(mos.lon[1], 100.0f, 1.0e-4);    // west-positive
  EXPECT_NEAR(model.lon[2], 350.0f, 1.0e-4);  // 360 - 10
  EXPECT_NEAR(mos.lon[2], -10.0f, 1.0e-4);
  EXPECT_EQ(lon_sense(kModelRunNav, 3), LonSense::west_360_minus_east);
  EXPECT_EQ(lon_sense(kMosNav, 3), LonSense::west_positive);
}

TEST(Lambert, TenEastInEachForm) {
  // A grid over Europe, oriented along 10 E.
  const Kgds europe = make_kgds({3, 41, 41, 30000, 350000, 8, 10000, 80000, 80000, 0, 64, 45000, 45000});
  const auto at = test::to_grid(europe, {45.0f}, {10.0f});
  ASSERT_EQ(at.nret, 1);
  EXPECT_NEAR(test::to_earth(europe, at.x, at.y, kModelRunNav).lon[0], 350.0f, 1.0e-4);
  EXPECT_NEAR(test::to_earth(europe, at.x, at.y, kMosNav).lon[0], -10.0f, 1.0e-4);
}

TEST(Lambert, EarthToGridTakesEastPositiveLongitudesOnEitherSide) {
  // 100 W given as -100 and as 260 is the same place, five degrees west of
  // the orientation meridian: left of the pole's column.
  const auto r = test::to_grid(kLambert, {35.0f, 35.0f}, {-100.0f, 260.0f});
  ASSERT_EQ(r.nret, 2);
  EXPECT_EQ(r.x[0], r.x[1]);
  EXPECT_EQ(r.y[0], r.y[1]);
  const auto g = nav::LambertGrid::from_kgds(kLambert);
  EXPECT_LT(r.x[0], g->xp);
}

TEST(PolarStereographic, ThePolePointAndTheOppositePole) {
  Kgds wide = kPolar;  // large enough to hold the pole
  wide[1] = wide[2] = 2000;
  const auto g = nav::PolarStereographicGrid::from_kgds(wide);
  ASSERT_TRUE(g);
  const auto pole = test::to_earth(wide, {static_cast<float>(g->xp)}, {static_cast<float>(g->yp)});
  ASSERT_EQ(pole.nret, 1);
  EXPECT_EQ(pole.lat[0], 90.0f);
  EXPECT_EQ(pole.lon[0], 0.0f);
  EXPECT_TRUE(std::signbit(pole.lon[0]));
  // Earth to grid of the opposite pole is refused; one degree from it is not
  // (though it lies far off this grid).
  Kgds huge = kPolar;
  huge[1] = huge[2] = 100000;
  huge[3] = -20000;
  const auto r = test::to_grid(huge, {-90.0f, -89.0f}, {0.0f, 0.0f});
  EXPECT_EQ(r.x[0], kNavFill);
  EXPECT_EQ(r.y[0], kNavFill);
  EXPECT_NE(r.x[1], kNavFill);
  EXPECT_EQ(r.nret, 1);
}

TEST(PolarStereographic, SouthernGridIsNotTurned) {
  // On a grid centred on the south pole and oriented along 0 E, the
  // orientation meridian runs up the columns: a point on it north of the pole
  // has a larger row number, and a point on 90 E lies to the right.
  const Kgds south = make_kgds({5, 41, 41, -20000, 225000, 8, 0, 300000, 300000, 128, 64});
  const auto g = nav::PolarStereographicGrid::from_kgds(south);
  ASSERT_TRUE(g);
  const auto r = test::to_grid(south, {-70.0f, -70.0f}, {0.0f, 90.0f});
  ASSERT_EQ(r.nret, 2);
  EXPECT_NEAR(r.x[0], g->xp, 1.0e-3);
  EXPECT_GT(r.y[0], g->yp);
  EXPECT_GT(r.x[1], g->xp);
  EXPECT_NEAR(r.y[1], g->yp, 1.0e-3);
}

TEST(Rotated, LongitudesAreEastInZeroTo360) {
  // Centred on 60 N 10 W (350 E), one degree, 21 x 17; the first point lies
  // ten rotated degrees west and eight south of the centre.
  const Kgds k = make_kgds({202, 0, 0, 50803, 334211, 128, 21, 17, 1000, 1000, 64});
  const auto r = test::all_points(k, 21 * 17);
  ASSERT_EQ(r.nret, 21 * 17);
  for (float lon : r.lon) {
    EXPECT_GE(lon, 0.0f);
    EXPECT_LT(lon, 360.0f);
  }
  EXPECT_EQ(lon_sense(kModelRunNav, 201), LonSense::east_0_to_360);
  EXPECT_EQ(lon_sense(kMosNav, 202), LonSense::east_0_to_360);
  // The centre point lies on the centre, rounded to whole degrees.
  EXPECT_NEAR(r.lat[8 * 21 + 10], 60.0f, 1.0e-4);
  EXPECT_NEAR(r.lon[8 * 21 + 10], 350.0f, 1.0e-4);
}

TEST(Rotated, StaggeredPointsLieOnTheFullGrid) {
  // Every point of a staggered grid lies where the rectangular grid of its
  // full columns and rows puts it.
  const Kgds staggered = make_kgds({201, 0, 0, 51000, 340000, 128, 11, 17, 500, 1000, 64});
  const Kgds full = make_kgds({202, 0, 0, 51000, 340000, 128, 21, 17, 500, 1000, 64});
  const auto s = test::all_points(staggered, 200);
  ASSERT_EQ(s.nret, 11 * 9 + 10 * 8);
  for (std::size_t n = 0; n < static_cast<std::size_t>(s.nret); ++n) {
    const double x = s.x[n];
    const double y = s.y[n];
    const double is1 = 9.0;  // (17 + 1) / 2
    const auto f = test::to_earth(full, {static_cast<float>(x - is1 + y)}, {static_cast<float>(y - x + is1)});
    ASSERT_EQ(f.nret, 1);
    EXPECT_NEAR(s.lat[n], f.lat[0], 1.0e-5);
    EXPECT_NEAR(s.lon[n], f.lon[0], 1.0e-5);
  }
}

TEST(Rotated, StaggeredGridToEarthAndBack) {
  for (std::int32_t scan : {64, 64 + 256, 64 + 32}) {
    SCOPED_TRACE(scan);
    const Kgds staggered = make_kgds({201, 0, 0, 51000, 340000, 128, 11, 17, 500, 1000, scan});
    const auto s = test::all_points(staggered, 200);
    ASSERT_GT(s.nret, 0);
    const auto n = static_cast<std::size_t>(s.nret);
    const auto back = test::to_grid(staggered, std::vector<float>(s.lat.begin(), s.lat.begin() + n),
                                    std::vector<float>(s.lon.begin(), s.lon.begin() + n));
    EXPECT_EQ(back.nret, s.nret);
    for (std::size_t k = 0; k < n; ++k) {
      EXPECT_NEAR(back.x[k], s.x[k], 1.0e-3);
      EXPECT_NEAR(back.y[k], s.y[k], 1.0e-3);
    }
  }
}

// Descriptions that cannot be navigated give FILL and NRET 0 in every
// direction, never a NaN or an infinity. A routine's own type still reports
// the progress of its pass over the points; an unknown type, and a Gaussian
// grid of more latitudes than the routine holds, report nothing.
TEST(Degenerate, DescriptionsThatCannotBeNavigated) {
  struct Case {
    const char* what;
    Kgds kgds;
  };
  const Case cases[] = {
      {"unknown type", make_kgds({7, 10, 10, 10000, 0, 128, 20000, 9000, 1000, 1000, 64})},
      {"lat/lon, one row", make_kgds({0, 10, 1, 10000, 0, 128, 10000, 9000, 1000, 1000, 64})},
      {"lat/lon, one column", make_kgds({0, 1, 10, 10000, 0, 128, 19000, 0, 1000, 1000, 64})},
      {"lat/lon, no rows", make_kgds({0, 10, 0, 10000, 0, 128, 19000, 9000, 1000, 1000, 64})},
      {"lat/lon, negative columns", make_kgds({0, -10, 10, 10000, 0, 128, 19000, 9000, 1000, 1000, 64})},
      {"lat/lon, first and last row alike", make_kgds({0, 10, 10, 10000, 0, 128, 10000, 9000, 1000, 1000, 64})},
      {"Mercator, zero grid length", make_kgds({1, 10, 10, 10000, 0, 128, 0, 9000, 20000, 0, 64, 0, 0})},
      {"Mercator, one column", make_kgds({1, 1, 10, 10000, 0, 128, 0, 9000, 20000, 0, 64, 50000, 50000})},
      {"Mercator, true at the pole", make_kgds({1, 10, 10, 10000, 0, 128, 0, 9000, 90000, 0, 64, 50000, 50000})},
      {"Mercator, first point at the pole", make_kgds({1, 10, 10, 90000, 0, 128, 0, 9000, 20000, 0, 64, 50000, 50000})},
      {"Lambert, zero grid length", make_kgds({3, 10, 10, 30000, 0, 8, 0, 0, 80000, 0, 64, 25000, 25000})},
      {"Lambert, cone constant 0", make_kgds({3, 10, 10, 30000, 0, 8, 0, 80000, 80000, 0, 64, 0, 0})},
      {"Lambert, standard latitudes either side",
       make_kgds({3, 10, 10, 30000, 0, 8, 0, 80000, 80000, 0, 64, 10000, -10000})},
      {"Lambert, standard latitude at the opposite pole",
       make_kgds({3, 10, 10, 30000, 0, 8, 0, 80000, 80000, 0, 64, -90000, 30000})},
      {"Lambert, first point at the opposite pole",
       make_kgds({3, 10, 10, -90000, 0, 8, 0, 80000, 80000, 0, 64, 25000, 25000})},
      {"Lambert, southern standard latitudes on a northern cone",
       make_kgds({3, 10, 10, 30000, 0, 8, 0, 80000, 80000, 0, 64, -25000, -25000})},
      {"Lambert, no rows", make_kgds({3, 10, 0, 30000, 0, 8, 0, 80000, 80000, 0, 64, 25000, 25000})},
      {"polar, zero grid length", make_kgds({5, 10, 10, 30000, 0, 8, 0, 60000, 0, 0, 64})},
      {"polar, first point at the opposite pole", make_kgds({5, 10, 10, -90000, 0, 8, 0, 60000, 60000, 0, 64})},
      {"polar south, first point at the north pole", make_kgds({5, 10, 10, 90000, 0, 8, 0, 60000, 60000, 128, 64})},
      {"Gaussian, no latitudes", make_kgds({4, 10, 10, 80000, 0, 128, -80000, 9000, 1000, 0, 0})},
      {"Gaussian, more than 2000 latitudes", make_kgds({4, 10, 10, 80000, 0, 128, -80000, 9000, 1000, 1001, 0})},
      {"rotated, zero spacing", make_kgds({202, 0, 0, 50000, 0, 128, 10, 10, 0, 1000, 64})},
      {"staggered, no columns", make_kgds({201, 0, 0, 50000, 0, 128, 0, 10, 1000, 1000, 64})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (NavSettings form : {kModelRunNav, kMosNav}) {
      const auto all = test::all_points(c.kgds, 100, form);
      EXPECT_EQ(all.nret, 0);
      for (std::size_t n = 0; n < 100; ++n) {
        ASSERT_EQ(all.lat[n], kNavFill);
        ASSERT_EQ(all.lon[n], kNavFill);
        ASSERT_EQ(all.x[n], kNavFill);
        ASSERT_EQ(all.y[n], kNavFill);
      }
      const std::int32_t type = c.kgds[0];
      CaptureSink expected;
      if (type != 7 && !(type == 4 && c.kgds[9] > 1000))
        write_progress_lines(expected, 100, 100, type == 0, ProgressArithmetic::hundred_n_over_total);
      EXPECT_EQ(all.con.bytes(), expected.bytes());
      const auto e = test::to_earth(c.kgds, {1.0f, 2.5f}, {1.0f, 3.5f}, form);
      EXPECT_EQ(e.nret, 0);
      EXPECT_EQ(e.lat[1], kNavFill);
      EXPECT_EQ(e.lon[1], kNavFill);
      const auto g = test::to_grid(c.kgds, {30.0f, 45.0f}, {0.0f, 10.0f}, form);
      EXPECT_EQ(g.nret, 0);
      EXPECT_EQ(g.x[1], kNavFill);
      EXPECT_EQ(g.y[1], kNavFill);
    }
  }
}

TEST(Degenerate, TheCollectedFormKnowsLatitudeLongitudeGridsOnly) {
  const auto r = test::all_points(kLambert, 93 * 65, kCollectedNav);
  EXPECT_EQ(r.nret, 0);
  EXPECT_EQ(r.lat[0], kNavFill);
  EXPECT_EQ(r.lon[93 * 65 - 1], kNavFill);
}

TEST(Degenerate, PointsThatAreNotNumbers) {
  const float nan = std::nanf("");
  const float inf = INFINITY;
  for (const Kgds& k : {kMercator, kLambert, kPolar}) {
    const auto e = test::to_earth(k, {nan, 5.0f, inf}, {5.0f, nan, 5.0f});
    EXPECT_EQ(e.nret, 0);
    const auto g = test::to_grid(k, {nan, 45.0f, 45.0f}, {0.0f, nan, inf});
    EXPECT_EQ(g.nret, 0);
    for (std::size_t n = 0; n < 3; ++n) {
      EXPECT_EQ(e.lat[n], kNavFill);
      EXPECT_EQ(g.x[n], kNavFill);
    }
  }
}

TEST(Options, OtherOptionsConvertNothing) {
  test::NavRun r;
  r.x = {1.0f};
  r.y = {1.0f};
  r.lat = {0.0f};
  r.lon = {0.0f};
  test::run(r, kPolar, 2, kModelRunNav);
  EXPECT_EQ(r.nret, 0);
  EXPECT_EQ(r.lat[0], 0.0f);
  EXPECT_TRUE(r.con.bytes().empty());
}

}  // namespace
}  // namespace ingest
