#include "grib2/unpack7.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "g2c_unpackers.hpp"
#include "grib2/g2c_api.hpp"
#include "grib2/packing.hpp"
#include "grib2/sections.hpp"
#include "grib2_fixtures.hpp"

namespace ingest {
namespace {

using test::grib2_fixture;
using test::Message;
using test::read_u32;
using test::section_offset;

G2Int bits_of(float f) { return std::bit_cast<std::uint32_t>(f); }

Message data_section(const std::vector<std::uint8_t>& packed) {
  Message s(5 + packed.size(), 0);
  s[4] = 7;
  std::copy(packed.begin(), packed.end(), s.begin() + 5);
  test::write_u32(s, 0, static_cast<std::uint32_t>(s.size()));
  return s;
}

struct Call {
  CaptureSink con;
  CaptureSink log;
  Io io{con, log};
  PointValues fld;
  std::vector<std::uint8_t> present;
  std::int64_t iofst = 0;
  std::vector<float> values() const { return {fld.begin(), fld.end()}; }

  Unpack7Status run(const Message& section, G2Int igdsnum, const std::vector<G2Int>& igdstmpl, G2Int idrsnum,
                    const std::vector<G2Int>& idrstmpl, G2Int ndpts) {
    return GF_UNPACK7(section, iofst, igdsnum, igdstmpl, idrsnum, idrstmpl, ndpts, fld, present, io);
  }
};

const std::vector<G2Int> kLatLon(19, 0);

TEST(Unpack7Test, EmptyDataSectionIsSilent) {
  Call c;
  const std::vector<G2Int> simple = {bits_of(1.0f), 0, 0, 12, 0};
  EXPECT_EQ(c.run(data_section({}), 0, kLatLon, 0, simple, 10), Unpack7Status::kNoData);
  EXPECT_TRUE(c.fld.empty());
  EXPECT_TRUE(c.log.lines().empty());
  EXPECT_EQ(c.iofst, 0);
}

// 1000 values of 8 bits, X = i mod 251, with R = 0.5, E = 1, D = 1:
// Y = (2 X + 0.5) / 10.
TEST(Unpack7Test, SimplePackingByHand) {
  std::vector<std::uint8_t> packed(1000);
  for (int i = 0; i < 1000; ++i) packed[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i % 251);
  Message buffer = {0xEE, 0xEE, 0xEE};  // the section does not start the buffer
  const Message section = data_section(packed);
  buffer.insert(buffer.end(), section.begin(), section.end());
  Call c;
  c.iofst = 24;
  ASSERT_EQ(c.run(buffer, 0, kLatLon, 0, {bits_of(0.5f), 1, 1, 8, 0}, 1000), Unpack7Status::kOk);
  EXPECT_EQ(c.log.lines(), std::vector<std::string>{" ******* Simple Unpacking "});
  ASSERT_EQ(c.fld.size(), 1000u);
  for (int i = 0; i < 1000; ++i) {
    EXPECT_FLOAT_EQ(c.fld[static_cast<std::size_t>(i)], static_cast<float>((2.0 * (i % 251) + 0.5) / 10.0)) << i;
  }
  EXPECT_TRUE(c.present.empty());
  EXPECT_EQ(c.iofst, 24 + 40 + 8 * 1005);
}

// Six values in two groups, first-order differences, one octet for the
// extra descriptors: X = 5 7 6 6 9 12, differences 2 -1 0 3 3, minimum -1,
// stored 0 3 0 | 1 4 4 as group references 0 and 1 with widths 2 and 2.
TEST(Unpack7Test, SpatialDifferencingByHand) {
  const std::vector<G2Int> tmpl = {bits_of(10.0f), 0, 0, 1, 0, 1, 0, 0, 0, 2, 0, 2, 3, 1, 3, 1, 1, 1};
  Call c;
  ASSERT_EQ(c.run(data_section({0x05, 0x81, 0x40, 0xA0, 0x00, 0x30, 0xF0}), 0, kLatLon, 3, tmpl, 6),
            Unpack7Status::kOk);
  EXPECT_EQ(c.values(), (std::vector<float>{15, 17, 16, 16, 19, 22}));
  EXPECT_EQ(c.log.lines(), std::vector<std::string>{" ******* Complex Unpacking "});
}

// Missing-value management: in a group of width 2 the code 3 is missing; a
// group of width 0 whose reference is all ones (3 bits: 7) is missing whole.
// References 5 and 7, widths 2 and 0, lengths 3 and 2, codes 0 3 1.
TEST(Unpack7Test, MissingCodesByHand) {
  const std::vector<G2Int> tmpl = {bits_of(0.0f), 0, 0, 3, 0, 1, 1, 0, 0, 2, 0, 2, 2, 1, 2, 1};
  Call c;
  ASSERT_EQ(c.run(data_section({0xBC, 0x80, 0x80, 0x34}), 0, kLatLon, 2, tmpl, 5), Unpack7Status::kOk);
  EXPECT_EQ(c.values(), (std::vector<float>{5, 0, 6, 0, 0}));
  EXPECT_EQ(c.present, (std::vector<std::uint8_t>{1, 0, 1, 0, 0}));
}

// Constant fields decode to the reference value at every point, whatever
// the decimal scale, from an empty data section.
TEST(Unpack7Test, ConstantFields) {
  const G2Int r = bits_of(273.5f);
  struct Case {
    G2Int drt;
    std::vector<G2Int> tmpl;
    const char* line;
  };
  const Case cases[] = {
      {0, {r, 0, 2, 0, 0}, " ******* Simple Unpacking "},
      {2, {r, 0, 2, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, " ******* Complex Unpacking "},
      {3, {r, 0, 2, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2}, " ******* Complex Unpacking "},
      {40, {r, 0, 2, 0, 0, 0, 255}, " ******* JPEG2000 UNCOMPRESS ******"},
      {40000, {r, 0, 2, 0, 0, 0, 255}, " ******* JPEG2000 UNCOMPRESS ******"},
      {41, {r, 0, 2, 0, 0}, " ******* PNG UNCOMPRESS ******"},
      {40010, {r, 0, 2, 0, 0}, " ******* PNG UNCOMPRESS ******"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.drt);
    Call c;
    ASSERT_EQ(c.run(data_section({}), 0, kLatLon, k.drt, k.tmpl, 4), Unpack7Status::kOk);
    EXPECT_EQ(c.values(), std::vector<float>(4, 273.5f));
    EXPECT_EQ(c.log.lines(), std::vector<std::string>{k.line});
  }
}

TEST(Unpack7Test, TemplatesAndGridsNotHandled) {
  Call c;
  const Message some = data_section({1, 2, 3, 4});
  EXPECT_EQ(c.run(some, 0, kLatLon, 4, {0, 0}, 1), Unpack7Status::kNotHandled);
  EXPECT_TRUE(c.fld.empty());
  const std::vector<G2Int> spectral = {0, 0, 0, 16, 0, 0, 0, 0, 0, 1};
  EXPECT_EQ(c.run(some, 0, kLatLon, 51, spectral, 2), Unpack7Status::kSpectralGrid);
  EXPECT_TRUE(c.fld.empty());
  EXPECT_EQ(c.log.lines(), (std::vector<std::string>{
                               " gf_unpack7: Data Representation Template            4  not yet implemented.",
                               " ******* Spectral Complex Unpacking ",
                               " gf_unpack7: Cannot use GDT 3.           0  to unpack Data Section 5.51.",
                           }));
  EXPECT_EQ(c.iofst, 0);
}

TEST(Unpack7Test, SectionsThatDoNotDecode) {
  struct Case {
    const char* what;
    G2Int drt;
    std::vector<G2Int> tmpl;
    Message section;
    G2Int ndpts;
  };
  const G2Int one = bits_of(1.0f);
  const Case cases[] = {
      {"too few bits", 0, {one, 0, 0, 8, 0}, data_section({1, 2, 3}), 4},
      {"more than 32 bits a value", 0, {one, 0, 0, 33, 0}, data_section(std::vector<std::uint8_t>(40)), 4},
      {"more groups than values", 2, {one, 0, 0, 1, 0, 1, 0, 0, 0, 5, 0, 1, 1, 0, 1, 1}, data_section({0, 0, 0, 0}), 4},
      {"group lengths not adding up",
       2,
       {one, 0, 0, 1, 0, 1, 0, 0, 0, 2, 0, 1, 1, 0, 1, 1},
       data_section({0, 0, 0, 0}),
       4},
      {"group wider than 32 bits",
       2,
       {one, 0, 0, 1, 0, 1, 0, 0, 0, 1, 33, 1, 1, 0, 4, 1},
       data_section(std::vector<std::uint8_t>(40)),
       4},
      {"unknown missing-value management",
       2,
       {one, 0, 0, 1, 0, 1, 3, 0, 0, 1, 0, 1, 1, 0, 4, 1},
       data_section(std::vector<std::uint8_t>(40)),
       4},
      {"differencing of order 3",
       3,
       {one, 0, 0, 1, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 4, 1, 3, 1},
       data_section(std::vector<std::uint8_t>(40)),
       4},
      {"values beyond the section",
       3,
       {one, 0, 0, 8, 0, 1, 0, 0, 0, 1, 8, 1, 1, 0, 4, 1, 1, 2},
       data_section({0, 1, 0, 0, 7, 0, 0, 0}),
       4},
      {"subset of 64-bit reals", 51, {one, 0, 0, 16, 0, 0, 0, 0, 2, 2}, data_section(std::vector<std::uint8_t>(40)), 6},
      {"subset size not matching",
       51,
       {one, 0, 0, 16, 0, 0, 0, 0, 4, 1},
       data_section(std::vector<std::uint8_t>(40)),
       6},
      {"not a JPEG 2000 stream", 40, {one, 0, 0, 8, 0, 0, 255}, data_section({1, 2, 3, 4, 5, 6, 7, 8}), 4},
      {"not a PNG image", 41, {one, 0, 0, 8, 0}, data_section({1, 2, 3, 4, 5, 6, 7, 8}), 4},
  };
  const std::vector<G2Int> truncation1 = {1, 1, 1, 1, 1};  // J = K = M = 1: 3 coefficients
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    Call c;
    EXPECT_EQ(c.run(k.section, 50, truncation1, k.drt, k.tmpl, k.ndpts), Unpack7Status::kCorrupt);
    EXPECT_TRUE(c.fld.empty());
    EXPECT_EQ(c.log.lines().back(), " gf_unpack7: Cannot decode Data Section 7 of Data Representation Template " +
                                        std::string(11 - std::to_string(k.drt).size(), ' ') + " " +
                                        std::to_string(k.drt) + " .");
  }
  // The section's own length running past the bytes given.
  Call c;
  Message cut = data_section({1, 2, 3, 4});
  cut.pop_back();
  EXPECT_EQ(c.run(cut, 0, kLatLon, 0, {one, 0, 0, 8, 0}, 4), Unpack7Status::kCorrupt);
  c.iofst = 4;  // not on an octet
  EXPECT_EQ(c.run(data_section({1, 2, 3, 4}), 0, kLatLon, 0, {one, 0, 0, 8, 0}, 4), Unpack7Status::kCorrupt);
}

// ---------------------------------------------------------------------------
// The same bits as the GRIB2 library's own unpackers, which the system's
// arithmetic follows: single precision, in the same order.

struct Packed {
  GribField f;
  Message data;  // section 7 from octet 6
};

Packed packed_field(const std::string& name) {
  const Message msg = grib2_fixture(name);
  CaptureSink con, log;
  Io io{con, log};
  Packed p;
  const std::size_t s3 = section_offset(msg, 3);
  const std::size_t s5 = section_offset(msg, 5);
  const std::size_t s7 = section_offset(msg, 7);
  EXPECT_EQ(GF_UNPACK3(Bytes(msg).subspan(s3, read_u32(msg, s3)), p.f, io), SectionStatus::kOk);
  EXPECT_EQ(GF_UNPACK5(Bytes(msg).subspan(s5, read_u32(msg, s5)), p.f, io), SectionStatus::kOk);
  p.data.assign(msg.begin() + static_cast<std::ptrdiff_t>(s7 + 5),
                msg.begin() + static_cast<std::ptrdiff_t>(s7 + read_u32(msg, s7)));
  return p;
}

void expect_same_bits(const std::vector<float>& ours, const std::vector<float>& library) {
  ASSERT_EQ(ours.size(), library.size());
  EXPECT_EQ(std::memcmp(ours.data(), library.data(), ours.size() * sizeof(float)), 0);
}

TEST(UnpackersTest, SameBitsAsTheLibrary) {
  for (const char* name : {"simple.grib2", "complex.grib2", "complex_sd_ecc.grib2", "complex_sd1.grib2",
                           "complex_sd2.grib2", "jpeg.grib2", "png_g2c.grib2", "harmonics_complex.grib2"}) {
    SCOPED_TRACE(name);
    Packed p = packed_field(name);
    const auto n = static_cast<std::size_t>(p.f.ndpts);
    std::vector<float> ours(n), library(n);
    std::vector<std::uint8_t> present;
    std::vector<g2int> tmpl(p.f.idrtmpl.begin(), p.f.idrtmpl.end());
    const auto len = static_cast<g2int>(p.data.size());
    switch (p.f.idrtnum) {
      case 0:
        ASSERT_TRUE(SIMUNPACK(p.data, p.f.idrtmpl, ours));
        ASSERT_EQ(simunpack(p.data.data(), tmpl.data(), p.f.ndpts, library.data()), 0);
        break;
      case 2:
      case 3:
        ASSERT_TRUE(COMUNPACK(p.data, p.f.idrtnum, p.f.idrtmpl, ours, present));
        ASSERT_EQ(comunpack(p.data.data(), len, p.f.idrtnum, tmpl.data(), p.f.ndpts, library.data()), 0);
        EXPECT_TRUE(present.empty());
        break;
      case 40:
        ASSERT_TRUE(JPCUNPACK(p.data, p.f.idrtmpl, ours));
        ASSERT_EQ(jpcunpack(p.data.data(), len, tmpl.data(), p.f.ndpts, library.data()), 0);
        break;
      case 41:
        ASSERT_TRUE(PNGUNPACK(p.data, p.f.idrtmpl, ours));
        ASSERT_EQ(pngunpack(p.data.data(), len, tmpl.data(), p.f.ndpts, library.data()), 0);
        break;
      case 51:
        ASSERT_TRUE(SPECUNPACK(p.data, p.f.idrtmpl, p.f.igdtmpl[0], p.f.igdtmpl[1], p.f.igdtmpl[2], ours));
        ASSERT_EQ(specunpack(p.data.data(), tmpl.data(), p.f.ndpts, p.f.igdtmpl[0], p.f.igdtmpl[1], p.f.igdtmpl[2],
                             library.data()),
                  0);
        break;
      default:
        FAIL() << p.f.idrtnum;
    }
    expect_same_bits(ours, library);
  }
}

// With missing values the library puts its substitute values where we mark
// the points absent; every other value has the same bits.
TEST(UnpackersTest, MissingValuesWhereTheLibraryPutsSubstitutes) {
  for (const char* name : {"complex_missing1.grib2", "complex_sd1_missing2.grib2"}) {
    SCOPED_TRACE(name);
    Packed p = packed_field(name);
    const auto n = static_cast<std::size_t>(p.f.ndpts);
    std::vector<float> ours(n), library(n);
    std::vector<std::uint8_t> present;
    std::vector<g2int> tmpl(p.f.idrtmpl.begin(), p.f.idrtmpl.end());
    ASSERT_TRUE(COMUNPACK(p.data, p.f.idrtnum, p.f.idrtmpl, ours, present));
    ASSERT_EQ(comunpack(p.data.data(), static_cast<g2int>(p.data.size()), p.f.idrtnum, tmpl.data(), p.f.ndpts,
                        library.data()),
              0);
    ASSERT_EQ(present.size(), n);
    int absent = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (present[i] != 0) {
        EXPECT_EQ(std::bit_cast<std::uint32_t>(ours[i]), std::bit_cast<std::uint32_t>(library[i])) << i;
      } else {
        ++absent;
        EXPECT_EQ(ours[i], 0.0f);
        EXPECT_TRUE(library[i] == 9999.0f || library[i] == 8888.0f) << library[i];
      }
    }
    EXPECT_GT(absent, 50);
  }
}

}  // namespace
}  // namespace ingest
