// Grid conversion: predefined grids, the grid templates and the grid-number
// search, on hand-made template words and on ecCodes-made messages.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <numeric>
#include <vector>

#include "console/sinks.hpp"
#include "convert/gdt2gds.hpp"
#include "convert/predefined_grids.hpp"
#include "g2_fixture.hpp"
#include "grib1/w3fi63.hpp"

namespace ingest {
namespace {

using Kgds = std::array<std::int32_t, 100>;

// KGDS words 1 to n.
std::vector<std::int32_t> head(const Kgds& k, int n) { return {k.begin(), k.begin() + n}; }

// Template 3.0 words of a regular global latitude/longitude grid, north to
// south from Greenwich, shape 6, flags 48 (both increments given).
std::vector<std::int32_t> latlon_template(int ni, int nj, int lo2, int inc) {
  return {6, 0, 0, 0, 0, 0, 0, ni, nj, 0, -1, 90000000, 0, 48, -90000000, lo2, inc, inc, 0};
}

TEST(PredefinedGrids, TableHoldsTheNamedGrids) {
  const std::vector<int> named = {2,  3,  4,  29, 30, 33, 34, 37, 38, 39, 40, 41, 42, 43, 44, 45,
                                  85, 86, 228, 229, 230, 231, 232, 233, 234, 235, 239, 244};
  for (int n : named) {
    W72Gds a{};
    EXPECT_EQ(W3FI71(n, a), 0) << "grid " << n;
  }
  W72Gds a{};
  EXPECT_EQ(W3FI71(0, a), 1);
  EXPECT_EQ(W3FI71(255, a), 1);
  EXPECT_EQ(W3FI71(9, a), 1);
  EXPECT_EQ(a, W72Gds{});
}

TEST(PredefinedGrids, OctantRowsSumToTheOctantSize) {
  for (int n = 37; n <= 44; ++n) {
    W72Gds a{};
    ASSERT_EQ(W3FI71(n, a), 0);
    EXPECT_EQ(std::accumulate(a.begin() + 18, a.begin() + 18 + 73, 0), 3447) << n;
    EXPECT_EQ(a[4], 73);
  }
  W72Gds north{}, south{};
  ASSERT_EQ(W3FI71(37, north), 0);
  ASSERT_EQ(W3FI71(41, south), 0);
  EXPECT_EQ(north[18], 73);  // equator row first
  EXPECT_EQ(south[18], 2);   // pole row first
}

// GRIB2 template words that describe predefined grid `a` (the inverse of
// the conversion), with its row list and point count.
struct Template {
  GridHeader hdr{};
  std::vector<std::int32_t> words;
  std::vector<std::int32_t> rows;
};

Template template_of(const W72Gds& a) {
  auto w = [&a](int k) { return a[static_cast<std::size_t>(k - 1)]; };
  auto lon = [](std::int32_t v) { return (v < 0 ? v + 360000 : v) * 1000; };
  const std::int32_t shape = (w(8) & 64) != 0 ? 2 : 6;
  const std::int32_t fl = ((w(8) & 128) != 0 ? 48 : 0) | ((w(8) & 8) != 0 ? 8 : 0);
  Template t;
  std::vector<std::int32_t>& v = t.words;
  switch (w(3)) {
    case 0:
    case 4: {
      const bool thinned = w(4) == 65535;
      v = {shape, 0, 0, 0, 0, 0, 0, thinned ? -1 : w(4), w(5), 0, -1, w(6) * 1000, lon(w(7)), fl,
           w(9) * 1000, lon(w(10)), thinned ? -1 : w(11) * 1000, w(3) == 4 ? w(12) : w(12) * 1000, w(13)};
      t.hdr = {0, w(4) * w(5), 0, 0, w(3) == 0 ? 0 : 40};
      if (thinned) {
        t.rows.assign(a.begin() + 18, a.begin() + 18 + w(5));
        t.hdr[1] = std::accumulate(t.rows.begin(), t.rows.end(), 0);
        t.hdr[2] = 2;
        t.hdr[3] = 1;
      }
      break;
    }
    case 1:
      v = {shape, 0, 0, 0, 0, 0, 0, w(4), w(5), w(6) * 1000, lon(w(7)), fl, w(11) * 1000,
           w(9) * 1000, lon(w(10)), w(13), 0, w(14) * 1000, w(12) * 1000};
      t.hdr = {0, w(4) * w(5), 0, 0, 10};
      break;
    case 3:
    case 5:
      v = {shape, 0, 0, 0, 0, 0, 0, w(4), w(5), w(6) * 1000, lon(w(7)), fl, 60000000, lon(w(9)),
           w(10) * 1000, w(11) * 1000, w(12), w(13)};
      if (w(3) == 3) {
        v[12] = w(15) * 1000;  // LaD
        // The southern pole as NCEP codes it for a grid that is not
        // bipolar: 0, 0 (the table's words carry no geometry there).
        for (int k = 15; k <= 16; ++k) v.push_back(w(k) * 1000);
        v.push_back(0);
        v.push_back(0);
      }
      t.hdr = {0, w(4) * w(5), 0, 0, w(3) == 3 ? 30 : 20};
      break;
    default:
      break;
  }
  return t;
}

TEST(PredefinedGrids, EveryGridRoundTripsThroughItsTemplate) {
  // Grids whose description another, higher-numbered grid repeats exactly;
  // the search returns the higher number for them.
  const std::map<int, int> shadowed = {};
  NullSink log;
  for (int n : predefined_grid_numbers()) {
    W72Gds a{};
    ASSERT_EQ(W3FI71(n, a), 0);
    const Template t = template_of(a);
    Kgds kgds{};
    std::int32_t gridnum = -7;
    ASSERT_EQ(GDT2GDS(t.hdr, t.words, t.rows, kgds, gridnum, log), kGdsOk) << "grid " << n;
    const auto it = shadowed.find(n);
    EXPECT_EQ(gridnum, it == shadowed.end() ? n : it->second) << "grid " << n;
  }
}

TEST(Gdt2Gds, LatLonTemplate) {
  NullSink log;
  Kgds kgds{};
  kgds.fill(77);
  std::int32_t gridnum = 0;
  const auto words = latlon_template(360, 181, 359000000, 1000000);
  ASSERT_EQ(GDT2GDS({0, 65160, 0, 0, 0}, words, {}, kgds, gridnum, log), kGdsOk);
  const std::vector<std::int32_t> expect = {0, 360, 181, 90000, 0, 128, -90000, 359000, 1000, 1000, 0,
                                            0, 0,   0,   0,     0, 0,   0,      0,      255,  0,    0};
  EXPECT_EQ(head(kgds, 22), expect);
  // Nothing of an earlier field stays (its row list among it); word 100 is
  // the caller's.
  EXPECT_EQ(std::vector<std::int32_t>(kgds.begin() + 22, kgds.begin() + 99), std::vector<std::int32_t>(77, 0));
  EXPECT_EQ(kgds[99], 77);
  EXPECT_EQ(gridnum, 3);
}

TEST(Gdt2Gds, FlagsAndTruncation) {
  NullSink log;
  struct Case {
    std::int32_t shape, fl, la1;
    std::int32_t flags, kla1;
  };
  const Case cases[] = {
      {6, 48, 90000000, 128, 90000}, {6, 32, 90000000, 128, 90000}, {6, 16, 90000000, 128, 90000},
      {2, 0, -1500, 64, -1},         {6, 8, 1999, 8, 1},            {2, 56, -89999999, 200, -89999},
  };
  for (const Case& c : cases) {
    auto words = latlon_template(10, 10, 9000000, 1000000);
    words[0] = c.shape;
    words[13] = c.fl;
    words[11] = c.la1;
    Kgds kgds{};
    std::int32_t gridnum = 0;
    ASSERT_EQ(GDT2GDS({0, 100, 0, 0, 0}, words, {}, kgds, gridnum, log), kGdsOk);
    EXPECT_EQ(kgds[5], c.flags) << c.shape << "/" << c.fl;
    EXPECT_EQ(kgds[3], c.kla1) << c.la1;
  }
}

TEST(Gdt2Gds, ProjectionTemplates) {
  NullSink log;
  struct Case {
    GridHeader hdr;
    std::vector<std::int32_t> words;
    std::vector<std::int32_t> kgds;
  };
  const Case cases[] = {
      // Lambert 3.30: LoV 265000000 and Dx 12190000 give 265000 and 12190.
      {{0, 614 * 428, 0, 0, 30},
       {6, 0, 0, 0, 0, 0, 0, 614, 428, 12190000, 226541000, 8, 25000000, 265000000, 12190000, 12190000, 0, 64,
        25000000, 25000000, -90000000, 0},
       {3, 614, 428, 12190, 226541, 8, 265000, 12190, 12190, 0, 64, 25000, 25000, -90000, 0, 0, 0, 0, 0, 255}},
      // Polar stereographic 3.20 true at 60.
      {{0, 147 * 110, 0, 0, 20},
       {6, 0, 0, 0, 0, 0, 0, 147, 110, -268000, 220525000, 8, 60000000, 255000000, 90755000, 90755000, 0, 64},
       {5, 147, 110, -268, 220525, 8, 255000, 90755, 90755, 0, 64, 0, 0, 0, 0, 0, 0, 0, 0, 255}},
      // Mercator 3.10: LaD into word 9, Di and Dj into 12 and 13.
      {{0, 73 * 23, 0, 0, 10},
       {6, 0, 0, 0, 0, 0, 0, 73, 23, -48090000, 0, 48, 22500000, 48090000, 0, 64, 0, 513669000, 513669000},
       {1, 73, 23, -48090, 0, 128, 48090, 0, 22500, 0, 64, 513669, 513669, 0, 0, 0, 0, 0, 0, 255}},
      // Gaussian 3.40: N is not divided.
      {{0, 192 * 94, 0, 0, 40},
       {6, 0, 0, 0, 0, 0, 0, 192, 94, 0, -1, 88542000, 0, 48, -88542000, 358125000, 1875000, 47, 0},
       {4, 192, 94, 88542, 0, 128, -88542, 358125, 1875, 47, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255}},
  };
  // 12.190 km is not the 12.191 km of the predefined 614 x 428 grid.
  const std::int32_t numbers[] = {255, 104, 1, 98};
  int i = 0;
  for (const Case& c : cases) {
    Kgds kgds{};
    std::int32_t gridnum = 0;
    ASSERT_EQ(GDT2GDS(c.hdr, c.words, {}, kgds, gridnum, log), kGdsOk);
    EXPECT_EQ(head(kgds, 20), c.kgds) << "template 3." << c.hdr[4];
    EXPECT_EQ(gridnum, numbers[i++]) << "template 3." << c.hdr[4];
  }
}

// Template 3.30 of NCEP grid 211 as NCEP's files code it: southern pole 0/0,
// projection centre flag 0, flags 8, shape 6.
std::vector<std::int32_t> ncep_211() {
  return {6, 0, 0, 0, 0, 0, 0, 93, 65, 12190000, 226541000, 8, 25000000, 265000000, 81271000, 81271000, 0, 64,
          25000000, 25000000, 0, 0};
}

TEST(Gdt2Gds, LambertPoleWordsCountOnlyForBipolarGrids) {
  struct Case {
    const char* what;
    int word;  // 1-based template word changed, 0 none
    std::int32_t value;
    std::int32_t grid;
  };
  const Case cases[] = {
      {"as NCEP codes it", 0, 0, 211},
      {"the table's pole", 21, -90000000, 211},
      {"another pole", 21, 45000000, 211},
      {"bipolar, pole 0/0", 17, 64, 255},
      {"grid length 1 m longer", 15, 81272000, 255},
      {"other standard latitude", 20, 26000000, 255},
      {"south-pole centre", 17, 128, 255},
  };
  for (const Case& c : cases) {
    NullSink log;
    auto words = ncep_211();
    if (c.word != 0) words[static_cast<std::size_t>(c.word - 1)] = c.value;
    Kgds kgds{};
    std::int32_t gridnum = 0;
    ASSERT_EQ(GDT2GDS({0, 93 * 65, 0, 0, 30}, words, {}, kgds, gridnum, log), kGdsOk) << c.what;
    EXPECT_EQ(gridnum, c.grid) << c.what;
  }
}

// A polar stereographic grid true at LaD is the grid true at 60 whose
// lengths are scaled by (1 + sin 60) / (1 + sin |LaD|).
TEST(Gdt2Gds, PolarTrueLatitudeScalesTheGridLength) {
  struct Case {
    std::int32_t lad;
    std::int32_t dx;        // millimetres, at LaD
    std::int32_t kgds8;     // metres, at 60
    const char* line;
  };
  const Case cases[] = {
      {60000000, 90755000, 90755, nullptr},
      {-60000000, 90755000, 90755, nullptr},
      // (1 + sin 60) / (1 + sin 70) = 0.962021: 100 km at 70 is 96202 m at 60.
      {70000000, 100000000, 96202,
       " gdt2gds: polar stereographic grid true at   70.00000     carried as true at 60 with grid lengths       96202"
       "       96202"},
      {-70000000, 100000000, 96202,
       " gdt2gds: polar stereographic grid true at  -70.00000     carried as true at 60 with grid lengths       96202"
       "       96202"},
      // (1 + sin 60) / (1 + sin 90) = 0.933013
      {90000000, 10000000, 9330,
       " gdt2gds: polar stereographic grid true at   90.00000     carried as true at 60 with grid lengths        9330"
       "        9330"},
  };
  for (const Case& c : cases) {
    CaptureSink log;
    const std::vector<std::int32_t> words = {6, 0, 0, 0, 0, 0, 0, 65, 65, 20000000, 240000000, 8, c.lad, 255000000,
                                             c.dx, c.dx, 0, 64};
    Kgds kgds{};
    std::int32_t gridnum = 0;
    ASSERT_EQ(GDT2GDS({0, 65 * 65, 0, 0, 20}, words, {}, kgds, gridnum, log), kGdsOk) << c.lad;
    EXPECT_EQ(kgds[7], c.kgds8) << c.lad;
    EXPECT_EQ(kgds[8], c.kgds8) << c.lad;
    EXPECT_EQ(log.lines(), c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{}) << c.lad;
  }
  // No latitude of true scale (all bits set) or one off the globe: refused.
  for (std::int32_t lad : {-2147483647, 90000001}) {
    CaptureSink log;
    const std::vector<std::int32_t> words = {6, 0, 0, 0, 0, 0, 0, 65, 65, 20000000, 240000000, 8, lad, 255000000,
                                             10000000, 10000000, 0, 64};
    Kgds kgds{};
    std::int32_t gridnum = 17;
    EXPECT_EQ(GDT2GDS({0, 65 * 65, 0, 0, 20}, words, {}, kgds, gridnum, log), kGdsBadTrueLatitude);
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(head(kgds, 22), std::vector<std::int32_t>(22, 0));
    EXPECT_EQ(gridnum, 17);
  }
}

TEST(Gdt2Gds, UnknownTemplateIsLoggedAndClearsTheDescription) {
  CaptureSink log;
  Kgds kgds{};
  kgds.fill(5);
  std::int32_t gridnum = 42;
  EXPECT_EQ(GDT2GDS({0, 100, 0, 0, 50}, std::vector<std::int32_t>(30, 1), {}, kgds, gridnum, log),
            kGdsUnknownTemplate);
  EXPECT_EQ(log.lines(), std::vector<std::string>{" gdt2gds: Unrecognized GRIB2 GDT = 3.          50"});
  EXPECT_EQ(head(kgds, 99), std::vector<std::int32_t>(99, 0));
  EXPECT_EQ(kgds[99], 5);
  EXPECT_EQ(gridnum, 42) << "no grid search for an unknown template";
}

TEST(Gdt2Gds, ThinnedGridTakesItsRowList) {
  NullSink log;
  std::vector<std::int32_t> rows(73);
  for (int r = 0; r < 73; ++r) rows[static_cast<std::size_t>(r)] = 73 - r;
  const std::int32_t npts = std::accumulate(rows.begin(), rows.end(), 0);
  std::vector<std::int32_t> words = {6, 0, 0, 0, 0, 0, 0, -1, 73, 0, -1, 0, 0, 16, 90000000, 90000000, -1, 1250000, 64};
  Kgds kgds{};
  std::int32_t gridnum = 0;
  ASSERT_EQ(GDT2GDS({0, npts, 2, 1, 0}, words, rows, kgds, gridnum, log), kGdsOk);
  EXPECT_EQ(kgds[1], 65535);
  EXPECT_EQ(kgds[8], 65535);
  EXPECT_EQ(kgds[9], 1250);
  EXPECT_EQ(kgds[18], 0);
  EXPECT_EQ(kgds[19], 33);
  EXPECT_EQ(kgds[20], npts);
  EXPECT_EQ(std::vector<std::int32_t>(kgds.begin() + 21, kgds.begin() + 94), rows);
  EXPECT_EQ(gridnum, 255);
}

TEST(Gdt2Gds, RefusesWhatKgdsCannotHold) {
  struct Case {
    const char* what;
    std::int32_t ni, nj;
    int rows;
    int status;
    const char* line;
  };
  const Case cases[] = {
      {"80 rows", -1, 80, 80, kGdsTooManyRows, " gdt2gds: points-per-row list too long:          80"},
      {"Ni missing, no list", -1, 73, 0, kGdsNoSize, " gdt2gds: grid size missing in GRIB2 GDT 3.           0"},
      {"Nj missing, no list", 144, -1, 0, kGdsNoSize, " gdt2gds: grid size missing in GRIB2 GDT 3.           0"},
  };
  for (const Case& c : cases) {
    CaptureSink log;
    auto words = latlon_template(c.ni, c.nj, 357500000, 2500000);
    std::vector<std::int32_t> rows(static_cast<std::size_t>(c.rows), 10);
    Kgds kgds{};
    kgds.fill(9);
    std::int32_t gridnum = 17;
    EXPECT_EQ(GDT2GDS({0, 10 * c.rows, c.rows ? 2 : 0, c.rows ? 1 : 0, 0}, words, rows, kgds, gridnum, log),
              c.status)
        << c.what;
    EXPECT_EQ(log.lines(), std::vector<std::string>{c.line}) << c.what;
    EXPECT_EQ(head(kgds, 99), std::vector<std::int32_t>(99, 0)) << c.what;
    EXPECT_EQ(kgds[99], 9) << c.what << ": word 100 is the caller's";
    EXPECT_EQ(gridnum, 17) << c.what;
  }
}

TEST(Gdt2Gds, ShortTemplateIsRefused) {
  CaptureSink log;
  Kgds kgds{};
  std::int32_t gridnum = 0;
  EXPECT_EQ(GDT2GDS({0, 4, 0, 0, 30}, std::vector<std::int32_t>(18, 0), {}, kgds, gridnum, log), kGdsShortTemplate);
  EXPECT_EQ(log.lines().size(), 1u);
}

// Messages made by ecCodes, decoded by the GRIB2 library.
TEST(Gdt2Gds, EcCodesMessagesFindTheirPredefinedGrids) {
  struct Case {
    const char* file;
    std::vector<std::int32_t> kgds;  // words 1-13
    std::int32_t grid;
  };
  const Case cases[] = {
      {"latlon_144x73.grib2", {0, 144, 73, 90000, 0, 128, -90000, 357500, 2500, 2500, 0, 0, 0}, 2},
      {"latlon_360x181.grib2", {0, 360, 181, 90000, 0, 128, -90000, 359000, 1000, 1000, 0, 0, 0}, 3},
      {"latlon_720x361.grib2", {0, 720, 361, 90000, 0, 128, -90000, 359500, 500, 500, 0, 0, 0}, 4},
      {"lambert_93x65.grib2", {3, 93, 65, 12190, 226541, 8, 265000, 81271, 81271, 0, 64, 25000, 25000}, 211},
      {"polar_147x110.grib2", {5, 147, 110, -268, 220525, 8, 255000, 90755, 90755, 0, 64, 0, 0}, 104},
      {"octant_37.grib2", {0, 65535, 73, 0, 330000, 128, 90000, 60000, 65535, 1250, 64, 0, 0}, 37},
  };
  for (const Case& c : cases) {
    test::G2Field g = test::load_g2_field(c.file);
    ASSERT_TRUE(g) << c.file;
    CaptureSink log;
    Kgds kgds{};
    std::int32_t gridnum = 0;
    ASSERT_EQ(GDT2GDS(*g, kgds, gridnum, log), kGdsOk) << c.file;
    EXPECT_EQ(head(kgds, 13), c.kgds) << c.file;
    EXPECT_EQ(gridnum, c.grid) << c.file;
    EXPECT_TRUE(log.lines().empty()) << c.file;
  }
}

TEST(Gdt2Gds, EcCodesOctantKeepsItsRows) {
  test::G2Field g = test::load_g2_field("octant_37.grib2");
  ASSERT_TRUE(g);
  NullSink log;
  Kgds kgds{};
  std::int32_t gridnum = 0;
  ASSERT_EQ(GDT2GDS(*g, kgds, gridnum, log), kGdsOk);
  EXPECT_EQ(kgds[19], 33);
  EXPECT_EQ(kgds[20], 3447);
  EXPECT_EQ(kgds[21], 73);
  EXPECT_EQ(kgds[93], 2);
  EXPECT_EQ(std::accumulate(kgds.begin() + 21, kgds.begin() + 94, 0), 3447);
  EXPECT_EQ(kgds[94], 0);
}

// ecCodes' thinned Gaussian samples: the GRIB2 coding (template 3.40 with
// its list of row lengths) is described as the GRIB1 coding of the same grid
// decodes (Ni and Di 65535, words 8 and 9 unequal), its row lengths kept
// where KGDS holds them: on 64 rows with them, on 96 without (KGDS(20) 255)
// and with the log line of a list too long.
TEST(Gdt2Gds, ThinnedGaussianGridAsItsGrib1Coding) {
  const std::string samples = "/usr/share/eccodes/samples/";
  auto grib2_field = [&](const std::string& name) {
    std::string bytes = test::read_file(samples + name);
    std::vector<unsigned char> buf(bytes.begin(), bytes.end());
    gribfield* g = nullptr;
    EXPECT_EQ(g2_getfld(buf.data(), 1, 1, 1, &g), 0) << name;
    return test::G2Field(g);
  };

  // 64 rows: the GRIB1 decoder's description of the GRIB1 sample.
  const std::string bytes1 = test::read_file(samples + "reduced_gg_pl_32_grib1.tmpl");
  DecodedField f1(10000);
  NullSink quiet;
  ASSERT_EQ(W3FI63(std::span(reinterpret_cast<const std::uint8_t*>(bytes1.data()), bytes1.size()), f1,
                   Io{quiet, quiet}),
            Kret::Ok);
  const Kgds& grib1 = f1.kgds_array();
  const test::G2Field g32 = grib2_field("reduced_gg_pl_32_grib2.tmpl");
  ASSERT_TRUE(g32);
  CaptureSink log;
  Kgds kgds{};
  std::int32_t gridnum = 0;
  ASSERT_EQ(GDT2GDS(*g32, kgds, gridnum, log), kGdsOk);
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(gridnum, 255);
  // Angles in whole thousandths of a degree: GRIB2's millionths truncated,
  // GRIB1's rounded by ecCodes.
  for (int w : {4, 7, 8}) EXPECT_NEAR(kgds[w - 1], grib1[w - 1], 1) << "word " << w;
  for (int w : {1, 2, 3, 5, 6, 9, 10, 11, 19, 20, 21}) EXPECT_EQ(kgds[w - 1], grib1[w - 1]) << "word " << w;
  EXPECT_EQ(std::vector<std::int32_t>(kgds.begin() + 21, kgds.end() - 1),
            std::vector<std::int32_t>(grib1.begin() + 21, grib1.end() - 1));
  EXPECT_EQ(kgds[1], 65535);
  EXPECT_NE(kgds[7], kgds[8]);

  // 96 rows: more than KGDS holds lengths of.
  const test::G2Field g48 = grib2_field("reduced_gg_pl_48_grib2.tmpl");
  ASSERT_TRUE(g48);
  CaptureSink log48;
  kgds.fill(9);
  ASSERT_EQ(GDT2GDS(*g48, kgds, gridnum, log48), kGdsOk);
  EXPECT_EQ(log48.lines(), std::vector<std::string>{" gdt2gds: points-per-row list too long:          96"});
  EXPECT_EQ(head(kgds, 11), (std::vector<std::int32_t>{4, 65535, 96, 88572, 0, 0, -88572, 358125, 65535, 48, 0}));
  EXPECT_EQ(kgds[18], 0);
  EXPECT_EQ(kgds[19], 255);
  EXPECT_EQ(kgds[20], 13280);
  EXPECT_EQ(std::vector<std::int32_t>(kgds.begin() + 21, kgds.end() - 1), std::vector<std::int32_t>(78, 0));
  EXPECT_EQ(kgds[99], 9) << "word 100 is the caller's";
}

}  // namespace
}  // namespace ingest
