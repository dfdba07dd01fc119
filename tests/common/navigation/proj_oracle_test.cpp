// Grid navigation against PROJ, for the grids that ecCodes does not place
// (southern Lambert grids, rows running southward or points westward on
// projected grids) and for both hemispheres of the conformal projections.
// PROJ projects the first point; the grid points follow at whole grid lengths
// in the directions of the scanning mode, and PROJ gives them back as earth
// positions.

#include <gtest/gtest.h>
#include <proj.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "fixture_grids.hpp"
#include "nav_run.hpp"
#include "navigation/gdswiz.hpp"

namespace ingest {
namespace {

constexpr double kDegreeTolerance = 1.0e-4;
constexpr double kNearPole = 5.0;
constexpr double kNearPoleArcTolerance = 1.0e-5;
constexpr double kPi = 3.14159265358979323846;

struct ProjCase {
  const char* name;
  Kgds kgds;
  std::string proj;  // the projection in PROJ's terms
};

void PrintTo(const ProjCase& c, std::ostream* os) { *os << c.name; }

// KGDS of a projected grid (types 1, 3, 5) from its words 1 to 13.
Kgds words(std::initializer_list<std::int32_t> w) {
  Kgds k{};
  std::size_t i = 0;
  for (std::int32_t v : w) k[i++] = v;
  k[99] = 255;
  return k;
}

std::string lcc(double lat1, double lat2, double lov) {
  return "+proj=lcc +lat_1=" + std::to_string(lat1) + " +lat_2=" + std::to_string(lat2) +
         " +lat_0=" + std::to_string(lat1) + " +lon_0=" + std::to_string(lov) + " +R=6371200 +units=m +no_defs";
}

std::string stere(bool south, double lov) {
  return std::string("+proj=stere +lat_0=") + (south ? "-90 +lat_ts=-60" : "90 +lat_ts=60") +
         " +lon_0=" + std::to_string(lov) + " +R=6371200 +units=m +no_defs";
}

std::vector<ProjCase> cases() {
  std::vector<ProjCase> c;
  for (const char* name : {"lambert_s1", "lambert_s2"}) {
    const test::FixtureGrid g = test::load_fixture(name, false);
    c.push_back({name, g.kgds, lcc(g.kgds[11] / 1000.0, g.kgds[12] / 1000.0, g.kgds[6] / 1000.0)});
  }
  //                  type  IM  JM   La1     Lo1   flags LoV    Dx      Dy     centre scan Latin1 Latin2
  c.push_back({"lambert_rows_southward",
               words({3, 21, 19, 62000, 330000, 8, 10000, 120000, 120000, 0, 0, 35000, 60000}), lcc(35, 60, 10)});
  c.push_back({"lambert_points_westward",
               words({3, 17, 15, 50000, 300000, 8, 265000, 90000, 90000, 0, 192, 25000, 25000}), lcc(25, 25, 265)});
  c.push_back({"lambert_south_rows_southward",
               words({3, 19, 17, -20000, 150000, 8, 140000, 100000, 100000, 128, 0, -35000, -35000}),
               lcc(-35, -35, 140)});
  c.push_back({"lambert_across_date_line",
               words({3, 25, 15, 35000, 160000, 8, 180000, 100000, 100000, 0, 64, 40000, 40000}), lcc(40, 40, 180)});
  c.push_back({"polar_south_rows_southward", words({5, 21, 23, -30000, 300000, 8, 20000, 250000, 250000, 128, 0}),
               stere(true, 20)});
  c.push_back({"polar_north_points_westward", words({5, 19, 21, 45000, 250000, 8, 280000, 200000, 200000, 0, 192}),
               stere(false, 280)});
  return c;
}

class ProjOracleTest : public ::testing::TestWithParam<ProjCase> {};

TEST_P(ProjOracleTest, EveryPointAgreesWithProj) {
  const ProjCase& c = GetParam();
  const Kgds& k = c.kgds;
  const std::int32_t im = k[1];
  const std::int32_t jm = k[2];
  const double dx = k[7] * ((k[10] & 128) ? -1.0 : 1.0);
  const double dy = k[8] * ((k[10] & 64) ? 1.0 : -1.0);

  PJ_CONTEXT* ctx = proj_context_create();
  PJ* p = proj_create(ctx, c.proj.c_str());
  ASSERT_NE(p, nullptr) << c.proj;
  const PJ_COORD first = proj_trans(p, PJ_FWD, proj_coord(proj_torad(k[4] / 1000.0), proj_torad(k[3] / 1000.0), 0, 0));

  const auto n = static_cast<std::size_t>(im) * static_cast<std::size_t>(jm);
  for (NavSettings form : {kModelRunNav, kMosNav}) {
    std::vector<float> x(n), y(n), lat(n), lon(n);
    std::int32_t nret = -1;
    NullSink quiet;
    GDSWIZ(k, kGridPointsToEarth, static_cast<std::int32_t>(n), kNavFill, x, y, nret, lat, lon, Io{quiet, quiet}, form);
    ASSERT_EQ(nret, static_cast<std::int32_t>(n));
    const LonSense sense = lon_sense(form, k[0]);
    std::size_t m = 0;
    for (std::int32_t j = 1; j <= jm; ++j) {
      for (std::int32_t i = 1; i <= im; ++i, ++m) {
        const PJ_COORD xy = proj_coord(first.xy.x + (i - 1) * dx, first.xy.y + (j - 1) * dy, 0, 0);
        const PJ_COORD e = proj_trans(p, PJ_INV, xy);
        const double elat = proj_todeg(e.lp.phi);
        const double elon = proj_todeg(e.lp.lam);
        ASSERT_NEAR(lat[m], elat, kDegreeTolerance) << "point " << i << "," << j;
        const double d = test::lon_difference(east_longitude(lon[m], sense), elon);
        if (std::fabs(elat) > 90.0 - kNearPole) {
          EXPECT_LT(d * std::cos(elat * kPi / 180.0), kNearPoleArcTolerance) << "point " << i << "," << j;
        } else {
          EXPECT_LT(d, kDegreeTolerance) << "point " << i << "," << j << ": " << lon[m] << " vs " << elon;
        }
      }
    }
  }
  proj_destroy(p);
  proj_context_destroy(ctx);
}

INSTANTIATE_TEST_SUITE_P(Grids, ProjOracleTest, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<ProjCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ingest
