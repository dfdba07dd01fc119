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

}  // namespace
}  // namespace ingest
