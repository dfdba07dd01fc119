#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <span>
#include <vector>

#include "composite.hpp"
#include "composite_layout.hpp"
#include "console/stop.hpp"

namespace ingest {
namespace {

constexpr int kSide = 73;

std::vector<int> row_counts(int iflag) {
  std::vector<int> n;
  for (int j = 0; j < kSide; ++j) n.push_back(thinned_row_points(j, kSide, iflag));
  return n;
}

TEST(ThinnedOctantTest, RowCountsOfNorthernAndSouthernGrids) {
  const std::vector<int> north = row_counts(+1);
  EXPECT_EQ(std::accumulate(north.begin(), north.end(), 0), kThinnedPoints);
  for (int j = 0; j <= 7; ++j) EXPECT_EQ(north[static_cast<size_t>(j)], 73) << j;
  EXPECT_EQ(std::vector<int>(north.end() - 6, north.end()), (std::vector<int>{9, 8, 6, 5, 3, 2}));
  // Counts never grow towards the pole.
  for (size_t j = 1; j < north.size(); ++j) EXPECT_LE(north[j], north[j - 1]) << j;
  std::vector<int> south = row_counts(-1);
  std::reverse(south.begin(), south.end());
  EXPECT_EQ(south, north);
}

// Thinned values of rows whose values run linearly along each row: row j
// holds value 100 j + 72 k / (n - 1) at its k-th point, so its full row is
// 100 j + i at output column i (0-based).
std::vector<float> linear_rows(int iflag) {
  std::vector<float> a;
  for (int j = 0; j < kSide; ++j) {
    const int n = thinned_row_points(j, kSide, iflag);
    for (int k = 0; k < n; ++k) a.push_back(static_cast<float>(100.0 * j + 72.0 * k / (n - 1)));
  }
  return a;
}

TEST(ThicknTest, LinearRowsExpandToTheirLine) {
  for (int iflag : {+1, -1}) {
    SCOPED_TRACE(iflag);
    const std::vector<float> a = linear_rows(iflag);
    std::vector<float> b(kSide * kSide, -1.0f);
    ASSERT_EQ(THICKN(a, b, kSide, kSide, iflag), ThicknStatus::Expanded);
    for (int j = 0; j < kSide; ++j)
      for (int i = 0; i < kSide; ++i)
        EXPECT_NEAR(b[static_cast<size_t>(j * kSide + i)], 100.0 * j + i, 2e-3) << j << "," << i;
  }
}

TEST(ThicknTest, RowsMatchPiecewiseLinearInterpolation) {
  // Values that vary irregularly; each output point i of a row of n values
  // lies at x = i (n - 1) / 72 between values floor(x) and floor(x) + 1.
  const std::vector<int> n = row_counts(+1);
  std::vector<float> a;
  for (int k = 0; k < kThinnedPoints; ++k) a.push_back(static_cast<float>(std::sin(k * 0.37) * 50.0 + k % 7));
  std::vector<float> b(kSide * kSide);
  ASSERT_EQ(THICKN(a, b, kSide, kSide, +1), ThicknStatus::Expanded);
  size_t s = 0;
  for (int j = 0; j < kSide; ++j) {
    const int nj = n[static_cast<size_t>(j)];
    for (int i = 0; i < kSide; ++i) {
      const double x = static_cast<double>(i) * (nj - 1) / 72.0;
      size_t left = std::min(static_cast<size_t>(x), static_cast<size_t>(nj - 2));
      const double expected = a[s + left] + (x - static_cast<double>(left)) * (a[s + left + 1] - a[s + left]);
      // Positions accumulate by repeated single-precision addition.
      EXPECT_NEAR(b[static_cast<size_t>(j * kSide + i)], expected, 5e-3) << j << "," << i;
    }
    s += static_cast<size_t>(nj);
  }
}

TEST(ThicknTest, PoleRowRunsFromItsFirstToItsSecondValue) {
  std::vector<float> a(kThinnedPoints, 0.0f);
  a[kThinnedPoints - 2] = 10.0f;
  a[kThinnedPoints - 1] = 82.0f;
  std::vector<float> b(kSide * kSide);
  ASSERT_EQ(THICKN(a, b, kSide, kSide, +1), ThicknStatus::Expanded);
  for (int i = 0; i < kSide; ++i) EXPECT_NEAR(b[static_cast<size_t>(72 * kSide + i)], 10.0 + i, 1e-3) << i;
  // Grid 41: the pole is row 0, its two values come first.
  std::vector<float> s(kThinnedPoints, 0.0f);
  s[0] = 5.0f;
  s[1] = -67.0f;
  ASSERT_EQ(THICKN(s, b, kSide, kSide, -1), ThicknStatus::Expanded);
  for (int i = 0; i < kSide; ++i) EXPECT_NEAR(b[static_cast<size_t>(i)], 5.0 - i, 1e-3) << i;
  EXPECT_FLOAT_EQ(b[static_cast<size_t>(kSide)], s[2]);  // row 1 starts with the third value
}

TEST(ThicknTest, RunningOutOfValuesStopsBeforeTheLastRow) {
  const std::vector<float> a = linear_rows(+1);
  std::vector<float> b(kSide * kSide, -1.0f);
  EXPECT_EQ(THICKN(std::span<const float>(a).first(kThinnedPoints - 1), b, kSide, kSide, +1),
            ThicknStatus::OutOfValues);
  EXPECT_NEAR(b[71 * kSide + 40], 7140.0, 2e-3);  // row 71 was filled
  for (int i = 0; i < kSide; ++i) EXPECT_EQ(b[static_cast<size_t>(72 * kSide + i)], -1.0f);

  CaptureSink con, log;
  try {
    THICKN(std::span<const float>(a).first(100), b, kSide, kSide, +1, Io{con, log});
    ADD_FAILURE() << "no stop";
  } catch (const ProgramStop& stop) {
    EXPECT_FALSE(stop.text.has_value());
    EXPECT_EQ(stop.exit_status, exit_status::kFatalStop);
  }
  EXPECT_EQ(con.lines(), std::vector<std::string>{"      ERROR EXPANDING GRID DATA"});
  EXPECT_EQ(log.lines(), std::vector<std::string>{"      ERROR EXPANDING GRID DATA"});
}

TEST(OctantCompositeTest, SegmentRule) {
  OctantComposite c(160, 101, 160.0f);
  c.at(16000) = 1.0f;
  c.at(16001) = 2.0f;
  EXPECT_EQ(c.segment(1)[15999], 1.0f);
  EXPECT_EQ(c.segment(2)[0], 2.0f);
  OctantComposite eight(289, 145, 289.0f);
  EXPECT_EQ(eight.points(), 41905);
  eight.at(41905) = 3.0f;
  EXPECT_EQ(eight.segment(3)[9904], 3.0f);  // index 9905, counted from 1
  eight.fill(0.5f);
  EXPECT_EQ(eight.at(1), 0.5f);
  EXPECT_EQ(eight.segment(3)[15999], 0.5f);
  EXPECT_THROW(OctantComposite(289, 217, 289.0f), std::invalid_argument);
}

// A full octant whose value tells its letter, row and column.
std::vector<float> octant(int letter_index) {
  std::vector<float> a;
  for (int j = 1; j <= kSide; ++j)
    for (int i = 1; i <= kSide; ++i) a.push_back(static_cast<float>(letter_index * 100000 + j * 100 + i));
  return a;
}

TEST(G2pStufTest, EightOctantsInTwoBands) {
  OctantComposite c(289, 145, 289.0f);
  c.fill(-1.0f);
  // Placement order M N O P I J K L at column positions 1..4, row positions 1, 2.
  const char letters[] = {'M', 'N', 'O', 'P', 'I', 'J', 'K', 'L'};
  std::vector<std::vector<int>> expected(146, std::vector<int>(290, -1));
  for (int k = 0; k < 8; ++k) {
    const int xoff = (k % 4) * 72, yoff = (k / 4) * 72;
    const int li = letters[k] - 'I';
    G2P_STUF(octant(li), kSide, kSide, c, static_cast<float>(xoff), static_cast<float>(yoff));
    for (int j = 1; j <= kSide; ++j)
      for (int i = 1; i <= kSide; ++i) {
        const int v = li * 100000 + j * 100 + i;
        expected[static_cast<size_t>(j + yoff)][static_cast<size_t>(i + xoff)] = v;
        if (i + xoff == 1) expected[static_cast<size_t>(j + yoff)][289] = v;
      }
  }
  for (int r = 1; r <= 145; ++r)
    for (int col = 1; col <= 289; ++col)
      ASSERT_EQ(c.at((r - 1) * 289 + col), static_cast<float>(expected[static_cast<size_t>(r)][static_cast<size_t>(col)]))
          << r << "," << col;
  // The seams: row 73 and column 73 hold the octant placed later (I over M, N over M).
  EXPECT_EQ(c.at(72 * 289 + 1), 0 * 100000 + 1 * 100 + 1.0f);
  EXPECT_EQ(c.at(73), 5 * 100000 + 1 * 100 + 1.0f);
}

TEST(G2pStufTest, ColumnPositionZeroWrapsToTheEastEnd) {
  // Four octants round the globe, the first at column position 0.
  OctantComposite c(289, 73, 289.0f);
  c.fill(-1.0f);
  G2P_STUF(octant(0), kSide, kSide, c, -72.0f, 0.0f);
  for (int j : {1, 40, 73}) {
    const std::int64_t base = (j - 1) * 289;
    for (int i = 1; i <= 72; ++i) EXPECT_EQ(c.at(base + 289 - 73 + i), 0 * 100000 + j * 100 + i) << j << "," << i;
    EXPECT_EQ(c.at(base + 1), j * 100 + 73.0f);
    EXPECT_EQ(c.at(base + 289), j * 100 + 73.0f);
    EXPECT_EQ(c.at(base + 2), -1.0f);
  }
}

TEST(G2pStufTest, LastColumnOfACompositeNotRoundTheGlobeKeepsItsOwnOctant) {
  // Octants I and J side by side, J placed first: its eastern column (the
  // composite's last, 150E) is not overwritten by I's western one (30W).
  OctantComposite c(145, 73, 145.0f);
  c.fill(-1.0f);
  G2P_STUF(octant(1), kSide, kSide, c, 72.0f, 0.0f);
  G2P_STUF(octant(0), kSide, kSide, c, 0.0f, 0.0f);
  for (int j : {1, 40, 73}) {
    const std::int64_t base = (j - 1) * 145;
    EXPECT_EQ(c.at(base + 1), 0 * 100000 + j * 100 + 1.0f);
    EXPECT_EQ(c.at(base + 73), 0 * 100000 + j * 100 + 73.0f);
    EXPECT_EQ(c.at(base + 145), 1 * 100000 + j * 100 + 73.0f);
  }
}

TEST(G2pStufTest, TargetsOutsideTheCompositeAreDropped) {
  OctantComposite c(73, 73, 73.0f);
  c.fill(-1.0f);
  G2P_STUF(octant(1), kSide, kSide, c, 0.0f, 36.0f);  // its lower half would fall below the last row
  EXPECT_EQ(c.at(36 * 73 + 5), 1 * 100000 + 1 * 100 + 5.0f);
  EXPECT_EQ(c.at(73 * 73), 1 * 100000 + 37 * 100 + 73.0f);
  OctantComposite d(73, 73, 73.0f);
  d.fill(-1.0f);
  G2P_STUF(octant(1), kSide, kSide, d, 0.0f, -73.0f);  // entirely above the first row
  for (std::int64_t p = 1; p <= d.points(); ++p) ASSERT_EQ(d.at(p), -1.0f);
}

TEST(G2pStufTest, HalfwayTargetsRoundAwayFromZero) {
  // Two values on a composite of 10 x 3; a target of 1.5 is point 2, and a
  // column position of 0.5 wraps to 9.5, point 10.
  struct Case {
    float xoff;
    std::vector<float> expected;  // points 1..10
  };
  const Case cases[] = {
      {0.5f, {-1, 11, 12, -1, -1, -1, -1, -1, -1, -1}},
      {-0.5f, {-1, 12, -1, -1, -1, -1, -1, -1, -1, 11}},
      // 1 + 0.4999999 stays just below 1.5 in single precision; 2 + 0.4999999 is 2.5.
      {0.4999999f, {11, -1, 12, -1, -1, -1, -1, -1, -1, -1}},
  };
  const std::vector<float> a{11.0f, 12.0f};
  for (const Case& k : cases) {
    OctantComposite c(10, 3, 10.0f);
    c.fill(-1.0f);
    G2P_STUF(a, 2, 1, c, k.xoff, 0.0f);
    for (int p = 1; p <= 10; ++p) EXPECT_EQ(c.at(p), k.expected[static_cast<size_t>(p - 1)]) << k.xoff << " " << p;
  }
}

// The placement rule point by point: target column (wrapped below column 1)
// plus the row's start, rounded half away from zero; on a composite round
// the globe a point on column 1 also goes to the row's last column.
void plain_g2p_stuf(std::span<const float> a, int nxi, int nyi, OctantComposite& c, float xoff, float yoff) {
  const float nxc = c.nxc_real();
  auto store = [&c](float target, float value) {
    if (!(std::fabs(target) < 1.0e9f)) return;
    const double r = std::round(static_cast<double>(target));
    if (r >= 1.0 && r <= static_cast<double>(c.points())) c.at(static_cast<std::int64_t>(r)) = value;
  };
  std::size_t k = 0;
  for (int j = 1; j <= nyi; ++j) {
    const float row_base = (static_cast<float>(j) + yoff - 1.0f) * nxc;
    for (int i = 1; i <= nxi && k < a.size(); ++i, ++k) {
      const float u = static_cast<float>(i) + xoff;
      store((u < 1.0f ? u + nxc - 1.0f : u) + row_base, a[k]);
      if (c.round_globe() && std::fabs(u - 1.0f) < 0.01f) store(u + row_base + nxc - 1.0f, a[k]);
    }
  }
}

// Whole offsets are placed row by row; every placement equals the rule's.
TEST(G2pStufTest, EveryPlacementEqualsThePointRule) {
  struct Case {
    int nxc, nyc;
    float nxc_real, xoff, yoff;
    std::size_t values;
  };
  const Case cases[] = {
      {289, 145, 289.0f, 0.0f, 0.0f, 5329},    {289, 145, 289.0f, 216.0f, 72.0f, 5329},
      {289, 73, 289.0f, -72.0f, 0.0f, 5329},   {289, 73, 289.0f, -36.0f, 0.0f, 5329},
      {145, 73, 145.0f, 72.0f, 0.0f, 5329},    {73, 73, 73.0f, 0.0f, 36.0f, 5329},
      {73, 73, 73.0f, 0.0f, -73.0f, 5329},     {73, 73, 73.0f, 10.0f, 0.0f, 5329},
      {73, 73, 73.0f, -5.0f, -3.0f, 5329},     {289, 145, 289.0f, 0.0f, 0.0f, 100},
      {10, 3, 10.0f, 0.5f, 0.0f, 2},           {289, 145, 289.0f, 0.25f, 1.5f, 5329},
      {217, 73, 216.5f, 72.0f, 0.0f, 5329},    {289, 145, 289.0f, 72.0f, 0.5f, 5329},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.nxc << "x" << k.nyc << " " << k.nxc_real << " at " << k.xoff << ","
                                      << k.yoff << ", " << k.values << " values");
    std::vector<float> a(k.values);
    for (std::size_t v = 0; v < a.size(); ++v) a[v] = static_cast<float>(v + 1);
    const int side = k.values == 2 ? 2 : kSide;
    OctantComposite got(k.nxc, k.nyc, k.nxc_real), want(k.nxc, k.nyc, k.nxc_real);
    got.fill(-1.0f);
    want.fill(-1.0f);
    G2P_STUF(a, side, k.values == 2 ? 1 : kSide, got, k.xoff, k.yoff);
    plain_g2p_stuf(a, side, k.values == 2 ? 1 : kSide, want, k.xoff, k.yoff);
    for (std::int64_t p = 1; p <= got.points(); ++p) ASSERT_EQ(got.at(p), want.at(p)) << "point " << p;
  }
}

// The expansion as a running position: each inner point lies `pos` minus
// its whole part of the way between the current pair of values, the pair
// moving on whenever the whole part of the position changes.
std::vector<float> plain_thickn(std::span<const float> a, int nx, int ny, int iflag) {
  std::vector<float> b(static_cast<std::size_t>(nx * ny));
  std::size_t used = 0;
  for (int j = 0; j < ny; ++j) {
    const int n = thinned_row_points(j, nx, iflag);
    const float* in = a.data() + used;
    used += static_cast<std::size_t>(n);
    float* out = b.data() + static_cast<std::size_t>(j * nx);
    out[0] = in[0];
    out[nx - 1] = in[n - 1];
    if (n == 1) {
      std::fill(out, out + nx, in[0]);
      continue;
    }
    const float step = static_cast<float>(n - 1) / static_cast<float>(nx - 1);
    float pos = 1.0f + step;
    int r = 1;
    float left = in[0], right = in[1];
    for (int i = 1; i < nx - 1; ++i) {
      out[i] = n == nx ? in[i] : left + (pos - std::trunc(pos)) * (right - left);
      const int whole = static_cast<int>(pos);
      pos += step;
      if (static_cast<int>(pos) != whole) {
        left = right;
        if (r + 1 < n) right = in[++r];
      }
    }
  }
  return b;
}

// Bit for bit, also for NaNs, infinities, signed zeros and subnormals.
TEST(ThicknTest, ExpansionEqualsTheRunningPositionBitForBit) {
  const float specials[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(), -0.0f, 0.0f,
                            std::numeric_limits<float>::denorm_min(), -1.0e-39f, 3.4e38f, -3.4e38f};
  for (int nx : {73, 9}) {
    for (int iflag : {+1, -1}) {
      SCOPED_TRACE(::testing::Message() << nx << " " << iflag);
      std::size_t total = 0;
      for (int j = 0; j < nx; ++j) total += static_cast<std::size_t>(thinned_row_points(j, nx, iflag));
      std::vector<float> a(total);
      for (std::size_t v = 0; v < total; ++v)
        a[v] = v % 13 == 5 ? specials[(v / 13) % std::size(specials)] : static_cast<float>(std::sin(v * 0.37) * 1e3);
      std::vector<float> b(static_cast<std::size_t>(nx * nx));
      ASSERT_EQ(THICKN(a, b, nx, nx, iflag), ThicknStatus::Expanded);
      const std::vector<float> want = plain_thickn(a, nx, nx, iflag);
      ASSERT_EQ(std::memcmp(b.data(), want.data(), b.size() * sizeof(float)), 0);
    }
  }
}

std::array<std::int32_t, 100> kgds_of(std::int32_t w4, std::int32_t w5, std::int32_t w6, std::int32_t w7,
                                      std::int32_t w8, std::int32_t w11) {
  std::array<std::int32_t, 100> k{};
  k[3] = w4, k[4] = w5, k[5] = w6, k[6] = w7, k[7] = w8, k[10] = w11;
  return k;
}

TEST(CompositeDescriptionTest, OctantWordsAreKeptWithReducedLongitudes) {
  KeptGridWords kept{};
  keep_octant_grid_words(kept, 'J', kgds_of(0, 330000, 128, 90000, 190000, 64));
  EXPECT_EQ(kept[1].words, (std::array<std::int32_t, 6>{0, -30000, 128, 90000, -170000, 64}));
  keep_octant_grid_words(kept, 'K', kgds_of(0, 150000, 128, 90000, 240000, 64));
  EXPECT_EQ(kept[2].words, (std::array<std::int32_t, 6>{0, -210000, 128, 90000, -120000, 64}));
  keep_octant_grid_words(kept, 'O', kgds_of(-90000, 150000, 128, 0, 240000, 64));
  EXPECT_EQ(kept[6].words[1], -210000);
  keep_octant_grid_words(kept, 'Q', kgds_of(1, 1, 1, 1, 1, 1));  // no such octant: nothing kept
}

// Octant L (index l) keeps the words 1000 l + 4, + 5, + 6, + 7, + 8, + 11.
KeptGridWords distinct_words() {
  KeptGridWords kept{};
  for (int l = 0; l < 8; ++l)
    kept[static_cast<size_t>(l)].words = {1000 * l + 4, 1000 * l + 5, 1000 * l + 6, 1000 * l + 7, 1000 * l + 8,
                                          1000 * l + 11};
  return kept;
}

TEST(CompositeDescriptionTest, SourceOctantsBySelection) {
  // Sector letters and the octants whose words 4, 5, 6, 7, 8, 11 are taken
  // ("" when no row of the table matches).
  const std::pair<const char*, const char*> cases[] = {
      {"MNOPIJKL", "MMLLMM"}, {"NOPMJKLI", "NNIINN"}, {"OPMNKLIJ", "OOJJOO"}, {"PMNOLIJK", "PPKKPP"},
      {"IJKLMNOP", ""},       {"OPMIJK", "IOOOII"},   {"PMNJKL", "JPPPJJ"},   {"MNOKLI", "KMMMKK"},
      {"NOPLIJ", "LNNNLL"},   {"IJKMNO", ""},         {"IJKL", "LIIILL"},     {"JKLI", "IJJJII"},
      {"KLIJ", "JKKKJJ"},     {"LIJK", "KLLLKK"},     {"MNOP", "PMMMPP"},     {"NOPM", "MNNNMM"},
      {"OPMN", "NOOONN"},     {"PMNO", "OPPPOO"},     {"MNIJ", "NIIINN"},     {"NOJK", "OJJJOO"},
      {"OPKL", "PKKKPP"},     {"PMLI", "MLLLMM"},     {"IJMN", ""},           {"IJK", "KIIIKK"},
      {"JKL", "LJJJLL"},      {"KLI", "IKKKII"},      {"LIJ", "JLLLJJ"},      {"MNO", "OMMMOO"},
      {"NOP", "PNNNPP"},      {"OPM", "MOOOMM"},      {"PMN", "NPPPNN"},      {"IJL", ""},
      {"IJ", "JIIIJJ"},       {"LI", "ILLLII"},       {"MN", "NMMMNN"},       {"PM", "MPPPMM"},
      {"MI", "MIIIMM"},       {"PL", "PLLLPP"},       {"IK", ""},             {"I", "IIIIII"},
      {"N", "NNNNNN"},        {"", ""},
  };
  const KeptGridWords kept = distinct_words();
  const int words[] = {4, 5, 6, 7, 8, 11};
  for (const auto& [sector, sources] : cases) {
    SCOPED_TRACE(sector);
    std::array<std::int32_t, 100> kgds{};
    for (int w : words) kgds[static_cast<size_t>(w - 1)] = 77;
    NullSink log;
    const bool matched = composite_grid_description(std::string(sector) + "        ", kept, 145, 73, kgds, log);
    EXPECT_EQ(matched, std::string(sources).size() == 6);
    for (int k = 0; k < 6; ++k) {
      const std::int32_t want =
          matched ? 1000 * (sources[k] - 'I') + words[k] : 77;
      EXPECT_EQ(kgds[static_cast<size_t>(words[k] - 1)], want) << "word " << words[k];
    }
    EXPECT_EQ(kgds[0], 0);
    EXPECT_EQ(kgds[1], 145);
    EXPECT_EQ(kgds[2], 73);
    EXPECT_EQ(kgds[8], 1250);
    EXPECT_EQ(kgds[9], 1250);
    EXPECT_EQ(kgds[99], 2);
  }
}

TEST(CompositeDescriptionTest, OneOctantPAndItsLogLines) {
  KeptGridWords kept{};
  kept[7].words = {0, 270000, 128, 90000, 360000, 64};  // as decoded, east of 180
  std::array<std::int32_t, 100> kgds{};
  CaptureSink log;
  ASSERT_TRUE(composite_grid_description("P       ", kept, 73, 73, kgds, log));
  EXPECT_EQ(kgds[4], -90000);
  EXPECT_EQ(kgds[7], 0);
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], " OCTANTLNGTH");
  EXPECT_EQ(lines[1], " \"P\" OCTANT");
  EXPECT_EQ(lines[2], " GDS(5) =       -90000");
  EXPECT_EQ(lines[3], " GDS(8) =            0");
  std::string all = " GDS = ";
  for (std::int32_t w : kgds) all += std::string(12 - std::to_string(w).size(), ' ') + std::to_string(w);
  EXPECT_EQ(lines[4], all);
  EXPECT_EQ(lines[4].size(), 7u + 1200u);
}

// First and last points of composites, worked out by hand from the octant
// grids (I to L from the equator, M to P from the south pole, columns from
// 30W, 60E, 150E, 120W; 72 intervals of 1.25 degrees an octant).
TEST(CompositeLayoutTest, FirstAndLastPointsOfUsableLayouts) {
  struct Case {
    std::vector<std::string> records;
    std::int32_t la1, lo1, la2, lo2;
    bool round_globe;
  };
  const Case cases[] = {
      {{"1 WAFS", "K1 1"}, 0, -210000, 90000, -120000, false},
      {{"2 WAFS", "J2 1", "I1 1"}, 0, -30000, 90000, 150000, false},
      {{"2 WAFS", "I1 2", "M1 1"}, -90000, -30000, 90000, 60000, false},
      {{"4 WAFS", "L4 1", "K3 1", "J2 1", "I1 1"}, 0, -30000, 90000, -30000, true},
      {{"6 WAFS", "I3 2", "K1 2", "O1 1", "L2 2", "M3 1", "P2 1"}, -90000, -210000, 90000, 60000, false},
      {{"8 WAFS", "N1 1", "O2 1", "P3 1", "M0 1", "J1 2", "K2 2", "L3 2", "I4 2"}, -90000, 60000, 90000, 60000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.records[1]);
    OctantSelection sel;
    ASSERT_EQ(parse_octant_selection(c.records, sel), SelectionStatus::Read);
    CompositeLayout layout;
    ASSERT_EQ(composite_layout(sel, layout), std::nullopt);
    EXPECT_EQ((std::vector<std::int32_t>{layout.la1, layout.lo1, layout.la2, layout.lo2}),
              (std::vector<std::int32_t>{c.la1, c.lo1, c.la2, c.lo2}));
    EXPECT_EQ(layout.round_globe, c.round_globe);
    const std::int32_t same[4] = {c.la1, c.lo1 + 360000, c.la2, c.lo2 - 360000};
    EXPECT_TRUE(describes_layout(same, layout));
    const std::int32_t other_first[4] = {c.la1, c.lo1 + 90000, c.la2, c.lo2};
    EXPECT_FALSE(describes_layout(other_first, layout));
  }
  // Word 8 of a composite round the globe is not compared: the eight-octant
  // table row, which gives the first octant's eastern edge there, is kept.
  OctantSelection eight;
  ASSERT_EQ(parse_octant_selection({"8 WAFS", "M1 1", "N2 1", "O3 1", "P4 1", "I1 2", "J2 2", "K3 2", "L4 2"}, eight),
            SelectionStatus::Read);
  CompositeLayout layout;
  ASSERT_EQ(composite_layout(eight, layout), std::nullopt);
  const std::int32_t table_row[4] = {-90000, -30000, 90000, 60000};
  EXPECT_TRUE(describes_layout(table_row, layout));
}

// Selections whose octants leave points of the composite uncovered: an
// octant covers 73 rows and 73 columns from its offsets, its neighbours
// share its edge row and column, and round the globe column 289 repeats
// column 1. The uncovered points, counted by hand, and the first of them
// row by row from the composite's first point.
TEST(CompositeLayoutTest, SelectionsLeavingPointsUncoveredHaveNoLayout) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      // Rows 1-72 (the southern hemisphere) of a 73 x 145 composite.
      {{"1 WAFS", "I1 2"}, "5256 POINTS IN NO OCTANT, THE FIRST AT ROW 1 COLUMN 1"},
      // Columns 1-72 of a 145 x 73 composite.
      {{"1 WAFS", "I2 1"}, "5256 POINTS IN NO OCTANT, THE FIRST AT ROW 1 COLUMN 1"},
      // 145 x 145 on the diagonal: rows 1-72 of columns 74-145 and rows
      // 74-145 of columns 1-72; row 73 is M's last and J's first.
      {{"2 WAFS", "M1 1", "J2 2"}, "10368 POINTS IN NO OCTANT, THE FIRST AT ROW 1 COLUMN 74"},
      // Columns 74-144 between I (1-73) and K (145-217).
      {{"2 WAFS", "I1 1", "K3 1"}, "5183 POINTS IN NO OCTANT, THE FIRST AT ROW 1 COLUMN 74"},
      // J's place north of N: rows 74-145 of columns 74-145.
      {{"3 WAFS", "M1 1", "N2 1", "I1 2"}, "5184 POINTS IN NO OCTANT, THE FIRST AT ROW 74 COLUMN 74"},
      // Round the globe without K and L: rows 74-145 of columns 146-288
      // (column 289 repeats I's column 1).
      {{"6 WAFS", "M1 1", "N2 1", "O3 1", "P4 1", "I1 2", "J2 2"},
       "10296 POINTS IN NO OCTANT, THE FIRST AT ROW 74 COLUMN 146"},
      // Round the globe from 60E with M wrapped to the east end, K and L
      // missing: rows 74-145 of columns 74-216.
      {{"6 WAFS", "N1 1", "O2 1", "P3 1", "M0 1", "J1 2", "I4 2"},
       "10296 POINTS IN NO OCTANT, THE FIRST AT ROW 74 COLUMN 74"},
  };
  for (const auto& [records, reason] : cases) {
    SCOPED_TRACE(records[1]);
    OctantSelection sel;
    ASSERT_EQ(parse_octant_selection(records, sel), SelectionStatus::Read);
    CompositeLayout layout;
    EXPECT_EQ(composite_layout(sel, layout), reason);
  }
}

}  // namespace
}  // namespace ingest
