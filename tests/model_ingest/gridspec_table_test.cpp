#include "gridspec_table.hpp"

#include <gtest/gtest.h>

#include <numeric>

namespace ingest {
namespace {

struct Field {
  std::vector<float> v;
  std::vector<std::uint8_t> f;
};

Field ramp(int n) {
  Field x{std::vector<float>(static_cast<size_t>(n)), std::vector<std::uint8_t>(static_cast<size_t>(n), 1)};
  std::iota(x.v.begin(), x.v.end(), 1.0f);
  return x;
}

TEST(ReorientTest, CodesOnSmallFields) {
  struct Case {
    std::string codes;
    int nx, ny;
    std::vector<float> expected;
  };
  const Case cases[] = {
      {">", 3, 2, {3, 2, 1, 6, 5, 4}},
      {"^", 3, 2, {4, 5, 6, 1, 2, 3}},
      {">>", 3, 2, {1, 2, 3, 4, 5, 6}},
      {"^>", 3, 2, {6, 5, 4, 3, 2, 1}},
      {"N", 3, 2, {1, 2, 3, 4, 4, 4}},
      {"S", 3, 2, {1, 1, 1, 4, 5, 6}},
      {"X", 3, 3, {3, 6, 9, 2, 5, 8, 1, 4, 7}},  // point 1 goes to 7, point 3 to 1
      {"  ", 3, 2, {1, 2, 3, 4, 5, 6}},
  };
  for (const auto& c : cases) {
    Field x = ramp(c.nx * c.ny);
    x.f[0] = 0;
    for (char code : c.codes) EXPECT_TRUE(reorient(code, std::span<float>(x.v), std::span<std::uint8_t>(x.f), c.nx, c.ny));
    EXPECT_EQ(x.v, c.expected) << c.codes;
    // The missing flag travels with its value (codes N and S move only values).
    if (c.codes != "N" && c.codes != "S") {
      auto it = std::find(x.v.begin(), x.v.end(), 1.0f);
      EXPECT_EQ(x.f[static_cast<size_t>(it - x.v.begin())], 0) << c.codes;
    }
  }
}

TEST(ReorientTest, QuarterTurnOfANonSquareGridIsRefused) {
  Field x = ramp(6);
  EXPECT_FALSE(reorient('X', std::span<float>(x.v), std::span<std::uint8_t>(x.f), 3, 2));
  EXPECT_EQ(x.v, ramp(6).v);
}

TEST(SubWindowTest, KeepsRowsOfTheSubWindowAndCountsMissing) {
  Field x = ramp(93 * 65);
  EXPECT_EQ(cut_sub_window(std::span<float>(x.v), std::span<std::uint8_t>(x.f), SubWindow{1, 93, 1, 65}, SubWindow{1, 93, 1, 65}), 0);
  x.f[11] = 0;  // column 12 of row 1: kept
  x.f[5] = 0;   // column 6: cut
  std::int64_t missing = cut_sub_window(std::span<float>(x.v), std::span<std::uint8_t>(x.f), SubWindow{1, 93, 1, 65}, SubWindow{11, 20, 1, 65});
  EXPECT_EQ(missing, 1);
  EXPECT_EQ(x.v[0], 11.0f);
  EXPECT_EQ(x.v[9], 20.0f);
  EXPECT_EQ(x.v[10], 93.0f + 11.0f);  // row 2 starts after the 10 columns of row 1
  EXPECT_EQ(x.v[649], 64 * 93.0f + 20.0f);
}

// The storage order worked out by hand on small grids (point numbers
// 0-based, rows of the window one after the other): where each stored point
// comes from for flags and positions, and for values, and which place of the
// window it held before the codes moved it (none when no code moves points).
TEST(StorageOrderTest, OneOrderForValuesFlagsAndPositions) {
  struct Case {
    const char* what;
    int nx, ny;                // the grid, also the window
    bool whole, mirrored;      // listed-grid turns
    char code1, code2;
    SubWindow sub;
    std::vector<std::int32_t> source, value_source, held;
    std::int64_t kept;
  };
  const Case cases[] = {
      {"row reversal, then the eastern two columns", 3, 2, false, false, '>', ' ', {2, 3, 1, 2},
       {1, 0, 4, 3}, {1, 0, 4, 3}, {1, 0, 4, 3}, 4},
      {"northern row filled from its first point: values only", 3, 2, false, false, 'N', ' ', {1, 3, 1, 2},
       {0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 3, 3}, {}, 6},
      {"southern row filled, then rows exchanged", 3, 2, false, false, 'S', '^', {1, 3, 1, 2},
       {3, 4, 5, 0, 1, 2}, {3, 4, 5, 0, 0, 0}, {3, 4, 5, 0, 1, 2}, 6},
      {"turned whole, then each row mirrored: the row order reversed", 3, 2, true, true, ' ', ' ', {1, 3, 1, 2},
       {3, 4, 5, 0, 1, 2}, {3, 4, 5, 0, 1, 2}, {}, 6},
      {"turned whole, then each row reversed by its code: the places held are those after the turn", 3, 2, true,
       false, '>', ' ', {1, 3, 1, 2}, {3, 4, 5, 0, 1, 2}, {3, 4, 5, 0, 1, 2}, {2, 1, 0, 5, 4, 3}, 6},
      {"quarter turn of a square grid", 2, 2, false, false, 'X', ' ', {1, 2, 1, 2},
       {1, 3, 0, 2}, {1, 3, 0, 2}, {1, 3, 0, 2}, 4},
      {"a sub-window reaching past the window keeps what lies inside", 3, 2, false, false, ' ', ' ', {2, 4, 1, 2},
       {1, 2, 4, 5, 4, 5}, {1, 2, 4, 5, 4, 5}, {}, 4},
  };
  for (const Case& c : cases) {
    DecodedGrid d;
    d.nx = c.nx, d.ny = c.ny, d.npts = c.nx * c.ny;
    d.whole_reversed = c.whole, d.rows_mirrored = c.mirrored;
    GridPlacement p;
    p.window = SubWindow{1, c.nx, 1, c.ny};
    p.nx = c.nx, p.ny = c.ny, p.npts = c.nx * c.ny;
    p.sub = c.sub;
    p.nxs = c.sub.i2 - c.sub.i1 + 1, p.nys = c.sub.j2 - c.sub.j1 + 1, p.nps = p.nxs * p.nys;
    p.code1 = c.code1, p.code2 = c.code2;
    const StorageOrder order = storage_order(d, p, static_cast<std::size_t>(std::max(p.npts, p.nps)));
    ASSERT_FALSE(order.refused) << c.what;
    const auto first = [&](const std::vector<std::int32_t>& v) {
      return std::vector<std::int32_t>(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(p.nps));
    };
    EXPECT_EQ(first(order.source), c.source) << c.what;
    EXPECT_EQ(first(order.value_source), c.value_source) << c.what;
    EXPECT_EQ(order.held.empty() ? order.held : first(order.held), c.held) << c.what;
    EXPECT_EQ(order.kept, c.kept) << c.what;
  }
}

TEST(StorageOrderTest, QuarterTurnOfANonSquareGridIsRefused) {
  DecodedGrid d;
  d.nx = 3, d.ny = 2, d.npts = 6;
  GridPlacement p;
  p.window = p.sub = SubWindow{1, 3, 1, 2};
  p.nx = 3, p.ny = 2, p.npts = p.nps = 6;
  p.code1 = 'X';
  EXPECT_TRUE(storage_order(d, p, 6).refused);
}

}  // namespace
}  // namespace ingest
