// Grid navigation against ecCodes: every point of every fixture grid, in each
// program form, both directions.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fixture_grids.hpp"
#include "nav_run.hpp"
#include "navigation/gdswiz.hpp"

namespace ingest {
namespace {

using test::FixtureGrid;
using test::load_fixture;
using test::lon_difference;

constexpr double kDegreeTolerance = 1.0e-4;
constexpr double kGridTolerance = 1.0e-3;

// Near a pole a metre is many hundred-thousandths of a degree of longitude,
// and the navigation's single-precision degree factors can place a polar
// grid's pole about a metre from its exact position. Within this distance of
// a pole the longitude is compared as the distance along the parallel.
constexpr double kNearPole = 5.0;
constexpr double kNearPoleArcTolerance = 1.0e-5;  // degrees of arc, about 1.1 m

void expect_longitude(double got_east, const test::EarthPoint& expected, std::int64_t i, std::int64_t j) {
  if (std::fabs(expected.lat) >= 90.0 - 1.0e-6) return;  // at a pole the longitude is arbitrary
  const double d = lon_difference(got_east, expected.lon);
  if (std::fabs(expected.lat) > 90.0 - kNearPole) {
    EXPECT_LT(d * std::cos(expected.lat * 3.14159265358979323846 / 180.0), kNearPoleArcTolerance)
        << "point " << i << "," << j << " longitude " << got_east << " near the pole";
  } else {
    EXPECT_LT(d, kDegreeTolerance) << "point " << i << "," << j << " longitude " << got_east;
  }
}

// The fixtures that ecCodes places correctly (see make_fixtures.sh); the
// southern Lambert grids are checked against PROJ.
const char* const kFixtures[] = {
    "ll_regional_ns", "ll_regional_sn", "ll_westward", "ll_global_ns", "ll_global_sn",    "mercator",
    "ps_north",       "ps_south",       "lambert_n1",  "lambert_n2",   "gaussian_global", "gaussian_regional_sn",
    "rotated_ll",
};

// Columns that go once round the earth: column IM + 1 is column 1 again.
bool goes_round(const FixtureGrid& g) {
  const std::int32_t type = g.kgds[0];
  if (type != 0 && type != 4) return false;
  return std::llabs(static_cast<long long>(g.kgds[8]) * g.columns - 360000) <= 1;
}

struct NamedNav {
  const char* name;
  NavSettings form;
};
const NamedNav kForms[] = {{"model_run", kModelRunNav}, {"mos", kMosNav}, {"collected", kCollectedNav}};

// The collected program navigates latitude/longitude grids only.
bool form_knows(const NavSettings& form, const FixtureGrid& g) { return !form.lat_lon_grids_only || g.kgds[0] == 0; }

struct Navigated {
  std::vector<float> x, y, lat, lon;
  std::int32_t nret = -1;
};

Navigated grid_points_to_earth(const FixtureGrid& g, NavSettings form) {
  const auto n = static_cast<std::size_t>(g.columns * g.rows);
  Navigated r{std::vector<float>(n), std::vector<float>(n), std::vector<float>(n), std::vector<float>(n)};
  NullSink quiet;
  GDSWIZ(g.kgds, kGridPointsToEarth, static_cast<std::int32_t>(n), kNavFill, r.x, r.y, r.nret, r.lat, r.lon,
         Io{quiet, quiet}, form);
  return r;
}

class OracleTest : public ::testing::TestWithParam<const char*> {};

TEST_P(OracleTest, EveryPointAgreesWithEcCodes) {
  const FixtureGrid g = load_fixture(GetParam());
  for (const auto& [name, form] : kForms) {
    SCOPED_TRACE(name);
    const Navigated r = grid_points_to_earth(g, form);
    if (!form_knows(form, g)) {
      EXPECT_EQ(r.nret, 0);
      for (float v : r.lat) ASSERT_EQ(v, kNavFill);
      continue;
    }
    ASSERT_EQ(r.nret, g.columns * g.rows);
    const LonSense sense = lon_sense(form, g.kgds[0]);
    std::size_t n = 0;
    for (std::int64_t j = 1; j <= g.rows; ++j) {
      for (std::int64_t i = 1; i <= g.columns; ++i, ++n) {
        const test::EarthPoint& e = g.at(i, j);
        ASSERT_EQ(r.x[n], static_cast<float>(i));
        ASSERT_EQ(r.y[n], static_cast<float>(j));
        ASSERT_NEAR(r.lat[n], e.lat, kDegreeTolerance) << "point " << i << "," << j;
        expect_longitude(east_longitude(r.lon[n], sense), e, i, j);
      }
    }
  }
}

TEST_P(OracleTest, EcCodesPositionsLandOnTheirGridPoints) {
  const FixtureGrid g = load_fixture(GetParam());
  const auto n = static_cast<std::size_t>(g.columns * g.rows);
  for (const auto& [name, form] : kForms) {
    if (!form_knows(form, g)) continue;
    SCOPED_TRACE(name);
    std::vector<float> x(n), y(n), lat(n), lon(n);
    std::size_t k = 0;
    for (std::int64_t j = 1; j <= g.rows; ++j) {
      for (std::int64_t i = 1; i <= g.columns; ++i, ++k) {
        lat[k] = static_cast<float>(g.at(i, j).lat);
        lon[k] = static_cast<float>(g.at(i, j).lon);
      }
    }
    std::int32_t nret = -1;
    NullSink quiet;
    GDSWIZ(g.kgds, kEarthToGrid, static_cast<std::int32_t>(n), kNavFill, x, y, nret, lat, lon, Io{quiet, quiet}, form);
    EXPECT_EQ(nret, static_cast<std::int32_t>(n));
    k = 0;
    for (std::int64_t j = 1; j <= g.rows; ++j) {
      for (std::int64_t i = 1; i <= g.columns; ++i, ++k) {
        // At a pole every column of a latitude/longitude row is the same place.
        if (std::fabs(g.at(i, j).lat) < 90.0) {
          double dx = x[k] - static_cast<double>(i);
          if (goes_round(g)) dx = std::remainder(dx, static_cast<double>(g.columns));
          ASSERT_NEAR(dx, 0.0, kGridTolerance) << "point " << i << "," << j << " at column " << x[k];
        }
        ASSERT_NEAR(y[k], j, kGridTolerance) << "point " << i << "," << j;
      }
    }
  }
}

// Grid to earth and back, at points between the grid points as well.
TEST_P(OracleTest, GridToEarthAndBack) {
  const FixtureGrid g = load_fixture(GetParam());
  for (const auto& [name, form] : kForms) {
    if (!form_knows(form, g)) continue;
    SCOPED_TRACE(name);
    std::vector<float> x, y;
    for (double j = 1.0; j <= static_cast<double>(g.rows); j += 0.75) {
      for (double i = 1.0; i <= static_cast<double>(g.columns); i += 0.6) {
        x.push_back(static_cast<float>(i));
        y.push_back(static_cast<float>(j));
      }
    }
    const auto n = static_cast<std::int32_t>(x.size());
    std::vector<float> lat(x.size()), lon(x.size()), x2(x.size()), y2(x.size());
    std::int32_t nret = -1;
    NullSink quiet;
    const Io io{quiet, quiet};
    GDSWIZ(g.kgds, kGridToEarth, n, kNavFill, x, y, nret, lat, lon, io, form);
    ASSERT_EQ(nret, n);
    const LonSense sense = lon_sense(form, g.kgds[0]);
    for (float& l : lon) l = static_cast<float>(east_longitude(l, sense));
    GDSWIZ(g.kgds, kEarthToGrid, n, kNavFill, x2, y2, nret, lat, lon, io, form);
    ASSERT_EQ(nret, n);
    for (std::size_t k = 0; k < x.size(); ++k) {
      if (std::fabs(lat[k]) < 89.99f) {
        double dx = x2[k] - x[k];
        if (goes_round(g)) dx = std::remainder(dx, static_cast<double>(g.columns));
        ASSERT_NEAR(dx, 0.0, kGridTolerance) << x[k] << "," << y[k];
      }
      ASSERT_NEAR(y2[k], y[k], kGridTolerance) << x[k] << "," << y[k];
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, OracleTest, ::testing::ValuesIn(kFixtures),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
}  // namespace ingest
