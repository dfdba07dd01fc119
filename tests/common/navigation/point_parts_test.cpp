// The navigation and the interpolation split into parts of points: the
// results and lines of any split are those of one part.

#include "navigation/point_parts.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "nav_run.hpp"
#include "navigation/polates.hpp"

namespace ingest {
namespace {

using test::make_kgds;

bool same_bits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

TEST(PointPartsTest, PartsCoverThePointsInOrder) {
  for (std::size_t points : {std::size_t{1}, std::size_t{5}, std::size_t{97}}) {
    for (std::size_t parts : {std::size_t{1}, std::size_t{2}, std::size_t{3}, points, points + 4}) {
      std::vector<int> seen(points, 0);
      std::vector<std::size_t> firsts(parts, points + 1);
      for_point_parts(points, parts, [&](std::size_t part, std::size_t first, std::size_t last) {
        firsts[part] = first;
        for (std::size_t k = first; k < last; ++k) ++seen[k];
      });
      EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), static_cast<long>(points)) << points << " " << parts;
      for (std::size_t p = 1; p < parts; ++p) EXPECT_LE(firsts[p - 1], firsts[p]);
    }
  }
  const ForcedPointParts forced(6);
  EXPECT_EQ(point_parts(100), 6u);
  EXPECT_EQ(point_parts(4), 4u);
}

TEST(PointPartsTest, NavigationDoesNotDependOnTheSplit) {
  struct Case {
    const char* what;
    Kgds kgds;
    std::size_t npts;  // beyond the grid's points the coordinates are FILL
  };
  const Case cases[] = {
      {"latitude/longitude, rows", make_kgds({0, 17, 9, 50000, 350000, 128, 10000, 14000, 1000, 5000, 0}), 160},
      {"latitude/longitude, by columns", make_kgds({0, 17, 9, 10000, 20000, 128, 50000, 36000, 1000, 5000, 96}), 153},
      {"Gaussian", make_kgds({4, 16, 8, 78000, 0, 128, -78000, 337500, 22500, 4, 0}), 128},
      {"Lambert", make_kgds({3, 23, 17, 20000, -120000, 8, -95000, 40000, 40000, 0, 64, 25000, 25000}), 391},
      {"polar stereographic", make_kgds({5, 31, 19, 30000, -150000, 8, -105000, 190500, 190500, 0, 64}), 589},
      {"staggered rotated", make_kgds({201, 0, 0, 10000, -140000, 136, 12, 21, 500, 500, 64}), 300},
      {"rotated", make_kgds({202, 0, 0, 10000, -140000, 136, 13, 11, 500, 500, 64}), 143},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto grid_to_earth = [&](std::size_t parts) {
      const ForcedPointParts split(parts);
      return test::all_points(c.kgds, c.npts);
    };
    const test::NavRun whole = grid_to_earth(1);
    ASSERT_GT(whole.nret, 0);
    // Earth points around and beyond the grid's, each converted back.
    std::vector<float> lat, lon;
    for (std::size_t k = 0; k < whole.lat.size(); ++k) {
      lat.push_back(whole.lat[k] == kNavFill ? 40.0f : whole.lat[k] + 0.3f * static_cast<float>(k % 5));
      lon.push_back(whole.lon[k] == kNavFill ? 7.0f : -whole.lon[k] - 0.7f * static_cast<float>(k % 7));
    }
    auto earth_to_grid = [&](std::size_t parts) {
      const ForcedPointParts split(parts);
      return test::to_grid(c.kgds, lat, lon);
    };
    const test::NavRun back = earth_to_grid(1);
    for (std::size_t parts : {std::size_t{2}, std::size_t{3}, std::size_t{7}, c.npts}) {
      SCOPED_TRACE(parts);
      const test::NavRun split = grid_to_earth(parts);
      EXPECT_TRUE(same_bits(split.x, whole.x) && same_bits(split.y, whole.y));
      EXPECT_TRUE(same_bits(split.lat, whole.lat) && same_bits(split.lon, whole.lon));
      EXPECT_EQ(split.nret, whole.nret);
      EXPECT_EQ(split.con.bytes(), whole.con.bytes());
      const test::NavRun split_back = earth_to_grid(parts);
      EXPECT_TRUE(same_bits(split_back.x, back.x) && same_bits(split_back.y, back.y));
      EXPECT_EQ(split_back.nret, back.nret);
    }
  }
}

TEST(PointPartsTest, InterpolationDoesNotDependOnTheSplit) {
  // Two fields on a global 10-degree grid onto a Lambert grid partly beyond
  // the input's rows, and onto a latitude/longitude grid with both poles.
  const Kgds in = make_kgds({0, 36, 17, -80000, 0, 128, 80000, 350000, 10000, 10000, 64});
  const std::int32_t mi = 36 * 17;
  std::vector<float> gi(2 * static_cast<std::size_t>(mi));
  for (std::size_t k = 0; k < gi.size(); ++k) gi[k] = static_cast<float>((k * 37) % 101) * 0.25f;
  const std::vector<std::uint8_t> bitmap(2 * static_cast<std::size_t>(mi), 1);
  struct Case {
    const char* what;
    Kgds out;
    std::int32_t mo;
  };
  const Case cases[] = {
      {"Lambert", make_kgds({3, 23, 17, 60000, -120000, 8, -95000, 200000, 200000, 0, 64, 25000, 25000}), 391},
      {"poles", make_kgds({0, 13, 7, -90000, 0, 128, 90000, 360000, 30000, 30000, 64}), 91},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    struct Result {
      PolatesStatus status;
      std::int32_t no = 0, ibo = 0;
      std::vector<std::uint8_t> lo;
      std::vector<float> go;
      CaptureSink con;
    };
    auto interpolate = [&](std::size_t parts) {
      const ForcedPointParts split(parts);
      Result r;
      r.lo.assign(2 * static_cast<std::size_t>(c.mo), 0x55);
      r.go.assign(2 * static_cast<std::size_t>(c.mo), 123.0f);
      CaptureSink log;
      r.status = POLATES0(in, c.out, mi, c.mo, 2, bitmap, gi, r.no, r.ibo, r.lo, r.go, Io{r.con, log}, kModelRunNav);
      return r;
    };
    const Result whole = interpolate(1);
    ASSERT_EQ(whole.status, PolatesStatus::ok);
    for (std::size_t parts : {std::size_t{2}, std::size_t{5}, static_cast<std::size_t>(c.mo)}) {
      SCOPED_TRACE(parts);
      const Result split = interpolate(parts);
      EXPECT_EQ(split.status, whole.status);
      EXPECT_EQ(split.no, whole.no);
      EXPECT_TRUE(same_bits(split.go, whole.go));
      EXPECT_EQ(split.lo, whole.lo);
      EXPECT_EQ(split.con.bytes(), whole.con.bytes());
    }
  }
}

}  // namespace
}  // namespace ingest
