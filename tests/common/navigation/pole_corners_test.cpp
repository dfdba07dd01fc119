// The north pole of a polar stereographic grid, and the corner points.

#include "navigation/pole_corners.hpp"

#include <gtest/gtest.h>

#include <string>

#include "nav_run.hpp"

namespace ingest {
namespace {

using test::make_kgds;

// A north polar grid whose first point lies on the equator, `offset` degrees
// of longitude from the orientation meridian, DX = DY = dx.
Kgds polar_from_equator(std::int32_t im, std::int32_t jm, std::int32_t offset, std::int32_t dx) {
  return make_kgds({5, im, jm, 0, 255000 + offset, 8, 255000, dx, dx, 0, 64});
}

TEST(Gdswiz5, PolePositions) {
  struct Case {
    const char* what;
    Kgds kgds;
    float x, y;  // kNavFill: off the grid
  };
  const Case cases[] = {
      // 45 degrees west of the orientation meridian, 32 grid lengths each way.
      {"pole at 33, 33", polar_from_equator(65, 65, -45000, 262707), 33.0f, 33.0f},
      // 90 degrees west: the pole lies 11888821 m (49 x 242629) to the right.
      {"pole on the last column but one", polar_from_equator(49, 3, -90000, 242629), 50.0f, 1.0f},
      {"pole beyond the last column", polar_from_equator(48, 3, -90000, 242629), kNavFill, kNavFill},
      {"pole a hundredth beyond", polar_from_equator(49, 3, -90000, 242579), kNavFill, kNavFill},
      {"centred on the south pole", make_kgds({5, 65, 65, -20000, 300000, 8, 255000, 60000, 60000, 128, 64}), kNavFill,
       kNavFill},
      {"not polar stereographic", make_kgds({3, 65, 65, 20000, 300000, 8, 255000, 60000, 60000, 0, 64, 25000, 25000}),
       kNavFill, kNavFill},
      {"zero grid length", polar_from_equator(65, 65, -45000, 0), kNavFill, kNavFill},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    float x = 0.0f, y = 0.0f;
    GDSWIZ5(c.kgds, x, y);
    if (c.x == kNavFill) {
      EXPECT_EQ(x, kNavFill);
      EXPECT_EQ(y, kNavFill);
    } else {
      // Grid lengths are whole metres: the pole lands within 1e-3 of the aim.
      EXPECT_NEAR(x, c.x, 1.0e-3);
      EXPECT_NEAR(y, c.y, 1.0e-3);
    }
  }
}

TEST(Gdswiz5, AgreesWithTheNavigationOfThePole) {
  const Kgds k = make_kgds({5, 200, 200, 10000, 240000, 8, 255000, 100000, 100000, 0, 64});
  float x = 0.0f, y = 0.0f;
  GDSWIZ5(k, x, y);
  ASSERT_NE(x, kNavFill);
  const auto r = test::to_grid(k, {90.0f}, {0.0f});
  ASSERT_EQ(r.nret, 1);
  EXPECT_NEAR(x, r.x[0], 1.0e-4);
  EXPECT_NEAR(y, r.y[0], 1.0e-4);
}

struct CornerResult {
  std::string code;
  float xoff, yoff, spacing, x1, y1, x2, y2;
};

CornerResult corners(const Kgds& k, std::string code, float xoff, float yoff, float spacing, float lat1, float lon1,
                     float lat2, float lon2) {
  CornerResult r{std::move(code), xoff, yoff, spacing, 0, 0, 0, 0};
  CNRPTS("ABCD", k, -105.0f, r.xoff, r.yoff, r.spacing, 60.0f, 10, 10, r.code, lat1, lon1, lat2, lon2, r.x1, r.y1, r.x2,
         r.y2, kModelRunNav);
  return r;
}

TEST(Cnrpts, CodeSpacingAndOffsets) {
  const Kgds polar = make_kgds({5, 200, 200, 10000, 240000, 8, 255000, 100000, 100000, 0, 64});
  const auto where = test::to_grid(polar, {45.0f, 60.0f}, {-100.0f, -80.0f});
  ASSERT_EQ(where.nret, 2);

  // Four blanks become "NPST"; the spacing stays; the offsets are added.
  auto r = corners(polar, "    ", 2.0f, 3.0f, 60.0f, 45.0f, -100.0f, 60.0f, -80.0f);
  EXPECT_EQ(r.code, "NPST");
  EXPECT_EQ(r.spacing, 60.0f);
  EXPECT_EQ(r.x1, where.x[0] + 2.0f);
  EXPECT_EQ(r.y1, where.y[0] + 3.0f);
  EXPECT_EQ(r.x2, where.x[1] + 2.0f);
  EXPECT_EQ(r.y2, where.y[1] + 3.0f);

  // "NLCC" clears the caller's offsets: plain grid coordinates.
  const Kgds lambert = make_kgds({3, 93, 65, 12190, 226541, 8, 265000, 80000, 80000, 0, 64, 25000, 25000});
  const auto lw = test::to_grid(lambert, {35.0f, 40.0f}, {-100.0f, -90.0f});
  r = corners(lambert, "NLCC", 2.0f, 3.0f, 80.0f, 35.0f, -100.0f, 40.0f, -90.0f);
  EXPECT_EQ(r.xoff, 0.0f);
  EXPECT_EQ(r.yoff, 0.0f);
  EXPECT_EQ(r.x1, lw.x[0]);
  EXPECT_EQ(r.y2, lw.y[1]);

  // "LTLN" and "MERC": degrees to kilometres in single precision.
  const Kgds latlon = make_kgds({0, 73, 37, 0, 0, 128, 45000, 90000, 1250, 1250, 64});
  r = corners(latlon, "LTLN", 1.0f, 1.0f, 1.25f, 10.0f, 20.0f, 80.0f, 100.0f);
  EXPECT_EQ(r.spacing, 138.888885f);
  EXPECT_EQ(r.spacing, 1.25f * 111.11111f);
  // A point off the grid: -9999.0 plus the offset.
  EXPECT_NEAR(r.x1, 17.0f + 1.0f, 1.0e-4);
  EXPECT_EQ(r.x2, kNavFill + 1.0f);
  EXPECT_EQ(r.y2, kNavFill + 1.0f);
}

}  // namespace
}  // namespace ingest
