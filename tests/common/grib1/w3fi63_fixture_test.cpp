// W3FI63 on messages made with ecCodes: the product and grid words as the
// fixture script set them, and KBMS/DATA against ecCodes' decoded values.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "console/format.hpp"
#include "console/sinks.hpp"
#include "grib1/w3fi63.hpp"
#include "scratch.hpp"

namespace ingest {
namespace {

std::vector<std::uint8_t> load(const std::string& name) {
  const std::string s = test::read_file(test::fixture("grib1/" + name + ".grib"));
  return std::vector<std::uint8_t>(s.begin(), s.end());
}

// ecCodes' values in message order; nullopt where a point has none.
std::vector<std::optional<double>> oracle(const std::string& name) {
  std::istringstream in(test::read_file(test::fixture("grib1/" + name + ".values")));
  std::vector<std::optional<double>> v;
  std::string word;
  while (in >> word) v.push_back(word == "MISSING" ? std::nullopt : std::optional<double>(std::stod(word)));
  return v;
}

// The oracle with its rows (nj rows of ni) in reverse order.
std::vector<std::optional<double>> rows_reversed(const std::vector<std::optional<double>>& v, int ni, int nj) {
  std::vector<std::optional<double>> out;
  for (int r = nj - 1; r >= 0; --r) out.insert(out.end(), v.begin() + r * ni, v.begin() + (r + 1) * ni);
  return out;
}

struct Words {
  std::vector<std::pair<int, int>> kpds;
  std::vector<std::pair<int, int>> kgds;
};

// Words every fixture shares (the script's COMMON settings).
const std::vector<std::pair<int, int>> kCommonPds = {
    {1, 7},   {2, 81},  {3, 255}, {5, 11},  {6, 100}, {7, 500}, {8, 24}, {9, 7},  {10, 15}, {11, 12},
    {12, 0},  {13, 1},  {14, 6},  {15, 0},  {16, 0},  {17, 0},  {18, 1}, {19, 2}, {20, 0},  {21, 21},
};

struct FixtureCase {
  const char* name;
  const char* oracle;  // values file (the base message's for forms ecCodes cannot read)
  Words words;
  int reverse_ni = 0;  // rows reversed: ni x nj
  int reverse_nj = 0;
};

const FixtureCase kCases[] = {
    {"ll_ns", "ll_ns",
     {{{4, 128}, {22, 2}, {23, 0}},
      {{1, 0}, {2, 6}, {3, 4}, {4, 60000}, {5, 0}, {6, 128}, {7, 30000}, {8, 50000}, {9, 10000}, {10, 10000},
       {11, 0}, {19, 0}, {20, 255}}},
     6, 4},
    {"ll_sn", "ll_sn",
     {{{4, 128}, {22, 2}},
      {{1, 0}, {2, 6}, {3, 4}, {4, 30000}, {7, 60000}, {11, 64}}}},
    {"ll_ns_bitmap", "ll_ns_bitmap",
     {{{4, 192}, {22, 0}},
      {{1, 0}, {2, 5}, {3, 3}, {4, 50000}, {5, 10000}, {7, 30000}, {8, 30000}, {9, 5000}, {10, 10000}}},
     5, 3},
    {"gaussian", "gaussian",
     {{{4, 128}},
      {{1, 4}, {2, 16}, {3, 8}, {4, 73799}, {5, 0}, {6, 128}, {7, -73799}, {8, 337500}, {9, 22500}, {10, 4},
       {11, 0}}}},
    {"polar", "polar",
     {{{4, 128}},
      {{1, 5}, {2, 7}, {3, 5}, {4, 30000}, {5, -140000}, {6, 128}, {7, -105000}, {8, 190500}, {9, 190500},
       {10, 0}, {11, 0}}}},
    {"lambert", "lambert",
     {{{4, 128}},
      {{1, 3}, {2, 5}, {3, 4}, {4, 12190}, {5, -133459}, {6, 128}, {7, -95000}, {8, 40635}, {9, 40635}, {10, 0},
       {11, 0}, {12, 25000}, {13, 35000}, {14, 0}, {15, 0}, {16, 0}}}},
    {"mercator", "mercator",
     {{{4, 128}},
      {{1, 1}, {2, 6}, {3, 3}, {4, -20000}, {5, 100000}, {6, 128}, {7, 20500}, {8, 160000}, {9, 20000},
       {10, 0}, {11, 0}, {12, 100000}, {13, 100000}}}},
    // Thinned: north to south, but rows of unequal length stay as sent.
    {"reduced_ll", "reduced_ll",
     {{{4, 128}},
      {{1, 0}, {2, 65535}, {3, 5}, {4, 80000}, {7, -80000}, {19, 0}, {20, 33}, {21, 18}, {22, 2}, {23, 4},
       {24, 6}, {25, 4}, {26, 2}}}},
    {"constant", "constant", {{{4, 128}, {22, 0}}, {{1, 0}, {2, 4}, {3, 3}, {11, 64}}}},
    {"constant_bitmap", "constant_bitmap", {{{4, 192}}, {{1, 0}, {2, 4}, {3, 3}, {4, 20000}, {7, 0}}}, 4, 3},
    // Spherical harmonics: the (0,0) coefficient and the packed ones.
    {"sh_simple", "sh_simple", {{{4, 128}}, {{1, 50}, {2, 5}, {3, 5}, {4, 5}, {5, 1}, {6, 1}}}},
    {"so_row_by_row", "gaussian", {{{4, 128}}, {{1, 4}, {2, 16}, {3, 8}}}},
    {"so_row_by_row_bitmap", "ll_ns_bitmap", {{{4, 192}}, {{1, 0}, {2, 5}, {3, 3}}}, 5, 3},
    {"so_general", "gaussian", {{{4, 128}}, {{1, 4}}}},
    {"so_general_bitmap", "ll_ns_bitmap", {{{4, 192}}, {{1, 0}}}, 5, 3},
    {"so_const_width", "polar", {{{4, 128}}, {{1, 5}}}},
    {"so_row_const", "polar", {{{4, 128}}, {{1, 5}}}},
};

void PrintTo(const FixtureCase& c, std::ostream* os) { *os << c.name; }

class W3fi63Fixture : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(W3fi63Fixture, DecodesLikeEcCodes) {
  const FixtureCase& c = GetParam();
  const auto msg = load(c.name);
  DecodedField f(1000);
  std::fill(f.data().begin(), f.data().end(), -777.0f);
  CaptureSink con, log;
  const Io io{con, log};
  ASSERT_EQ(W3FI63(msg, f, io), Kret::Ok) << con.bytes();
  EXPECT_EQ(f.ret, 0);
  EXPECT_TRUE(log.bytes().empty());

  for (auto [word, value] : kCommonPds) EXPECT_EQ(f.kpds(word), value) << "KPDS(" << word << ")";
  for (auto [word, value] : c.words.kpds) EXPECT_EQ(f.kpds(word), value) << "KPDS(" << word << ")";
  for (auto [word, value] : c.words.kgds) EXPECT_EQ(f.kgds(word), value) << "KGDS(" << word << ")";
  EXPECT_EQ(f.kptr(1), static_cast<int>(msg.size()));
  EXPECT_EQ(f.kptr(9), 0);

  auto want = oracle(c.oracle);
  if (c.reverse_ni) want = rows_reversed(want, c.reverse_ni, c.reverse_nj);
  ASSERT_EQ(f.kptr(10), static_cast<int>(want.size()));
  for (std::size_t i = 0; i < want.size(); ++i) {
    if (!want[i]) {
      EXPECT_EQ(f.kbms()[i], 0) << "point " << i + 1;
      EXPECT_EQ(f.data()[i], 0.0f) << "point " << i + 1;
    } else {
      EXPECT_EQ(f.kbms()[i], 1) << "point " << i + 1;
      EXPECT_NEAR(f.data()[i], *want[i], 1e-6 * std::max(1.0, std::fabs(*want[i]))) << "point " << i + 1;
    }
  }
  // Nothing written past the field.
  EXPECT_EQ(f.data()[want.size()], -777.0f);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, W3fi63Fixture, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Second-order fields describe their groups on the console, one line a point.
TEST(W3fi63SecondOrder, DescribesTheFlagsAndEveryPoint) {
  struct Case {
    const char* name;
    const char* map_line;
    const char* width_line;
  };
  const Case cases[] = {
      {"so_row_by_row", "             NO SEC BIT MAP", "             SECOND ORDER VALUES DIFFERENT WIDTHS"},
      {"so_general", "             SEC BIT MAP", "             SECOND ORDER VALUES DIFFERENT WIDTHS"},
      {"so_const_width", "             SEC BIT MAP", "             SECOND ORDER VALUES CONSTANT WIDTH"},
      {"so_row_const", "             NO SEC BIT MAP", "             SECOND ORDER VALUES CONSTANT WIDTH"},
  };
  for (const Case& c : cases) {
    DecodedField f(1000);
    CaptureSink con, log;
    ASSERT_EQ(W3FI63(load(c.name), f, Io{con, log}), Kret::Ok) << c.name;
    const auto lines = con.lines();
    ASSERT_EQ(lines.size(), 6u + static_cast<std::size_t>(f.kptr(10))) << c.name;
    EXPECT_EQ(lines[0], " NON STANDARD GRID, CENTER =            7");
    EXPECT_EQ(lines[1], "     WITH COMPLEX/SECOND ORDER PACKING");
    EXPECT_EQ(lines[2], "         WITH ADDITIONAL FLAGS");
    EXPECT_EQ(lines[3], "             SINGLE DATUM AT EACH PT");
    EXPECT_EQ(lines[4], c.map_line);
    EXPECT_EQ(lines[5], c.width_line);
    // Point 1: its number leads the line.
    EXPECT_EQ(lines[6].substr(0, 12), "           1");
  }
}

// The first point line of the row-by-row field, worked out from the message:
// point 1 starts row 1, whose first-order value and width the line shows.
TEST(W3fi63SecondOrder, PointLineLayout) {
  const auto msg = load("so_row_by_row_bitmap");
  DecodedField f(100);
  CaptureSink con, log;
  ASSERT_EQ(W3FI63(msg, f, Io{con, log}), Kret::Ok);
  // BDS octet 22 (the first width) sits at message octet 8 + 28 + 32 + 8 + 22.
  const std::size_t bds = 8 + 28 + 32 + 8;
  const int w1 = msg[bds + 21];
  const std::uint32_t n1 = (msg[bds + 11] << 8) | msg[bds + 12];
  const int b1 = msg[bds + 10];
  // The first first-order value: the top b1 bits at octet N1.
  const std::uint32_t fo = ((static_cast<std::uint32_t>(msg[bds + n1 - 1]) << 8 | msg[bds + n1]) >> (16 - b1));
  const auto lines = con.lines();
  // Rows are reversed after unpacking; the console shows the message's order,
  // whose first point is row 1's first point (1.5).
  const std::string want = FreeLine()
                               .i32(1)
                               .real(1.5f)
                               .i32(fo)
                               .i32(0)
                               .i32(static_cast<long long>(8 * (bds + 22)))
                               .i32(w1)
                               .str();
  EXPECT_EQ(lines[5], want);  // a bit map: no grid line first
}

}  // namespace
}  // namespace ingest
