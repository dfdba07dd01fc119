// How TEMBRIAL32 names a field: accumulations, level overrides, layer levels
// and the year, as a table of GRIB1 fields in one run.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "ingest_run.hpp"

namespace ingest::test {
namespace {

struct NamingCase {
  FieldCode field;
  std::string stored;    // parameter, level, year, month, day, hour, forecast hour as ADDINGGRID shows them
  std::string log_line;  // a line the log must hold
};

TEST(MatchingTest, NamesOfFields) {
  const NamingCase cases[] = {
      // A 6-hour accumulation: the span replaces the fourth character.
      {{.param1 = 61, .values = ramp(),
        .extra1 = "set indicatorOfTypeOfLevel = 1; set level = 0; set P1 = 0; set P2 = 6; set timeRangeIndicator = 4;"},
       "APC60000 2008  1  5 12   6",
       " ACCUM     0    6    4    6 APCP APC6"},
      // A 12-hour one keeps the name.
      {{.param1 = 61, .values = ramp(),
        .extra1 = "set indicatorOfTypeOfLevel = 1; set level = 0; set P1 = 0; set P2 = 12; set timeRangeIndicator = 4;"},
       "APCP0000 2008  1  5 12  12",
       " ACCUM     0   12    4   12 APCP APCP"},
      // Nine hours, the longest span written; ten hours, the shortest kept.
      {{.param1 = 61, .values = ramp(),
        .extra1 = "set indicatorOfTypeOfLevel = 1; set level = 0; set P1 = 0; set P2 = 9; set timeRangeIndicator = 4;"},
       "APC90000 2008  1  5 12   9",
       " ACCUM     0    9    4    9 APCP APC9"},
      {{.param1 = 61, .values = ramp(),
        .extra1 = "set indicatorOfTypeOfLevel = 1; set level = 0; set P1 = 0; set P2 = 10; set timeRangeIndicator = 4;"},
       "APCP0000 2008  1  5 12  10",
       " ACCUM     0   10    4   10 APCP APCP"},
      // From hour 6 to hour 12: the span is 6 hours, the forecast hour 12.
      {{.param1 = 61, .values = ramp(),
        .extra1 = "set indicatorOfTypeOfLevel = 1; set level = 0; set P1 = 6; set P2 = 12; set timeRangeIndicator = 4;"},
       "APC60000 2008  1  5 12  12",
       " ACCUM     6   12    4    6 APCP APC6"},
      // The table's level override replaces the level name.
      {{.param1 = 52, .values = ramp()},
       "RELH0000 2008  1  5 12   6",
       " INPUT YR/MO/DY/HR/FHR/LVL=2008/ 1/ 5/12/  6/0000 - PARAM= 52  (RELH0000)"},
      // A layer between 300 and 200 hPa: octets 30 and 20, 5 x 50 hPa.
      {{.values = ramp(), .extra1 = "set indicatorOfTypeOfLevel = 101; set topLevel = 30; set bottomLevel = 20;"},
       "TMPK 250 2008  1  5 12   6",
       " INPUT YR/MO/DY/HR/FHR/LVL=2008/ 1/ 5/12/  6/ 250 - PARAM= 11  (TMPK 250)"},
      // Two-digit years: 100 (2000), 49 (2049) and 50 (1950).
      {{.values = ramp(), .extra1 = "set dataDate = 20000105;"},
       "TMPK 500 2000  1  5 12   6",
       " ... NEW OUTPUT FILE= GRIDDATA\\JAN050012.GFS255" + std::string(25, ' ')},
      {{.values = ramp(), .extra1 = "set dataDate = 20490105;"},
       "TMPK 500 2049  1  5 12   6",
       " ... NEW OUTPUT FILE= GRIDDATA\\JAN054912.GFS255" + std::string(25, ' ')},
      {{.values = ramp(), .extra1 = "set dataDate = 19500105;"},
       "TMPK 500 1950  1  5 12   6",
       " ... NEW OUTPUT FILE= GRIDDATA\\JAN055012.GFS255" + std::string(25, ' ')},
  };
  Installation inst;
  inst.table("GRIBPARM.DAT", {"011 TMPK        0", "061 APCP        0", "052 RELH 0000   0"});
  std::string rules;
  for (const auto& c : cases) rules += grib1_rules(c.field, latlon_rules(10, 6, 55, 0, 50, 9, 1, 1));
  inst.add_input("FIELDS.GRB", inst.eccodes().make("GRIB1.tmpl", rules));
  ASSERT_EQ(inst.run().exit_status, 0);

  std::vector<std::string> stored, want;
  for (const auto& l : inst.console())
    if (l.starts_with(" --- ADDING GRID->") && l.substr(26, 4) != "MSG0" && l.substr(26, 4) != "MSG1" &&
        l.substr(30, 4) + l.substr(49, 3) != "0000  0")
      stored.push_back(l.substr(26, 26));
  for (const auto& c : cases) want.push_back(c.stored);
  EXPECT_EQ(stored, want);
  const auto log = inst.log();
  for (const auto& c : cases) EXPECT_EQ(std::count(log.begin(), log.end(), c.log_line), 1) << c.log_line;
  EXPECT_EQ(inst.outputs(), (std::vector<std::string>{"JAN050012.GFS255", "JAN050812.GFS255", "JAN054912.GFS255",
                                                      "JAN055012.GFS255"}));
  EXPECT_EQ(RefGridFile(inst.output("JAN055012.GFS255")).header().year, 1950);
  EXPECT_EQ(RefGridFile(inst.output("JAN050012.GFS255")).header().year, 2000);
}

// A level table that cannot be read ends the run at the first field, with
// one error counted, the reason on the console and in the log, and status 1;
// the files after it are not read.
TEST(MatchingTest, UnreadableLevelTableEndsTheRun) {
  Installation inst;
  std::filesystem::remove(inst.path() / "GRIB" / "GRIBLEVL.DAT");
  const std::string message =
      inst.eccodes().make("GRIB1.tmpl", grib1_rules(FieldCode{.values = ramp()}, latlon_rules(10, 6, 55, 0, 50, 9, 1, 1)));
  inst.add_input("A.GRB", message);
  inst.add_input("B.GRB", message);
  ASSERT_EQ(inst.run().exit_status, 1);
  const auto con = inst.console();
  EXPECT_EQ(std::count(con.begin(), con.end(), " FILE: B.GRB" + std::string(67, ' ')), 0);
  const auto log = inst.log();
  const auto reason = std::find_if(log.begin(), log.end(), [](const std::string& l) { return l.find("GRIBLEVL.DAT") != std::string::npos; });
  ASSERT_NE(reason, log.end());
  EXPECT_EQ(std::count(con.begin(), con.end(), *reason), 1) << *reason;
  EXPECT_EQ(std::count(con.begin(), con.end(), "  TOTAL INGEST ERRORS =           1"), 1);
  EXPECT_TRUE(inst.outputs().empty());
}

}  // namespace
}  // namespace ingest::test
