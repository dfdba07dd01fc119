// W3FI63 on hand-made messages: locating the sections, the product and grid
// definitions, the bit-map rules of the predefined grids, the data forms and
// the return codes.

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "console/format.hpp"
#include "console/sinks.hpp"
#include "grib1/w3fi63.hpp"
#include "grib1/w3fi63_steps.hpp"
#include "grib1_builder.hpp"
#include "scratch.hpp"

namespace ingest {
namespace {

using test::bds_simple;
using test::gds_latlon;
using test::Message;
using test::Octets;
using test::put;
using test::put_signed;

struct Decoded {
  Kret kret;
  std::vector<std::string> lines;
};

Decoded decode(const Octets& msg, DecodedField& f, bool hdronly = false) {
  CaptureSink con, log;
  const Kret k = W3FI63(msg, f, Io{con, log}, hdronly);
  EXPECT_TRUE(log.bytes().empty());
  EXPECT_EQ(f.ret, static_cast<int>(k));
  return {k, con.lines()};
}

std::vector<std::uint8_t> fixture(const std::string& name) {
  const std::string s = test::read_file(test::fixture("grib1/" + name + ".grib"));
  return std::vector<std::uint8_t>(s.begin(), s.end());
}

// A small complete message: a 3 x 2 grid, north to south, values 0..5 in 4
// bits, R = 10, E = 0.
Message small_message() {
  Message m;
  m.gds = gds_latlon(3, 2, 20000, 0, 10000, 2000);
  m.bds = bds_simple({0, 1, 2, 3, 4, 5}, 4, 10.0, 0);
  return m;
}

// A constant field (0 bits) with reference 1.
Octets constant_bds() { return bds_simple({}, 0, 1.0, 0); }

// ---- Finding the message and its sections ----

TEST(W3fi63Sections, FindsGribInTheFirst105Bytes) {
  for (std::size_t lead : {0u, 1u, 57u, 104u}) {
    Message m = small_message();
    m.lead = lead;
    DecodedField f(100);
    EXPECT_EQ(decode(m.build(), f).kret, Kret::Ok) << lead;
    EXPECT_EQ(f.kptr(9), static_cast<int>(8 * lead));
    EXPECT_EQ(f.kptr(1), static_cast<int>(m.build().size() - lead));
    EXPECT_EQ(f.kptr(2), 8);
    EXPECT_EQ(f.kptr(3), 28);
    EXPECT_EQ(f.kptr(4), 32);
    EXPECT_EQ(f.kptr(5), 0);
    EXPECT_EQ(f.kptr(6), 14);
  }
  Message m = small_message();
  m.lead = 105;
  DecodedField f(100);
  EXPECT_EQ(decode(m.build(), f).kret, Kret::GribNotFound);
  EXPECT_EQ(decode(Octets{}, f).kret, Kret::GribNotFound);
}

TEST(W3fi63Sections, LengthsThatDoNotAgreeGiveKret2) {
  const Octets good = small_message().build();
  struct Case {
    const char* what;
    std::size_t octet;  // message octet (1-based) of a 3-octet length
    int delta;
  };
  const Case cases[] = {
      {"total one short of 7777", 5, -1},
      {"total one past 7777", 5, +1},
      {"total past the buffer", 5, +1000},
      {"PDS overruns", 9, +4},
      {"PDS shorter than 25 octets", 9, -4},
      {"GDS overruns the total although 7777 closes the message", 37, +8},
      {"GDS too short", 37, -4},
      {"BDS overruns", 69, +2},
  };
  for (const Case& c : cases) {
    Octets m = good;
    const std::uint32_t v = (m[c.octet - 1] << 16) | (m[c.octet] << 8) | m[c.octet + 1];
    put(m, c.octet, static_cast<std::uint32_t>(static_cast<int>(v) + c.delta), 3);
    DecodedField f(100);
    EXPECT_EQ(decode(m, f).kret, Kret::BadStructure) << c.what;
  }
  // No "7777" at all, and a message cut short.
  Octets m = good;
  m[m.size() - 1] = '6';
  DecodedField f(100);
  EXPECT_EQ(decode(m, f).kret, Kret::BadStructure);
  EXPECT_EQ(decode(Octets(good.begin(), good.end() - 1), f).kret, Kret::BadStructure);
}

TEST(W3fi63Sections, BitMapAndDataSectionsAreFound) {
  Message m = small_message();
  m.bms = test::bms({1, 0, 1, 1, 0, 1});
  m.bds = bds_simple({0, 1, 2, 3}, 4, 10.0, 0);
  DecodedField f(100);
  ASSERT_EQ(decode(m.build(), f).kret, Kret::Ok);
  EXPECT_EQ(f.kptr(5), 7);
  EXPECT_EQ(f.kptr(11), 2);  // 6 map bits in one octet
  EXPECT_EQ(f.kptr(12), 0);
  EXPECT_EQ(f.kptr(10), 6);
}

// ---- Product definition ----

TEST(W3fi63Product, FixedWords) {
  Message m = small_message();
  put(m.pds, 11, 0x0102, 2);  // level
  put(m.pds, 22, 0x0304, 2);  // number in average
  put(m.pds, 24, 5, 1);
  put(m.pds, 26, 9, 1);       // sub-centre
  put(m.pds, 27, 0x8002, 2);  // D = -2
  put(m.pds, 30, 0xAB, 1);
  DecodedField f(100);
  ASSERT_EQ(decode(m.build(), f).kret, Kret::Ok);
  const std::pair<int, int> want[] = {
      {1, 7},   {2, 81},  {3, 255},   {4, 128}, {5, 11}, {6, 100}, {7, 258}, {8, 24},  {9, 7},
      {10, 15}, {11, 12}, {12, 0},    {13, 1},  {14, 6}, {15, 0},  {16, 0},  {17, 772}, {18, 1},
      {19, 2},  {20, 5},  {21, 21},   {22, -2}, {23, 9}, {24, 0xAB}, {25, 0},
  };
  for (auto [word, value] : want) EXPECT_EQ(f.kpds(word), value) << "KPDS(" << word << ")";
  // D = -2 scales the values up; the first point is the first of the
  // southern row: (10 + 3) * 100.
  EXPECT_FLOAT_EQ(f.data()[0], 1300.0f);
}

TEST(W3fi63Product, TimeRange10JoinsP1AndP2) {
  Message m = small_message();
  put(m.pds, 19, 1, 1);
  put(m.pds, 20, 2, 1);
  put(m.pds, 21, 10, 1);
  DecodedField f(100);
  ASSERT_EQ(decode(m.build(), f).kret, Kret::Ok);
  EXPECT_EQ(f.kpds(14), 258);
  EXPECT_EQ(f.kpds(15), 0);
}

TEST(W3fi63Product, ShortProductDefinitionLeavesOptionalWords) {
  Message m = small_message();
  m.pds = test::pds(25);
  DecodedField f(100);
  f.kpds(22) = 99;
  f.kpds(23) = 98;
  f.kpds(24) = 97;
  ASSERT_EQ(decode(m.build(), f).kret, Kret::Ok);
  EXPECT_EQ(f.kpds(22), 99);
  EXPECT_EQ(f.kpds(23), 98);
  EXPECT_EQ(f.kpds(24), 97);
}

TEST(W3fi63Product, WordsFromOctet41) {
  Message m = small_message();
  m.pds = test::pds(45);
  for (std::size_t o = 41; o <= 45; ++o) put(m.pds, o, static_cast<std::uint32_t>(o), 1);
  DecodedField f(100);
  f.kpds(38) = 1234;
  ASSERT_EQ(decode(m.build(), f).kret, Kret::Ok);
  EXPECT_EQ(f.kpds(36), 0x29'2A'2B'2C);
  // Octet 45 and the first three octets after the section (the GDS length).
  EXPECT_EQ(f.kpds(37), 0x2D'00'00'20);
  EXPECT_EQ(f.kpds(38), 1234);
}

TEST(W3fi63Product, ProductDefinitionLongerThanKpdsTakes) {
  Message m = small_message();
  m.pds = test::pds(301);
  DecodedField f(100);
  EXPECT_EQ(decode(m.build(), f).kret, Kret::TooLarge);
  m.pds = test::pds(300);
  EXPECT_EQ(decode(m.build(), f).kret, Kret::Ok);
  EXPECT_EQ(f.kpds(100), 0);
}

// The ensemble extension of sub-centre 2, by the length of the section.
TEST(W3fi63Ensemble, ArraysFilledByLength) {
  auto message = [](std::size_t length) {
    Message m = small_message();
    m.pds = test::pds(length);
    put(m.pds, 26, 2, 1);
    for (std::size_t o = 41; o <= length; ++o) put(m.pds, o, static_cast<std::uint32_t>(o), 1);
    return m.build();
  };
  DecodedField f(100);
  ASSERT_EQ(decode(message(86), f).kret, Kret::Ok);
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(f.kens(i), 40 + i);
  EXPECT_EQ(f.kprob(1), 46);
  EXPECT_EQ(f.kprob(2), 47);
  for (int i = 1; i <= 16; ++i) EXPECT_EQ(f.kclust(i), 60 + i);
  // Octets 77-86 hold 77 = 0100 1101, ...: member bits most significant first.
  std::vector<int> bits;
  for (int o = 77; o <= 86; ++o)
    for (int b = 7; b >= 0; --b) bits.push_back((o >> b) & 1);
  for (int i = 1; i <= 80; ++i) EXPECT_EQ(f.kmembr(i), bits[i - 1]) << i;

  // 60 octets: KENS and KPROB only; the others are cleared, not kept.
  ASSERT_EQ(decode(message(60), f).kret, Kret::Ok);
  EXPECT_EQ(f.kens(5), 45);
  EXPECT_EQ(f.kprob(2), 47);
  for (int i = 1; i <= 16; ++i) EXPECT_EQ(f.kclust(i), 0);
  for (int i = 1; i <= 80; ++i) EXPECT_EQ(f.kmembr(i), 0);

  // 45 octets: KENS only.
  ASSERT_EQ(decode(message(45), f).kret, Kret::Ok);
  EXPECT_EQ(f.kens(1), 41);
  EXPECT_EQ(f.kprob(1), 0);
}

TEST(W3fi63Ensemble, DeterministicFieldAfterEnsembleFieldHasNoEnsembleWords) {
  DecodedField f(100);
  ASSERT_EQ(decode(fixture("ens86"), f).kret, Kret::Ok);
  EXPECT_EQ(f.kens(1), 1);
  ASSERT_EQ(decode(fixture("ll_ns"), f).kret, Kret::Ok);
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(f.kens(i), 0);
  for (int i = 1; i <= 2; ++i) EXPECT_EQ(f.kprob(i), 0);
  for (int i = 1; i <= 16; ++i) EXPECT_EQ(f.kclust(i), 0);
  for (int i = 1; i <= 80; ++i) EXPECT_EQ(f.kmembr(i), 0);
  // Also in header-only mode.
  ASSERT_EQ(decode(fixture("ens86"), f, true).kret, Kret::Ok);
  EXPECT_EQ(f.kens(3), 5);
  ASSERT_EQ(decode(fixture("ll_ns"), f, true).kret, Kret::Ok);
  EXPECT_EQ(f.kens(3), 0);
}

// The ecCodes ensemble messages (NCEP local definition 1).
TEST(W3fi63Ensemble, EcCodesMessages) {
  DecodedField f(100);
  ASSERT_EQ(decode(fixture("ens45"), f).kret, Kret::Ok);
  EXPECT_EQ(f.kpds(23), 2);
  EXPECT_EQ(f.kptr(3), 45);
  const int kens45[] = {1, 3, 5, 1, 255};
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(f.kens(i), kens45[i - 1]);
  EXPECT_EQ(f.kprob(1), 0);

  ASSERT_EQ(decode(fixture("ens86"), f).kret, Kret::Ok);
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(f.kens(i), kens45[i - 1]);
  EXPECT_EQ(f.kprob(1), 61);
  EXPECT_EQ(f.kprob(2), 3);
  // 21 members, cluster 5 of 3, method 1, then 60N (00 EA 60), 30S (80 75 30),
  // 0E, 50E (00 C3 50), one octet a word.
  const int kclust[] = {21, 5, 3, 1, 0x00, 0xEA, 0x60, 0x80, 0x75, 0x30, 0, 0, 0, 0x00, 0xC3, 0x50};
  for (int i = 1; i <= 16; ++i) EXPECT_EQ(f.kclust(i), kclust[i - 1]) << i;
  for (int i = 1; i <= 80; ++i) EXPECT_EQ(f.kmembr(i), (i == 1 || i == 3 || i == 5 || i == 7 || i == 80) ? 1 : 0);
  // KPDS(36) onward: octets 41-44, 45-48, ...
  EXPECT_EQ(f.kpds(36), 0x01030501);
  EXPECT_EQ(f.kpds(37), static_cast<std::int32_t>(0xFF3D0341u));
  // Word 45 is octets 77-80; word 47 ends with the first two GDS octets.
  EXPECT_EQ(f.kpds(45), static_cast<std::int32_t>(0xAA000000u));
  EXPECT_EQ(f.kpds(46), 0);
  EXPECT_EQ(f.kpds(47), 0x00010000);
}

// ---- New-grid notice ----

TEST(W3fi63Product, NewGridNotice) {
  auto message = [](int centre, int grid) {
    Message m;
    m.pds = test::pds(28, grid, centre);
    m.gds = gds_latlon(3, 2, 10000, 0, 20000, 2000);
    m.bms = test::bms({1, 1, 1, 1, 1, 1});
    m.bds = constant_bds();
    return m.build();
  };
  DecodedField f(100);
  EXPECT_TRUE(decode(message(7, 211), f).lines.empty());
  EXPECT_TRUE(decode(message(7, 21), f).lines.empty());
  EXPECT_TRUE(decode(message(80, 99), f).lines.empty());
  const auto lines = decode(message(7, 99), f).lines;
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "  HAVE ENCOUNTERED A NEW GRID FOR NCEP WITHOUT A GRID DESCRIPTION SECTION");
  const auto ecmwf = decode(message(98, 17), f).lines;
  ASSERT_EQ(ecmwf.size(), 4u);
  EXPECT_EQ(ecmwf[0], "  HAVE ENCOUNTERED A NEW GRID FOR ECMWF WITHOUT A GRID DESCRIPTION SECTION");
  EXPECT_EQ(decode(message(74, 13), f).lines[0],
            "  HAVE ENCOUNTERED A NEW GRID FOR U.K. MET OFFICE, BRACKNELL WITHOUT A GRID DESCRIPTION SECTION");
  EXPECT_EQ(decode(message(58, 13), f).lines[0],
            "  HAVE ENCOUNTERED A NEW GRID FOR FNOC WITHOUT A GRID DESCRIPTION SECTION");
}

// ---- Grid description ----

TEST(W3fi63Grid, UnsupportedTypeGivesKret4WithProductWords) {
  Message m = small_message();
  put(*m.gds, 6, 6, 1);
  DecodedField f(100);
  EXPECT_EQ(decode(m.build(), f).kret, Kret::GdsTypeNotSupported);
  EXPECT_EQ(f.kpds(5), 11);
  EXPECT_EQ(f.kgds(1), 6);
  EXPECT_EQ(f.kgds(20), 255);
}

Message thinned_message(int rows, std::size_t gds_length) {
  Message m;
  m.gds = gds_latlon(65535, rows, 0, 0, 90000, 359000);
  put(*m.gds, 5, 33, 1);
  m.gds->resize(gds_length, 0);
  for (int r = 0; r < rows && 33 + 2 * r + 1 <= static_cast<int>(gds_length); ++r)
    put(*m.gds, static_cast<std::size_t>(33 + 2 * r), static_cast<std::uint32_t>(r + 1), 2);
  m.bds = constant_bds();
  return m;
}

TEST(W3fi63Grid, ThinnedRowLengths) {
  DecodedField f(10000);
  ASSERT_EQ(decode(thinned_message(73, 32 + 146).build(), f).kret, Kret::Ok);
  for (int r = 1; r <= 73; ++r) EXPECT_EQ(f.kgds(21 + r), r);
  EXPECT_EQ(f.kgds(21), 73 * 74 / 2);
  EXPECT_EQ(f.kptr(10), 73 * 74 / 2);  // the thinned grid's points, not 65535 x 73
  EXPECT_EQ(f.kgds(2), 65535);
  // 79 rows fit KGDS; 80 do not.
  EXPECT_EQ(decode(thinned_message(79, 32 + 158).build(), f).kret, Kret::Ok);
  EXPECT_EQ(f.kgds(100), 79);
  EXPECT_EQ(decode(thinned_message(80, 32 + 160).build(), f).kret, Kret::TooLarge);
  // A list running past the section.
  EXPECT_EQ(decode(thinned_message(73, 32 + 100).build(), f).kret, Kret::BadStructure);
}

TEST(W3fi63Grid, RegularGridWithoutAListIgnoresPvPl) {
  Message m = small_message();
  put(*m.gds, 5, 33, 1);  // points nowhere: the section ends at octet 32
  DecodedField f(100);
  f.kgds(21) = -5;
  EXPECT_EQ(decode(m.build(), f).kret, Kret::Ok);
  EXPECT_EQ(f.kgds(21), -5);
  EXPECT_EQ(f.kptr(10), 6);
}

TEST(W3fi63Grid, SectionTooShortForItsType) {
  Message m = small_message();
  put(*m.gds, 6, 3, 1);  // Lambert needs 40 octets
  DecodedField f(100);
  EXPECT_EQ(decode(m.build(), f).kret, Kret::BadStructure);
}

// ---- Header-only decoding ----

TEST(W3fi63HeaderOnly, FillsDefinitionsAndLeavesThePoints) {
  DecodedField f(1000);
  std::fill(f.data().begin(), f.data().end(), 3.5f);
  std::fill(f.kbms().begin(), f.kbms().end(), std::uint8_t{7});
  const Decoded d = decode(fixture("ll_ns_bitmap"), f, true);
  EXPECT_EQ(d.kret, Kret::Ok);
  EXPECT_TRUE(d.lines.empty());
  EXPECT_EQ(f.kpds(5), 11);
  EXPECT_EQ(f.kgds(2), 5);
  EXPECT_EQ(f.kptr(10), 0);
  EXPECT_TRUE(std::all_of(f.data().begin(), f.data().end(), [](float v) { return v == 3.5f; }));
  EXPECT_TRUE(std::all_of(f.kbms().begin(), f.kbms().end(), [](std::uint8_t v) { return v == 7; }));
}

// ---- Editions ----

TEST(W3fi63Edition, OtherEditionsGiveKret7WithoutData) {
  for (bool hdronly : {false, true}) {
    Message m = small_message();
    m.edition = 3;
    DecodedField f(100);
    std::fill(f.data().begin(), f.data().end(), 9.0f);
    EXPECT_EQ(decode(m.build(), f, hdronly).kret, Kret::EditionNotSupported);
    EXPECT_EQ(f.kpds(18), 3);
    EXPECT_EQ(f.data()[0], 9.0f);
  }
}

// ---- Bit maps ----

TEST(W3fi63BitMap, TableReferenceGivesKret12) {
  Message m = small_message();
  m.bms = Octets(6, 0);
  put(*m.bms, 5, 3, 2);
  const Decoded d = [&] {
    DecodedField f(100);
    return decode(m.build(), f);
  }();
  EXPECT_EQ(d.kret, Kret::PredefinedBitMap);
  EXPECT_EQ(d.lines, (std::vector<std::string>{" FI634-NO PREDEFINED BIT MAP PROVIDED BY THIS CENTER"}));
}

TEST(W3fi63BitMap, MapOrDataShorterThanTheGrid) {
  DecodedField f(100);
  // 5 map bits for a 6-point grid.
  Message m = small_message();
  m.bms = test::bms({1, 1, 1, 1, 1});
  EXPECT_EQ(decode(m.build(), f).kret, Kret::BadStructure);
  // 6 points with a value, 5 packed values (20 bits fill 3 octets: no room
  // for a sixth 4-bit value once the unused bits are counted).
  m = small_message();
  m.bds = bds_simple({0, 1, 2, 3, 4}, 4, 10.0, 0);
  EXPECT_EQ(decode(m.build(), f).kret, Kret::BadStructure);
  // Padding bits past the grid are ignored.
  m = small_message();
  m.bms = test::bms({1, 1, 1, 1, 1, 1, 1, 1});
  EXPECT_EQ(decode(m.build(), f).kret, Kret::Ok);
  EXPECT_EQ(f.kptr(10), 6);
}

TEST(W3fi63BitMap, MorePointsThanTheArraysHold) {
  Message m = small_message();
  DecodedField f(5);
  EXPECT_EQ(decode(m.build(), f).kret, Kret::TooLarge);
  DecodedField g(6);
  EXPECT_EQ(decode(m.build(), g).kret, Kret::Ok);
}

// The rules for messages without a bit map, by centre and grid.
struct NoMapCase {
  const char* what;
  int centre;
  int grid;
  int ni, nj;  // grid description size; 0: no grid description
  Kret kret;
  int points;  // KPTR(10)
  std::vector<std::string> lines;
};

const std::vector<NoMapCase>& no_map_cases() {
  static const std::vector<NoMapCase> cases = {
      {"description only", 7, 255, 3, 2, Kret::Ok, 6, {" NON STANDARD GRID, CENTER =            7"}},
      {"description only, missing", 7, 255, 0, 0, Kret::GridNotDefined, 0,
       {" NON STANDARD GRID, CENTER =            7"}},
      {"grid 21, no description", 7, 21, 0, 0, Kret::Ok, 1369, {}},
      {"grid 21, its own size", 74, 21, 37, 37, Kret::Ok, 1369, {}},
      {"grid 21, another size", 7, 21, 3, 2, Kret::Ok, 6,
       {" U.K. MET PREDEFINED MAP SIZE DOES NOT MATCH, I WILL USE",
        " THE GDS TO UNPACK THE DATA, MAP TYPE =           21"}},
      {"octant", 40, 39, 0, 0, Kret::Ok, 3447, {}},
      {"octant, another size", 7, 39, 3, 2, Kret::Ok, 6,
       {" ECMWF PREDEFINED MAP SIZE DOES NOT MATCH, I WILL USE",
        " THE GDS TO UNPACK THE DATA, MAP TYPE =           39"}},
      {"grid 50", 7, 50, 0, 0, Kret::Ok, 1188, {}},
      {"grid 50, another size", 7, 50, 3, 2, Kret::Ok, 6,
       {" PREDEFINED MAP SIZE DOES NOT MATCH, I WILL USE", " THE GDS TO UNPACK THE DATA, MAP TYPE =           50"}},
      {"centre 7 grid 3", 7, 3, 360, 181, Kret::Ok, 65160, {}},
      {"centre 7 grid 3, another size", 7, 3, 3, 2, Kret::SizeMismatch, 6,
       {" ECMWF PREDEFINED MAP SIZE DOES NOT MATCH, I WILL USE",
        " THE GDS TO UNPACK THE DATA, MAP TYPE =            3"}},
      // Grid 45 (288 x 145) is one of centre 7's grids like grid 3.
      {"centre 7 grid 45", 7, 45, 288, 145, Kret::Ok, 41760, {}},
      {"centre 7 grid 45, another size", 7, 45, 3, 2, Kret::SizeMismatch, 6,
       {" ECMWF PREDEFINED MAP SIZE DOES NOT MATCH, I WILL USE",
        " THE GDS TO UNPACK THE DATA, MAP TYPE =           45"}},
      {"centre 7 grid 150", 7, 150, 3, 2, Kret::Ok, 6, {" THE GDS TO UNPACK THE DATA, MAP TYPE =          150"}},
      {"centre 7 grid 212", 7, 212, 3, 2, Kret::Ok, 6,
       {" CENTER            7  IS NOT DEFINED", " GDS WILL BE USED TO UNPACK THE DATA MAP =          212"}},
      {"JMA", 34, 12, 3, 2, Kret::Ok, 6,
       {" JMA MAP IS NOT PREDEFINED, THE GDS WILL", " BE USED TO UNPACK THE DATA, MAP =           12"}},
      {"Canada", 54, 12, 3, 2, Kret::Ok, 6,
       {" CANADIAN MAP IS NOT PREDEFINED, THE GDS WILL", " BE USED TO UNPACK THE DATA, MAP =           12"}},
      {"JMA without a description", 34, 12, 0, 0, Kret::CentreNotDefined, 0, {" CENTER           34  IS NOT DEFINED"}},
      {"FNOC 220", 58, 220, 0, 0, Kret::Ok, 3969, {}},
      {"FNOC 223", 58, 223, 3, 2, Kret::Ok, 10512, {}},
      {"FNOC other", 58, 100, 3, 2, Kret::Ok, 6,
       {" FNOC MAP IS NOT PREDEFINED, THE GDS WILL", " BE USED TO UNPACK THE DATA, MAP =          100"}},
      {"FNOC other without a description", 58, 100, 0, 0, Kret::CentreNotDefined, 0,
       {" CENTER           58  IS NOT DEFINED"}},
      {"U.K.", 74, 12, 3, 2, Kret::Ok, 6,
       {" U.K. MET PREDEFINED MAP SIZE DOES NOT MATCH, I WILL USE",
        " THE GDS TO UNPACK THE DATA, MAP TYPE =           12"}},
      {"ECMWF 5", 98, 5, 0, 0, Kret::Ok, 1073, {}},
      {"ECMWF 3, another size: predefined size kept", 98, 3, 3, 2, Kret::SizeMismatch, 1369, {}},
      {"ECMWF 2, 144 x 73", 98, 2, 144, 73, Kret::Ok, 10512, {}},
      {"ECMWF 2, another size", 98, 2, 3, 2, Kret::SizeMismatch, 6,
       {" ECMWF PREDEFINED MAP SIZE DOES NOT MATCH, I WILL USE",
        " THE GDS TO UNPACK THE DATA, MAP TYPE =            2"}},
      {"ECMWF 20", 98, 20, 3, 2, Kret::Ok, 6,
       {" ECMWF PREDEFINED MAP SIZE DOES NOT MATCH, I WILL USE",
        " THE GDS TO UNPACK THE DATA, MAP TYPE =           20"}},
      {"ECMWF 20 without a description", 98, 20, 0, 0, Kret::GridNotDefined, 0, {}},
      {"unknown centre", 80, 12, 0, 0, Kret::CentreNotDefined, 0, {" CENTER           80  IS NOT DEFINED"}},
  };
  return cases;
}

TEST(W3fi63BitMap, PredefinedGridRules) {
  for (const NoMapCase& c : no_map_cases()) {
    Message m;
    m.pds = test::pds(28, c.grid, c.centre);
    if (c.ni) m.gds = gds_latlon(c.ni, c.nj, 0, 0, 10000, 10000);
    m.bds = constant_bds();
    DecodedField f(70000);
    const Decoded d = decode(m.build(), f);
    EXPECT_EQ(d.kret, c.kret) << c.what;
    EXPECT_EQ(f.kptr(10), c.points) << c.what;
    EXPECT_EQ(d.lines, c.lines) << c.what;
  }
}

TEST(W3fi63BitMap, Grid50Map) {
  Message m;
  m.pds = test::pds(28, 50, 7);
  m.bds = bds_simple(std::vector<std::uint32_t>(964, 3), 2, 0.0, 0);
  DecodedField f(2000);
  ASSERT_EQ(decode(m.build(), f).kret, Kret::Ok);
  ASSERT_EQ(f.kptr(10), 1188);
  // Row 1: 7 points without a value at each end; row 28: 1; row 29: none.
  auto row = [&](int r) { return std::vector<std::uint8_t>(f.kbms().begin() + (r - 1) * 36, f.kbms().begin() + r * 36); };
  std::vector<std::uint8_t> want(36, 1);
  std::fill_n(want.begin(), 7, 0);
  std::fill_n(want.end() - 7, 7, 0);
  EXPECT_EQ(row(1), want);
  want.assign(36, 1);
  want.front() = want.back() = 0;
  EXPECT_EQ(row(28), want);
  EXPECT_EQ(row(29), std::vector<std::uint8_t>(36, 1));
  EXPECT_EQ(std::count(f.kbms().begin(), f.kbms().begin() + 1188, 1), 964);
  EXPECT_EQ(f.data()[0], 0.0f);
  EXPECT_EQ(f.data()[7], 3.0f);

  // The same grid with a bit-map section of the 964 inner points.
  std::vector<int> bits(964, 1);
  bits[0] = 0;
  m.bms = test::bms(bits);
  m.bds = bds_simple(std::vector<std::uint32_t>(963, 3), 2, 0.0, 0);
  ASSERT_EQ(decode(m.build(), f).kret, Kret::Ok);
  EXPECT_EQ(f.kptr(10), 1188);
  EXPECT_EQ(f.kbms()[7], 0);
  EXPECT_EQ(f.kbms()[8], 1);
  EXPECT_EQ(std::count(f.kbms().begin(), f.kbms().begin() + 1188, 1), 963);
}

// Grids whose pole row is one point and its copies (ecCodes messages, values
// 1, 2, ... 1333). The copies are the pole: its value, and a value present.
TEST(W3fi63BitMap, PoleRowGridsWithoutBitMap) {
  DecodedField f(2000);
  ASSERT_EQ(decode(fixture("grid21"), f).kret, Kret::Ok);
  ASSERT_EQ(f.kptr(10), 1369);
  for (int i = 1; i <= 1333; ++i) ASSERT_FLOAT_EQ(f.data()[i - 1], static_cast<float>(i)) << i;
  for (int i = 1334; i <= 1369; ++i) {
    EXPECT_EQ(f.data()[i - 1], 1333.0f) << i;
    EXPECT_EQ(f.kbms()[i - 1], 1) << i;
  }
  ASSERT_EQ(decode(fixture("grid23"), f).kret, Kret::Ok);
  ASSERT_EQ(f.kptr(10), 1369);
  EXPECT_EQ(f.kbms()[0], 1);
  for (int i = 2; i <= 37; ++i) {
    EXPECT_EQ(f.data()[i - 1], 1.0f) << i;
    EXPECT_EQ(f.kbms()[i - 1], 1) << i;
  }
  for (int i = 38; i <= 1369; ++i) ASSERT_FLOAT_EQ(f.data()[i - 1], static_cast<float>(i - 36)) << i;
}

TEST(W3fi63BitMap, PoleRowGridsWithBitMap) {
  // Grid 23 (south pole first, n = 37): the map's first bit is the pole's,
  // the rest follow the 36 copies.
  Message m;
  m.pds = test::pds(28, 23, 7);
  std::vector<int> bits(1333, 1);
  bits[1] = 0;  // the first point after the pole row
  m.bms = test::bms(bits);
  std::vector<std::uint32_t> x(1332);
  std::iota(x.begin(), x.end(), 1u);
  m.bds = bds_simple(x, 11, 0.0, 0);
  DecodedField f(2000);
  ASSERT_EQ(decode(m.build(), f).kret, Kret::Ok);
  ASSERT_EQ(f.kptr(10), 1369);
  EXPECT_EQ(f.kbms()[0], 1);
  EXPECT_EQ(f.data()[0], 1.0f);
  for (int i = 2; i <= 37; ++i) {
    EXPECT_EQ(f.data()[i - 1], 1.0f) << i;
    EXPECT_EQ(f.kbms()[i - 1], 1) << i;
  }
  EXPECT_EQ(f.kbms()[37], 0);
  EXPECT_EQ(f.data()[37], 0.0f);
  EXPECT_EQ(f.data()[38], 2.0f);

  // Grid 21 (north pole last, n = 36).
  m.pds = test::pds(28, 21, 7);
  bits.assign(1333, 1);
  m.bms = test::bms(bits);
  x.resize(1333);
  std::iota(x.begin(), x.end(), 1u);
  m.bds = bds_simple(x, 11, 0.0, 0);
  ASSERT_EQ(decode(m.build(), f).kret, Kret::Ok);
  ASSERT_EQ(f.kptr(10), 1369);
  for (int i = 1334; i <= 1369; ++i) {
    EXPECT_EQ(f.data()[i - 1], 1333.0f) << i;
    EXPECT_EQ(f.kbms()[i - 1], 1) << i;
  }

  // A pole without a value leaves its copies without one.
  bits.back() = 0;
  m.bms = test::bms(bits);
  x.resize(1332);
  m.bds = bds_simple(x, 11, 0.0, 0);
  ASSERT_EQ(decode(m.build(), f).kret, Kret::Ok);
  ASSERT_EQ(f.kptr(10), 1369);
  EXPECT_EQ(f.data()[1331], 1332.0f);
  for (int i = 1333; i <= 1369; ++i) {
    EXPECT_EQ(f.data()[i - 1], 0.0f) << i;
    EXPECT_EQ(f.kbms()[i - 1], 0) << i;
  }
}

// A pole-row grid number whose description has another size is decoded by
// its description: every point is a value, none is overwritten.
TEST(W3fi63BitMap, PoleRowGridOfAnotherSizeKeepsItsValues) {
  Message m;
  m.pds = test::pds(28, 23, 7);
  m.gds = gds_latlon(3, 2, 0, 0, 10000, 20000);
  m.bds = bds_simple({0, 1, 2, 3, 4, 5}, 4, 0.0, 0);
  DecodedField f(100);
  ASSERT_EQ(decode(m.build(), f).kret, Kret::Ok);
  EXPECT_EQ(std::vector<float>(f.data().begin(), f.data().begin() + 6), (std::vector<float>{0, 1, 2, 3, 4, 5}));
}

// ---- Data ----

TEST(W3fi63Data, ConstantField) {
  Message m = small_message();
  m.bms = test::bms({1, 0, 1, 1, 1, 0});
  put(m.pds, 27, 2, 2);
  m.bds = bds_simple({}, 0, 273.15, 0);
  DecodedField f(100);
  ASSERT_EQ(decode(m.build(), f).kret, Kret::Ok);
  // North to south: the rows come reversed, flags with them.
  const std::vector<std::uint8_t> kbms = {1, 1, 0, 1, 0, 1};
  EXPECT_EQ(std::vector<std::uint8_t>(f.kbms().begin(), f.kbms().begin() + 6), kbms);
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(f.data()[i], kbms[i] ? 2.7315f : 0.0f) << i;
}

// 144 x 73 from 90N to 90S: the row of 90S first; the same from 90S to 90N
// as unpacked.
TEST(W3fi63Data, NorthToSouthLatLonRowsReversed) {
  std::vector<std::uint32_t> x(144 * 73);
  std::iota(x.begin(), x.end(), 0u);
  for (bool north_to_south : {true, false}) {
    Message m;
    m.gds = north_to_south ? gds_latlon(144, 73, 90000, 0, -90000, 357500, 2500, 2500, 0)
                           : gds_latlon(144, 73, -90000, 0, 90000, 357500, 2500, 2500, 64);
    m.bds = bds_simple(x, 14, 0.0, 0);
    DecodedField f(144 * 73);
    ASSERT_EQ(decode(m.build(), f).kret, Kret::Ok);
    for (int row = 0; row < 73; ++row)
      for (int col = 0; col < 144; ++col) {
        const int from_row = north_to_south ? 72 - row : row;
        ASSERT_EQ(f.data()[row * 144 + col], static_cast<float>(from_row * 144 + col)) << row << "," << col;
      }
  }
}

// Grids 238 and 243 are reversed whatever their description says.
TEST(W3fi63Data, Grids238And243Reversed) {
  for (int grid : {238, 243, 237}) {
    Message m;
    m.pds = test::pds(28, grid, 7);
    m.gds = gds_latlon(3, 2, 0, 0, 10000, 2000, 1000, 1000, 64);
    m.bds = bds_simple({0, 1, 2, 3, 4, 5}, 4, 0.0, 0);
    DecodedField f(100);
    EXPECT_EQ(decode(m.build(), f).kret, Kret::Ok);
    const std::vector<float> want = grid == 237 ? std::vector<float>{0, 1, 2, 3, 4, 5}
                                                : std::vector<float>{3, 4, 5, 0, 1, 2};
    EXPECT_EQ(std::vector<float>(f.data().begin(), f.data().begin() + 6), want) << grid;
  }
}

// Without a grid description of its own, a field is not re-ordered by the
// words a previous message left in KGDS.
TEST(W3fi63Data, NoReversalFromAnotherMessagesDescription) {
  DecodedField f(70000);
  Message first;
  first.gds = gds_latlon(360, 181, 90000, 0, -90000, 359000);
  first.bds = constant_bds();
  ASSERT_EQ(decode(first.build(), f).kret, Kret::Ok);
  Message m;
  m.pds = test::pds(28, 3, 7);  // 360 x 181 predefined
  std::vector<std::uint32_t> x(65160);
  std::iota(x.begin(), x.end(), 0u);
  m.bds = bds_simple(x, 17, 0.0, 0);
  ASSERT_EQ(decode(m.build(), f).kret, Kret::Ok);
  EXPECT_EQ(f.data()[0], 0.0f);
  EXPECT_EQ(f.data()[65159], 65159.0f);
}

TEST(W3fi63Data, TooManyPackedValues) {
  // 1-bit values, 8 x 375012 - 7 - 88 = 3,000,001 of them.
  Message m;
  m.pds = test::pds(28, 255, 7);
  m.gds = gds_latlon(1, 1, 0, 0, 0, 0);
  m.bds = Octets(375012, 0);
  put(m.bds, 4, 7, 1);
  put(m.bds, 11, 1, 1);
  DecodedField f(10);
  std::fill(f.data().begin(), f.data().end(), 5.0f);
  const Decoded d = decode(m.build(), f);
  EXPECT_EQ(d.kret, Kret::TooLarge);
  // The bit-map step's line only: none from the data step.
  EXPECT_EQ(d.lines, (std::vector<std::string>{" NON STANDARD GRID, CENTER =            7"}));
  EXPECT_EQ(f.data()[0], 5.0f);
}

TEST(W3fi63Data, ExactlyTheLimitDecodes) {
  Message m;
  m.pds = test::pds(28, 255, 7);
  m.gds = gds_latlon(1, 1, 0, 0, 0, 0);
  m.bds = Octets(375011, 0);  // 8 x 375011 - 0 - 88 = 3,000,000
  put(m.bds, 11, 1, 1);
  DecodedField f(10);
  EXPECT_EQ(decode(m.build(), f).kret, Kret::Ok);
}

TEST(W3fi63Data, UnprocessedCombinations) {
  struct Case {
    const char* what;
    unsigned flag;                 // BDS flag F
    int ext;                       // octet 14
    std::vector<std::string> lines;
  };
  const std::string np = "  NOT PROCESSED - NOT PROCESSED - NOT PROCESSED";
  const std::string grid = " NON STANDARD GRID, CENTER =            7";
  const Case cases[] = {
      {"complex, no additional flags", 4, -1,
       {grid, "     WITH COMPLEX/SECOND ORDER PACKING", "         WITH NO ADDITIONAL FLAGS", np}},
      {"complex, matrix", 5, 64,
       {grid, "     WITH COMPLEX/SECOND ORDER PACKING", "         WITH ADDITIONAL FLAGS",
        "             MATRIX OF VALS EACH PT", np}},
      {"complex, general extended", 5, 16 + 8,
       {grid, "     WITH COMPLEX/SECOND ORDER PACKING", "         WITH ADDITIONAL FLAGS",
        "             SINGLE DATUM EACH GRID PT", "             NO SEC BIT MAP",
        "             SECOND ORDER VALUES DIFFERENT WIDTHS", np}},
      {"complex, boustrophedonic", 5, 32 + 4,
       {grid, "     WITH COMPLEX/SECOND ORDER PACKING", "         WITH ADDITIONAL FLAGS",
        "             SINGLE DATUM EACH GRID PT", "             SEC BIT MAP",
        "             SECOND ORDER VALUES CONSTANT WIDTH", np}},
      {"simple, additional flags", 1, 64,
       {grid, "         WITH ADDITIONAL FLAGS          64", "             MATRIX OF VALS EACH PT", np}},
      {"spherical, complex", 12, -1,
       {grid, " PROCESSING SPHERICAL HARMONIC COEFFICIENTS", "         WITH NO ADDITIONAL FLAGS", np}},
  };
  for (const Case& c : cases) {
    Message m = small_message();
    m.bds = bds_simple({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 0, 0, 0}, 4, 0.0, 0, c.flag);
    if (c.ext >= 0) put(m.bds, 14, static_cast<std::uint32_t>(c.ext), 1);
    DecodedField f(100);
    std::fill(f.data().begin(), f.data().end(), 5.0f);
    const Decoded d = decode(m.build(), f);
    EXPECT_EQ(d.kret, Kret::PackingNotSupported) << c.what;
    EXPECT_EQ(d.lines, c.lines) << c.what;
    EXPECT_EQ(f.data()[0], 5.0f) << c.what << ": DATA untouched";
  }
}

TEST(W3fi63Data, EcCodesFormsNotUnpacked) {
  DecodedField f(5000);
  const std::string np = "  NOT PROCESSED - NOT PROCESSED - NOT PROCESSED";
  const std::string grid = " NON STANDARD GRID, CENTER =            7";
  // ecCodes' general extended second-order packing: flag 4 without the
  // additional-flags bit, and first-order values of 0 bits (not a constant).
  std::fill(f.data().begin(), f.data().end(), 5.0f);
  Decoded d = decode(fixture("so_extended"), f);
  EXPECT_EQ(d.kret, Kret::PackingNotSupported);
  EXPECT_EQ(d.lines, (std::vector<std::string>{grid, "     WITH COMPLEX/SECOND ORDER PACKING",
                                               "         WITH NO ADDITIONAL FLAGS", np}));
  EXPECT_EQ(f.data()[0], 5.0f);
  d = decode(fixture("sh_complex"), f);
  EXPECT_EQ(d.kret, Kret::PackingNotSupported);
  EXPECT_EQ(d.lines, (std::vector<std::string>{grid, " PROCESSING SPHERICAL HARMONIC COEFFICIENTS",
                                               "         WITH NO ADDITIONAL FLAGS", np}));
}

TEST(W3fi63Data, SphericalHarmonicsLines) {
  DecodedField f(100);
  const Decoded d = decode(fixture("sh_simple"), f);
  ASSERT_EQ(d.kret, Kret::Ok);
  EXPECT_EQ(d.lines, (std::vector<std::string>{" NON STANDARD GRID, CENTER =            7",
                                               " PROCESSING SPHERICAL HARMONIC COEFFICIENTS", "     WITH SIMPLE PACKING",
                                               "         WITH NO ADDITIONAL FLAGS"}));
}

TEST(W3fi63Data, MoreThan32BitsAValue) {
  Message m = small_message();
  m.bds = Octets(40, 0);
  put(m.bds, 11, 33, 1);
  DecodedField f(100);
  const Decoded d = decode(m.build(), f);
  EXPECT_EQ(d.kret, Kret::PackingNotSupported);
  EXPECT_EQ(d.lines.back(), "  NOT PROCESSED - NOT PROCESSED - NOT PROCESSED");
}

// A second-order BDS by hand: R = 0, E = 0, first-order values of 8 bits,
// octets 12-21 as the arguments say, then widths, map, FO and SO values.
Octets second_order_bds(int ext, const std::vector<std::uint32_t>& widths, const std::vector<int>& map,
                        const std::vector<std::uint32_t>& fo, const std::vector<std::pair<std::uint32_t, unsigned>>& so) {
  Octets s(21, 0);
  put(s, 4, 0x50, 1);  // F = 4 + 1
  put(s, 11, 8, 1);
  put(s, 14, static_cast<std::uint32_t>(ext), 1);
  put(s, 17, static_cast<std::uint32_t>(fo.size()), 2);
  for (std::uint32_t w : widths) s.push_back(static_cast<std::uint8_t>(w));
  test::BitWriter mw;
  for (int b : map) mw.add(static_cast<std::uint32_t>(b), 1);
  s.insert(s.end(), mw.bytes.begin(), mw.bytes.end());
  put(s, 12, static_cast<std::uint32_t>(s.size() + 1), 2);
  for (std::uint32_t v : fo) s.push_back(static_cast<std::uint8_t>(v));
  put(s, 15, static_cast<std::uint32_t>(s.size() + 1), 2);
  test::BitWriter sw;
  for (auto [v, w] : so) sw.add(v, w);
  s.insert(s.end(), sw.bytes.begin(), sw.bytes.end());
  s.push_back(0);
  return s;
}

// A 4 x 2 grid without a secondary bit map: groups start at points 1 and 5.
TEST(W3fi63SecondOrder, RowGroupsOfASmallGrid) {
  Message m;
  m.gds = gds_latlon(4, 2, 0, 0, 1000, 3000, 1000, 1000, 64);
  m.bds = second_order_bds(16, {2, 3}, {}, {10, 20}, {{0, 2}, {1, 2}, {2, 2}, {3, 2}, {7, 3}, {0, 3}, {5, 3}, {1, 3}});
  DecodedField f(100);
  const Decoded d = decode(m.build(), f);
  ASSERT_EQ(d.kret, Kret::Ok);
  EXPECT_EQ(std::vector<float>(f.data().begin(), f.data().begin() + 8),
            (std::vector<float>{10, 11, 12, 13, 27, 20, 25, 21}));
  // The grid line, five description lines, then one line a point.
  ASSERT_EQ(d.lines.size(), 6u + 8u);
  // Point 5 starts the second group: first-order value 20, width 3.
  const std::string& p5 = d.lines[6 + 4];
  EXPECT_EQ(p5.substr(0, 12), "           5");
  EXPECT_EQ(p5.substr(27, 24), "          20           7");
  EXPECT_EQ(p5.substr(p5.size() - 12), "           3");
}

// Groups run down the columns when the j direction is consecutive; the
// field then comes out in rows, the scanning mode saying so.
TEST(W3fi63SecondOrder, ColumnGroupsWhenJIsConsecutive) {
  Message m;
  m.gds = gds_latlon(2, 3, 0, 0, 2000, 1000, 1000, 1000, 64 + 32);
  m.bds = second_order_bds(16, {0, 1}, {}, {4, 8}, {{1, 1}, {0, 1}, {1, 1}});
  DecodedField f(100);
  ASSERT_EQ(decode(m.build(), f).kret, Kret::Ok);
  // Message order: column 1 is 4 4 4, column 2 is 9 8 9.
  EXPECT_EQ(std::vector<float>(f.data().begin(), f.data().begin() + 6), (std::vector<float>{4, 9, 4, 8, 4, 9}));
  EXPECT_EQ(f.kgds(11), 64);
}

// Rows without a value still take their first-order value and width.
TEST(W3fi63SecondOrder, RowMapFollowsGridPositionsUnderABitMap) {
  Message m;
  m.gds = gds_latlon(3, 3, 0, 0, 2000, 2000, 1000, 1000, 64);
  m.bms = test::bms({0, 1, 1, 0, 0, 0, 1, 0, 1});
  m.bds = second_order_bds(16, {1, 0, 2}, {}, {5, 99, 40}, {{1, 1}, {0, 1}, {3, 2}, {0, 2}});
  DecodedField f(100);
  ASSERT_EQ(decode(m.build(), f).kret, Kret::Ok);
  EXPECT_EQ(std::vector<float>(f.data().begin(), f.data().begin() + 9),
            (std::vector<float>{0, 6, 5, 0, 0, 0, 43, 0, 40}));
}

// Every point has its console line; one without a value shows 0.0 and the
// values last taken (none before the first point with a value).
TEST(W3fi63SecondOrder, ConsoleLineForEveryPoint) {
  Message m;
  m.gds = gds_latlon(3, 1, 0, 0, 0, 2000, 1000, 1000, 64);
  m.bms = test::bms({0, 1, 0});
  m.bds = second_order_bds(16, {2}, {}, {7}, {{3, 2}});
  DecodedField f(100);
  const Decoded d = decode(m.build(), f);
  ASSERT_EQ(d.kret, Kret::Ok);
  ASSERT_EQ(d.lines.size(), 5u + 3u);
  // BDS octet 22 is message octet 8 + 28 + 32 + 7 + 22; past it: one octet on.
  const long long pointer = 8LL * (8 + 28 + 32 + 7 + 21);
  EXPECT_EQ(d.lines[5], FreeLine().i32(1).real(0.0f).i32(0).i32(0).i32(pointer).i32(0).str());
  EXPECT_EQ(d.lines[6], FreeLine().i32(2).real(10.0f).i32(7).i32(3).i32(pointer + 8).i32(2).str());
  EXPECT_EQ(d.lines[7], FreeLine().i32(3).real(0.0f).i32(7).i32(3).i32(pointer + 8).i32(2).str());
}

// A secondary bit map over the points with a value, constant width.
TEST(W3fi63SecondOrder, SecondaryMapAndConstantWidth) {
  Message m;
  m.gds = gds_latlon(5, 1, 0, 0, 0, 4000, 1000, 1000, 64);
  m.bms = test::bms({1, 1, 0, 1, 1});
  m.bds = second_order_bds(32, {2}, {1, 0, 1, 0}, {100, 200}, {{1, 2}, {2, 2}, {3, 2}, {0, 2}});
  DecodedField f(100);
  ASSERT_EQ(decode(m.build(), f).kret, Kret::Ok);
  EXPECT_EQ(std::vector<float>(f.data().begin(), f.data().begin() + 5), (std::vector<float>{101, 102, 0, 203, 200}));
}

TEST(W3fi63SecondOrder, BrokenDescriptorsGiveKret2) {
  DecodedField f(100);
  Message m;
  m.gds = gds_latlon(4, 2, 0, 0, 1000, 3000, 1000, 1000, 64);
  // A secondary map that does not start a group at the first point.
  m.bds = second_order_bds(48, {1, 1}, {0, 1, 0, 0, 0, 0, 0, 0}, {1, 2}, std::vector<std::pair<std::uint32_t, unsigned>>(8, {0, 1}));
  EXPECT_EQ(decode(m.build(), f).kret, Kret::BadStructure);
  // More groups in the map than first-order values.
  m.bds = second_order_bds(48, {1, 1}, {1, 1, 1, 0, 0, 0, 0, 0}, {1, 2}, std::vector<std::pair<std::uint32_t, unsigned>>(8, {0, 1}));
  EXPECT_EQ(decode(m.build(), f).kret, Kret::BadStructure);
  // Fewer first-order values than rows.
  m.bds = second_order_bds(16, {1}, {}, {1}, std::vector<std::pair<std::uint32_t, unsigned>>(8, {0, 1}));
  EXPECT_EQ(decode(m.build(), f).kret, Kret::BadStructure);
  // Second-order values running past the section.
  m.bds = second_order_bds(16, {30, 30}, {}, {1, 2}, {{0, 8}});
  EXPECT_EQ(decode(m.build(), f).kret, Kret::BadStructure);
  // A width over 32 bits.
  m.bds = second_order_bds(16, {33, 1}, {}, {1, 2}, std::vector<std::pair<std::uint32_t, unsigned>>(8, {0, 8}));
  EXPECT_EQ(decode(m.build(), f).kret, Kret::BadStructure);
}

// A thinned grid has its points from its row list; without one the grid
// description describes no points.
TEST(W3fi63Grid, ThinnedGridWithoutRowList) {
  Message m;
  m.gds = gds_latlon(65535, 2, 0, 0, 1000, 3000);
  m.bds = constant_bds();
  DecodedField f(100);
  f.kgds(21) = 8;  // a previous field's count must not be taken
  EXPECT_EQ(decode(m.build(), f).kret, Kret::BadStructure);
  EXPECT_EQ(f.kgds(21), 0);
}

// Without a row list and with a bit map, no row map can be built for
// second-order groups.
TEST(W3fi63SecondOrder, ThinnedGridWithoutRowList) {
  Message m;
  m.gds = gds_latlon(65535, 2, 0, 0, 1000, 3000);
  m.bms = test::bms({1, 1, 1, 1, 1, 1, 1, 1});
  m.bds = second_order_bds(16, {1, 1}, {}, {1, 2}, std::vector<std::pair<std::uint32_t, unsigned>>(8, {0, 1}));
  DecodedField f(100);
  const Decoded d = decode(m.build(), f);
  EXPECT_EQ(d.kret, Kret::PackingNotSupported);
  ASSERT_GE(d.lines.size(), 2u);
  EXPECT_EQ(d.lines[d.lines.size() - 2], " CANNOT BE USED HERE");
  EXPECT_EQ(d.lines.back(), "  NOT PROCESSED - NOT PROCESSED - NOT PROCESSED");
}

// ---- Second-order differences announced by a 50-octet PDS ----

// The differences run along the points in the message's order; a grid from
// north to south is delivered south row first only after they are restored.
TEST(W3fi63Differences, FiftyOctetProductDefinition) {
  struct Case {
    const char* what;
    int ni, nj, la1, la2;
    std::vector<float> want;
  };
  const Case cases[] = {
      {"one row", 6, 1, 0, 0, {10, 12, 15, 19, 22, 26}},
      {"two rows, north to south", 3, 2, 20000, 10000, {19, 22, 26, 10, 12, 15}},
  };
  for (const Case& c : cases) {
    Message m;
    m.pds = test::pds(50);
    put(m.pds, 41, test::ibm_word(10.0), 4);
    put(m.pds, 45, test::ibm_word(2.0), 4);
    put_signed(m.pds, 49, 1, 2);
    m.gds = gds_latlon(c.ni, c.nj, c.la1, 0, c.la2, 1000 * (c.ni - 1), 1000, 1000, c.la1 < c.la2 ? 64 : 0);
    // Second differences 1, 1, -1, 1 sent doubled (2, 2, -2, 2): R = -2, X =
    // 2, 4, 4, 4, 0, 4 (the first two carry nothing).
    m.bds = bds_simple({2, 4, 4, 4, 0, 4}, 3, -2.0, 0);
    DecodedField f(100);
    ASSERT_EQ(decode(m.build(), f).kret, Kret::Ok) << c.what;
    EXPECT_EQ(std::vector<float>(f.data().begin(), f.data().begin() + 6), c.want) << c.what;
    EXPECT_EQ(f.rows_reversed, c.nj > 1) << c.what;
  }
}

}  // namespace
}  // namespace ingest
