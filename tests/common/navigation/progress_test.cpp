// The "% COMPLETED" lines of the grid-to-earth conversions.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nav_run.hpp"

namespace ingest {
namespace {

std::vector<std::string> lines_for(std::int64_t npts, bool flag,
                                   ProgressArithmetic a = ProgressArithmetic::hundred_n_over_total) {
  CaptureSink con;
  write_progress_lines(con, npts, npts, flag, a);
  return con.lines();
}

std::string line(int p) {
  std::string s = std::to_string(p);
  return std::string(12 - s.size(), ' ') + s + " % COMPLETED";
}

std::vector<std::string> lines(std::initializer_list<int> ps) {
  std::vector<std::string> out;
  for (int p : ps) out.push_back(line(p));
  return out;
}

const std::vector<std::string> kTens = lines({10, 20, 30, 40, 50, 60, 70, 80, 90, 100});

TEST(Progress, FlagStartingSet) {
  struct Case {
    std::int64_t npts;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {1, {}},
      {2, {}},
      {5, {}},
      {10, {}},
      {3, lines({100})},
      {4, lines({50, 100})},
      {19, lines({10, 21, 31, 42, 52, 63, 73, 84, 94})},
      {20, kTens},
      {21, lines({14, 23, 33, 42, 52, 62, 71, 81, 90, 100})},
      {100, kTens},
      {7500000, kTens},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lines_for(c.npts, true), c.expected) << c.npts << " points";
    EXPECT_EQ(lines_for(c.npts, true, ProgressArithmetic::n_times_reciprocal), c.expected) << c.npts << " points";
  }
}

TEST(Progress, FlagStartingClear) {
  struct Case {
    std::int64_t npts;
    std::vector<std::string> expected;
  };
  std::vector<std::string> from_one = lines({1});
  from_one.insert(from_one.end(), kTens.begin(), kTens.end());
  std::vector<std::string> from_zero = lines({0});
  from_zero.insert(from_zero.end(), kTens.begin(), kTens.end());
  const Case cases[] = {
      {1, lines({100})}, {2, lines({50})}, {10, lines({10})}, {100, from_one}, {1000, from_zero}, {7500000, from_zero},
  };
  for (const Case& c : cases) EXPECT_EQ(lines_for(c.npts, false), c.expected) << c.npts << " points";
}

TEST(Progress, TheTwoArithmetics) {
  // trunc(100 n / N + 0.1) against trunc(n (1/N) 100 + 0.1), single precision.
  EXPECT_EQ(progress_percent(87, 3000, ProgressArithmetic::hundred_n_over_total), 3);
  EXPECT_EQ(progress_percent(87, 3000, ProgressArithmetic::n_times_reciprocal), 2);
  EXPECT_EQ(progress_percent(17, 21, ProgressArithmetic::hundred_n_over_total), 81);
  EXPECT_EQ(progress_percent(1, 1000, ProgressArithmetic::hundred_n_over_total), 0);
  EXPECT_EQ(progress_percent(7500000, 7500000, ProgressArithmetic::hundred_n_over_total), 100);
}

TEST(Progress, WhichRoutinesWriteWhichLines) {
  using test::make_kgds;
  const Kgds latlon = make_kgds({0, 10, 10, 0, 0, 128, 9000, 9000, 1000, 1000, 64});
  const Kgds polar = make_kgds({5, 10, 10, 40000, 0, 8, 0, 60000, 60000, 0, 64});
  // Latitude/longitude grids start with the flag set, the others clear.
  EXPECT_EQ(test::all_points(latlon, 100).con.lines(), kTens);
  auto polar_lines = test::all_points(polar, 100).con.lines();
  ASSERT_FALSE(polar_lines.empty());
  EXPECT_EQ(polar_lines.front(), line(1));
  // The collected form writes the same lines.
  EXPECT_EQ(test::all_points(latlon, 100, kCollectedNav).con.lines(), kTens);
  // Lines go to the console only, with CR LF.
  const auto r = test::all_points(latlon, 20);
  EXPECT_TRUE(r.log.bytes().empty());
  EXPECT_EQ(r.con.bytes().substr(0, 26), "          10 % COMPLETED\r\n");
  // Earth to grid writes none; grid to earth writes them even for points off
  // the grid.
  EXPECT_TRUE(test::to_grid(latlon, std::vector<float>(50, 5.0f), std::vector<float>(50, 5.0f)).con.bytes().empty());
  EXPECT_EQ(test::to_earth(latlon, std::vector<float>(20, 500.0f), std::vector<float>(20, 5.0f)).con.lines(), kTens);
}

}  // namespace
}  // namespace ingest
