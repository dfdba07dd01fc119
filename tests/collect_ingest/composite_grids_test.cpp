// The composite's geometry grids that vary along one axis, against values
// worked out by hand.

#include "composite_grids.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace ingest {
namespace {

// ALAT of a composite from -90 with 145 rows: the first and last rows
// 0.02 degrees beyond the poles, the rows between 1.25 degrees apart.
TEST(CompositeGridsTest, LatitudesRunFromBelowTheFirstRowToAboveTheLast) {
  const std::vector<float> alat = composite_latitudes(-90.0f, 145);
  ASSERT_EQ(alat.size(), 145u);
  EXPECT_NEAR(alat[0], -90.02, 1e-4);
  EXPECT_NEAR(alat[1], -88.75, 1e-4);
  EXPECT_NEAR(alat[72], 0.0, 1e-4);
  EXPECT_NEAR(alat[143], 88.75, 1e-4);
  EXPECT_NEAR(alat[144], 90.02, 1e-4);
}

// ALON of 289 columns from -30 (octant I first): east-positive, past 180 one
// turn back, the last column 0.02 degrees east of -30 a turn on.
TEST(CompositeGridsTest, LongitudesWrapAtTheDateLine) {
  const std::vector<float> alon = composite_longitudes(-30.0f, 289);
  ASSERT_EQ(alon.size(), 289u);
  EXPECT_NEAR(alon[0], -30.02, 1e-4);
  EXPECT_NEAR(alon[1], -28.75, 1e-4);
  EXPECT_NEAR(alon[167], 178.75, 1e-3);
  EXPECT_NEAR(alon[168], 180.0, 1e-3);
  EXPECT_NEAR(alon[169], -178.75, 1e-3);
  EXPECT_NEAR(alon[288], -29.98, 1e-3);
}

// FFFF from the first-row latitude: not 0 at the equator but half the value
// at about 10 degrees; at 30 degrees 0.000145444 x 0.5.
TEST(CompositeGridsTest, CoriolisStartsAtTheFirstRowLatitude) {
  const std::vector<float> ffff = composite_coriolis(0.0f, 25);
  ASSERT_EQ(ffff.size(), 25u);
  EXPECT_FLOAT_EQ(ffff[0], 1.2628035e-05f);
  EXPECT_NEAR(ffff[24], 7.2722e-05, 1e-9);
}

// DMAP is one 1.25-degree step along the row, 138888.89 m at the equator,
// never below 6058.4062 m (about its value at 87.5 degrees); CSLT the cosine
// of the row's latitude.
TEST(CompositeGridsTest, GridLengthsAndCosinesOfTheRows) {
  const std::vector<float> equator = composite_grid_lengths(0.02f, 2);
  ASSERT_EQ(equator.size(), 2u);
  EXPECT_NEAR(equator[0], 138888.89, 0.05);
  EXPECT_NEAR(equator[1], 138888.89 * 0.99976203, 0.1);  // cos 1.25
  const std::vector<float> polar = composite_grid_lengths(87.52f, 3);
  EXPECT_NEAR(polar[0], 6058.4062, 1e-3);
  EXPECT_EQ(polar[1], 6058.4062f);
  EXPECT_EQ(polar[2], 6058.4062f);
  const std::vector<float> cslt = composite_latitude_cosines(60.02f, 2);
  EXPECT_NEAR(cslt[0], 0.5, 1e-6);
  EXPECT_NEAR(cslt[1], 0.48098, 1e-5);  // cos 61.25
}

}  // namespace
}  // namespace ingest
