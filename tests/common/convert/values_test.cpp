// Field values: the size check, MAKEBMSFLD and SWAPBDS.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <numeric>
#include <vector>

#include "convert/field_values.hpp"
#include "convert/gdt2gds.hpp"
#include "console/sinks.hpp"
#include "g2_fixture.hpp"

namespace ingest {
namespace {

using Words = std::array<std::int32_t, 100>;

Words regular(std::int32_t ni, std::int32_t nj) {
  Words k{};
  k[1] = ni;
  k[2] = nj;
  k[19] = 255;
  return k;
}

TEST(FieldSize, Cases) {
  Words thinned{};
  thinned[1] = 65535;
  thinned[2] = 3;
  thinned[19] = 33;
  thinned[20] = 9;
  thinned[21] = 4;
  thinned[22] = 3;
  thinned[23] = 2;
  Words bad_sum = thinned;
  bad_sum[20] = 10;
  // Described without its row lengths (a thinned Gaussian grid of more rows
  // than KGDS holds): the point count alone.
  Words unlisted{};
  unlisted[1] = 65535;
  unlisted[2] = 96;
  unlisted[19] = 255;
  unlisted[20] = 13280;
  struct Case {
    const char* what;
    Words kgds;
    std::int64_t npts;
    std::size_t capacity;
    int status;
  };
  const Case cases[] = {
      {"regular", regular(4, 3), 12, 12, kSizeOk},
      {"empty", regular(4, 3), 0, 12, kSizeEmpty},
      {"negative", regular(4, 3), -5, 12, kSizeEmpty},
      {"beyond capacity", regular(4, 3), 12, 11, kSizeTooLarge},
      {"not Ni x Nj", regular(4, 3), 11, 12, kSizeMismatch},
      {"thinned", thinned, 9, 12, kSizeOk},
      {"thinned, wrong count", thinned, 8, 12, kSizeMismatch},
      {"thinned, total disagrees", bad_sum, 9, 12, kSizeMismatch},
      {"thinned without its rows", unlisted, 13280, 20000, kSizeOk},
      {"thinned without its rows, wrong count", unlisted, 13279, 20000, kSizeMismatch},
      {"thinned without its rows, beyond capacity", unlisted, 13280, 13000, kSizeTooLarge},
  };
  for (const Case& c : cases) EXPECT_EQ(check_field_size(c.kgds, c.npts, c.capacity), c.status) << c.what;
}

TEST(MakeBmsFld, CopiesValuesAndMarksEveryPointPresent) {
  DecodedField f(6);
  f.data().assign(6, -1.0f);
  const std::vector<float> fld = {1, 2, 3, 4, 5};
  ASSERT_EQ(MAKEBMSFLD(5, {}, fld, f), kBmsOk);
  EXPECT_EQ(std::vector<float>(f.data().begin(), f.data().end()), (std::vector<float>{1, 2, 3, 4, 5, -1}));
  EXPECT_EQ(f.kbms(), (std::vector<std::uint8_t>{1, 1, 1, 1, 1, 0}));
}

TEST(MakeBmsFld, BitMappedPointsAreAbsent) {
  DecodedField f(4);
  const std::vector<float> fld = {1, 0, 3, 0};
  const std::vector<std::int64_t> bmap = {1, 0, 1, 0};
  ASSERT_EQ(MAKEBMSFLD(4, bmap, fld, f), kBmsOk);
  EXPECT_EQ(f.kbms(), (std::vector<std::uint8_t>{1, 0, 1, 0}));
  EXPECT_EQ(std::vector<float>(f.data().begin(), f.data().end()), (std::vector<float>{1, 0, 3, 0}));
}

TEST(MakeBmsFld, RefusesCountsItCannotHold) {
  DecodedField f(3);
  f.data().assign(3, 7.0f);
  const std::vector<float> fld = {1, 2, 3, 4};
  EXPECT_EQ(MAKEBMSFLD(4, {}, fld, f), kBmsBadCount);
  EXPECT_EQ(MAKEBMSFLD(0, {}, fld, f), kBmsBadCount);
  EXPECT_EQ(MAKEBMSFLD(3, {}, std::vector<float>{1, 2}, f), kBmsBadCount);
  EXPECT_EQ(std::vector<float>(f.data().begin(), f.data().end()), (std::vector<float>(3, 7.0f))) << "nothing copied";
}

TEST(SwapBds, ReordersGrids2And3Only) {
  // A 3 x 2 grid: rows {1 2 3} {4 5 6}.
  struct Case {
    std::int32_t grid;
    std::vector<float> expect;
  };
  const Case cases[] = {
      {2, {3, 2, 1, 6, 5, 4}},  // each row mirrored
      {3, {4, 5, 6, 1, 2, 3}},  // rows in reverse order
      {4, {1, 2, 3, 4, 5, 6}},
      {255, {1, 2, 3, 4, 5, 6}},
  };
  for (const Case& c : cases) {
    Words kpds{};
    kpds[2] = c.grid;
    std::vector<float> data = {1, 2, 3, 4, 5, 6, 99};
    SWAPBDS(kpds, regular(3, 2), data);
    data.pop_back();
    EXPECT_EQ(data, c.expect) << "grid " << c.grid;
  }
}

TEST(SwapBds, OddRowCountKeepsTheMiddleRow) {
  Words kpds{};
  kpds[2] = 3;
  std::vector<float> data = {1, 2, 3, 4, 5, 6};
  SWAPBDS(kpds, regular(2, 3), data);
  EXPECT_EQ(data, (std::vector<float>{5, 6, 3, 4, 1, 2}));
}

TEST(SwapBds, LeavesAGridLargerThanItsValuesAlone) {
  Words kpds{};
  kpds[2] = 3;
  std::vector<float> data = {1, 2, 3, 4};
  SWAPBDS(kpds, regular(3, 2), data);
  EXPECT_EQ(data, (std::vector<float>{1, 2, 3, 4}));
  SWAPBDS(kpds, regular(-3, 2), data);
  EXPECT_EQ(data, (std::vector<float>{1, 2, 3, 4}));
}

TEST(SwapBds, Grid3FieldFromEcCodes) {
  test::G2Field g = test::load_g2_field("same_tmp500.grib2");
  ASSERT_TRUE(g);
  NullSink log;
  DecodedField f(65160);
  std::int32_t gridnum = 0;
  ASSERT_EQ(GDT2GDS(*g, f.kgds_array(), gridnum, log), kGdsOk);
  f.kpds(3) = gridnum;
  ASSERT_EQ(gridnum, 3);
  ASSERT_EQ(check_field_size(f.kgds_array(), g->ngrdpts, f.capacity()), kSizeOk);
  ASSERT_EQ(MAKEBMSFLD(g->ngrdpts, {}, std::span<const float>(g->fld, static_cast<std::size_t>(g->ndpts)), f), kBmsOk);
  std::vector<float> first_row(g->fld, g->fld + 360);
  std::vector<float> last_row(g->fld + 180 * 360, g->fld + 181 * 360);
  SWAPBDS(f);
  EXPECT_EQ(std::vector<float>(f.data().begin(), f.data().begin() + 360), last_row);
  EXPECT_EQ(std::vector<float>(f.data().begin() + 180 * 360, f.data().end()), first_row);
}

}  // namespace
}  // namespace ingest
