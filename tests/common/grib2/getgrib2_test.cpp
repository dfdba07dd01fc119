#include "grib2/getgrib2.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "console/sinks.hpp"
#include "grib2_fixtures.hpp"

namespace ingest {
namespace {

using test::grib2_expected;
using test::grib2_fixture;
using test::kAbsent;
using test::Message;
using test::section_offset;

constexpr std::size_t kCapacity = 7'500'000;

struct Reader {
  CaptureSink con;
  CaptureSink log;
  Io io{con, log};
  GribField gfld;
  bool onefld = false;
  int k = 0;

  Getgrib2Status read(const Message& msg, int j, bool unpack = true, std::size_t capacity = kCapacity) {
    return GETGRIB2(msg, j, Grib2Request{}, unpack, k, gfld, onefld, false, capacity, io);
  }
};

// Every field of a message read one after the other, the way the
// conversion reads them: the fields numbered above the last one returned.
struct Walked {
  std::vector<int> fields;
  std::vector<float> values;
  std::vector<std::uint8_t> present;
  std::vector<Getgrib2Status> statuses;
};

Walked walk(Reader& r, const Message& msg) {
  Walked w;
  r.onefld = false;
  int j = 0;
  for (int guard = 0; guard < 100; ++guard) {
    const Getgrib2Status st = r.read(msg, j);
    w.statuses.push_back(st);
    if (st == Getgrib2Status::kNoMatch || st == Getgrib2Status::kNoIndex) break;
    j = r.k;
    if (st != Getgrib2Status::kFound) continue;
    w.fields.push_back(r.k);
    w.values.insert(w.values.end(), r.gfld.fld.begin(), r.gfld.fld.end());
    w.present.insert(w.present.end(), r.gfld.bmap.begin(), r.gfld.bmap.end());
  }
  return w;
}

// Our values against ecCodes', to single precision: within a millionth of
// the field's largest magnitude (the coded values are scaled sums, so their
// rounding follows the field's magnitude, not each value's).
void expect_values(const std::string& name, const Walked& w, std::size_t first = 0, std::size_t count = 0) {
  const std::vector<double> expected = grib2_expected(name);
  if (count == 0) count = expected.size();
  ASSERT_GE(w.values.size(), first + count) << name;
  double largest = 0.0;
  for (double e : expected) {
    if (e != kAbsent) largest = std::max(largest, std::fabs(e));
  }
  const double tolerance = 1.0e-6 * largest;
  int wrong = 0;
  for (std::size_t i = 0; i < count && wrong < 5; ++i) {
    const double e = expected[i];
    const std::size_t p = first + i;
    if (e == kAbsent) {
      EXPECT_EQ(w.present[p], 0) << name << " point " << p;
      EXPECT_EQ(w.values[p], 0.0f) << name << " point " << p;
      wrong += w.present[p] != 0 ? 1 : 0;
    } else {
      if (!w.present.empty()) {
        EXPECT_EQ(w.present[p], 1) << name << " point " << p;
      }
      EXPECT_NEAR(w.values[p], e, tolerance) << name << " point " << p;
      wrong += std::fabs(w.values[p] - e) > tolerance ? 1 : 0;
    }
  }
}

struct FixtureCase {
  const char* file;
  int fields;
  const char* banner;
};

// One message per packing, with and without a bit map, made by ecCodes and
// by the GRIB2 library's encoder; every value against ecCodes' decoding.
TEST(Getgrib2Test, EveryPackingDecodesAsEcCodesDoes) {
  const FixtureCase cases[] = {
      {"simple.grib2", 1, " ******* Simple Unpacking "},
      {"simple_bitmap.grib2", 1, " ******* Simple Unpacking "},
      {"constant.grib2", 1, " ******* Simple Unpacking "},
      {"constant_d2.grib2", 1, " ******* Simple Unpacking "},
      {"complex.grib2", 1, " ******* Complex Unpacking "},
      {"complex_bitmap.grib2", 1, " ******* Complex Unpacking "},
      {"complex_sd_ecc.grib2", 1, " ******* Complex Unpacking "},
      {"complex_sd1.grib2", 1, " ******* Complex Unpacking "},
      {"complex_sd2.grib2", 1, " ******* Complex Unpacking "},
      {"complex_missing1.grib2", 1, " ******* Complex Unpacking "},
      {"complex_sd1_missing2.grib2", 1, " ******* Complex Unpacking "},
      {"jpeg.grib2", 1, " ******* JPEG2000 UNCOMPRESS ******"},
      {"jpeg_bitmap.grib2", 1, " ******* JPEG2000 UNCOMPRESS ******"},
      {"constant_jpeg.grib2", 1, " ******* JPEG2000 UNCOMPRESS ******"},
      {"png.grib2", 1, " ******* PNG UNCOMPRESS ******"},
      {"png8.grib2", 1, " ******* PNG UNCOMPRESS ******"},
      {"png_g2c.grib2", 1, " ******* PNG UNCOMPRESS ******"},
      {"harmonics_complex.grib2", 1, " ******* Spectral Complex Unpacking "},
      {"multi_field.grib2", 3, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Reader r;
    const Walked w = walk(r, grib2_fixture(c.file));
    ASSERT_EQ(static_cast<int>(w.fields.size()), c.fields);
    EXPECT_EQ(w.statuses.back(), Getgrib2Status::kNoMatch);
    expect_values(c.file, w);
    if (c.banner != nullptr) {
      const auto lines = r.log.lines();
      EXPECT_EQ(std::count(lines.begin(), lines.end(), c.banner), 1);
    }
  }
}

// ecCodes lists one value fewer than the field holds for spectral simple
// packing; the real part of coefficient (0,0) comes from the template and
// the 271 packed values follow it.
TEST(Getgrib2Test, SpectralSimplePacking) {
  Reader r;
  const Message msg = grib2_fixture("harmonics_simple.grib2");
  ASSERT_EQ(r.read(msg, 0), Getgrib2Status::kFound);
  EXPECT_EQ(r.gfld.fld.size(), 272u);
  EXPECT_EQ(r.gfld.fld[0], 100.0f);
  Walked w;
  w.values.assign(r.gfld.fld.begin(), r.gfld.fld.end());
  w.present = r.gfld.bmap;
  expect_values("harmonics_simple.grib2", w, 0, 271);
  EXPECT_EQ(r.log.lines(),
            (std::vector<std::string>{" DISCIPLINE =            0", " ******* Spectral Simple Unpacking "}));
}

// The field structure of the first field of the three-field message.
TEST(Getgrib2Test, FieldDescriptionOfTheFoundField) {
  Reader r;
  const Message msg = grib2_fixture("multi_field.grib2");
  ASSERT_EQ(r.read(msg, 0), Getgrib2Status::kFound);
  const GribField& f = r.gfld;
  EXPECT_EQ(r.k, 1);
  EXPECT_EQ(f.version, 2);
  EXPECT_EQ(f.discipline, 0);
  EXPECT_EQ(f.ifldnum, 1);
  EXPECT_EQ(f.idsect, (std::vector<G2Int>{7, 0, 2, 1, 1, 2024, 3, 5, 12, 0, 0, 0, 1}));
  EXPECT_EQ(f.griddef, 0);
  EXPECT_EQ(f.ngrdpts, 496);
  EXPECT_EQ(f.numoct_opt, 0);
  EXPECT_EQ(f.igdtnum, 0);
  EXPECT_EQ(f.igdtmpl, (std::vector<G2Int>{6, 0, 0, 0, 0, 0, 0, 16, 31, 0, 4294967295, 60000000, 0, 48, 0, 30000000,
                                           2000000, 2000000, 0}));
  EXPECT_EQ(f.ipdtnum, 0);
  EXPECT_EQ(f.ipdtmpl, (std::vector<G2Int>{0, 0, 2, 0, 96, 0, 0, 1, 6, 100, 0, 50000, 255, 0, 0}));
  EXPECT_TRUE(f.coord_list.empty());
  EXPECT_EQ(f.ndpts, 496);
  EXPECT_EQ(f.idrtnum, 0);
  EXPECT_EQ(f.ibmap, 255);
  EXPECT_TRUE(f.unpacked);
  EXPECT_TRUE(f.expanded);
  EXPECT_EQ(f.fld.size(), 496u);
  EXPECT_EQ(f.bmap, std::vector<std::uint8_t>(496, 1));
}

// Several fields of one message: one per call, the search going on after
// the field returned last; the indexing tells that more may follow.
TEST(Getgrib2Test, FieldsOfAMessageOneAfterTheOther) {
  Reader r;
  const Message msg = grib2_fixture("multi_field.grib2");
  const int levels[] = {50000, 70000, 85000};
  for (int j = 0; j < 3; ++j) {
    r.log.clear();
    r.onefld = j > 0;
    ASSERT_EQ(r.read(msg, j), Getgrib2Status::kFound);
    EXPECT_EQ(r.k, j + 1);
    EXPECT_TRUE(r.onefld);
    EXPECT_EQ(r.gfld.ipdtmpl[11], levels[j]);
    EXPECT_EQ(r.log.lines().front(), " DISCIPLINE =            0");
    EXPECT_EQ(r.log.lines().size(), 2u);
  }
  EXPECT_EQ(r.gfld.ibmap, 254);  // the third field takes the second's bit map
  r.log.clear();
  r.k = 77;
  EXPECT_EQ(r.read(msg, 3), Getgrib2Status::kNoMatch);
  EXPECT_FALSE(r.onefld);
  EXPECT_EQ(r.k, 77);
  EXPECT_TRUE(r.log.lines().empty());
  EXPECT_TRUE(r.gfld.fld.empty());
}

TEST(Getgrib2Test, SingleFieldLeavesOnefldAsItWas) {
  Reader r;
  const Message msg = grib2_fixture("simple.grib2");
  r.onefld = false;
  ASSERT_EQ(r.read(msg, 0), Getgrib2Status::kFound);
  EXPECT_FALSE(r.onefld);
  EXPECT_EQ(r.read(msg, 1), Getgrib2Status::kNoMatch);
}

// A request for another discipline reads each record's discipline and
// finds nothing.
TEST(Getgrib2Test, DisciplineRequest) {
  Reader r;
  const Message msg = grib2_fixture("multi_field.grib2");
  Grib2Request request;
  request.jdisc = 10;
  EXPECT_EQ(GETGRIB2(msg, 0, request, true, r.k, r.gfld, r.onefld, false, kCapacity, r.io), Getgrib2Status::kNoMatch);
  EXPECT_EQ(r.log.lines(), std::vector<std::string>(3, " DISCIPLINE =            0"));
  request.jdisc = 0;
  request.jpdtn = 0;
  request.jpdt[11] = 85000;  // the 850 hPa field
  EXPECT_EQ(GETGRIB2(msg, 0, request, false, r.k, r.gfld, r.onefld, false, kCapacity, r.io), Getgrib2Status::kFound);
  EXPECT_EQ(r.k, 3);
  request.jgdtn = 0;
  request.jgdt[7] = 17;  // no grid of 17 columns
  EXPECT_EQ(GETGRIB2(msg, 0, request, false, r.k, r.gfld, r.onefld, false, kCapacity, r.io), Getgrib2Status::kNoMatch);
}

// Header-only reading: the description without the data, no unpacking line.
TEST(Getgrib2Test, HeaderOnlyReadsNoData) {
  Reader r;
  const Message msg = grib2_fixture("multi_field.grib2");
  for (int j = 0; j < 3; ++j) {
    r.log.clear();
    ASSERT_EQ(GETGRIB2(msg, j, Grib2Request{}, true, r.k, r.gfld, r.onefld, true, kCapacity, r.io),
              Getgrib2Status::kFound);
    EXPECT_EQ(r.k, j + 1);
    EXPECT_FALSE(r.gfld.unpacked);
    EXPECT_TRUE(r.gfld.fld.empty());
    EXPECT_EQ(r.gfld.ngrdpts, 496);
    EXPECT_EQ(r.log.lines(), std::vector<std::string>{" DISCIPLINE =            0"});
  }
  EXPECT_EQ(GETGRIB2(msg, 3, Grib2Request{}, true, r.k, r.gfld, r.onefld, true, kCapacity, r.io),
            Getgrib2Status::kNoMatch);
}

// The search reads each record's discipline and passes over the others.
TEST(Getgb2sTest, DisciplineOfEachRecord) {
  CaptureSink con, log;
  Io io{con, log};
  G2Index index;
  int nmess = 0;
  bool onefld = false;
  const Message msg = grib2_fixture("multi_field.grib2");
  ASSERT_EQ(GETG2IR(msg, 32000, 4000, 0, index, nmess, onefld), G2irStatus::kIndexed);
  index.records[0].discipline = 2;
  Grib2Request request;
  request.jdisc = 0;
  GribField gfld;
  int k = -1;
  std::size_t lpos = 0;
  ASSERT_EQ(GETGB2S(index, 0, request, k, gfld, lpos, io), Getgb2sStatus::kFound);
  EXPECT_EQ(k, 2);
  EXPECT_EQ(lpos, 1 + index.records[0].length());
  EXPECT_EQ(record_at(index, lpos), &index.records[1]);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{" DISCIPLINE =            2", " DISCIPLINE =            0"}));
  EXPECT_EQ(GETGB2S(G2Index{}, 0, request, k, gfld, lpos, io), Getgb2sStatus::kNone);
}

// A data section without data, for a field that is not constant, cannot
// be unpacked; nothing is logged for it.
TEST(Getgrib2Test, EmptyDataSection) {
  Reader r;
  Message msg = grib2_fixture("simple.grib2");
  const std::size_t data = section_offset(msg, 7);
  msg.erase(msg.begin() + static_cast<std::ptrdiff_t>(data + 5), msg.end() - 4);
  test::write_u32(msg, data, 5);
  test::write_u32(msg, 12, static_cast<std::uint32_t>(msg.size()));
  EXPECT_EQ(r.read(msg, 0), Getgrib2Status::kCannotUnpack);
  EXPECT_EQ(r.k, 1);
  EXPECT_EQ(r.log.lines(), std::vector<std::string>{" DISCIPLINE =            0"});
}

// A field larger than the caller can hold is named but not unpacked.
TEST(Getgrib2Test, FieldLargerThanTheCallerHolds) {
  Reader r;
  const Message msg = grib2_fixture("simple.grib2");
  EXPECT_EQ(r.read(msg, 0, true, 495), Getgrib2Status::kTooLarge);
  EXPECT_EQ(r.k, 1);
  EXPECT_EQ(r.gfld.ngrdpts, 496);
  EXPECT_TRUE(r.gfld.fld.empty());
  EXPECT_EQ(r.read(msg, 0, true, 496), Getgrib2Status::kFound);
}

// The message may start anywhere in the first 32000 bytes of the buffer.
TEST(Getgrib2Test, MessageAfterLeadingBytes) {
  Reader r;
  const Message field = grib2_fixture("complex_sd1.grib2");
  Message buffer(31000, 'x');
  buffer.insert(buffer.end(), field.begin(), field.end());
  buffer.insert(buffer.end(), 100, 'y');
  ASSERT_EQ(r.read(buffer, 0), Getgrib2Status::kFound);
  Walked w;
  w.values.assign(r.gfld.fld.begin(), r.gfld.fld.end());
  w.present = r.gfld.bmap;
  expect_values("complex_sd1.grib2", w);
  Message late(32100, 'x');
  late.insert(late.end(), field.begin(), field.end());
  EXPECT_EQ(r.read(late, 0), Getgrib2Status::kNoMatch);
}

// ---------------------------------------------------------------------------
// Broken messages: never a read outside the buffer, never a hang, and the
// good fields before (and, where the walk can go on, after) are kept.

struct Outcome {
  std::vector<int> fields;         // the fields returned, in order
  std::vector<std::string> lines;  // the log
};

Outcome read_all(const Message& msg) {
  Reader r;
  const Walked w = walk(r, msg);
  return {w.fields, r.log.lines()};
}

Message three_fields() { return grib2_fixture("multi_field.grib2"); }

TEST(Getgrib2BrokenTest, SectionLengths) {
  struct Case {
    const char* what;
    int section;
    int nth;
    std::uint32_t length;  // new length of that section
    std::vector<int> fields;
  };
  const Case cases[] = {
      {"zero length of the first section 4", 4, 1, 0, {}},
      {"zero length of the second section 5", 5, 2, 0, {1}},
      {"zero length of the third section 7", 7, 3, 0, {1, 2}},
      {"section 3 running past the end", 3, 1, 100000, {}},
      {"second section 6 running past the end", 6, 2, 0xFFFFFFFFu, {1}},
      {"third section 7 one octet too long", 7, 3, 0, {1, 2}},
      {"section 1 too short", 1, 1, 20, {}},
      {"second section 4 shorter than its header", 4, 2, 4, {1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Message msg = three_fields();
    const std::size_t at = section_offset(msg, c.section, c.nth);
    ASSERT_LT(at, msg.size());
    std::uint32_t length = c.length;
    if (std::string(c.what).find("one octet too long") != std::string::npos) length = test::read_u32(msg, at) + 1;
    test::write_u32(msg, at, length);
    EXPECT_EQ(read_all(msg).fields, c.fields);
  }
}

TEST(Getgrib2BrokenTest, MissingEndAndWrongTotalLength) {
  Message msg = three_fields();
  msg[msg.size() - 1] = '6';
  EXPECT_TRUE(read_all(msg).fields.empty());

  msg = three_fields();
  test::write_u32(msg, 12, static_cast<std::uint32_t>(msg.size() + 10));
  EXPECT_TRUE(read_all(msg).fields.empty());

  msg = three_fields();
  for (std::uint32_t total : {0u, 4u, 16u, 19u, 20u, 40u}) {
    SCOPED_TRACE(total);
    Message short_one = msg;
    test::write_u32(short_one, 12, total);
    EXPECT_TRUE(read_all(short_one).fields.empty());
  }
}

// The message cut after every section, and in the middle of each, with a
// well-formed end added: the fields before the cut survive.
TEST(Getgrib2BrokenTest, TruncatedAtEverySection) {
  const Message whole = three_fields();
  std::vector<std::size_t> cuts;
  for (std::size_t at = 16; at + 4 < whole.size(); at += test::read_u32(whole, at)) {
    cuts.push_back(at);
    cuts.push_back(at + test::read_u32(whole, at) / 2);
  }
  for (std::size_t cut : cuts) {
    SCOPED_TRACE(cut);
    Message msg(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
    for (char c : std::string("7777")) msg.push_back(static_cast<std::uint8_t>(c));
    test::write_u32(msg, 12, static_cast<std::uint32_t>(msg.size()));
    const Outcome out = read_all(msg);
    std::vector<int> expected;
    for (int f = 1; f <= 3; ++f) {
      if (section_offset(whole, 7, f) + test::read_u32(whole, section_offset(whole, 7, f)) <= cut)
        expected.push_back(f);
    }
    EXPECT_EQ(out.fields, expected);
  }
  // The buffer itself cut short: the message is not found at all.
  for (std::size_t cut = 0; cut < whole.size(); cut += 97) {
    const Message msg(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_TRUE(read_all(msg).fields.empty());
  }
}

TEST(Getgrib2BrokenTest, SectionsOutOfOrder) {
  Message msg = three_fields();
  msg[section_offset(msg, 6, 2) + 4] = 5;  // the second field's section 6 numbered 5
  EXPECT_EQ(read_all(msg).fields, std::vector<int>{1});
  msg = three_fields();
  msg[section_offset(msg, 4, 1) + 4] = 5;  // a section 5 before any section 4
  EXPECT_TRUE(read_all(msg).fields.empty());
  msg = three_fields();
  msg[section_offset(msg, 3, 1) + 4] = 4;  // a section 4 before any grid
  EXPECT_TRUE(read_all(msg).fields.empty());
  msg = three_fields();
  msg[section_offset(msg, 7, 3) + 4] = 9;  // an unknown section number ends the walk
  EXPECT_EQ(read_all(msg).fields, (std::vector<int>{1, 2}));
}

// A middle field with a data representation template the library does not
// know is passed over with the library's notice; the others are read.
TEST(Getgrib2BrokenTest, MiddleFieldWithUnknownTemplates) {
  struct Case {
    int section;
    std::size_t octet;  // 0-based offset of the template number in the section
    const char* line;
  };
  const Case cases[] = {
      {5, 9, " getdrstemplate: DRS Template            4  not defined."},
      {4, 7, " getpdstemplate: PDS Template           99  not defined."},
  };
  for (const auto& c : cases) {
    Message msg = three_fields();
    test::write_u16(msg, section_offset(msg, c.section, 2) + c.octet, c.section == 5 ? 4 : 99);
    const Outcome out = read_all(msg);
    EXPECT_EQ(out.fields, (std::vector<int>{1, 3}));
    EXPECT_EQ(std::count(out.lines.begin(), out.lines.end(), c.line), 1) << c.line;
  }
  // An unknown grid template: all three fields share it.
  Message msg = three_fields();
  test::write_u16(msg, section_offset(msg, 3) + 12, 77);
  const Outcome out = read_all(msg);
  EXPECT_TRUE(out.fields.empty());
  EXPECT_EQ(
      std::count(out.lines.begin(), out.lines.end(), " getgridtemplate: Grid Template           77  not defined."), 3);
}

// Damaged packed data that can be recognised: the field is passed over as
// one that cannot be unpacked, never returned with made-up values.
TEST(Getgrib2BrokenTest, RecognisablyCorruptData) {
  struct Case {
    const char* file;
    int field;
    std::size_t offset;  // into the packed data (after the 5 octets of section 7)
    bool truncate;       // cut the data section there instead of damaging one octet
  };
  const Case cases[] = {
      {"multi_field.grib2", 3, 9, false},  // JPEG 2000 image width
      {"multi_field.grib2", 3, 10, true}, {"jpeg.grib2", 1, 300, true},
      {"jpeg.grib2", 1, 0, false},        {"png.grib2", 1, 40, false},
      {"png.grib2", 1, 0, false},         {"png.grib2", 1, 200, true},
      {"png_g2c.grib2", 1, 60, false},    {"complex_sd1.grib2", 1, 30, true},
      {"simple.grib2", 1, 100, true},     {"harmonics_complex.grib2", 1, 100, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " at " + std::to_string(c.offset));
    Message msg = grib2_fixture(c.file);
    const std::size_t data = section_offset(msg, 7, c.field);
    if (c.truncate) {
      const std::size_t end = data + test::read_u32(msg, data);
      msg.erase(msg.begin() + static_cast<std::ptrdiff_t>(data + 5 + c.offset),
                msg.begin() + static_cast<std::ptrdiff_t>(end));
      test::write_u32(msg, data, static_cast<std::uint32_t>(5 + c.offset));
      test::write_u32(msg, 12, static_cast<std::uint32_t>(msg.size()));
    } else {
      msg[data + 5 + c.offset] ^= 0x5A;
    }
    const Outcome out = read_all(msg);
    EXPECT_EQ(std::count(out.fields.begin(), out.fields.end(), c.field), 0);
    EXPECT_EQ(out.fields.size(), std::string(c.file) == "multi_field.grib2" ? 2u : 0u);
    const std::string line = " gf_unpack7: Cannot decode Data Section 7 of Data Representation Template ";
    EXPECT_EQ(
        std::count_if(out.lines.begin(), out.lines.end(), [&](const std::string& l) { return l.rfind(line, 0) == 0; }),
        1);
  }
}

// Every octet of every data section damaged in turn: whatever the damaged
// field becomes, nothing is read outside the message and the other fields
// come back unchanged.
TEST(Getgrib2BrokenTest, EveryDataOctetDamaged) {
  for (const char* file : {"multi_field.grib2", "png.grib2", "complex_sd1_missing2.grib2", "harmonics_complex.grib2"}) {
    const Message whole = grib2_fixture(file);
    const int fields = std::string(file) == "multi_field.grib2" ? 3 : 1;
    for (int f = 1; f <= fields; ++f) {
      const std::size_t data = section_offset(whole, 7, f);
      const std::size_t end = data + test::read_u32(whole, data);
      for (std::size_t at = data + 5; at < end; ++at) {
        Message msg = whole;
        msg[at] ^= 0xA5;
        const Outcome out = read_all(msg);
        for (int other = 1; other <= fields; ++other) {
          if (other == f) continue;
          EXPECT_EQ(std::count(out.fields.begin(), out.fields.end(), other), 1) << file << " " << at;
        }
      }
    }
  }
}

// The bit map referred to by indicator 254 must exist and must mark as many
// points as there are values.
TEST(Getgrib2BrokenTest, BitMaps) {
  Message msg = three_fields();
  msg[section_offset(msg, 6, 2) + 5] = 254;  // second field: earlier bit map, but there is none
  Outcome out = read_all(msg);
  EXPECT_EQ(out.fields, (std::vector<int>{1}));
  for (const char* line : {" getgb2r: Field           2 has no bit map to apply.",
                           " getgb2r: Field           3 has no bit map to apply."}) {
    EXPECT_EQ(std::count(out.lines.begin(), out.lines.end(), line), 1) << line;
  }

  msg = three_fields();
  msg[section_offset(msg, 6, 2) + 6] ^= 0x01;  // one point more or less
  out = read_all(msg);
  EXPECT_EQ(out.fields, (std::vector<int>{1}));
}

}  // namespace
}  // namespace ingest
