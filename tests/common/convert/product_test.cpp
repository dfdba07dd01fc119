// Product conversion: levels, the product templates, the ensemble words and
// the parameter table.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "console/sinks.hpp"
#include "convert/gdt2gds.hpp"
#include "convert/makepds.hpp"
#include "convert/param_table.hpp"
#include "g2_fixture.hpp"

namespace ingest {
namespace {

using Kpds = std::array<std::int32_t, 100>;
constexpr std::int32_t kMissingScale = -127;         // all bits of a signed octet
constexpr std::int32_t kMissingValue = -2147483647;  // all bits of a signed 4-octet value

// Template 4.0 words: temperature at the given surfaces, process 96 is
// avoided unless asked for.
std::vector<std::int32_t> point_template(std::int32_t t1, std::int32_t s1, std::int32_t v1, std::int32_t t2 = 255,
                                         std::int32_t s2 = kMissingScale, std::int32_t v2 = kMissingValue) {
  return {0, 0, 2, 0, 89, 0, 0, 1, 12, t1, s1, v1, t2, s2, v2};
}

const std::vector<std::int32_t> kIdent = {7, 0, 2, 1, 1, 2008, 1, 5, 12, 30, 0, 0, 1};
const std::vector<std::int32_t> kDrt = {0, 0, -2, 12, 0};

TEST(LevelCnv, SurfacePairs) {
  struct Case {
    std::int32_t t1, s1, v1, t2, s2, v2;
    std::int32_t type, value;
  };
  const Case cases[] = {
      {1, kMissingScale, kMissingValue, 255, kMissingScale, kMissingValue, 1, 0},  // ground
      {200, 0, 0, 255, 0, 0, 200, 0},                                              // whole atmosphere
      {100, 0, 50000, 255, 0, 0, 100, 500},                                        // 500 hPa
      {100, 0, 85050, 255, 0, 0, 100, 851},                                        // halves round up
      {100, 0, 50000, 100, 0, 30000, 101, 50 * 256 + 30},                          // isobaric layer, kPa
      {101, kMissingScale, kMissingValue, 255, 0, 0, 102, 0},                      // mean sea level
      {102, 0, 1500, 255, 0, 0, 103, 1500},                                        // altitude
      {102, 0, 3000, 102, 0, 1500, 104, 3000 * 256 + 1500},
      {103, 0, 2, 255, 0, 0, 105, 2},                                              // 2 m above ground
      {103, 0, 3000, 103, 0, 0, 106, 30 * 256},
      {104, 4, 9950, 255, 0, 0, 107, 9950},                                        // sigma 0.995
      {104, 2, 50, 104, 2, 25, 108, 50 * 256 + 25},
      {105, kMissingScale, 27, 255, 0, 0, 109, 27},                                // hybrid level
      {105, 0, 1, 105, 0, 2, 110, 1 * 256 + 2},
      {106, 2, 10, 255, 0, 0, 111, 10},                                            // 0.1 m below ground
      {106, 2, 0, 106, 2, 10, 112, 10},
      {107, 0, 320, 255, 0, 0, 113, 320},                                          // isentropic
      {107, 0, 330, 107, 0, 350, 114, (475 - 330) * 256 + (475 - 350)},
      {108, 0, 3000, 255, 0, 0, 115, 30},
      {108, 0, 3000, 108, 0, 0, 116, 7680},                                        // 30-0 hPa above ground
      {109, 9, 2000, 255, 0, 0, 117, 2},                                        // PV 2e-6
      {111, 3, 500, 255, 0, 0, 119, 5000},
      {111, 2, 10, 111, 2, 50, 120, 10 * 256 + 50},
      {160, 0, 100, 255, 0, 0, 160, 100},                                          // depth below sea level
      {104, -1, 5, 255, 0, 0, 107, 500000},                                        // negative scale factor
  };
  for (const Case& c : cases) {
    CaptureSink log;
    std::int32_t type = -1, value = -1;
    LEVELCNV(point_template(c.t1, c.s1, c.v1, c.t2, c.s2, c.v2), type, value, log);
    EXPECT_EQ(type, c.type) << c.t1 << "/" << c.t2;
    EXPECT_EQ(value, c.value) << c.t1 << "/" << c.t2;
    EXPECT_TRUE(log.lines().empty()) << c.t1 << "/" << c.t2;
  }
}

TEST(LevelCnv, UnknownPairIsLogged) {
  const std::array<std::array<std::int32_t, 2>, 3> pairs = {{{1, 1}, {110, 255}, {100, 108}}};
  const char* lines[] = {
      " levelcnv: GRIB2 Levels            1           1  not recognized.",
      " levelcnv: GRIB2 Levels          110         255  not recognized.",
      " levelcnv: GRIB2 Levels          100         108  not recognized.",
  };
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    CaptureSink log;
    std::int32_t type = -1, value = -1;
    LEVELCNV(point_template(pairs[i][0], 0, 10, pairs[i][1], 0, 5), type, value, log);
    EXPECT_EQ(type, 255);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(log.lines(), std::vector<std::string>{lines[i]});
  }
}

// A level the pair needs without its value, or beyond 32 bits, is a level
// the conversion cannot name: type 255, value 0 and the line of an unknown
// pair; the product definition is made all the same.
TEST(LevelCnv, MissingOrOversizedLevelIsNotRecognized) {
  struct Case {
    std::vector<std::int32_t> pdt;
    const char* line;
  };
  const Case cases[] = {
      {point_template(100, kMissingScale, 50000), " levelcnv: GRIB2 Levels          100         255  not recognized."},
      {point_template(100, 0, kMissingValue), " levelcnv: GRIB2 Levels          100         255  not recognized."},
      {point_template(100, 255, 50000), " levelcnv: GRIB2 Levels          100         255  not recognized."},
      {point_template(103, kMissingScale, kMissingValue), " levelcnv: GRIB2 Levels          103         255  not recognized."},
      {point_template(108, 0, 3000, 108, kMissingScale, 0),
       " levelcnv: GRIB2 Levels          108         108  not recognized."},
      {point_template(109, -9, 2000000000), " levelcnv: GRIB2 Levels          109         255  not recognized."},
  };
  for (const Case& c : cases) {
    CaptureSink log;
    std::int32_t type = -1, value = -1;
    LEVELCNV(c.pdt, type, value, log);
    EXPECT_EQ(type, 255) << c.line;
    EXPECT_EQ(value, 0) << c.line;
    EXPECT_EQ(log.lines(), std::vector<std::string>{c.line});

    CaptureSink con, pds_log;
    Kpds kpds{};
    ASSERT_EQ(MAKEPDS(0, kIdent, 0, c.pdt, 255, 0, kDrt, kpds, {con, pds_log}), kPdsOk) << c.line;
    EXPECT_EQ(kpds[5], 255) << c.line;
    EXPECT_EQ(kpds[6], 0) << c.line;
    EXPECT_EQ(kpds[13], 12) << c.line;
    EXPECT_EQ(pds_log.lines(), std::vector<std::string>{c.line});
  }
}

TEST(MakePds, PointInTimeTemplate) {
  CaptureSink con, log;
  Kpds kpds{};
  kpds.fill(-5);
  ASSERT_EQ(MAKEPDS(0, kIdent, 0, point_template(100, 0, 50000), 255, 0, kDrt, kpds, {con, log}), kPdsOk);
  const std::vector<std::int32_t> expect = {7, 89, 255, 128, 11, 100, 500, 8, 1, 5, 12, 30,
                                            1, 12, 0,   0,   0,  2,   2,   0, 21, -2, 0, 0};
  EXPECT_EQ(std::vector<std::int32_t>(kpds.begin(), kpds.begin() + 24), expect);
  EXPECT_EQ(kpds[24], -5) << "words after 24 are not touched";
  EXPECT_TRUE(con.lines().empty());
  EXPECT_TRUE(log.lines().empty());
}

TEST(MakePds, YearsAndTimeRangeIndicators) {
  struct Case {
    std::int32_t year, unit, fcst, process;
    std::int32_t k8, k21, k13, k16;
  };
  const Case cases[] = {
      {2008, 1, 12, 89, 8, 21, 1, 0},   {2000, 1, 12, 89, 100, 20, 1, 0}, {1999, 1, 12, 89, 99, 20, 1, 0},
      {2100, 1, 12, 89, 100, 21, 1, 0}, {2008, 1, 0, 89, 8, 21, 1, 1},    {2008, 1, 300, 89, 8, 21, 1, 10},
      {2008, 1, 255, 89, 8, 21, 1, 0},  {2008, 1, 12, 81, 8, 21, 1, 10},  {2008, 1, 0, 77, 8, 21, 1, 10},
      {2008, 1, 12, 80, 8, 21, 1, 10},  {2008, 1, 12, 82, 8, 21, 1, 10},  {2008, 1, 12, 96, 8, 21, 1, 10},
      {2008, 13, 30, 89, 8, 21, 254, 0}, {2008, 0, 30, 89, 8, 21, 0, 0},
  };
  for (const Case& c : cases) {
    NullSink con, log;
    std::vector<std::int32_t> ident = kIdent;
    ident[5] = c.year;
    auto pdt = point_template(100, 0, 50000);
    pdt[4] = c.process;
    pdt[7] = c.unit;
    pdt[8] = c.fcst;
    Kpds kpds{};
    ASSERT_EQ(MAKEPDS(0, ident, 0, pdt, 0, 0, kDrt, kpds, {con, log}), kPdsOk);
    EXPECT_EQ(kpds[7], c.k8) << c.year;
    EXPECT_EQ(kpds[20], c.k21) << c.year;
    EXPECT_EQ(kpds[12], c.k13) << c.unit;
    EXPECT_EQ(kpds[13], c.fcst);
    EXPECT_EQ(kpds[15], c.k16) << c.fcst << " process " << c.process;
    EXPECT_EQ(kpds[3], 192) << "bit map present";
  }
}

// Template 4.8 words: statistics over [fcst, fcst + length] with the given
// process and units, and `missing` values missing.
std::vector<std::int32_t> stat_template(std::int32_t fcst, std::int32_t unit, std::int32_t process,
                                        std::int32_t length, std::int32_t length_unit, std::int32_t missing) {
  std::vector<std::int32_t> v = {1, 8, 2, 0, 89, 0, 0, unit, fcst, 1, kMissingScale, kMissingValue, 255,
                                 kMissingScale, kMissingValue, 2008, 1, 5, 18, 0, 0, 1, missing, process, 2,
                                 length_unit, length, 255, 0};
  return v;
}

TEST(MakePds, StatisticalTemplate) {
  struct Case {
    std::int32_t fcst, unit, process, length, length_unit, missing;
    std::int32_t k13, p1, p2, tri;
  };
  const Case cases[] = {
      {6, 1, 1, 6, 1, 0, 1, 6, 12, 4},     // 6-hour accumulation from hour 6
      {0, 1, 0, 24, 1, 3, 1, 0, 24, 3},    // average, 3 values missing
      {12, 1, 2, 12, 1, 0, 1, 12, 24, 2},  // maximum
      {12, 1, 3, 1, 2, 0, 1, 12, 36, 2},   // minimum over one day, forecast in hours
      {6, 1, 4, 6, 1, 0, 1, 6, 12, 5},     // difference
      {6, 1, 255, 6, 1, 0, 1, 6, 12, 2},
      {6, 1, 7, 6, 1, 0, 1, 6, 12, 0},
      {360, 0, 1, 180, 0, 0, 0, 360, 540, 4},  // minutes
      {1, 2, 1, 24, 1, 0, 2, 1, 2, 4},         // forecast in days, length in hours
      {360, 0, 1, 6, 1, 0, 0, 360, 720, 4},    // forecast in minutes, length in hours
      // Lengths the forecast time's unit does not hold: both in the length's unit.
      {6, 1, 1, 30, 0, 0, 0, 360, 390, 4},     // half an hour after hour 6
      {1, 2, 1, 6, 1, 0, 1, 24, 30, 4},        // 6 hours after day 1
      {2, 10, 1, 1, 1, 0, 1, 6, 7, 4},         // an hour after 2 x 3 hours
      {1, 1, 1, 1800, 13, 0, 254, 3600, 5400, 4},  // seconds
  };
  for (const Case& c : cases) {
    NullSink con, log;
    Kpds kpds{};
    const auto pdt = stat_template(c.fcst, c.unit, c.process, c.length, c.length_unit, c.missing);
    ASSERT_EQ(MAKEPDS(0, kIdent, 8, pdt, 255, 0, kDrt, kpds, {con, log}), kPdsOk);
    EXPECT_EQ(kpds[4], 61);
    EXPECT_EQ(kpds[5], 1);
    EXPECT_EQ(kpds[12], c.k13) << c.fcst << " in " << c.unit << ", " << c.length << " in " << c.length_unit;
    EXPECT_EQ(kpds[13], c.p1) << c.process;
    EXPECT_EQ(kpds[14], c.p2) << c.process;
    EXPECT_EQ(kpds[15], c.tri) << c.process;
    EXPECT_EQ(kpds[19], c.missing) << "missing-value count";
  }
}

TEST(MakePds, StatisticalWordOfEachTemplate) {
  // Templates 4.9 to 4.14: the statistical block sits at word j (process),
  // j-1 (missing count), j+2 (unit) and j+3 (length).
  const std::pair<std::int32_t, int> templates[] = {{9, 31}, {10, 25}, {11, 27}, {12, 26}, {13, 40}, {14, 39}};
  for (const auto& [num, j] : templates) {
    std::vector<std::int32_t> pdt(static_cast<std::size_t>(j + 5), 0);
    const auto set = [&pdt](int k, std::int32_t v) { pdt[static_cast<std::size_t>(k - 1)] = v; };
    set(1, 0);
    set(2, 0);
    set(5, 89);
    set(8, 1);
    set(9, 18);
    set(10, 1);
    set(13, 255);
    set(j - 1, 4);
    set(j, 1);
    set(j + 2, 1);
    set(j + 3, 6);
    NullSink con, log;
    Kpds kpds{};
    ASSERT_EQ(MAKEPDS(0, kIdent, num, pdt, 255, 0, kDrt, kpds, {con, log}), kPdsOk) << num;
    EXPECT_EQ(kpds[14], 24) << num;
    EXPECT_EQ(kpds[15], 4) << num;
    EXPECT_EQ(kpds[19], 4) << num;
  }
}

TEST(MakePds, Refusals) {
  struct Case {
    const char* what;
    std::int32_t pdtnum, bmapind;
    std::vector<std::int32_t> pdt;
    int status;
    std::string line;
    int words_set;  // KPDS words set before the refusal
  };
  const Case cases[] = {
      {"template 4.20", 20, 255, point_template(100, 0, 50000), kPdsUnknownTemplate,
       " makepds: Don:t know GRIB2 PDT 4.          20", 0},
      {"template 4.-1", -1, 255, point_template(100, 0, 50000), kPdsUnknownTemplate,
       " makepds: Don:t know GRIB2 PDT 4.          -1", 0},
      {"predefined bit map", 0, 5, point_template(100, 0, 50000), kPdsPredefinedBitmap,
       " makepds: Don:t know about predefined bit-map            5", 4},
      {"time range in months", 8, 255, stat_template(6, 1, 1, 1, 3, 0), kPdsBadTimeRange,
       " makepds: GRIB2 time range of           1 in unit           3 not expressible in unit           1", 0},
      {"hours after months", 8, 255, stat_template(1, 3, 1, 6, 1, 0), kPdsBadTimeRange,
       " makepds: GRIB2 time range of           6 in unit           1 not expressible in unit           3", 0},
      {"short template", 8, 255, point_template(100, 0, 50000), kPdsShortTemplate,
       " makepds: GRIB2 PDT 4.           8 has too few values:          15", 0},
  };
  for (const Case& c : cases) {
    CaptureSink con, log;
    Kpds kpds{};
    kpds.fill(3);
    EXPECT_EQ(MAKEPDS(0, kIdent, c.pdtnum, c.pdt, c.bmapind, 0, kDrt, kpds, {con, log}), c.status) << c.what;
    EXPECT_EQ(log.lines(), std::vector<std::string>{c.line}) << c.what;
    if (c.words_set == 4) {
      EXPECT_EQ(std::vector<std::int32_t>(kpds.begin(), kpds.begin() + 4), (std::vector<std::int32_t>{7, 89, 255, 192}));
      EXPECT_EQ(std::vector<std::int32_t>(kpds.begin() + 4, kpds.begin() + 24), std::vector<std::int32_t>(20, 0));
    } else if (c.status != kPdsBadTimeRange) {
      EXPECT_EQ(std::vector<std::int32_t>(kpds.begin(), kpds.begin() + 24), std::vector<std::int32_t>(24, 0)) << c.what;
    }
    EXPECT_EQ(kpds[24], 3) << c.what;
  }
}

TEST(ParamTable, CommonParametersMapAsTheGrib1Table) {
  struct Case {
    std::int32_t d, c, n, param;
  };
  const Case cases[] = {
      {0, 3, 0, 1},   {0, 3, 1, 2},   {0, 3, 5, 7},   {0, 0, 0, 11},  {0, 0, 6, 17},  {0, 2, 2, 33},
      {0, 2, 3, 34},  {0, 2, 8, 39},  {0, 2, 10, 41}, {0, 1, 0, 51},  {0, 1, 1, 52},  {0, 1, 3, 54},
      {0, 1, 8, 61},  {0, 1, 10, 63}, {0, 6, 1, 71},  {0, 3, 192, 130}, {0, 7, 6, 157}, {0, 0, 4, 15},
      {10, 2, 0, 91}, {2, 0, 0, 81},
  };
  for (const Case& c : cases) {
    CaptureSink con;
    std::int32_t param = 0, table = 0;
    EXPECT_TRUE(PARAM_G2_TO_G1(c.d, c.c, c.n, param, table, con));
    EXPECT_EQ(param, c.param) << c.d << "/" << c.c << "/" << c.n;
    EXPECT_EQ(table, 2);
    EXPECT_TRUE(con.lines().empty());
  }
}

// Parameters of every GFS file that the NCEP GRIB2-to-GRIB1 table pairs with
// GRIB1 parameters of its own table versions.
TEST(ParamTable, GfsParametersFindTheirGrib1Numbers) {
  struct Case {
    std::int32_t d, c, n, param, version;
  };
  const Case cases[] = {
      {0, 2, 22, 180, 2},    // GUST
      {0, 6, 201, 191, 133}, // SUNSD
      {0, 16, 195, 211, 129}, // REFD
      {0, 16, 196, 212, 129}, // REFC
      {0, 2, 224, 241, 129}, // VRATE
      {0, 3, 200, 141, 129}, // PLPL
      {0, 4, 194, 200, 129}, // DUVB
      {0, 4, 195, 201, 129}, // CDUVB
  };
  for (const Case& c : cases) {
    CaptureSink con;
    std::int32_t param = 0, version = 0;
    EXPECT_TRUE(PARAM_G2_TO_G1(c.d, c.c, c.n, param, version, con)) << c.d << "/" << c.c << "/" << c.n;
    EXPECT_EQ(param, c.param) << c.d << "/" << c.c << "/" << c.n;
    EXPECT_EQ(version, c.version) << c.d << "/" << c.c << "/" << c.n;
    EXPECT_TRUE(con.lines().empty());
  }
}

TEST(ParamTable, UnknownParameterGivesTheNotice) {
  CaptureSink con;
  std::int32_t param = 0, table = 0;
  EXPECT_FALSE(PARAM_G2_TO_G1(0, 190, 7, param, table, con));
  EXPECT_EQ(param, 255);
  EXPECT_EQ(table, 255);
  EXPECT_EQ(con.lines(), std::vector<std::string>{
                             " param_g2_to_g1:GRIB2 param            0         190           7  not found."});
}

// NCEP's local parameters, and the ocean and land parameters of the WMO
// table, as NCEP's public "GRIB2 - GRIB1 parameter conversion table" pairs
// them (GRIB2 discipline, category and number; GRIB1 parameter and table
// version).
TEST(ParamTable, NcepConversionTablePairs) {
  struct Case {
    const char* name;
    std::int32_t d, c, n, param, version;
  };
  const Case cases[] = {
      {"WVSP1", 10, 0, 0, 28, 2},     {"WVSP3", 10, 0, 2, 30, 2},     {"DIRC", 10, 1, 0, 47, 2},
      {"VOGRD", 10, 1, 3, 50, 2},     {"TTHDP", 10, 4, 2, 68, 2},     {"MTHD", 10, 4, 0, 69, 2},
      {"MTHA", 10, 4, 1, 70, 2},      {"WTMP", 10, 3, 0, 80, 2},      {"DSLM", 10, 3, 1, 82, 2},
      {"SFCR", 2, 0, 1, 83, 2},       {"TSOIL", 2, 0, 2, 85, 2},      {"SOILM", 2, 0, 3, 86, 2},
      {"VEG", 2, 0, 4, 87, 2},        {"SALTY", 10, 4, 3, 88, 2},     {"WATR", 2, 0, 5, 90, 2},
      {"ICETK", 10, 2, 1, 92, 2},     {"ICED", 10, 2, 7, 98, 2},      {"SNOM", 0, 1, 16, 99, 2},
      {"HTSGW", 10, 0, 3, 100, 2},    {"SWELL", 10, 0, 8, 105, 2},    {"PERSW", 10, 0, 13, 110, 2},
      {"MSLET", 0, 3, 192, 130, 2},   {"LFTX", 0, 7, 192, 131, 2},    {"4LFTX", 0, 7, 193, 132, 2},
      {"MCONV", 0, 1, 197, 135, 2},   {"VWSH", 0, 2, 192, 136, 2},    {"CRAIN", 0, 1, 192, 140, 2},
      {"CFRZR", 0, 1, 193, 141, 2},   {"CICEP", 0, 1, 194, 142, 2},   {"CSNOW", 0, 1, 195, 143, 2},
      {"SOILW", 2, 0, 192, 144, 2},   {"PEVPR", 0, 1, 200, 145, 2},   {"CWORK", 0, 6, 193, 146, 2},
      {"U-GWD", 0, 3, 194, 147, 2},   {"V-GWD", 0, 3, 195, 148, 2},   {"CLWMR", 0, 1, 22, 153, 2},
      {"O3MR", 0, 14, 192, 154, 2},   {"GFLUX", 2, 0, 193, 155, 2},   {"CIN", 0, 7, 7, 156, 2},
      {"CAPE", 0, 7, 6, 157, 2},      {"TKE", 0, 19, 11, 158, 2},     {"RWMR", 0, 1, 24, 170, 2},
      {"SNMR", 0, 1, 25, 171, 2},     {"MFLX", 0, 2, 193, 172, 2},    {"ICMR", 0, 1, 23, 178, 2},
      {"GRMR", 0, 1, 32, 179, 2},     {"HLCY", 0, 7, 8, 190, 2},      {"USTM", 0, 2, 194, 196, 2},
      {"VSTM", 0, 2, 195, 197, 2},    {"RSMIN", 2, 0, 200, 203, 2},   {"DSWRF", 0, 4, 192, 204, 2},
      {"DLWRF", 0, 5, 192, 205, 2},   {"MSTAV", 2, 0, 194, 207, 2},   {"SFEXC", 2, 0, 195, 208, 2},
      {"USWRF", 0, 4, 193, 211, 2},   {"ULWRF", 0, 5, 193, 212, 2},   {"CDLYR", 0, 6, 192, 213, 2},
      {"CPRAT", 0, 1, 196, 214, 2},   {"HPBL", 0, 3, 196, 221, 2},    {"5WAVH", 0, 3, 193, 222, 2},
      {"CNWAT", 2, 0, 196, 223, 2},   {"SOTYP", 2, 3, 0, 224, 2},     {"VGTYP", 2, 0, 198, 225, 2},
      {"BMIXL", 2, 0, 197, 226, 2},   {"PEVAP", 0, 1, 199, 228, 2},   {"SNOHF", 0, 0, 192, 229, 2},
      {"5WAVA", 0, 3, 197, 230, 2},   {"BGRUN", 1, 0, 5, 234, 2},     {"SSRUN", 1, 0, 6, 235, 2},
      {"SNOWC", 0, 1, 201, 238, 2},   {"LRGHR", 0, 0, 195, 241, 2},   {"CNVHR", 0, 0, 196, 242, 2},
      {"CD", 0, 2, 196, 252, 2},      {"FRICV", 0, 2, 197, 253, 2},   {"RI", 0, 7, 194, 254, 2},
  };
  for (const Case& c : cases) {
    CaptureSink con;
    std::int32_t param = 0, version = 0;
    EXPECT_TRUE(PARAM_G2_TO_G1(c.d, c.c, c.n, param, version, con)) << c.name;
    EXPECT_EQ(param, c.param) << c.name;
    EXPECT_EQ(version, c.version) << c.name;
    EXPECT_TRUE(con.lines().empty()) << c.name;
  }
}

struct Ensemble {
  Kpds kpds{};
  std::array<std::int32_t, 5> kens{};
  std::array<std::int32_t, 2> kprob{};
  std::array<float, 2> xprob{};
  std::array<std::int32_t, 16> kclust{};
  std::array<std::int32_t, 80> kmembr{};
};

TEST(MakePdsEns, EnsembleTemplates) {
  struct Case {
    std::int32_t pdtnum, w16, w17;
    std::array<std::int32_t, 5> kens;
    std::int32_t kclust1;
  };
  const Case cases[] = {
      {1, 0, 0, {1, 1, 1, 1, 255}, 0},   {1, 1, 0, {1, 1, 2, 1, 255}, 0},   {1, 2, 4, {1, 2, 4, 1, 255}, 0},
      {11, 3, 5, {1, 3, 5, 1, 255}, 0},  {11, 4, 5, {1, 0, 0, 1, 255}, 0},  {2, 0, 20, {1, 5, 0, 1, 0}, 20},
      {12, 1, 20, {1, 5, 0, 2, 0}, 20},  {2, 2, 21, {1, 5, 0, 11, 0}, 21},  {12, 3, 21, {1, 5, 0, 12, 0}, 21},
      {2, 9, 21, {1, 5, 0, 0, 0}, 21},
  };
  for (const Case& c : cases) {
    CaptureSink con;
    Ensemble e;
    e.kmembr.fill(1);
    e.kprob.fill(9);
    std::vector<std::int32_t> pdt(40, 0);
    pdt[15] = c.w16;
    pdt[16] = c.w17;
    EXPECT_EQ(MAKEPDSENS(c.pdtnum, pdt, e.kpds, e.kens, e.kprob, e.xprob, e.kclust, e.kmembr, con), kEnsOk);
    EXPECT_EQ(e.kens, c.kens) << c.pdtnum << "/" << c.w16;
    EXPECT_EQ(e.kclust[0], c.kclust1);
    EXPECT_EQ(e.kpds[22], 2);
    EXPECT_EQ(e.kprob, (std::array<std::int32_t, 2>{0, 0}));
    EXPECT_EQ(e.kmembr, (std::array<std::int32_t, 80>{}));
    EXPECT_TRUE(con.lines().empty());
  }
}

TEST(MakePdsEns, ProbabilityTemplates) {
  for (std::int32_t num : {5, 9}) {
    CaptureSink con;
    Ensemble e;
    e.kpds[4] = 61;
    std::vector<std::int32_t> pdt(40, 0);
    pdt[16] = 21;  // forecast probabilities
    pdt[17] = 1;   // probability type
    pdt[18] = 1;
    pdt[19] = 25;  // lower limit 2.5
    pdt[20] = kMissingScale;
    pdt[21] = kMissingValue;
    EXPECT_EQ(MAKEPDSENS(num, pdt, e.kpds, e.kens, e.kprob, e.xprob, e.kclust, e.kmembr, con), kEnsOk);
    EXPECT_EQ(e.kprob, (std::array<std::int32_t, 2>{61, 2}));
    EXPECT_EQ(e.kpds[4], 191);
    EXPECT_EQ(e.kens, (std::array<std::int32_t, 5>{1, 5, 0, 0, 255}));
    EXPECT_EQ(e.kclust[0], 21);
    EXPECT_FLOAT_EQ(e.xprob[0], 2.5f);
    EXPECT_EQ(e.xprob[1], 0.0f);
  }
}

TEST(MakePdsEns, OtherTemplatesGiveTheConsoleNotice) {
  for (std::int32_t num : {3, 4, 6, 10, 13, 14}) {
    CaptureSink con;
    Ensemble e;
    e.kens.fill(4);
    e.kclust.fill(4);
    EXPECT_EQ(MAKEPDSENS(num, std::vector<std::int32_t>(45, 0), e.kpds, e.kens, e.kprob, e.xprob, e.kclust,
                         e.kmembr, con),
              kEnsUnknownTemplate);
    char line[64];
    std::snprintf(line, sizeof line, " makepdsens: Don:t know GRIB2 PDT 4.%12d", num);
    EXPECT_EQ(con.lines(), std::vector<std::string>{line});
    EXPECT_EQ(e.kpds[22], 2);
    EXPECT_EQ(e.kens, (std::array<std::int32_t, 5>{}));
    EXPECT_EQ(e.kclust, (std::array<std::int32_t, 16>{}));
  }
  EXPECT_TRUE(has_ensemble_words(1));
  EXPECT_TRUE(has_ensemble_words(6));
  EXPECT_TRUE(has_ensemble_words(9));
  EXPECT_TRUE(has_ensemble_words(14));
  EXPECT_FALSE(has_ensemble_words(0));
  EXPECT_FALSE(has_ensemble_words(7));
  EXPECT_FALSE(has_ensemble_words(8));
}

// ecCodes-made messages decoded by the GRIB2 library.
TEST(MakePds, EcCodesEnsembleMember) {
  test::G2Field g = test::load_g2_field("ens_member.grib2");
  ASSERT_TRUE(g);
  CaptureSink con, log;
  Ensemble e;
  ASSERT_EQ(MAKEPDS(*g, e.kpds, {con, log}), kPdsOk);
  ASSERT_EQ(MAKEPDSENS(*g, e.kpds, e.kens, e.kprob, e.xprob, e.kclust, e.kmembr, con), kEnsOk);
  EXPECT_EQ(e.kpds[0], 7);
  EXPECT_EQ(e.kpds[1], 107);
  EXPECT_EQ(e.kpds[4], 11);
  EXPECT_EQ(e.kpds[5], 100);
  EXPECT_EQ(e.kpds[6], 500);
  EXPECT_EQ(e.kpds[13], 24);
  EXPECT_EQ(e.kpds[22], 2);
  EXPECT_EQ(e.kens, (std::array<std::int32_t, 5>{1, 3, 5, 1, 255}));
  EXPECT_TRUE(con.lines().empty());
  EXPECT_TRUE(log.lines().empty());
}

TEST(MakePds, EcCodesProbability) {
  test::G2Field g = test::load_g2_field("ens_prob.grib2");
  ASSERT_TRUE(g);
  CaptureSink con, log;
  Ensemble e;
  ASSERT_EQ(MAKEPDS(*g, e.kpds, {con, log}), kPdsOk);
  EXPECT_EQ(e.kpds[5], 1) << "surface level type from a level whose values are missing";
  EXPECT_EQ(e.kpds[6], 0);
  ASSERT_EQ(MAKEPDSENS(*g, e.kpds, e.kens, e.kprob, e.xprob, e.kclust, e.kmembr, con), kEnsOk);
  EXPECT_EQ(e.kprob, (std::array<std::int32_t, 2>{61, 2}));
  EXPECT_EQ(e.kpds[4], 191);
  EXPECT_EQ(e.kclust[0], 21);
  EXPECT_FLOAT_EQ(e.xprob[0], 2.5f);
  EXPECT_TRUE(con.lines().empty());
  EXPECT_TRUE(log.lines().empty());
}

// The same field coded in GRIB1 and GRIB2 by ecCodes: the words the drivers
// use agree with the GRIB1 header as ecCodes reads it.
TEST(MakePds, SameFieldAsGrib1AndGrib2) {
  for (const char* name : {"same_tmp500", "same_apcp"}) {
    std::ifstream in(test::fixture(std::string("convert/") + name + ".grib1.txt"));
    std::vector<long> g1;
    for (long v; in >> v;) g1.push_back(v);
    ASSERT_EQ(g1.size(), 28u) << name;
    test::G2Field g = test::load_g2_field(std::string(name) + ".grib2");
    ASSERT_TRUE(g) << name;
    CaptureSink con, log;
    Kpds kpds{};
    std::array<std::int32_t, 100> kgds{};
    std::int32_t gridnum = 0;
    ASSERT_EQ(GDT2GDS(*g, kgds, gridnum, log), kGdsOk);
    ASSERT_EQ(MAKEPDS(*g, kpds, {con, log}), kPdsOk);
    kpds[2] = gridnum;
    // centre, process, grid, parameter, level type, level, year, month, day,
    // hour, minute, unit, P1, P2, time range indicator, table version, century
    const int pds_words[] = {1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 19, 21};
    for (int i = 0; i < 17; ++i) {
      EXPECT_EQ(kpds[static_cast<std::size_t>(pds_words[i] - 1)], g1[static_cast<std::size_t>(i)])
          << name << " KPDS(" << pds_words[i] << ")";
    }
    // KGDS 1-11 against the GRIB1 grid description.
    for (int i = 0; i < 11; ++i) {
      EXPECT_EQ(kgds[static_cast<std::size_t>(i)], g1[static_cast<std::size_t>(17 + i)]) << name << " KGDS(" << i + 1 << ")";
    }
    EXPECT_TRUE(con.lines().empty());
    EXPECT_TRUE(log.lines().empty());
  }
}

}  // namespace
}  // namespace ingest
