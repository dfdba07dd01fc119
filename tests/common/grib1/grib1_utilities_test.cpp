// The GRIB1 utilities: bit fields, number forms, XMOVEX, W3FI83.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <random>
#include <utility>
#include <vector>

#include "grib1/bit_span.hpp"
#include "grib1/decoded_field.hpp"
#include "grib1/grib1_numbers.hpp"
#include "grib1/w3fi83.hpp"
#include "grib1/xmovex.hpp"

namespace ingest {
namespace {

const std::vector<std::uint8_t> kBytes = {0xA5, 0x3C, 0xFF, 0x00, 0x81, 0x7E};

TEST(BitSpan, ReadsFieldsMostSignificantBitFirst) {
  const BitSpan s(kBytes);
  struct Case {
    std::uint64_t pos;
    unsigned nbits;
    std::uint32_t want;
  };
  const Case cases[] = {
      {0, 1, 1},         {1, 1, 0},         {0, 4, 0xA},       {4, 4, 0x5},     {0, 8, 0xA5},
      {4, 8, 0x53},      {0, 16, 0xA53C},   {3, 13, 0x053C},   {7, 10, 0x279},  {0, 32, 0xA53CFF00u},
      {12, 32, 0xCFF00817u}, {40, 8, 0x7E}, {47, 1, 0},        {46, 2, 0x2},    {10, 0, 0},
  };
  for (const Case& c : cases) {
    std::uint32_t v = 0xDEADBEEF;
    ASSERT_TRUE(s.gbyte(c.pos, c.nbits, v)) << c.pos << "/" << c.nbits;
    EXPECT_EQ(v, c.want) << c.pos << "/" << c.nbits;
  }
}

TEST(BitSpan, RefusesFieldsPastTheEnd) {
  const BitSpan s(kBytes);
  std::uint32_t v = 7;
  EXPECT_FALSE(s.gbyte(41, 8, v));
  EXPECT_FALSE(s.gbyte(48, 1, v));
  EXPECT_FALSE(s.gbyte(0, 33, v));
  EXPECT_FALSE(s.gbyte(~0ull - 3, 8, v));
  EXPECT_EQ(v, 7u);
  EXPECT_EQ(s.get_or_zero(44, 8), 0u);
  EXPECT_TRUE(s.holds(40, 8));
  EXPECT_FALSE(s.holds(40, 9));
  EXPECT_TRUE(s.holds(0, 8, 6, 8));
  EXPECT_FALSE(s.holds(0, 8, 7, 8));
  EXPECT_FALSE(s.holds(0, 1, 2, ~0ull / 2));  // a stride that would wrap
  EXPECT_TRUE(s.holds(100, 8, 0, 8));         // nothing to read

  const BitSpan empty;
  EXPECT_FALSE(empty.gbyte(0, 1, v));
  EXPECT_TRUE(empty.gbyte(0, 0, v));
}

TEST(BitSpan, GbytesReadsRunsWithGaps) {
  const BitSpan s(kBytes);
  std::array<std::uint32_t, 3> out{};
  ASSERT_TRUE(s.gbytes(0, 4, 4, out));  // the high nibble of each of the first three octets
  EXPECT_EQ(out, (std::array<std::uint32_t, 3>{0xA, 0x3, 0xF}));
  ASSERT_TRUE(s.gbytes(8, 8, 0, out));
  EXPECT_EQ(out, (std::array<std::uint32_t, 3>{0x3C, 0xFF, 0x00}));
  out = {1, 2, 3};
  EXPECT_FALSE(s.gbytes(24, 8, 8, out));  // the third field would start at bit 56
  EXPECT_EQ(out, (std::array<std::uint32_t, 3>{1, 2, 3}));
}

// The fast loop against single reads, for every width, start bit and count
// running up to the end of the buffer.
TEST(BitSpan, ForEachFieldAgreesWithSingleReads) {
  std::mt19937 rng(7);
  std::vector<std::uint8_t> bytes(37);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
  const BitSpan s(bytes);
  for (unsigned nbits = 1; nbits <= 32; ++nbits) {
    for (std::uint64_t start = 0; start < 16; ++start) {
      const std::size_t count = static_cast<std::size_t>((s.size_bits() - start) / nbits);
      ASSERT_TRUE(s.holds(start, nbits, count, nbits));
      std::vector<std::uint32_t> got(count, 0xFFFFFFFFu);
      s.for_each_field(start, nbits, count, [&](std::size_t k, std::uint32_t v) { got[k] = v; });
      for (std::size_t k = 0; k < count; ++k) {
        std::uint32_t want = 0;
        ASSERT_TRUE(s.gbyte(start + k * nbits, nbits, want));
        ASSERT_EQ(got[k], want) << "bits " << nbits << " start " << start << " k " << k;
      }
    }
  }
}

TEST(Grib1Numbers, SignAndMagnitude) {
  EXPECT_EQ(sign_magnitude(0x8002, 16), -2);
  EXPECT_EQ(sign_magnitude(0x8003, 16), -3);
  EXPECT_EQ(sign_magnitude(0x0003, 16), 3);
  EXPECT_EQ(sign_magnitude(0x8000, 16), 0);
  EXPECT_EQ(sign_magnitude(0x807530, 24), -30000);
  EXPECT_EQ(sign_magnitude(0x00EA60, 24), 60000);
  EXPECT_EQ(sign_magnitude(0xFFFFFF, 24), -8388607);
}

TEST(Grib1Numbers, IbmFloats) {
  // Worked by hand: value = M * 16^(X-70).
  EXPECT_EQ(ibm_to_double(0x41100000u), 1.0);      // X 65, M 0x100000
  EXPECT_EQ(ibm_to_double(0x41280000u), 2.5);
  EXPECT_EQ(ibm_to_double(0xC1100000u), -1.0);
  EXPECT_EQ(ibm_to_double(0x42640000u), 100.0);    // M 0x640000 * 16^-4
  EXPECT_EQ(ibm_to_double(0x3F400000u), 1.0 / 64); // 0.25 * 16^-1
  EXPECT_EQ(ibm_to_double(0x45000000u), 0.0);      // no mantissa: 0 whatever the exponent
  EXPECT_EQ(ibm_to_double(0x80000000u), 0.0);
  EXPECT_EQ(ibm_to_double(0x00000001u), std::ldexp(1.0, -280));
  EXPECT_GT(ibm_to_double(0x7FFFFFFFu), 7.2e75);   // beyond the float range, kept in double
}

TEST(Xmovex, CopiesWithinBothBuffers) {
  std::vector<std::uint8_t> out(4, 0);
  const std::vector<std::uint8_t> in = {1, 2, 3, 4, 5};
  EXPECT_TRUE(XMOVEX(out, in, 3));
  EXPECT_EQ(out, (std::vector<std::uint8_t>{1, 2, 3, 0}));
  EXPECT_FALSE(XMOVEX(out, in, 5));  // longer than the output
  EXPECT_FALSE(XMOVEX(std::span<std::uint8_t>(out.data(), 4), std::span<const std::uint8_t>(in.data(), 2), 3));
  EXPECT_EQ(out, (std::vector<std::uint8_t>{1, 2, 3, 0}));
  EXPECT_TRUE(XMOVEX(out, in, 0));
}

// W3FI83 worked by hand. Field 10, 12, 15, 19, 22, 26 (packed units, D = 0):
// first value 10, first difference 2, second differences 1, 1, -1, 1 sent as
// 2^1 times themselves: 2, 2, -2, 2.
TEST(W3fi83, RestoresSecondOrderDifferences) {
  std::vector<float> data = {99.0f, 99.0f, 2.0f, 2.0f, -2.0f, 2.0f};
  const std::vector<std::uint8_t> present(6, 1);
  W3FI83(data, present, 10.0, 2.0, 1, 0);
  EXPECT_EQ(data, (std::vector<float>{10, 12, 15, 19, 22, 26}));
}

// With D = 1 the unpacked differences are a tenth of the packed ones and the
// result is brought back to tenths; points without a value are passed over.
TEST(W3fi83, DecimalScaleAndMissingPoints) {
  // Packed field 100, 110, 125 (values 10.0, 11.0, 12.5); second difference
  // 5 sent as 5 * 2^0, unpacked as 0.5.
  std::vector<float> data = {0.0f, 7.0f, 0.0f, 7.0f, 0.5f};
  const std::vector<std::uint8_t> present = {0, 1, 0, 1, 1};
  W3FI83(data, present, 100.0, 10.0, 0, 1);
  EXPECT_FLOAT_EQ(data[1], 10.0f);
  EXPECT_FLOAT_EQ(data[3], 11.0f);
  EXPECT_FLOAT_EQ(data[4], 12.5f);
  EXPECT_EQ(data[0], 0.0f);
  EXPECT_EQ(data[2], 0.0f);
}


// Values held without clearing them first read 0 unless the decoder set
// them, whatever the storage held before (a field reused after another).
// The packing a field carries belongs to its values as they stand:
// reading the values keeps it, every access that can change a value
// drops it.
TEST(DecodedFieldTest, PackingIsDroppedByEveryChangeOfTheValues) {
  const auto fresh = [&] {
    DecodedField f(16, DecodedField::Points::on_demand);
    f.kgds(2) = 2;
    f.kgds(3) = 2;
    f.hold_points(4);
    PackedGrid packed;
    packed.nx = 2;
    packed.ny = 2;
    packed.records.assign(14, 1);
    f.keep_packed(std::move(packed));
    return f;
  };
  const std::vector<std::pair<const char*, std::function<void(DecodedField&)>>> keeping = {
      {"values read", [](DecodedField& f) { (void)std::as_const(f).data()[1]; }},
      {"flags changed", [](DecodedField& f) { f.kbms()[1] = 1; }},
      {"more points held", [](DecodedField& f) { f.hold_points(8); }},
  };
  for (const auto& [name, access] : keeping) {
    SCOPED_TRACE(name);
    DecodedField f = fresh();
    access(f);
    ASSERT_NE(f.packed(), nullptr);
    EXPECT_EQ(f.packed()->nx, 2);
  }
  const std::vector<std::pair<const char*, std::function<void(DecodedField&)>>> dropping = {
      {"values open to change", [](DecodedField& f) { f.data()[1] = 5.0f; }},
      {"rows turned", [](DecodedField& f) { f.reverse_rows(); }},
      {"owed values settled", [](DecodedField& f) { f.hold_points_owing(8); f.settle_values(); }},
      {"field recycled", [](DecodedField& f) { f.recycle(); }},
      {"packing handed over", [](DecodedField& f) { (void)f.take_packed(); }},
  };
  for (const auto& [name, access] : dropping) {
    SCOPED_TRACE(name);
    DecodedField f = fresh();
    access(f);
    EXPECT_EQ(f.packed(), nullptr);
  }
}

TEST(DecodedFieldTest, ValuesOwedTheirZeroReadZeroUnlessSet) {
  DecodedField f(20, DecodedField::Points::on_demand);
  f.hold_points(12);
  std::fill(f.data().begin(), f.data().end(), 7.0f);
  f.recycle();
  // Set in part: the rest read 0.
  f.hold_points_owing(10);
  for (std::size_t i = 0; i < 4; ++i) f.data()[i] = 1.0f + float(i);
  f.values_set(4);
  f.settle_values();
  EXPECT_EQ(std::vector<float>(f.data().begin(), f.data().end()),
            (std::vector<float>{1, 2, 3, 4, 0, 0, 0, 0, 0, 0}));
  // Set whole: nothing is cleared afterwards.
  f.recycle();
  f.hold_points_owing(6);
  for (std::size_t i = 0; i < 6; ++i) f.data()[i] = 5.0f;
  f.values_set(6);
  f.settle_values();
  EXPECT_EQ(std::vector<float>(f.data().begin(), f.data().end()), (std::vector<float>(6, 5.0f)));
  // Held again after a clearing hold: values set in between are kept.
  f.recycle();
  f.hold_points_owing(4);
  f.hold_points(8);
  for (std::size_t i = 4; i < 8; ++i) f.data()[i] = 9.0f;
  f.hold_points_owing(10);
  f.settle_values();
  EXPECT_EQ(std::vector<float>(f.data().begin(), f.data().end()),
            (std::vector<float>{0, 0, 0, 0, 9, 9, 9, 9, 0, 0}));
}

}  // namespace
}  // namespace ingest
