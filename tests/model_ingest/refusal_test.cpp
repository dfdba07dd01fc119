// Each way TEMBRIAL32 refuses a decoded field, or stores it under "####", as
// a table of cases: one input file per run, of GRIB1 messages (GRIB2 where
// the case is one of that edition) made by ecCodes and, where ecCodes cannot
// make the case, patched octet by octet.

#include <gtest/gtest.h>

#include <iterator>
#include <sstream>

#include <algorithm>
#include <functional>

#include "ingest_run.hpp"

namespace ingest::test {
namespace {

// Octet offsets of a GRIB1 message with a 28-octet PDS and a 32-octet GDS.
constexpr std::size_t kPds = 8, kGds = 36;
std::size_t pds(int octet) { return kPds + static_cast<std::size_t>(octet) - 1; }
std::size_t gds(int octet) { return kGds + static_cast<std::size_t>(octet) - 1; }

// The message without its GDS, on predefined grid `grid`.
std::string without_gds(std::string m, int grid) {
  const std::size_t len = get_be(m, kGds, 3);
  m.erase(kGds, len);
  m[pds(7)] = static_cast<char>(grid);
  m[pds(8)] = static_cast<char>(static_cast<unsigned char>(m[pds(8)]) & ~128u);
  put_be(m, 4, m.size(), 3);
  return m;
}

std::string lambert_rules(int dx, int dy) {
  return "set gridType = \"lambert\"; set Nx = 10; set Ny = 6;\n"
         "set latitudeOfFirstGridPointInDegrees = 30; set longitudeOfFirstGridPointInDegrees = -100;\n"
         "set LoVInDegrees = -95; set DxInMetres = " + std::to_string(dx) + "; set DyInMetres = " + std::to_string(dy) +
         ";\nset Latin1InDegrees = 25; set Latin2InDegrees = 25; set scanningMode = 64;";
}

std::string mercator_rules(int di, int dj) {
  return "set gridType = \"mercator\"; set Ni = 10; set Nj = 6;\n"
         "set latitudeOfFirstGridPointInDegrees = -10; set longitudeOfFirstGridPointInDegrees = 100;\n"
         "set latitudeOfLastGridPointInDegrees = -5; set longitudeOfLastGridPointInDegrees = 109;\n"
         "set LaDInDegrees = 20; set DiInMetres = " + std::to_string(di) + "; set DjInMetres = " + std::to_string(dj) +
         "; set scanningMode = 64;";
}

struct RefusalCase {
  const char* name;
  std::function<std::string(EcCodes&)> message;
  std::vector<std::string> console;  // from the " FILE:" line to the output or the end
  std::vector<std::string> log;      // log lines, in this order among the others
  int errors;
  std::vector<std::string> stored;   // names and level of the fields stored
  std::vector<std::string> grid_dat = {};  // GRIB\GRID.DAT, when not the example's
  std::vector<std::string> later = {};     // console lines after the output began, in this order
};

const std::string kNonStandard = " NON STANDARD GRID, CENTER =            7";

std::string base(EcCodes& ec, FieldCode f = {}) {
  f.values = ramp(10, 6);
  return ec.make("GRIB1.tmpl", grib1_rules(f, latlon_rules(10, 6, 55, 0, 50, 9, 1, 1)));
}

std::string right(long long v, std::size_t w) {
  std::string s = std::to_string(v);
  return std::string(w > s.size() ? w - s.size() : 0, ' ') + s;
}

// A field of 29 x 14 points (406, the size of centre 7's grid 72), large
// enough to stay a message of 200 bytes or more without its GDS.
std::string large(EcCodes& ec) {
  return ec.make("GRIB1.tmpl", grib1_rules(FieldCode{.values = ramp(29, 14)}, latlon_rules(29, 14, 40, 0, 27, 28, 1, 1)));
}

// One GRIB2 message of two fields (temperature and height) on the thinned
// Gaussian grid of the ecCodes sample `sample`.
std::string thinned_gaussian_grib2(EcCodes& ec, const std::string& sample) {
  const std::string head =
      "set centre = 7; set subCentre = 0; set generatingProcessIdentifier = 96;\n"
      "set dataDate = 20080105; set dataTime = 1200; set forecastTime = 6;\n";
  return grib2_multi_field(split_messages(
      ec.make(sample, head + "set parameterCategory = 0; set parameterNumber = 0; write;\n"
                             "set parameterCategory = 3; set parameterNumber = 5; write;\n")));
}

std::vector<std::string> decoder_error(int kret, std::vector<std::string> explanation) {
  std::vector<std::string> lines = {"  ****ERROR IN PROCESSING" + right(kret, 12) + right(1, 12)};
  lines.insert(lines.end(), explanation.begin(), explanation.end());
  return lines;
}

std::vector<RefusalCase> cases() {
  return {
      {"irregular lat/lon increments",
       [](EcCodes& ec) {
         return ec.make("GRIB1.tmpl", grib1_rules(FieldCode{.values = ramp(10, 6)}, latlon_rules(10, 6, 55, 0, 45, 9, 1, 2)));
       },
       {kNonStandard, " UNABLE TO PROCESS IRREGULAR LAT/LON GRIDS "},
       {" UNABLE TO PROCESS IRREGULAR LAT/LON GRIDS "},
       1,
       {}},
      {"Lambert grid lengths unequal",
       [](EcCodes& ec) { return ec.make("GRIB1.tmpl", grib1_rules(FieldCode{.values = ramp(10, 6)}, lambert_rules(40000, 30000))); },
       {kNonStandard, " UNABLE TO PROCESS IRREGULAR GRIDS "},
       {" UNABLE TO PROCESS IRREGULAR GRIDS "},
       1,
       {}},
      {"Mercator grid lengths unequal",
       [](EcCodes& ec) { return ec.make("GRIB1.tmpl", grib1_rules(FieldCode{.values = ramp(10, 6)}, mercator_rules(100000, 90000))); },
       {kNonStandard, " UNABLE TO PROCESS IRREGULAR GRIDS "},
       {" UNABLE TO PROCESS IRREGULAR GRIDS "},
       1,
       {}},
      {"Mercator grid lengths equal are stored",
       [](EcCodes& ec) { return ec.make("GRIB1.tmpl", grib1_rules(FieldCode{.values = ramp(10, 6)}, mercator_rules(100000, 100000))); },
       {kNonStandard},
       {" GRID DEFINITIONS OBTAINED FROM GRIB GDS SECTION"},
       0,
       {"TMPK 500"}},
      // Words 8 and 9 of a Gaussian grid (last longitude, increment) differ.
      {"Gaussian grid: irregular, counted",
       [](EcCodes& ec) {
         return ec.make("GRIB1.tmpl", grib1_rules(FieldCode{.values = ramp(16, 8)},
                                                  "set gridType = \"regular_gg\"; set Ni = 16; set Nj = 8; set N = 4;\n"
                                                  "set latitudeOfFirstGridPointInDegrees = 70.0; set longitudeOfFirstGridPointInDegrees = 0;\n"
                                                  "set latitudeOfLastGridPointInDegrees = -70.0; set longitudeOfLastGridPointInDegrees = 337.5;\n"
                                                  "set iDirectionIncrementInDegrees = 22.5;"));
       },
       {kNonStandard, " UNABLE TO PROCESS IRREGULAR GRIDS "},
       {" UNABLE TO PROCESS IRREGULAR GRIDS "},
       1,
       {}},
      // A thinned Gaussian grid is refused by the same check, before any
      // grid table is consulted.
      {"thinned Gaussian grid: irregular, counted",
       [](EcCodes& ec) {
         return ec.make("reduced_gg_pl_32_grib1.tmpl",
                        "set centre = 7; set subCentre = 0; set table2Version = 2;\n"
                        "set generatingProcessIdentifier = 96; set indicatorOfParameter = 11;\n"
                        "set indicatorOfTypeOfLevel = 100; set level = 500;\n"
                        "set dataDate = 20080105; set dataTime = 1200; set P1 = 6;\nwrite;\n");
       },
       {kNonStandard, " UNABLE TO PROCESS IRREGULAR GRIDS "},
       {" UNABLE TO PROCESS IRREGULAR GRIDS "},
       1,
       {}},
      // The same in GRIB2 (template 3.40 with its list of row lengths), each
      // field of a message refused and counted: on 64 rows, and on 96, more
      // rows than the description holds lengths of.
      {"thinned Gaussian grids in GRIB2: irregular, each field counted",
       [](EcCodes& ec) {
         return thinned_gaussian_grib2(ec, "reduced_gg_pl_32_grib2.tmpl") +
                thinned_gaussian_grib2(ec, "reduced_gg_pl_48_grib2.tmpl");
       },
       std::vector<std::string>(4, " UNABLE TO PROCESS IRREGULAR GRIDS "),
       std::vector<std::string>(4, " UNABLE TO PROCESS IRREGULAR GRIDS "),
       4,
       {}},
      {"no grid description: no grid size",
       // 29 x 14 points are the 406 of centre 7's grid 72, sent without a GDS.
       [](EcCodes& ec) { return without_gds(large(ec), 72); },
       {" UNABLE TO PROCESS GRID - NO GDS "},
       {" UNABLE TO PROCESS GRID - NO GDS"},
       1,
       {}},
      {"KRET 2: sections longer than the message",
       [](EcCodes& ec) {
         std::string m = base(ec);
         put_be(m, gds(1), 36, 3);
         return m;
       },
       decoder_error(2, {" \"7777\" NOT IN CORRECT LOCATION"}),
       decoder_error(2, {" \"7777\" NOT IN CORRECT LOCATION"}),
       1,
       {}},
      {"KRET 4: grid description type 6",
       [](EcCodes& ec) {
         std::string m = base(ec);
         m[gds(6)] = 6;
         return m;
       },
       decoder_error(4, {" GDS/GRID NOT ONE OF CURRENTLY ACCEPTED VALUES"}),
       decoder_error(4, {" GDS/GRID NOT ONE OF CURRENTLY ACCEPTED VALUES"}),
       1,
       {}},
      {"KRET 5: centre 98, grid 20, no GDS",
       [](EcCodes& ec) {
         std::string m = without_gds(large(ec), 20);
         m[pds(5)] = 98;
         return m;
       },
       decoder_error(5, {" GRID NOT CURRENTLY AVAIL FOR CENTER INDICATED"}),
       decoder_error(5, {" GRID NOT CURRENTLY AVAIL FOR CENTER INDICATED"}),
       1,
       {}},
      {"KRET 9: grid 2 described with another size",
       [](EcCodes& ec) {
         std::string m = base(ec);
         m[pds(7)] = 2;
         return m;
       },
       [] {
         auto lines = decoder_error(9, {" GDS INDICATES SIZE MISMATCH WITH STD GRID"});
         lines.insert(lines.begin(), {" ECMWF PREDEFINED MAP SIZE DOES NOT MATCH, I WILL USE",
                                      " THE GDS TO UNPACK THE DATA, MAP TYPE =            2"});
         return lines;
       }(),
       decoder_error(9, {" GDS INDICATES SIZE MISMATCH WITH STD GRID"}),
       1,
       {}},
      {"KRET 10: centre 99 without GDS",
       [](EcCodes& ec) {
         std::string m = without_gds(large(ec), 3);
         m[pds(5)] = 99;
         return m;
       },
       [] {
         auto lines = decoder_error(10, {" INCORRECT CENTER INDICATOR"});
         lines.insert(lines.begin(), " CENTER           99  IS NOT DEFINED");
         return lines;
       }(),
       decoder_error(10, {" INCORRECT CENTER INDICATOR"}),
       1,
       {}},
      {"KRET 11: complex packing without additional flags",
       [](EcCodes& ec) {
         std::string m = base(ec);
         const std::size_t bds = kGds + 32;
         m[bds + 3] = static_cast<char>(0x40 | (static_cast<unsigned char>(m[bds + 3]) & 0x0f));
         return m;
       },
       [] {
         auto lines = decoder_error(11, {" BINARY DATA SECTION (BDS) NOT COMPLETELY PROCESSED",
                                         " PROGRAM IS NOT SET TO PROCESS FLAG COMBINATIONS", " SHOWN IN OCTETS 4 AND 14"});
         lines.insert(lines.begin(), {kNonStandard, "     WITH COMPLEX/SECOND ORDER PACKING",
                                      "         WITH NO ADDITIONAL FLAGS",
                                      "  NOT PROCESSED - NOT PROCESSED - NOT PROCESSED"});
         return lines;
       }(),
       decoder_error(11, {" BINARY DATA SECTION (BDS) NOT COMPLETELY PROCESSED",
                          " PROGRAM IS NOT SET TO PROCESS FLAG COMBINATIONS", " SHOWN IN OCTETS 4 AND 14"}),
       1,
       {}},
      {"KRET 12: bit map by table reference",
       [](EcCodes& ec) {
         std::vector<double> v = ramp(10, 6);
         v[3] = kMissing;
         std::string m = ec.make("GRIB1.tmpl", grib1_rules(FieldCode{.values = v}, latlon_rules(10, 6, 55, 0, 50, 9, 1, 1)));
         const std::size_t bms = kGds + 32;
         put_be(m, bms + 4, 3, 2);
         return m;
       },
       [] {
         auto lines = decoder_error(12, {" BINARY DATA SECTION (BDS) NOT COMPLETELY PROCESSED",
                                         " PROGRAM IS NOT SET TO PROCESS FLAG COMBINATIONS"});
         lines.insert(lines.begin(), " FI634-NO PREDEFINED BIT MAP PROVIDED BY THIS CENTER");
         return lines;
       }(),
       decoder_error(12, {" BINARY DATA SECTION (BDS) NOT COMPLETELY PROCESSED",
                          " PROGRAM IS NOT SET TO PROCESS FLAG COMBINATIONS"}),
       1,
       {}},
      {"unknown level type: stored under ####",
       [](EcCodes& ec) {
         std::string m = base(ec);
         m[pds(10)] = 99;
         return m;
       },
       {kNonStandard, "  UNKNOWN GRID LEVEL      99"},
       {"  ****ERROR  UNKNOWN GRID LEVEL      99",
        " INPUT YR/MO/DY/HR/FHR/LVL=2008/ 1/ 5/12/  6/#### - PARAM= 11  (TMPK####)"},
       1,
       {"TMPK####"}},
      {"unknown parameter: stored under ####",
       [](EcCodes& ec) { return base(ec, FieldCode{.param1 = 200, .values = {}}); },
       {kNonStandard, "  UNKNOWN GRID PARAMETER #          200"},
       {" INPUT YR/MO/DY/HR/FHR/LVL=2008/ 1/ 5/12/  6/ 500 - PARAM=200  (#### 500)",
        "  ****ERROR UNKNOWN GRID PARAMETER #          200"},
       1,
       {"#### 500"}},
      {"unknown model",
       [](EcCodes& ec) { return base(ec, FieldCode{.process = 50, .values = {}}); },
       {kNonStandard, " INPUT YR/MO/DY/HR/FHR/LVL=   8/ 1/ 5/12/  6/ 500 - PARAM= 11  (TMPK 500)",
        "  UNKNOWN MODEL TYPE #           50"},
       {"  ****ERROR  UNKNOWN MODEL TYPE #           50"},
       1,
       {}},
      {"unknown grid with a description",
       [](EcCodes& ec) {
         std::string m = base(ec);
         m[pds(7)] = 99;
         return m;
       },
       {" CENTER            7  IS NOT DEFINED", " GDS WILL BE USED TO UNPACK THE DATA MAP =           99",
        "  UNKNOWN GRID TYPE #           99  PLEASE UPDATE GRID.DAT"},
       {" ****ERROR  UNKNOWN GRID TYPE #           99  PLEASE UPDATE GRID.DAT"},
       1,
       {}},
      {"grid table loaded for a file's first field, after a short message",
       [](EcCodes& ec) {
         return ec.make("GRIB1.tmpl", grib1_rules(FieldCode{.bits = 8, .values = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
                                                  latlon_rules(4, 3, 50, 0, 30, 30, 10, 10))) +
                base(ec);
       },
       {kNonStandard},
       {"          96  GRIB FIELD < 200 BYTES-NOT PROCESSED", " GRID DEFINITIONS OBTAINED FROM GRIB GDS SECTION"},
       0,
       {"TMPK 500"}},
      {"quarter turn of a grid that is not square",
       [](EcCodes& ec) { return base(ec); },
       {kNonStandard},
       {" REQUESTED GRID BEING PROCESSED", "  ****UNABLE TO TURN A GRID THAT IS NOT SQUARE - NOT PROCESSED"},
       1,
       {},
       {"255 Z  X "},
       {"  ****UNABLE TO TURN A GRID THAT IS NOT SQUARE - NOT PROCESSED"}},
      {"unknown reorientation code, reported with the table and ignored",
       [](EcCodes& ec) { return base(ec); },
       {kNonStandard, "  ****UNKNOWN REORIENTATION CODE Q IN GRIB\\GRID.DAT - IGNORED"},
       {"  ****UNKNOWN REORIENTATION CODE Q IN GRIB\\GRID.DAT - IGNORED"},
       0,
       {"TMPK 500"},
       {"255 Z  Q "}},
      {"a date that cannot name a file",
       [](EcCodes& ec) {
         std::string m = base(ec);
         m[pds(14)] = 13;
         return m;
       },
       {kNonStandard, "  ****ERROR INVALID DATE YR/MO/DY/HR =           8          13           5          12"},
       {"  ****ERROR INVALID DATE YR/MO/DY/HR =           8          13           5          12"},
       1,
       {}},
  };
}

TEST(RefusalTest, EachRefusalWithItsLinesAndCount) {
  for (const auto& c : cases()) {
    SCOPED_TRACE(c.name);
    Installation inst;
    if (!c.grid_dat.empty()) inst.table("GRID.DAT", c.grid_dat);
    inst.add_input("CASE.GRB", c.message(inst.eccodes()));
    ASSERT_EQ(inst.run().exit_status, 0) << inst.result().out;
    const auto con = inst.console();
    // The lines after the " FILE:" line, up to the output or the totals.
    auto first = std::find_if(con.begin(), con.end(), [](const std::string& l) { return l.starts_with(" FILE: "); });
    ASSERT_NE(first, con.end());
    auto last = std::find_if(first + 1, con.end(), [](const std::string& l) {
      return l.starts_with(" *****") || l.starts_with("  TOTAL INGEST ERRORS =");
    });
    EXPECT_EQ(std::vector<std::string>(first + 1, last), c.console);
    for (const auto& want : c.later) {
      last = std::find(last, con.end(), want);
      EXPECT_NE(last, con.end()) << "console line missing or out of order: " << want;
    }
    const std::string total = "  TOTAL INGEST ERRORS =" + std::string(11, ' ') + std::to_string(c.errors);
    EXPECT_EQ(std::count(con.begin(), con.end(), total), 1) << total;
    const auto log = inst.log();
    auto at = log.begin();
    for (const auto& want : c.log) {
      at = std::find(at, log.end(), want);
      EXPECT_NE(at, log.end()) << "log line missing or out of order: " << want;
      if (at != log.end()) ++at;
    }
    // The fields stored (geometry grids and masks aside).
    std::vector<std::string> stored;
    for (const auto& l : con)
      if (l.starts_with(" --- ADDING GRID->") && l.substr(30, 4) != "0000") stored.push_back(l.substr(26, 8));
    EXPECT_EQ(stored, c.stored);
  }
}

}  // namespace
}  // namespace ingest::test

namespace ingest::test {
namespace {

// A field of an unknown parameter is stored unscaled, also after a field
// whose parameter has a scale exponent (vertical velocity, 3).
TEST(RefusalTest, UnknownParameterIsStoredUnscaled) {
  Installation inst;
  inst.add_input("TWO.GRB", base(inst.eccodes(), FieldCode{.param1 = 39, .values = {}}) +
                                base(inst.eccodes(), FieldCode{.param1 = 200, .values = {}}));
  ASSERT_EQ(inst.run().exit_status, 0);
  const auto grids = stored_grids(RefGridFile(inst.output("JAN050812.GFS255")));
  // The first stored point is that of the last row of the message: 300.
  EXPECT_NEAR(find_grid(grids, "OMEG", " 500", 6).grid.values[0], 300000.0, 100.0);
  EXPECT_NEAR(find_grid(grids, "####", " 500", 6).grid.values[0], 300.0, 0.01);
  const auto con = inst.console();
  EXPECT_EQ(std::count(con.begin(), con.end(), "  TOTAL INGEST ERRORS =           1"), 1);
}

// ecCodes' GRIB2 surface sample holds a height above the ground (surface
// 103) without its scale factor and scaled value: a level without a name,
// stored under "####" and counted, the GridFile written. (The sample's
// values are set to make a message of 200 bytes or more.)
TEST(RefusalTest, Grib2LevelWithoutItsValueIsStoredUnderHashes) {
  Installation inst;
  std::string values;
  for (const double v : ramp(16, 31)) values += (values.empty() ? "" : ",") + std::to_string(static_cast<int>(v));
  const std::string msg = inst.eccodes().make(
      "regular_ll_sfc_grib2.tmpl",
      "set generatingProcessIdentifier = 96; set bitsPerValue = 16;\nset values = {" + values + "};\nwrite;\n");
  ASSERT_EQ(inst.eccodes().get(msg, "typeOfFirstFixedSurface:i,scaleFactorOfFirstFixedSurface,scaledValueOfFirstFixedSurface"),
            "103 MISSING MISSING");
  inst.add_input("SFC.GRB", msg);
  ASSERT_EQ(inst.run().exit_status, 0) << inst.result().out;
  const auto con = inst.console();
  EXPECT_EQ(std::count(con.begin(), con.end(), "  UNKNOWN GRID LEVEL     255"), 1);
  EXPECT_EQ(std::count(con.begin(), con.end(), "  TOTAL INGEST ERRORS =           1"), 1);
  const auto log = inst.log();
  auto at = log.begin();
  for (const std::string want : {" levelcnv: GRIB2 Levels          103         255  not recognized.",
                                 "  ****ERROR  UNKNOWN GRID LEVEL     255",
                                 " INPUT YR/MO/DY/HR/FHR/LVL=2007/ 3/23/12/  0/#### - PARAM= 11  (TMPK####)"}) {
    at = std::find(at, log.end(), want);
    EXPECT_NE(at, log.end()) << "log line missing or out of order: " << want;
  }
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.find("cnv21:") != std::string::npos; }), 0);
  ASSERT_EQ(inst.outputs(), std::vector<std::string>{"MAR230712.GFS255"});
  const auto grids = stored_grids(RefGridFile(inst.output("MAR230712.GFS255")));
  const StoredGrid& g = find_grid(grids, "TMPK", "####", 0);
  EXPECT_EQ(g.grid.values.size(), 16u * 31u);
}

// A Mercator grid scanned from south to north is stored with its latitudes
// exchanged; the log shows the description the file holds.
TEST(RefusalTest, MercatorDescriptionLoggedAsStored) {
  Installation inst;
  inst.add_input("MERC.GRB", inst.eccodes().make("GRIB1.tmpl", grib1_rules(FieldCode{.values = ramp(10, 6)},
                                                                           mercator_rules(100000, 100000))));
  ASSERT_EQ(inst.run().exit_status, 0);
  const RefGridFile file(inst.output("JAN050812.GFS255"));
  const int* stored = file.header().kgds;
  EXPECT_EQ(stored[3], -5000) << "first latitude: the northern one";
  EXPECT_EQ(stored[6], -10000);
  const std::string head = " GRID DESCRIPTION SECTION =";
  std::vector<std::string> lines;
  for (const auto& l : inst.log())
    if (l.starts_with(head)) lines.push_back(l);
  ASSERT_EQ(lines.size(), 1u);
  std::istringstream words(lines[0].substr(head.size()));
  std::vector<int> logged{std::istream_iterator<int>(words), std::istream_iterator<int>()};
  EXPECT_EQ(logged, std::vector<int>(stored, stored + 100));
}

}  // namespace
}  // namespace ingest::test
