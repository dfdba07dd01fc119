// Interpolation between grids: field positions with wrap-around and pole
// reflection, bilinear weights, the poles of latitude/longitude output grids,
// and the longitude sense of each form.

#include "navigation/polates.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "nav_run.hpp"
#include "navigation/point_parts.hpp"

namespace ingest {
namespace {

using test::make_kgds;

// The topography's grid: 360 x 181, one degree, 90 N to 90 S from 0 E.
const Kgds kGlobal = make_kgds({0, 360, 181, 90000, 0, 128, -90000, 359000, 1000, 1000, 0});

TEST(Ijkgds, FieldPositions) {
  struct Case {
    const char* what;
    Kgds kgds;
    std::int32_t i, j, k;
  };
  const Kgds mercator = make_kgds({1, 360, 100, -60000, 0, 128, 60000, 359000, 0, 0, 64, 0, 100000});
  const Kgds band = make_kgds({0, 360, 21, 10000, 0, 128, 30000, 359000, 1000, 1000, 64});
  const Kgds regional = make_kgds({0, 21, 11, 50000, 10000, 128, 40000, 30000, 1000, 1000, 0});
  const Kgds gaussian = make_kgds({4, 8, 4, 60000, 0, 128, -60000, 315000, 45000, 2, 0});
  const Kgds odd = make_kgds({0, 5, 181, 90000, 0, 128, -90000, 288000, 72000, 1000, 0});
  const Kgds by_column = make_kgds({0, 4, 3, 10000, 0, 128, 12000, 3000, 1000, 1000, 64 + 32});
  const Case cases[] = {
      {"inside", kGlobal, 5, 5, 1445},
      {"column 0 wraps to 360", kGlobal, 0, 5, 1800},
      {"column 361 wraps to 1", kGlobal, 361, 5, 1441},
      {"row 182 reflects to row 180, half way round", kGlobal, 10, 182, 64630},
      {"row 0 reflects to row 2, half way round", kGlobal, 3, 0, 183 + 360},
      {"row 0, column 0", kGlobal, 0, 0, 180 + 360},
      {"Mercator wraps", mercator, 0, 5, 1800},
      {"Mercator does not reflect", mercator, 5, 0, 0},
      {"a band of latitudes wraps", band, 361, 1, 1},
      {"a band of latitudes does not reflect", band, 3, 0, 0},
      {"regional: west of column 1", regional, 0, 1, 0},
      {"regional: east of the last column", regional, 22, 1, 0},
      {"regional: beyond the last row", regional, 1, 12, 0},
      {"Gaussian reflects over the north pole", gaussian, 1, 0, 5},
      {"Gaussian reflects over the south pole", gaussian, 1, 5, 29},
      {"an odd number of columns round the earth does not reflect", odd, 1, 0, 0},
      {"row index fastest", by_column, 2, 3, 6},
  };
  for (const Case& c : cases) EXPECT_EQ(IJKGDS(c.i, c.j, c.kgds), c.k) << c.what;
}

struct Field {
  std::vector<float> values;
  std::vector<std::uint8_t> bitmap;
};

// A field on kGlobal from the value at each column and row (rows as delivered).
Field global_field(const std::function<float(int, int)>& f) {
  Field g;
  for (int j = 1; j <= 181; ++j) {
    for (int i = 1; i <= 360; ++i) g.values.push_back(f(i, j));
  }
  g.bitmap.assign(g.values.size(), 1);
  return g;
}

struct Interpolated {
  PolatesStatus status = PolatesStatus::ok;
  std::int32_t no = -1, ibo = -1;
  std::vector<std::uint8_t> lo;
  std::vector<float> go;
  CaptureSink con;
};

Interpolated interpolate(const Kgds& in, const Field& field, std::int32_t mi, const Kgds& out, std::int32_t mo,
                         NavSettings form = kModelRunNav) {
  Interpolated r;
  r.lo.assign(static_cast<std::size_t>(mo), 0x55);
  r.go.assign(static_cast<std::size_t>(mo), 123.0f);
  CaptureSink log;
  r.status = POLATES0(in, out, mi, mo, 1, field.bitmap, field.values, r.no, r.ibo, r.lo, r.go, Io{r.con, log}, form);
  return r;
}

TEST(Polates0, PointsOnInputPointsTakeTheirValues) {
  // Rows of the 90 N to 90 S grid arrive southern row first: row j is at
  // latitude j - 91.
  const Field field = global_field([](int i, int j) { return static_cast<float>(1000 * j + i); });
  const Kgds out = make_kgds({0, 5, 4, 10000, 20000, 128, 13000, 24000, 1000, 1000, 64});
  const auto r = interpolate(kGlobal, field, 65160, out, 20);
  EXPECT_EQ(r.status, PolatesStatus::ok);
  EXPECT_EQ(r.no, 20);
  EXPECT_EQ(r.ibo, 0);
  for (int n = 0; n < 20; ++n) {
    const int i = 21 + n % 5;   // 20 E is column 21
    const int j = 101 + n / 5;  // 10 N is row 101
    EXPECT_NEAR(r.go[static_cast<std::size_t>(n)], 1000.0f * j + i, 1.0e-2) << "point " << n + 1;
    EXPECT_EQ(r.lo[static_cast<std::size_t>(n)], 0xFF);
  }
}

TEST(Polates0, BetweenTheLastColumnAndTheFirst) {
  const Field field = global_field([](int i, int) { return static_cast<float>(i); });
  // Points at 359.5, 0 and 0.5 E.
  const Kgds out = make_kgds({0, 3, 2, 0, 359500, 128, 1000, 500, 500, 1000, 64});
  const auto r = interpolate(kGlobal, field, 65160, out, 6);
  ASSERT_EQ(r.no, 6);
  EXPECT_NEAR(r.go[0], 0.5f * 360.0f + 0.5f * 1.0f, 1.0e-3);  // columns 360 and 1
  EXPECT_NEAR(r.go[1], 1.0f, 1.0e-3);                         // 0 E is column 1
  EXPECT_NEAR(r.go[2], 1.5f, 1.0e-3);
  EXPECT_NEAR(r.go[5], 1.5f, 1.0e-3);  // the last point is interpolated like the others
}

TEST(Polates0, PoleRowsOfALatitudeLongitudeOutputGetTheirMean) {
  const Field field = global_field([](int i, int j) { return j == 181 ? static_cast<float>(i) : 0.0f; });
  // Rows at 80 N and 90 N, columns at 0, 90, 180 and 270 E.
  const Kgds out = make_kgds({0, 4, 2, 80000, 0, 128, 90000, 270000, 90000, 10000, 64});
  const auto r = interpolate(kGlobal, field, 65160, out, 8);
  ASSERT_EQ(r.no, 8);
  for (int n = 4; n < 8; ++n) {
    EXPECT_NEAR(r.go[static_cast<std::size_t>(n)], (1.0f + 91.0f + 181.0f + 271.0f) / 4.0f, 1.0e-3);
    EXPECT_EQ(r.lo[static_cast<std::size_t>(n)], 0xFF);
  }
  EXPECT_NEAR(r.go[0], 0.0f, 1.0e-6);
}

TEST(Polfixs, OnlyFlaggedPointsCountWithABitMap) {
  std::vector<float> rlat = {90.0f, 90.0f, 90.0f, 89.99f, -90.0f, -90.0f};
  std::vector<float> rlon(6, 0.0f);
  std::vector<std::uint8_t> lo = {0xFF, 0, 0xFF, 0xFF, 0, 0};
  std::vector<float> go = {1.0f, 100.0f, 3.0f, 7.0f, 5.0f, 6.0f};
  POLFIXS(6, 6, 1, rlat, rlon, 1, lo, go);
  // North: two of three count, mean 2, all flagged; 89.99 is not a pole point.
  EXPECT_EQ(go[0], 2.0f);
  EXPECT_EQ(go[1], 2.0f);
  EXPECT_EQ(lo[1], 0xFF);
  EXPECT_EQ(go[3], 7.0f);
  // South: none of two counts: 0 and not flagged.
  EXPECT_EQ(go[4], 0.0f);
  EXPECT_EQ(lo[5], 0);
  // Without a bit map every point counts and the flags stay.
  lo = {0, 0, 0, 0, 0, 0};
  go = {1.0f, 2.0f, 3.0f, 7.0f, 5.0f, 6.0f};
  POLFIXS(6, 6, 1, rlat, rlon, 0, lo, go);
  EXPECT_EQ(go[2], 2.0f);
  EXPECT_EQ(go[5], 5.5f);
  EXPECT_EQ(lo[0], 0);
}

TEST(Polates0, OffTheInputGrid) {
  const Kgds regional = make_kgds({0, 21, 11, 50000, 10000, 128, 40000, 30000, 1000, 1000, 0});
  Field field;
  field.values.assign(21 * 11, 7.0f);
  field.bitmap.assign(field.values.size(), 1);
  // One point on the regional grid, one beyond it.
  const Kgds out = make_kgds({0, 2, 2, 45000, 20000, 128, 46000, 60000, 40000, 1000, 64});
  auto r = interpolate(regional, field, 21 * 11, out, 4);
  EXPECT_EQ(r.status, PolatesStatus::ok);
  EXPECT_NEAR(r.go[0], 7.0f, 1.0e-5);
  EXPECT_EQ(r.lo[0], 0xFF);
  EXPECT_EQ(r.go[1], 0.0f);
  EXPECT_EQ(r.lo[1], 0);
  // No output point on the input grid at all.
  const Kgds far = make_kgds({0, 2, 2, -45000, 120000, 128, -44000, 121000, 1000, 1000, 64});
  r = interpolate(regional, field, 21 * 11, far, 4);
  EXPECT_EQ(r.status, PolatesStatus::no_point_on_input);
  EXPECT_EQ(r.no, 4);
  for (std::size_t n = 0; n < 4; ++n) {
    EXPECT_EQ(r.go[n], 0.0f);
    EXPECT_EQ(r.lo[n], 0);
  }
}

TEST(Polates0, AnOutputGridThatPlacesNoPointLeavesEverythingAlone) {
  const Field field = global_field([](int, int) { return 1.0f; });
  const Kgds out = make_kgds({0, 5, 4, 10000, 20000, 128, 13000, 24000, 1000, 1000, 64});
  const auto r = interpolate(kGlobal, field, 65160, out, 19);  // 20 points do not fit
  EXPECT_EQ(r.status, PolatesStatus::no_output_points);
  EXPECT_EQ(r.no, 0);
  EXPECT_EQ(r.go[0], 123.0f);
  EXPECT_EQ(r.lo[18], 0x55);
  const Kgds unknown = make_kgds({9, 5, 4});
  EXPECT_EQ(interpolate(kGlobal, field, 65160, unknown, 20).status, PolatesStatus::no_output_points);
}

TEST(Polates0, NeverReadsBeyondTheInputField) {
  // The description promises 65160 points, the field holds 1000: points whose
  // neighbours lie beyond get no value instead of reading past the array.
  const Field full = global_field([](int i, int) { return static_cast<float>(i); });
  Field truncated;
  truncated.values.assign(full.values.begin(), full.values.begin() + 1000);
  truncated.bitmap.assign(1000, 1);
  const Kgds out = make_kgds({0, 3, 2, -89000, 10000, 128, 0, 12000, 1000, 89000, 64});
  const auto r = interpolate(kGlobal, truncated, 1000, out, 6);
  ASSERT_EQ(r.no, 6);
  EXPECT_NEAR(r.go[0], 11.0f, 1.0e-5);  // 89 S, 10 E: row 2 is in the field
  EXPECT_EQ(r.lo[0], 0xFF);
  EXPECT_EQ(r.go[3], 0.0f);  // the equator is not
  EXPECT_EQ(r.lo[3], 0);
}

// Each form's output longitudes reach the input grid east-positive: a point
// at 100 W samples the topography at 260 E.
TEST(Polates0, OutputLongitudesAreReadEastPositive) {
  const Field field = global_field([](int i, int) { return static_cast<float>(i); });  // east longitude + 1
  const Kgds lambert = make_kgds({3, 5, 4, 35000, 255000, 8, 265000, 80000, 80000, 0, 64, 25000, 25000});
  for (NavSettings form : {kModelRunNav, kMosNav}) {
    const auto r = interpolate(kGlobal, field, 65160, lambert, 20, form);
    ASSERT_EQ(r.no, 20);
    const auto nav = test::all_points(lambert, 20, form);
    for (std::size_t n = 0; n < 20; ++n) {
      const double east = east_longitude(nav.lon[n], lon_sense(form, 3));
      EXPECT_NEAR(r.go[n], std::fmod(east + 360.0, 360.0) + 1.0, 1.0e-3) << "point " << n + 1;
    }
  }
  // A latitude/longitude output in each form: 100 W.
  const Kgds out = make_kgds({0, 2, 2, 40000, 260000, 128, 41000, 261000, 1000, 1000, 64});
  for (NavSettings form : {kModelRunNav, kMosNav, kCollectedNav}) {
    const auto r = interpolate(kGlobal, field, 65160, out, 4, form);
    EXPECT_NEAR(r.go[0], 261.0f, 1.0e-3);
  }
  // The collected form knows no Lambert grid.
  EXPECT_EQ(interpolate(kGlobal, field, 65160, lambert, 20, kCollectedNav).status,
            PolatesStatus::no_output_points);
}

TEST(Polates0, ProgressLinesComeFromTheOutputGrid) {
  const Field field = global_field([](int, int) { return 1.0f; });
  const Kgds out = make_kgds({0, 10, 10, 0, 0, 128, 9000, 9000, 1000, 1000, 64});
  const auto r = interpolate(kGlobal, field, 65160, out, 100);
  EXPECT_EQ(r.con.lines().size(), 10u);
}

// The interpolation onto a grid already navigated, worked in blocks of any
// size (one point, blocks that end inside rows, the whole grid) and split
// among workers in any way, gives the values, flags and status of POLATES0,
// which navigates the grid itself.
TEST(InterpolateNavigated, BlocksGiveTheWholeGridsResult) {
  // Two fields on the topography's grid.
  const std::int32_t mi = 65160;
  std::vector<float> gi(2 * static_cast<std::size_t>(mi));
  for (std::size_t k = 0; k < gi.size(); ++k) gi[k] = static_cast<float>((k * 7919) % 1013) * 0.37f - 50.0f;
  const std::vector<std::uint8_t> bitmap(gi.size(), 1);
  struct Case {
    const char* what;
    Kgds out;
    std::int32_t ni, mo;  // row length; MO, past the grid's points when larger
  };
  const Case cases[] = {
      {"latitude/longitude from pole to pole", make_kgds({0, 13, 7, -90000, 0, 128, 90000, 360000, 30000, 30000, 64}),
       13, 91},
      {"latitude/longitude, more points than a block",
       make_kgds({0, 97, 61, -30000, 350000, 128, 30000, 86000, 1000, 1000, 64}), 97, 97 * 61},
      {"Lambert, MO past its points", make_kgds({3, 23, 17, 20000, -120000, 8, -95000, 40000, 40000, 0, 64, 25000,
                                                  25000}),
       23, 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto mo = static_cast<std::size_t>(c.mo);
    struct Result {
      PolatesStatus status = PolatesStatus::ok;
      std::vector<std::uint8_t> lo;
      std::vector<float> go;
    };
    auto fresh = [&] {
      Result r;
      r.lo.assign(2 * mo, 0x55);
      r.go.assign(2 * mo, 123.0f);
      return r;
    };
    Result whole = fresh();
    std::int32_t no = 0, ibo = 0;
    CaptureSink con, log;
    whole.status =
        POLATES0(kGlobal, c.out, mi, c.mo, 2, bitmap, gi, no, ibo, whole.lo, whole.go, Io{con, log}, kMosNav);
    ASSERT_EQ(whole.status, PolatesStatus::ok);
    const test::NavRun nav = test::all_points(c.out, mo, kMosNav);
    ASSERT_EQ(nav.nret, no);
    for (std::size_t n = static_cast<std::size_t>(no); n < mo; ++n) {
      EXPECT_EQ(whole.go[n], 123.0f);  // past NO: left alone
      EXPECT_EQ(whole.lo[mo + n], 0x55);
    }
    const NavigatedPoints points{c.out[0], lon_sense(kMosNav, c.out[0]), nav.nret, nav.lat, nav.lon};
    const auto row = static_cast<std::size_t>(c.ni);
    for (std::size_t parts : {std::size_t{1}, std::size_t{3}}) {
      const ForcedPointParts split(parts);
      for (std::size_t block : {std::size_t{1}, std::size_t{7}, row - 1, row + 1, kInterpolationBlock, mo}) {
        SCOPED_TRACE(testing::Message() << parts << " parts, blocks of " << block);
        Result r = fresh();
        r.status = interpolate_navigated(kGlobal, mi, c.mo, 2, gi, points, r.lo, r.go, kMosNav, block);
        EXPECT_EQ(r.status, whole.status);
        EXPECT_EQ(0, std::memcmp(r.go.data(), whole.go.data(), r.go.size() * sizeof(float)));
        EXPECT_EQ(r.lo, whole.lo);
      }
    }
  }
}

}  // namespace
}  // namespace ingest
