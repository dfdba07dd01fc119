#include "gridfile/wrtgrd.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <functional>
#include <bit>
#include <filesystem>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "collected_store.hpp"
#include "console/stop.hpp"
#include "gridfile/layout.hpp"
#include "gridfile/pack_ahead.hpp"
#include "gridfile/wrtgrd_passes.hpp"
#include "reference_reader.hpp"
#include "scratch.hpp"

namespace ingest {
namespace {

using test::RefGrid;
using test::RefGridFile;

std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

const char* width_name(wrtgrd_passes::Width w) {
  switch (w) {
    case wrtgrd_passes::Width::avx512:
      return "AVX-512";
    case wrtgrd_passes::Width::avx2:
      return "AVX2";
    case wrtgrd_passes::Width::plain:
      break;
  }
  return "plain";
}

// The packing rule written out plainly, one point after the other, as a
// second opinion on the packer: the records it writes (RECL bytes each) and
// the decoded value it keeps for every point.
struct Oracle {
  std::string records;
  std::vector<float> prev;
};

// `reciprocal`: the collected form's step, (GRX - GRN) times the
// single-precision 1/178, with multiplications by its reciprocal.
Oracle oracle_pack(std::vector<float> a, int nx, int ny, float scale, int recl, bool reciprocal = false) {
  const long npts = long(nx) * ny;
  float grx = -9.9E20f, grn = 9.9E20f, amin = 9.9E31f;
  long nzero = 0;
  float rowref = a[0] * scale;
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      const long k = long(j) * nx + i;
      if (scale < 0.99999f || scale > 1.00001f) a[k] = a[k] * scale;
      amin = std::min(amin, a[k]);
      if (k == 0) continue;
      double d;
      if (i == 0) {
        d = double(a[k]) - double(rowref);
        rowref = a[k];
      } else {
        d = double(a[k]) - double(a[k - 1]);
      }
      grn = std::min(grn, float(d));
      grx = std::max(grx, float(d));
      if (std::fabs(d) < 1E-20f) ++nzero;
    }
  if (nzero > npts / 5 && double(grx) * double(grn) < 0) {
    if (std::fabs(grx) > std::fabs(grn)) grn = -grx;
    else if (std::fabs(grn) > std::fabs(grx)) grx = -grn;
  }
  grx = std::bit_cast<float>((bits(grx) & ~0xFFu) | 0x41u);
  grn = std::bit_cast<float>((bits(grn) & ~0xFFu) | 0x61u);
  if (double(grx) - double(grn) < double(1E-25f)) grn = float(double(grx) - double(1E-25f));
  const float range = reciprocal ? float((double(grx) - double(grn)) * double(0.0056179776f))
                                 : float((double(grx) - double(grn)) / 178);
  const float rinv = float(1.0 / double(range));
  // x / RANGE, or x * RINV in the collected form.
  auto per_step = [&](double x) { return reciprocal ? x * double(rinv) : x / double(range); };
  const double half = double(range) * double(0.4999999f);
  const float thresh = float(std::fabs(half));
  const float fs = float(half - double(grn));
  const float afirst = float(double(amin) + double(range) * std::trunc(per_step(half + double(a[0]) - double(amin))));

  Oracle out;
  std::vector<std::uint8_t> rec(std::size_t(recl), 0);
  auto put32 = [&](std::size_t at, float v) {
    const std::uint32_t u = bits(v);
    for (int b = 0; b < 4; ++b) rec[at + std::size_t(b)] = std::uint8_t(u >> (8 * b));
  };
  put32(0, afirst);
  put32(4, grx);
  put32(8, grn);
  int count = 12, word_at = 12;
  bool odd = true;
  int word = 0;
  float prev = afirst, rowstart = afirst;
  for (int j = 0; j < ny; ++j) {
    prev = rowstart;
    for (int i = 0; i < nx; ++i) {
      const long k = long(j) * nx + i;
      const double d = double(a[k]) - double(prev);
      int c;
      if (std::fabs(d) < double(thresh)) {
        c = 180;
      } else {
        c = int(per_step(d + double(fs)));
        c = std::max(0, std::min(178, c));
        prev = float(double(c) * double(range) + double(prev) + double(grn));
      }
      if (i == 0) rowstart = prev;
      out.prev.push_back(prev);
      if (odd) {
        word = c * 181;
      } else {
        word += c;
      }
      rec[std::size_t(word_at)] = std::uint8_t(word);
      rec[std::size_t(word_at) + 1] = std::uint8_t(word >> 8);
      if (!odd) word_at += 2;
      odd = !odd;
      ++count;
      if (count == recl || k == npts - 1) {
        out.records.append(rec.begin(), rec.end());
        std::fill(rec.begin(), rec.end(), 0);
        count = 0;
        word_at = 0;
        odd = true;
      }
    }
  }
  return out;
}

// Packs with code_grid into memory: the records as one string.
std::string pack(std::vector<float>& a, int nx, int ny, float scale, int recl, PackingValues* pv_out = nullptr,
                 PackingStep step = PackingStep::divide) {
  const PackingValues pv = choose_packing(a, nx, ny, scale, step);
  if (pv_out) *pv_out = pv;
  std::vector<std::uint8_t> work(coding_work_bytes(nx, ny, recl));
  const std::int32_t records = code_grid(a, nx, ny, pv, recl, work);
  return std::string(work.begin(), work.begin() + static_cast<std::ptrdiff_t>(records) * recl);
}

struct Worked {
  const char* name;
  std::vector<float> a;
  int nx, ny;
  std::uint32_t afirst, grx, grn;
  std::vector<int> codes;
  std::vector<std::uint16_t> words;
};

TEST(WrtgrdTest, WorkedExamplesGiveTheStatedBytes) {
  const std::vector<Worked> cases = {
      {"plain", {1, 2, 3, 3}, 2, 2, 0x3F800000, 0x40000041, 0x00000061, {180, 89, 178, 180}, {32669, 32398}},
      {"symmetric", {0, 1, -1, 0, 0, 0}, 3, 2, 0xBC37EF18, 0x40000041, 0xC0000061, {180, 134, 0, 180, 180, 180},
       {32714, 180, 32760}},
      {"constant odd", {5, 5, 5}, 3, 1, 0x40A00000, 0x00000041, 0x95F79688, {180, 180, 180}, {32760, 32580}},
      // The symmetric range at its threshold: 5 x 4 grids whose differences
      // run from GRN -2 (2 after 4) to GRX 3 (4 after 1). With 5 zero
      // differences among the 20 points, more than a fifth, GRN becomes -3:
      // RANGE 6/178, FS = RANGE/2 + 3, the 1 after AFIRST 0 codes 119.
      {"symmetric, five zeros in twenty",
       {0, 1, 1, 4, 2, 1, 1, 2, 2, 3, 1, 2, 3, 3, 4, 2, 3, 4, 5, 6}, 5, 4, 0x00000000, 0x40400041, 0xC0400061,
       {180, 119, 180, 178, 29, 119, 180, 118, 180, 119, 180, 118, 119, 180, 119, 118, 119, 119, 118, 119},
       {32699, 32758, 5368, 32698, 32699, 32698, 21719, 21657, 21658, 21477}},
      // One point changed: 4 zero differences, a fifth exactly, keep GRN -2:
      // RANGE 5/178, FS = RANGE/2 + 2, the same 1 codes 107.
      {"not symmetric, four zeros in twenty",
       {0, 1, 1, 4, 2, 1, 1, 2, 2, 3, 1, 2, 3, 5, 4, 2, 3, 4, 5, 6}, 5, 4, 0x00000000, 0x40400041, 0xC0000061,
       {180, 107, 180, 178, 0, 107, 180, 107, 180, 106, 180, 107, 106, 143, 35, 107, 106, 107, 107, 107},
       {32687, 32758, 107, 32687, 32686, 32687, 19329, 6442, 19293, 19474}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<float> a = c.a;
    const std::string rec = pack(a, c.nx, c.ny, 1.0f, 2012);
    ASSERT_EQ(rec.size(), 2012u);
    const RefGrid g = RefGridFile::decode(rec, 2012, c.nx, c.ny);
    EXPECT_EQ(bits(g.afirst), c.afirst);
    EXPECT_EQ(bits(g.grx), c.grx);
    EXPECT_EQ(bits(g.grn), c.grn);
    EXPECT_EQ(g.codes, c.codes);
    EXPECT_EQ(g.words, c.words);
    // Nothing after the last word.
    EXPECT_EQ(rec.find_first_not_of('\0', 12 + 2 * c.words.size()), std::string::npos);
    // The reader's values are the packer's own decoded values.
    EXPECT_EQ(g.values, oracle_pack(c.a, c.nx, c.ny, 1.0f, 2012).prev);
  }
}

TEST(WrtgrdTest, WorkedExampleDecodesToTheInputWithinHalfAStep) {
  std::vector<float> a = {1, 2, 3, 3};
  const std::string rec = pack(a, 2, 2, 1.0f, 2012);
  const RefGrid g = RefGridFile::decode(rec, 2012, 2, 2);
  const float range = float((double(g.grx) - double(g.grn)) / 178);
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(g.values[std::size_t(k)], a[std::size_t(k)], range / 2) << k;
  EXPECT_EQ(g.values[0], 1.0f);
}

enum class Shape { Smooth, FlatBothSigns, OneSignMostlyZero, Noise, Steep };

std::vector<float> make_field(Shape shape, int nx, int ny, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::vector<float> f(std::size_t(nx) * std::size_t(ny));
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      float& v = f[std::size_t(j) * std::size_t(nx) + std::size_t(i)];
      switch (shape) {
        case Shape::Smooth:
          v = 250.0f + 30.0f * std::sin(0.05f * float(i)) * std::cos(0.04f * float(j)) + 0.2f * u(rng);
          break;
        case Shape::FlatBothSigns:  // mostly zero with rain-like patches
          v = u(rng) > 0.7f ? 5.0f * (u(rng) + 1.0f) : 0.0f;
          break;
        case Shape::OneSignMostlyZero:  // a staircase that only climbs
          v = float((i + j) / 7);
          break;
        case Shape::Noise:
          v = 1000.0f * u(rng);
          break;
        case Shape::Steep:
          v = 1e5f * float(i) - 3e4f * float(j) + u(rng);
          break;
      }
    }
  return f;
}

struct FieldCase {
  const char* name;
  Shape shape;
  int nx, ny;
  float scale;
};

// The packer agrees byte for byte with the plain rule, whatever the grid's
// shape, size (rows in and out of the packer's groups, one column, odd point
// counts, one or many records) and scale.
TEST(WrtgrdTest, PackerMatchesThePlainRuleByteForByte) {
  const std::vector<FieldCase> cases = {
      {"smooth 100x50 two full records", Shape::Smooth, 100, 50, 1.0f},
      {"smooth 5001 points", Shape::Smooth, 1667, 3, 1.0f},
      {"smooth 5001 one row", Shape::Smooth, 5001, 1, 1.0f},
      {"flat both signs", Shape::FlatBothSigns, 61, 43, 1.0f},
      {"one sign mostly zero", Shape::OneSignMostlyZero, 37, 29, 1.0f},
      {"noise", Shape::Noise, 250, 17, 1.0f},
      {"steep", Shape::Steep, 9, 300, 1.0f},
      {"one column", Shape::Smooth, 1, 1000, 1.0f},
      {"scaled by 100", Shape::Smooth, 123, 45, 100.0f},
      {"scaled by 0.01", Shape::Noise, 77, 31, 0.01f},
      {"large, many records", Shape::Smooth, 700, 413, 1.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const GridGeometry g = grid_geometry(std::int64_t(c.nx) * c.ny);
    const std::vector<float> field = make_field(c.shape, c.nx, c.ny, 7);
    std::vector<float> a = field;
    const std::string got = pack(a, c.nx, c.ny, c.scale, g.recl);
    const Oracle want = oracle_pack(field, c.nx, c.ny, c.scale, g.recl);
    ASSERT_EQ(got.size(), want.records.size());
    EXPECT_EQ(got.size(), std::size_t(g.k) * std::size_t(g.recl));
    EXPECT_TRUE(got == want.records);
    const RefGrid r = RefGridFile::decode(got, g.recl, c.nx, c.ny);
    EXPECT_EQ(r.values, want.prev);
  }
}

// The collected form's step: the same agreement with its own plain rule, and
// the step it stores differs from the shared form's by rounding only.
TEST(WrtgrdTest, CollectedPackerMatchesItsPlainRuleByteForByte) {
  const std::vector<FieldCase> cases = {
      {"smooth composite", Shape::Smooth, 289, 145, 1.0f},
      {"noise", Shape::Noise, 73, 73, 1.0f},
      {"flat both signs", Shape::FlatBothSigns, 145, 73, 1.0f},
      {"steep scaled", Shape::Steep, 73, 37, 0.01f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const GridGeometry g = grid_geometry(std::int64_t(c.nx) * c.ny, kCollectedStore);
    const std::vector<float> field = make_field(c.shape, c.nx, c.ny, 11);
    std::vector<float> a = field;
    PackingValues pv;
    const std::string got = pack(a, c.nx, c.ny, c.scale, g.recl, &pv, PackingStep::reciprocal);
    const Oracle want = oracle_pack(field, c.nx, c.ny, c.scale, g.recl, true);
    EXPECT_EQ(got.size(), std::size_t(g.k) * std::size_t(g.recl));
    EXPECT_TRUE(got == want.records);
    EXPECT_EQ(pv.rinv, float(1.0 / double(pv.range)));
    const float shared = float((double(pv.grx) - double(pv.grn)) / 178);
    EXPECT_LE(std::fabs(pv.range - shared), std::nextafter(shared, 1e30f) - shared);
  }
}

// WRTGR3 takes its points from the three segments (point 16001 is the first
// of segment 2) and scales them there, as WRTGRD's collected form does with
// one array; it writes no log lines.
TEST(WrtgrdTest, SegmentedGridPacksAsOneArray) {
  test::ScratchDir dir;
  dir.enter();
  for (const auto& [nx, ny] : {std::pair{160, 100}, std::pair{289, 145}, std::pair{73, 73}}) {
    SCOPED_TRACE(nx * ny);
    const GridGeometry g = grid_geometry(std::int64_t(nx) * ny, kCollectedStore);
    const std::vector<float> field = make_field(Shape::Smooth, nx, ny, 5);
    std::array<std::vector<float>, 3> seg;
    for (auto& s : seg) s.assign(16000, -1.0f);
    for (std::size_t p = 0; p < field.size(); ++p) seg[p / 16000][p % 16000] = field[p];
    const GridSegments segments{seg[0], seg[1], seg[2]};

    DirectFile unit;
    ASSERT_EQ(unit.open("SEG.DAT", g.recl, OpenMode::OpenOrCreate), 0);
    std::vector<std::uint8_t> words;
    CaptureSink con, log;
    std::int32_t irec = 1;
    (void)WRTGR3(segments, nx, ny, 10.0f, unit, irec, g.recl, words, Io{con, log}, kCollectedStore);
    unit.close();
    EXPECT_EQ(log.bytes() + con.bytes(), "");

    std::vector<float> scaled = field;
    for (float& v : scaled) v *= 10.0f;
    std::vector<float> one = scaled;
    const std::string want = pack(one, nx, ny, 1.0f, g.recl, nullptr, PackingStep::reciprocal);
    const std::string got = dir.read("SEG.DAT");
    EXPECT_TRUE(got.substr(0, want.size()) == want);
    for (std::size_t p = 0; p < 48000; ++p) {
      const float expect = p < scaled.size() ? scaled[p] : -1.0f;
      ASSERT_EQ(seg[p / 16000][p % 16000], expect) << p;
    }
    std::filesystem::remove("SEG.DAT");
  }
  // Segments too short for their share of the points are refused.
  std::vector<float> a(16000), b(10), c(16000);
  EXPECT_THROW((void)gather_segments(GridSegments{a, b, c}, 16011), std::invalid_argument);
  EXPECT_EQ(gather_segments(GridSegments{a, b, c}, 16010).size(), 16010u);
  EXPECT_THROW((void)gather_segments(GridSegments{c, c, c}, 48001), std::invalid_argument);
}

// Decoded values lie within half a step of the input wherever the code was
// not at an end of its range.
TEST(WrtgrdTest, RandomFieldsDecodeWithinHalfAStep) {
  for (unsigned seed = 1; seed <= 4; ++seed) {
    for (Shape shape : {Shape::Smooth, Shape::Noise, Shape::FlatBothSigns}) {
      const int nx = 97, ny = 61;
      const std::vector<float> field = make_field(shape, nx, ny, seed);
      std::vector<float> a = field;
      const GridGeometry g = grid_geometry(nx * ny);
      const RefGrid r = RefGridFile::decode(pack(a, nx, ny, 1.0f, g.recl), g.recl, nx, ny);
      const float range = float((double(r.grx) - double(r.grn)) / 178);
      long checked = 0;
      for (std::size_t k = 0; k < field.size(); ++k) {
        if (r.codes[k] == 0 || r.codes[k] == 178) continue;
        const float ulp = std::nextafter(std::fabs(field[k]), 1e30f) - std::fabs(field[k]);
        const float tol = range * 0.5f + 2 * ulp;
        ASSERT_LE(std::fabs(r.values[k] - field[k]), tol) << "seed " << seed << " point " << k;
        ++checked;
      }
      EXPECT_GT(checked, long(field.size()) / 2);
    }
  }
}

TEST(WrtgrdTest, MultiRecordLayout) {
  // 5001 points: RECL 2508; the first record holds 2496 codes after the
  // three reals, the second the other 2505, its last word c*181.
  const int nx = 5001, ny = 1;
  const GridGeometry g = grid_geometry(nx);
  ASSERT_EQ(g.recl, 2508);
  std::vector<float> a = make_field(Shape::Noise, nx, ny, 3);
  const std::string rec = pack(a, nx, ny, 1.0f, g.recl);
  ASSERT_EQ(rec.size(), 2u * 2508u);
  const RefGrid r = RefGridFile::decode(rec, g.recl, nx, ny);
  // Word 1248 is the first word of record 2 and holds codes 2497 and 2498.
  EXPECT_EQ(r.words[1248], r.codes[2496] * 181 + r.codes[2497]);
  const std::size_t last = 2508 + 2 * 1252;  // word 1253 of record 2
  EXPECT_EQ(std::uint8_t(rec[last]) | std::uint8_t(rec[last + 1]) << 8, r.codes[5000] * 181);
  EXPECT_EQ(rec.find_first_not_of('\0', last + 2), std::string::npos);
}

TEST(WrtgrdTest, ConstantFieldCodesNoChangeEverywhere) {
  std::vector<float> a(300, -12.5f);
  PackingValues pv;
  const std::string rec = pack(a, 20, 15, 1.0f, 2012, &pv);
  const RefGrid r = RefGridFile::decode(rec, 2012, 20, 15);
  EXPECT_EQ(pv.afirst, -12.5f);
  EXPECT_EQ(bits(r.grn), 0x95F79688u);
  for (int c : r.codes) ASSERT_EQ(c, 180);
  for (float v : r.values) ASSERT_EQ(v, -12.5f);
}

TEST(WrtgrdTest, ScaleMultipliesInPlaceOnlyWhenNotOne) {
  const std::vector<float> field = make_field(Shape::Smooth, 10, 10, 1);
  for (float scale : {1.0f, 1.000005f}) {
    std::vector<float> a = field;
    (void)choose_packing(a, 10, 10, scale);
    EXPECT_EQ(a, field) << scale;
  }
  std::vector<float> a = field;
  (void)choose_packing(a, 10, 10, 100.0f);
  for (std::size_t k = 0; k < a.size(); ++k) ASSERT_EQ(a[k], field[k] * 100.0f);
}

// Values that are not finite are packed as the field's finite extremes: one
// +inf no longer makes the rest of its row decode infinite, and every other
// point decodes within half a step of its value.
TEST(WrtgrdTest, NonFiniteValuesArePackedAsTheFieldsFiniteExtremes) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<float> a = {10, 11, inf, 13, 14, 15, 16, -inf, 18, nan, 20, 21};
  const std::vector<float> as_packed = {10, 11, 21, 13, 14, 15, 16, 10, 18, 10, 20, 21};
  const RefGrid r = RefGridFile::decode(pack(a, 6, 2, 1.0f, 2012), 2012, 6, 2);
  const float range = float((double(r.grx) - double(r.grn)) / 178);
  for (std::size_t k = 0; k < as_packed.size(); ++k) {
    EXPECT_TRUE(std::isfinite(r.values[k])) << k;
    EXPECT_NEAR(r.values[k], as_packed[k], range / 2 + 1e-5f) << k;
  }
}

// Grids the plain rule cannot code (a zero or endless step) get a positive,
// finite step; the file still decodes by the same rule.
TEST(WrtgrdTest, DegenerateGridsGetAPositiveFiniteStep) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    std::vector<float> a;
    int nx, ny;
    bool decodes_exactly;
  };
  std::vector<float> ramp;
  for (int i = 0; i < 50; ++i) ramp.push_back(1000.0f * float(i));
  std::vector<float> big_ramp;
  for (int i = 0; i < 50; ++i) big_ramp.push_back(3.0e30f * float(i));
  const std::vector<Case> cases = {
      {"one point", {7.25f}, 1, 1, true},
      {"ramp of equal large steps", ramp, 50, 1, false},
      {"ramp near the float limit", big_ramp, 10, 5, false},
      {"extremes", {3.0e38f, -3.0e38f, 3.0e38f, -3.0e38f}, 2, 2, false},
      {"infinities", {1.0f, inf, -inf, 2.0f, 3.0f, 4.0f}, 3, 2, false},
      {"not a number", {nan, 1.0f, 2.0f, nan}, 2, 2, false},
      {"all not a number", {nan, nan, nan}, 3, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<float> a = c.a;
    PackingValues pv;
    const std::string rec = pack(a, c.nx, c.ny, 1.0f, 2012, &pv);
    const RefGrid r = RefGridFile::decode(rec, 2012, c.nx, c.ny);
    const float range = float((double(r.grx) - double(r.grn)) / 178);
    EXPECT_GT(range, 0.0f);
    EXPECT_TRUE(std::isfinite(range));
    EXPECT_TRUE(std::isfinite(r.afirst));
    EXPECT_EQ(bits(r.grx) & 0xFF, 0x41u);
    for (std::size_t k = 0; k < r.values.size(); ++k) EXPECT_TRUE(std::isfinite(r.values[k])) << k;
    if (c.decodes_exactly) {
      EXPECT_EQ(r.values, c.a);
    }
  }
  // The ramp decodes within half a step: its step lies inside the range.
  std::vector<float> a = ramp;
  const RefGrid r = RefGridFile::decode(pack(a, 50, 1, 1.0f, 2012), 2012, 50, 1);
  const float range = float((double(r.grx) - double(r.grn)) / 178);
  EXPECT_EQ(bits(r.grx), 0x447A0041u);
  EXPECT_EQ(r.grn, float(double(r.grx) - double(r.grx) * 0x1p-15));
  for (std::size_t k = 0; k < ramp.size(); ++k) EXPECT_NEAR(r.values[k], ramp[k], range / 2 + 1e-4f) << k;
}

// WRTGRD's two passes written plainly, one value after the other, with every
// degenerate case the packer settles: the reference the packer's passes,
// which work on several rows and values at a time, must equal bit for bit.
struct PlainPacked {
  std::string records;
  std::vector<float> scaled;  // the array after the first pass
  PackingValues pv;
};

PlainPacked plain_pack(std::vector<float> a, int nx, int ny, float scale, int recl, PackingStep step) {
  const long npts = long(nx) * ny;
  const bool reciprocal = step == PackingStep::reciprocal;
  float rowref = a[0] * scale;
  if (scale < 0.99999f || scale > 1.00001f)
    for (long k = 0; k < npts; ++k) a[std::size_t(k)] *= scale;
  bool finite = true, any = false;
  float flo = 0.0f, fhi = 0.0f;
  for (long k = 0; k < npts; ++k) {
    const float v = a[std::size_t(k)];
    if (!std::isfinite(v)) {
      finite = false;
      continue;
    }
    flo = any ? std::min(flo, v) : v;
    fhi = any ? std::max(fhi, v) : v;
    any = true;
  }
  if (!finite)
    for (long k = 0; k < npts; ++k) {
      float& v = a[std::size_t(k)];
      if (!std::isfinite(v)) v = v == std::numeric_limits<float>::infinity() ? fhi : flo;
    }
  if (!std::isfinite(rowref)) rowref = a[0];
  float amin = 9.9E31f;
  double grx = double(-9.9E20f), grn = double(9.9E20f);
  long nzero = 0, ndiff = 0;
  auto take = [&](double d) {
    if (d < grn) grn = d;
    if (d > grx) grx = d;
    if (std::fabs(d) < double(1E-20f)) ++nzero;
    if (d == d) ++ndiff;
  };
  for (int j = 0; j < ny; ++j) {
    const float* row = a.data() + std::size_t(j) * std::size_t(nx);
    for (int i = 0; i < nx; ++i)
      if (row[i] < amin) amin = row[i];
    if (j > 0) {
      take(double(row[0]) - double(rowref));
      rowref = row[0];
    }
    for (int i = 1; i < nx; ++i) take(double(row[i]) - double(row[i - 1]));
  }
  if (ndiff == 0) grx = grn = 0.0;
  grx = std::fmin(grx, double(FLT_MAX));
  grn = std::fmax(grn, -double(FLT_MAX));
  float fgrx = float(grx), fgrn = float(grn);
  if (nzero > npts / 5 && double(fgrx) * double(fgrn) < 0.0) {
    if (std::fabs(fgrx) > std::fabs(fgrn)) fgrn = -fgrx;
    else if (std::fabs(fgrn) > std::fabs(fgrx)) fgrx = -fgrn;
  }
  fgrx = std::bit_cast<float>((bits(fgrx) & ~0xFFu) | 0x41u);
  fgrn = std::bit_cast<float>((bits(fgrn) & ~0xFFu) | 0x61u);
  if (double(fgrx) - double(fgrn) < double(1E-25f)) fgrn = float(double(fgrx) - double(1E-25f));
  auto range_of = [&](float x, float n) {
    const double spread = double(x) - double(n);
    return float(reciprocal ? spread * double(0.0056179776f) : spread / 178.0);
  };
  float range = range_of(fgrx, fgrn);
  if (!(range > 0.0f)) {
    fgrn = float(std::fmax(double(fgrx) - std::fabs(double(fgrx)) * 0x1p-15, -double(FLT_MAX)));
    range = range_of(fgrx, fgrn);
  }
  const float rinv = float(1.0 / double(range));
  const double half = double(range) * double(0.4999999f);
  const double lift = half + double(a[0]) - double(amin);
  const double steps = std::trunc(reciprocal ? lift * double(rinv) : lift / double(range));
  float afirst = float(double(amin) + double(range) * steps);
  if (!std::isfinite(afirst)) afirst = std::isfinite(amin) ? amin : 0.0f;

  PlainPacked out;
  out.pv = PackingValues{afirst, fgrn, fgrx, range, rinv, step};
  const double thresh = float(std::fabs(half));
  const double fs = float(half - double(fgrn));
  std::vector<std::uint8_t> codes;
  double rowstart = afirst;
  for (int j = 0; j < ny; ++j) {
    double prev = rowstart;
    for (int i = 0; i < nx; ++i) {
      const double d = double(a[std::size_t(j) * std::size_t(nx) + std::size_t(i)]) - prev;
      const double q = reciprocal ? (d + fs) * double(rinv) : (d + fs) / double(range);
      const double c = q >= 178 ? 178 : (q >= 1.0 ? std::trunc(q) : 0.0);
      const double next = float((c * double(range) + prev) + double(fgrn));
      const bool same = std::fabs(d) < thresh;
      codes.push_back(same ? 180 : std::uint8_t(c));
      if (!same) prev = next;
      if (i == 0) rowstart = prev;
    }
  }
  // Three reals, then the codes in pairs c1*181 + c2, record after record.
  std::vector<std::uint8_t> bytes(12);
  for (int b = 0; b < 4; ++b) {
    bytes[std::size_t(b)] = std::uint8_t(bits(afirst) >> (8 * b));
    bytes[std::size_t(4 + b)] = std::uint8_t(bits(fgrx) >> (8 * b));
    bytes[std::size_t(8 + b)] = std::uint8_t(bits(fgrn) >> (8 * b));
  }
  std::size_t k = 0;
  while (k < codes.size()) {
    const std::size_t room = std::size_t(recl) - bytes.size() % std::size_t(recl);
    const std::size_t take = std::min(room, codes.size() - k);
    for (std::size_t m = 0; m < take; m += 2) {
      const unsigned w = codes[k + m] * 181u + (m + 1 < take ? codes[k + m + 1] : 0u);
      bytes.push_back(std::uint8_t(w));
      bytes.push_back(std::uint8_t(w >> 8));
    }
    k += take;
    bytes.resize((bytes.size() + std::size_t(recl) - 1) / std::size_t(recl) * std::size_t(recl), 0);
  }
  out.records.assign(bytes.begin(), bytes.end());
  out.scaled = std::move(a);
  return out;
}

struct HostileGrid {
  const char* name;
  int nx, ny;
  std::function<float(int i, int j)> value;
  float scale = 1.0f;
};

// The packer's passes, in every form the machine has, agree with the plain
// passes bit for bit on grids made to break them: values that are not
// numbers, infinities, zeros of both signs where the sign decides GRX or
// GRN, denormals, constant and ramp fields, one column, one row, widths and
// heights about the packer's blocks, and the largest grid a file takes.
TEST(WrtgrdTest, PackerPassesEqualThePlainPassesOnHostileGrids) {
  const wrtgrd_passes::Width machine = wrtgrd_passes::width_in_use();
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float tiny = std::numeric_limits<float>::denorm_min();
  const std::vector<float> specials = {nan, inf, -inf, 0.0f, -0.0f, tiny, -tiny, 3 * tiny, 1e-39f, -2e-38f,
                                       FLT_MAX, -FLT_MAX, 1.0f, -1.0f, 273.15f, 1e20f};
  auto hash = [](int i, int j) { return (unsigned(i) * 2654435761u) ^ (unsigned(j) * 40503u + 0x9E37u); };
  auto smooth = [](int i, int j) { return 250.0f + 30.0f * std::sin(0.05f * float(i)) * std::cos(0.04f * float(j)); };
  const std::vector<HostileGrid> grids = {
      {"specials everywhere", 67, 45, [&](int i, int j) { return specials[hash(i, j) % specials.size()]; }},
      {"not a number in a smooth field", 130, 70,
       [&](int i, int j) { return hash(i, j) % 37 == 0 ? nan : smooth(i, j); }},
      {"infinities of both signs", 97, 33,
       [&](int i, int j) { return hash(i, j) % 29 == 0 ? (i % 2 ? inf : -inf) : smooth(i, j); }},
      {"all not a number", 9, 40, [&](int, int) { return nan; }},
      {"all infinite", 40, 9, [&](int, int) { return inf; }},
      {"a climbing ramp after -0 (GRN -0)", 50, 3,
       [](int i, int j) { return i == 1 && j == 0 ? -0.0f : float(i + j); }},
      {"a falling ramp after -0 (GRX -0)", 50, 3,
       [](int i, int j) { return i == 1 && j == 0 ? -0.0f : -float(i + j); }},
      // The -0 difference comes first, a +0 difference at the row's end.
      {"-0 then +0 climbing (GRN -0)", 6, 2,
       [](int i, int j) { return std::array{0.0f, -0.0f, 1.0f, 2.0f, 3.0f, 3.0f}[std::size_t(i)] + float(j); }},
      {"-0 then +0 falling (GRX -0)", 6, 2,
       [](int i, int j) { return std::array{0.0f, -0.0f, -1.0f, -2.0f, -3.0f, -3.0f}[std::size_t(i)] - float(j); }},
      {"-0 down the first column", 5, 70, [](int i, int j) { return i == 0 ? (j % 2 ? -0.0f : 0.0f) : float(i); }},
      {"zeros of both signs", 33, 33, [&](int i, int j) { return hash(i, j) % 2 ? -0.0f : 0.0f; }},
      {"denormals", 71, 35, [&](int i, int j) { return float(hash(i, j) % 50) * tiny; }},
      {"denormals and zeros of both signs", 64, 65,
       [&](int i, int j) { return hash(i, j) % 3 == 0 ? -0.0f : float(int(hash(i, j) % 9) - 4) * tiny; }},
      {"constant", 100, 64, [](int, int) { return -12.5f; }},
      {"ramp of equal steps", 129, 31, [](int i, int j) { return 1000.0f * float(i + 129 * j); }},
      {"ramp near the float limit", 50, 40, [](int i, int) { return -3.0e38f + 1.2e37f * float(i); }},
      {"extremes alternating", 61, 37, [](int i, int j) { return (i + j) % 2 ? FLT_MAX : -FLT_MAX; }},
      {"one column", 1, 1000, [&](int, int j) { return smooth(0, j); }},
      {"one column with specials", 1, 77, [&](int, int j) { return specials[hash(0, j) % specials.size()]; }},
      {"one row", 5001, 1, [&](int i, int) { return smooth(i, 0); }},
      {"one point", 1, 1, [](int, int) { return 7.25f; }},
      {"scaled into infinity", 40, 40, [&](int i, int j) { return 1e37f * smooth(i, j); }, 100.0f},
      {"scaled by 0.01", 77, 33, [&](int i, int j) { return specials[hash(i, j) % specials.size()]; }, 0.01f},
      {"an odd number of points over several parts", 1441, 721, [&](int i, int j) { return smooth(i, j); }},
      {"scaled over several parts", 1440, 721, [&](int i, int j) { return smooth(i, j) + 0.5f * float(hash(i, j) % 3); },
       0.01f},
      {"7,500,000 points", 3000, 2500,
       [&](int i, int j) { return hash(i, j) % 100003 == 0 ? nan : smooth(i, j) + float(hash(i, j) % 7) * 0.01f; }},
  };
  for (const auto& grid : grids) {
    SCOPED_TRACE(grid.name);
    std::vector<float> field(std::size_t(grid.nx) * std::size_t(grid.ny));
    for (int j = 0; j < grid.ny; ++j)
      for (int i = 0; i < grid.nx; ++i)
        field[std::size_t(j) * std::size_t(grid.nx) + std::size_t(i)] = grid.value(i, j);
    for (PackingStep step : {PackingStep::divide, PackingStep::reciprocal}) {
      const GridGeometry g = grid_geometry(std::int64_t(grid.nx) * grid.ny);
      const PlainPacked want = plain_pack(field, grid.nx, grid.ny, grid.scale, g.recl, step);
      for (auto width : {wrtgrd_passes::Width::avx512, wrtgrd_passes::Width::avx2, wrtgrd_passes::Width::plain}) {
        wrtgrd_passes::choose_width(width);
        SCOPED_TRACE(std::string(step == PackingStep::divide ? "divide" : "reciprocal") + ", " +
                     width_name(wrtgrd_passes::width_in_use()));
        std::vector<float> a = field;
        PackingValues pv;
        const std::string got = pack(a, grid.nx, grid.ny, grid.scale, g.recl, &pv, step);
        EXPECT_EQ(bits(pv.afirst), bits(want.pv.afirst));
        EXPECT_EQ(bits(pv.grx), bits(want.pv.grx));
        EXPECT_EQ(bits(pv.grn), bits(want.pv.grn));
        EXPECT_EQ(bits(pv.range), bits(want.pv.range));
        EXPECT_EQ(got.size(), std::size_t(g.k) * std::size_t(g.recl));
        ASSERT_EQ(got.size(), want.records.size());
        EXPECT_EQ(got.compare(want.records), 0)
            << "first differing byte " << std::mismatch(got.begin(), got.end(), want.records.begin()).first - got.begin();
        EXPECT_EQ(0, std::memcmp(a.data(), want.scaled.data(), a.size() * sizeof(float)));
        // Packed ahead (the values read only, scaled as they are read): the
        // same records wherever every value is finite once scaled.
        const bool finite = std::all_of(field.begin(), field.end(), [&](float v) {
          return std::isfinite(grid.scale == 1.0f ? v : v * grid.scale);
        });
        const std::optional<PackedGrid> ahead = pack_grid(field, grid.nx, grid.ny, grid.scale, step, g.recl);
        EXPECT_EQ(ahead.has_value(), finite);
        if (ahead) {
          EXPECT_EQ(std::string(ahead->records.begin(), ahead->records.end()), want.records);
        }
      }
    }
  }
  wrtgrd_passes::choose_width(machine);
}

// Where a difference is a whole number of steps, the code is that number,
// as the division gives it, in every form of the pass: for these steps the
// product by the reciprocal rounds 1 step to 0.9999999999999999. Each row
// climbs from 0 by k steps at a time (the decoded values stay exact), so its
// codes are 180 (no change at the first point) and then the k's.
TEST(WrtgrdTest, CodesOfWholeQuotientsAreThoseOfTheDivision) {
  const auto machine = wrtgrd_passes::width_in_use();
  for (float range : {230.21875f, 1.6376953125f, 0.00047969818115234375f, 7.462890625f}) {
    SCOPED_TRACE(range);
    wrtgrd_passes::CodingSteps cs{};
    cs.range = range;
    cs.rinv = static_cast<float>(1.0 / double(range));
    cs.grn = 0.0;
    cs.thresh = static_cast<float>(double(range) * 0.4999999);
    cs.fs = 0.0;
    cs.reciprocal = false;
    constexpr std::size_t nx = 21, rows = wrtgrd_passes::kBlockRows;
    std::vector<float> a(nx * rows);
    std::vector<std::uint8_t> want(nx * rows);
    for (std::size_t j = 0; j < rows; ++j) {
      int steps = 0;
      want[j * nx] = 180;
      for (std::size_t i = 1; i < nx; ++i) {
        const int k = i % 5 == 1 ? 1 : 1 + int((j * 31 + i * 17) % 97);
        steps += k;
        a[j * nx + i] = float(double(steps) * double(range));
        ASSERT_EQ(double(a[j * nx + i]), double(steps) * double(range));
        want[j * nx + i] = std::uint8_t(k);
      }
    }
    for (auto width : {wrtgrd_passes::Width::avx512, wrtgrd_passes::Width::avx2, wrtgrd_passes::Width::plain}) {
      wrtgrd_passes::choose_width(width);
      std::vector<std::uint8_t> got(nx * rows);
      double rowstart = 0.0;
      wrtgrd_passes::code_block(cs, a.data(), nx, 0, rows, rowstart, got.data());
      EXPECT_EQ(got, want) << width_name(wrtgrd_passes::width_in_use());
    }
  }
  wrtgrd_passes::choose_width(machine);
}

// A difference counts as no change only when it is strictly below the
// threshold in magnitude: one exactly at it, or a float step above, is coded
// (code 0 here: the step is twice the threshold and more, and the first
// step's offset is 0), one a float step below is 180, in every form of the
// pass, with the division and with the reciprocal. Every row starts at the
// base and steps to each kind of difference at its own columns, so each
// lane of every vector meets each kind, over two tiles of columns.
TEST(WrtgrdTest, ADifferenceAtTheNoChangeThresholdIsCoded) {
  const auto machine = wrtgrd_passes::width_in_use();
  struct Threshold {
    const char* what;
    float base;
    float thresh;  // a float whose sums with the base are exact
  };
  const Threshold thresholds[] = {
      {"about 100, threshold 0.4990234375", 100.0f, 0.4990234375f},
      {"about -3, threshold 2^-12", -3.0f, 0.000244140625f},
      {"zero base, threshold 1.5", 0.0f, 1.5f},
  };
  enum Kind { at, below, above };
  struct Difference {
    Kind kind;
    bool negative;
    std::uint8_t code;  // worked out by hand: 180 below the threshold, else 0
  };
  const Difference differences[] = {
      {at, false, 0}, {below, false, 180}, {above, false, 0}, {at, true, 0}, {below, true, 180}, {above, true, 0},
  };
  constexpr std::size_t n_kinds = std::size(differences);
  for (const Threshold& t : thresholds) {
    SCOPED_TRACE(t.what);
    wrtgrd_passes::CodingSteps cs{};
    cs.range = 4.0 * double(t.thresh);
    cs.rinv = static_cast<float>(1.0 / cs.range);
    cs.grn = 0.0;
    cs.thresh = double(t.thresh);
    cs.fs = 0.0;
    // The value a difference of this kind away from the base.
    const auto value = [&](const Difference& d) {
      const float edge = d.negative ? t.base - t.thresh : t.base + t.thresh;
      const float inward = std::nextafter(edge, t.base), outward = std::nextafter(edge, d.negative ? -FLT_MAX : FLT_MAX);
      const float v = d.kind == at ? edge : d.kind == below ? inward : outward;
      const double diff = std::fabs(double(v) - double(t.base));
      switch (d.kind) {
        case at:
          EXPECT_EQ(diff, double(t.thresh));
          break;
        case below:
          EXPECT_LT(diff, double(t.thresh));
          break;
        case above:
          EXPECT_GT(diff, double(t.thresh));
          break;
      }
      return v;
    };
    // Each point after the first is the base or one difference from it, so
    // the decoded previous value stays the base along the row.
    constexpr std::size_t nx = 71, rows = wrtgrd_passes::kBlockRows;
    std::vector<float> a(nx * rows, t.base);
    std::vector<std::uint8_t> want(nx * rows, 180);
    for (std::size_t j = 0; j < rows; ++j)
      for (std::size_t i = 1; i < nx; i += 2) {
        const Difference& d = differences[(i / 2 + j) % n_kinds];
        a[j * nx + i] = value(d);
        want[j * nx + i] = d.code;
      }
    for (bool reciprocal : {false, true}) {
      cs.reciprocal = reciprocal;
      for (auto width : {wrtgrd_passes::Width::avx512, wrtgrd_passes::Width::avx2, wrtgrd_passes::Width::plain}) {
        wrtgrd_passes::choose_width(width);
        SCOPED_TRACE(std::string(reciprocal ? "reciprocal, " : "divide, ") +
                     width_name(wrtgrd_passes::width_in_use()));
        std::vector<std::uint8_t> got(nx * rows);
        double rowstart = double(t.base);
        wrtgrd_passes::code_block(cs, a.data(), nx, 0, rows, rowstart, got.data());
        EXPECT_EQ(got, want);
        EXPECT_EQ(rowstart, double(t.base));
      }
    }
  }
  wrtgrd_passes::choose_width(machine);
}

// What WRTGRD writes and logs for a grid, and the values it leaves.
struct Written {
  std::string file;
  std::vector<std::string> lines;
  WrtgrdResult result;
  std::vector<float> values;
};

Written write_grid(const std::string& name, std::vector<float>& a, int nx, int ny, float scale, PackingStep step) {
  const GridGeometry g = grid_geometry(std::int64_t(nx) * ny);
  DirectFile unit;
  EXPECT_EQ(unit.open(name, g.recl, OpenMode::CreateNew), 0);
  CaptureSink con, log;
  std::vector<std::uint8_t> words;
  std::int32_t irec = 1;
  GridStoreForm form;
  form.packing_step = step;
  Written w;
  w.result = WRTGRD(a, nx, ny, scale, unit, irec, g.recl, words, Io{con, log}, form);
  unit.close();
  w.file = test::read_file(name);
  w.lines = log.lines();
  w.values = a;
  return w;
}

void expect_same(const Written& got, const Written& want) {
  EXPECT_EQ(got.file, want.file);
  EXPECT_EQ(got.lines, want.lines);
  EXPECT_EQ(bits(got.result.afirst), bits(want.result.afirst));
  EXPECT_EQ(bits(got.result.grn), bits(want.result.grn));
  EXPECT_EQ(bits(got.result.grx), bits(want.result.grx));
  EXPECT_EQ(got.result.next, want.result.next);
  ASSERT_EQ(got.values.size(), want.values.size());
  if (!got.values.empty()) {
    EXPECT_EQ(0, std::memcmp(got.values.data(), want.values.data(), got.values.size() * sizeof(float)));
  }
}

// What WRTGRD writes and logs for a grid packed ahead, written alone.
Written write_packed(const std::string& name, const PackedGrid& packed, PackingStep step) {
  DirectFile unit;
  EXPECT_EQ(unit.open(name, packed.recl, OpenMode::CreateNew), 0);
  CaptureSink con, log;
  std::int32_t irec = 1;
  GridStoreForm form;
  form.packing_step = step;
  Written w;
  w.result = WRTGRD(packed, unit, irec, packed.recl, Io{con, log}, form);
  unit.close();
  w.file = test::read_file(name);
  w.lines = log.lines();
  return w;
}

// A grid packed ahead (pack_grid, values read only) and written alone gives
// the file, the lines and the result WRTGRD gives on its values, to the
// byte, with or without scaling; it stands for the grid it was made on with
// that scale (to the bit), step and record length, and for no other. None
// is made for values that are not finite once scaled.
TEST(WrtgrdTest, GridsPackedAheadWriteAsTheirValues) {
  test::ScratchDir dir;
  dir.enter();
  auto smooth = [](int i, int j) { return 250.0f + 30.0f * std::sin(0.05f * float(i)) * std::cos(0.04f * float(j)); };
  struct Case {
    const char* name;
    int nx, ny;
    std::function<float(int, int)> value;
  };
  const std::vector<Case> cases = {
      {"smooth over several parts", 1441, 721, smooth},
      {"-0 then +0 climbing", 6, 2,
       [](int i, int j) { return std::array{0.0f, -0.0f, 1.0f, 2.0f, 3.0f, 3.0f}[std::size_t(i)] + float(j); }},
      {"zero least value, rising rows", 7, 5, [](int i, int j) { return float(i * j) * 0.5f; }},
      {"constant", 40, 30, [](int, int) { return -12.5f; }},
      {"one column", 1, 500, smooth},
      {"one row", 3001, 1, smooth},
  };
  int file = 0;
  auto next_name = [&] { return "G" + std::to_string(++file) + ".DAT"; };
  for (const Case& c : cases) {
    std::vector<float> field(std::size_t(c.nx) * std::size_t(c.ny));
    for (int j = 0; j < c.ny; ++j)
      for (int i = 0; i < c.nx; ++i) field[std::size_t(j) * std::size_t(c.nx) + std::size_t(i)] = c.value(i, j);
    const std::int32_t recl = grid_geometry(std::int64_t(c.nx) * c.ny).recl;
    for (PackingStep step : {PackingStep::divide, PackingStep::reciprocal}) {
      const PackingStep other_step = step == PackingStep::divide ? PackingStep::reciprocal : PackingStep::divide;
      for (float scale : {1.0f, 1.000001f, 0.01f, 1000.0f}) {
        SCOPED_TRACE(std::string(c.name) + (step == PackingStep::divide ? ", divide" : ", reciprocal") +
                     ", scale " + std::to_string(scale));
        const std::optional<PackedGrid> packed = pack_grid(field, c.nx, c.ny, scale, step, recl);
        ASSERT_TRUE(packed.has_value());
        std::vector<float> a = field;
        Written want = write_grid(next_name(), a, c.nx, c.ny, scale, step);
        want.values.clear();
        expect_same(write_packed(next_name(), *packed, step), want);
        EXPECT_TRUE(packed_for(*packed, c.nx, c.ny, scale, step, recl));
        if (c.nx != c.ny) {
          EXPECT_FALSE(packed_for(*packed, c.ny, c.nx, scale, step, recl));
        }
        EXPECT_FALSE(packed_for(*packed, c.nx, c.ny, scale == 1.0f ? 1.000001f : 1.0f, step, recl));
        EXPECT_FALSE(packed_for(*packed, c.nx, c.ny, scale, other_step, recl));
        EXPECT_FALSE(packed_for(*packed, c.nx, c.ny, scale, step, recl + 2));
      }
    }
  }
  for (float special : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity()}) {
    std::vector<float> a(64, 3.0f);
    a[37] = special;
    EXPECT_FALSE(pack_grid(a, 8, 8, 1.0f, PackingStep::divide, 14).has_value());
  }
  std::vector<float> large(64, 3.0f);
  large[5] = 3.0e38f;
  EXPECT_TRUE(pack_grid(large, 8, 8, 1.0f, PackingStep::divide, 14).has_value());
  EXPECT_FALSE(pack_grid(large, 8, 8, 100.0f, PackingStep::divide, 14).has_value());  // infinite once scaled
}

// A grid whose values are made as the passes read them (the constant grids
// of a new file) packs as those values held would, and a packing written
// without its values (WRTGRD on the packing alone) gives the file, the
// lines and the result WRTGRD gives on the values, with any scale. Values
// that are not finite give no packing; a packing for another record length
// or step is refused. Grids packed side by side on the workers are taken
// in the order they were started, each as packed alone, and what a values'
// function throws comes out where its grid is taken; grids not taken are
// dropped.
TEST(WrtgrdTest, GridsWhoseValuesAreNotHeldWriteAsTheirValues) {
  test::ScratchDir dir;
  dir.enter();
  struct Case {
    const char* name;
    int nx, ny;
    std::function<float(int, int)> value;
  };
  const std::vector<Case> cases = {
      {"latitudes over several parts", 1440, 721, [](int, int j) { return -90.0f + 0.25f * float(j); }},
      {"columns", 93, 65, [](int i, int) { return float(i + 1); }},
      {"mask with holes", 37, 29, [](int i, int j) { return (i * 7 + j * 3) % 11 == 0 ? 0.0f : 1.0f; }},
      {"constant", 40, 30, [](int, int) { return -9999.0f; }},
      {"one row", 3001, 1, [](int i, int) { return std::sin(0.01f * float(i)); }},
      {"one point", 1, 1, [](int, int) { return 7.5f; }},
  };
  int file = 0;
  auto next_name = [&] { return "M" + std::to_string(++file) + ".DAT"; };
  for (const Case& c : cases) {
    std::vector<float> field(std::size_t(c.nx) * std::size_t(c.ny));
    for (int j = 0; j < c.ny; ++j)
      for (int i = 0; i < c.nx; ++i) field[std::size_t(j) * std::size_t(c.nx) + std::size_t(i)] = c.value(i, j);
    const MadeValues made = [&](std::size_t first, std::size_t count, float* out) {
      std::copy_n(field.begin() + std::ptrdiff_t(first), count, out);
    };
    const std::int32_t recl = grid_geometry(std::int64_t(c.nx) * c.ny).recl;
    for (PackingStep step : {PackingStep::divide, PackingStep::reciprocal}) {
      SCOPED_TRACE(std::string(c.name) + (step == PackingStep::divide ? ", divide" : ", reciprocal"));
      const std::optional<PackedGrid> as_made = pack_made_grid(made, c.nx, c.ny, step, recl);
      const std::optional<PackedGrid> as_held = pack_grid(field, c.nx, c.ny, 1.0f, step, recl);
      ASSERT_TRUE(as_made && as_held);
      EXPECT_EQ(as_made->records, as_held->records);
      EXPECT_EQ(bits(as_made->first), bits(field[0]));
      for (float scale : {1.0f, 0.01f}) {
        const std::optional<PackedGrid> packed =
            scale == 1.0f ? as_made : pack_grid(field, c.nx, c.ny, scale, step, recl);
        std::vector<float> a = field;
        Written want = write_grid(next_name(), a, c.nx, c.ny, scale, step);
        want.values.clear();
        expect_same(write_packed(next_name(), *packed, step), want);
      }
      PackedGrid other_recl = *as_made;
      other_recl.recl = recl + 2;
      EXPECT_THROW(write_packed(next_name(), other_recl, step), std::invalid_argument);
      const PackingStep other = step == PackingStep::divide ? PackingStep::reciprocal : PackingStep::divide;
      EXPECT_THROW(write_packed(next_name(), *as_made, other), std::invalid_argument);
    }
  }
  const MadeValues with_nan = [](std::size_t first, std::size_t count, float* out) {
    for (std::size_t k = 0; k < count; ++k) out[k] = first + k == 41 ? std::numeric_limits<float>::quiet_NaN() : 1.0f;
  };
  EXPECT_FALSE(pack_made_grid(with_nan, 8, 8, PackingStep::divide, 14).has_value());

  const auto ramp = [](float slope) -> MadeValues {
    return [slope](std::size_t first, std::size_t count, float* out) {
      for (std::size_t k = 0; k < count; ++k) out[k] = slope * float(first + k);
    };
  };
  const MadeValues grids[] = {ramp(1.0f), ramp(-0.5f), ramp(3.0f), ramp(2.0f)};
  const MadeValues failing = [](std::size_t, std::size_t, float*) { throw std::runtime_error("no values"); };
  {
    GridsPackedAhead ahead(PackingStep::divide, 360);
    for (const MadeValues& g : grids) ahead.start(g, 360, 180);
    ahead.start(failing, 360, 180);
    ahead.start(grids[0], 360, 180);  // never taken
    for (const MadeValues& g : grids) {
      const std::optional<PackedGrid> got = ahead.take();
      ASSERT_TRUE(got.has_value());
      EXPECT_EQ(got->records, pack_made_grid(g, 360, 180, PackingStep::divide, 360)->records);
    }
    EXPECT_THROW((void)ahead.take(), std::runtime_error);
  }
}

TEST(WrtgrdTest, WritesRecordsLogsAndAdvances) {
  test::ScratchDir dir;
  dir.enter();
  DirectFile unit;
  ASSERT_EQ(unit.open("PACK.DAT", 2012, OpenMode::CreateNew), 0);
  CaptureSink con, log;
  std::vector<float> a = {0, 1, -1, 0, 0, 0};
  std::vector<std::uint8_t> words;
  std::int32_t irec = 5;
  const WrtgrdResult w = WRTGRD(a, 3, 2, 1.0f, unit, irec, 2012, words, Io{con, log});
  EXPECT_EQ(irec, 6);
  EXPECT_EQ(w.next, 7);
  EXPECT_EQ(bits(w.afirst), 0xBC37EF18u);
  EXPECT_EQ(bits(w.grn), 0xC0000061u);
  EXPECT_EQ(bits(w.grx), 0x40000041u);
  EXPECT_EQ(con.bytes(), "");
  EXPECT_EQ(log.lines(), (std::vector<std::string>{
                             " A,NX,NY=   0.000000          3      2",
                             " GRN,GRX,RANGE=  -2.000023       2.000015      0.2247213E-01",
                         }));
  unit.close();
  const std::string file = dir.read("PACK.DAT");
  ASSERT_EQ(file.size(), 5u * 2012u);
  EXPECT_EQ(file.find_first_not_of('\0'), 4u * 2012u);  // records 1-4 untouched
  EXPECT_EQ(RefGridFile::decode(file.substr(4 * 2012), 2012, 3, 2).words,
            (std::vector<std::uint16_t>{32714, 180, 32760}));

  // The first log line shows A(1) before scaling.
  ASSERT_EQ(unit.open("SCALED.DAT", 2012, OpenMode::CreateNew), 0);
  log.clear();
  std::vector<float> b = {2.5f, 3.0f};
  std::vector<std::uint8_t> more;
  irec = 1;
  (void)WRTGRD(b, 2, 1, 100.0f, unit, irec, 2012, more, Io{con, log});
  EXPECT_EQ(log.lines().at(0), " A,NX,NY=   2.500000          2      1");
  EXPECT_EQ(b[0], 250.0f);
}

// A grid of 100 x 50 points takes three records of 2012 bytes (from record
// 2 here): they go out in one write, and the write hook sees each record.
// When the file system fills up within the grid, the first record not
// written whole is named, the records before it stay and nothing of it is
// left.
TEST(WrtgrdTest, AGridGoesOutInOneWriteAndAFailedRecordIsNamed) {
  const std::int32_t recl = 2012;
  auto field = [] {
    std::vector<float> a(5000);
    for (std::size_t i = 0; i < a.size(); ++i) a[i] = static_cast<float>(std::sin(0.01 * static_cast<double>(i)));
    return a;
  };
  std::vector<float> plain = field();
  const std::string records = pack(plain, 100, 50, 1.0f, recl);
  ASSERT_EQ(records.size(), 3u * recl);

  struct Case {
    std::uint64_t limit;  // 0: none
    std::int32_t failed;  // 0: written whole
  };
  for (const Case c : {Case{0, 0}, Case{2012 + 100, 2}, Case{2 * 2012 + 7, 3}, Case{3 * 2012, 4},
                       Case{4 * 2012 - 1, 4}}) {
    SCOPED_TRACE(c.limit);
    test::ScratchDir dir;
    dir.enter();
    DirectFile unit;
    ASSERT_EQ(unit.open("PACK.DAT", recl, OpenMode::CreateNew), 0);
    CaptureSink con, log;
    std::vector<float> a = field();
    std::vector<std::uint8_t> words;
    std::int32_t irec = 2;
    int seen = 0;
    set_record_write_hook([&](const std::string&) { ++seen; });
    std::string error;
    {
      std::optional<test::FileSizeLimit> limit;
      if (c.limit != 0) limit.emplace(c.limit);
      try {
        const WrtgrdResult w = WRTGRD(a, 100, 50, 1.0f, unit, irec, recl, words, Io{con, log});
        EXPECT_EQ(w.next, 8);
      } catch (const FatalIoError& e) {
        EXPECT_EQ(e.unit, 4);
        error = e.what;
      }
    }
    set_record_write_hook(nullptr);
    EXPECT_EQ(seen, 3);
    const std::int64_t calls = unit.write_calls();
    unit.close();
    const std::string file = dir.read("PACK.DAT");
    if (c.failed == 0) {
      EXPECT_EQ(error, "");
      EXPECT_EQ(calls, 1);
      EXPECT_EQ(irec, 5);
      EXPECT_EQ(file, std::string(recl, '\0') + records);
    } else {
      EXPECT_EQ(error, "write of record " + std::to_string(c.failed) + " failed");
      const std::size_t kept = static_cast<std::size_t>(c.failed - 1) * recl;
      ASSERT_EQ(file.size(), kept);
      if (kept > 0) {
        EXPECT_EQ(file.substr(recl), records.substr(0, kept - recl));
      }
    }
  }
}

TEST(WrtgrdTest, FailedWriteAndBadGridsAreReported) {
  test::ScratchDir dir;
  dir.enter();
  dir.write("RO.DAT", std::string(2012, '\0'));
  DirectFile unit;
  ASSERT_EQ(unit.open("RO.DAT", 2012, OpenMode::MustExist, true), 0);
  CaptureSink con, log;
  std::vector<float> a = {1, 2, 3, 4};
  std::vector<std::uint8_t> words;
  std::int32_t irec = 1;
  try {
    (void)WRTGRD(a, 2, 2, 1.0f, unit, irec, 2012, words, Io{con, log});
    FAIL() << "no error";
  } catch (const FatalIoError& e) {
    EXPECT_EQ(e.unit, 4);
    EXPECT_EQ(e.file, "RO.DAT");
  }
  EXPECT_THROW((void)WRTGRD(a, 0, 2, 1.0f, unit, irec, 2012, words, Io{con, log}), std::invalid_argument);
  EXPECT_THROW((void)WRTGRD(a, 3, 2, 1.0f, unit, irec, 2012, words, Io{con, log}), std::invalid_argument);
}

}  // namespace
}  // namespace ingest
