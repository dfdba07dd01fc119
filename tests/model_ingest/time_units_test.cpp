// Forecast times in units other than the hour, in GRIB1 and GRIB2, points
// in time and accumulations: TEMBRIAL32 stores each field at the hour, and
// names it by the span, that ecCodes gives for the same field converted to
// GRIB1 and read in hours; a field whose times are not whole hours, or are
// counted in months, or lie past the hours a GridFile's index entry holds,
// is refused and counted.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <sstream>
#include <utility>

#include "ingest_run.hpp"

namespace ingest::test {
namespace {

std::string right(long long v, std::size_t w) {
  std::string s = std::to_string(v);
  return std::string(w > s.size() ? w - s.size() : 0, ' ') + s;
}

// One field at 500 hPa of the run of 5 January 2008 12 UTC: a temperature
// at a point in time, or a total precipitation over a period; `time_rules`
// set the times of that edition.
struct TimedField {
  int edition = 1;
  bool accumulation = false;
  std::string time_rules;
};

std::string message(EcCodes& ec, const TimedField& f) {
  const std::string grid = latlon_rules(10, 6, 55, 0, 50, 9, 1, 1);
  FieldCode code{.param1 = f.accumulation ? 61 : 11, .category = f.accumulation ? 1 : 0,
                 .number = f.accumulation ? 8 : 0, .values = ramp()};
  if (f.edition == 1) {
    code.extra1 = f.time_rules;
    return ec.make("GRIB1.tmpl", grib1_rules(code, grid));
  }
  code.extra2 = (f.accumulation ? "set productDefinitionTemplateNumber = 8; set typeOfStatisticalProcessing = 1;\n" : "") +
                f.time_rules;
  return ec.make("GRIB2.tmpl", grib2_rules(code, grid));
}

std::string grib1_times(int unit, int p1, int p2, int range) {
  return "set unitOfTimeRange = " + std::to_string(unit) + "; set timeRangeIndicator = " + std::to_string(range) +
         "; set P1 = " + std::to_string(p1) + "; set P2 = " + std::to_string(p2) + ";";
}

std::string grib2_point(int unit, int time) {
  return "set indicatorOfUnitOfTimeRange = " + std::to_string(unit) + "; set forecastTime = " + std::to_string(time) +
         ";";
}

std::string grib2_period(int unit, int time, int length_unit, int length) {
  return grib2_point(unit, time) + " set indicatorOfUnitForTimeRange = " + std::to_string(length_unit) +
         "; set lengthOfTimeRange = " + std::to_string(length) + ";";
}

// The start and end of a field in hours as ecCodes gives them for the field
// in GRIB1 (a GRIB2 field converted first); nullopt when it cannot.
std::optional<std::pair<int, int>> eccodes_hours(EcCodes& ec, const std::string& msg, int edition) {
  const std::string grib1 = edition == 1 ? msg : ec.set(msg, "edition=1");
  const auto steps = ec.get(grib1, "startStep,endStep", "stepUnits=h");
  if (!steps) return std::nullopt;
  std::istringstream in(*steps);
  std::pair<int, int> hours;
  if (!(in >> hours.first >> hours.second)) return std::nullopt;
  return hours;
}

// The fields stored, masks and geometry grids aside: parameter, level, run
// and forecast hour as the console shows them.
std::vector<std::string> stored(const std::vector<std::string>& con) {
  std::vector<std::string> out;
  for (const auto& l : con)
    if (l.starts_with(" --- ADDING GRID->") && l.substr(30, 4) != "0000") out.push_back(l.substr(26, 26));
  return out;
}

// The stored line of a field of these hours: an accumulation over fewer
// than ten hours has the span in its name.
std::string stored_line(bool accumulation, std::pair<int, int> hours) {
  const int span = hours.second - hours.first;
  const std::string name = !accumulation ? "TMPK" : span < 10 ? "APC" + std::to_string(span) : "APCP";
  return name + " 500 2008  1  5 12" + right(hours.second, 4);
}
// The ACCUM log line of an accumulation of these hours.
std::string accum_line(std::pair<int, int> hours) {
  return " ACCUM " + right(hours.first, 5) + right(hours.second, 5) + right(4, 5) + right(hours.second - hours.first, 5) +
         " APCP " + stored_line(true, hours).substr(0, 4);
}

struct TimeCase {
  const char* what;
  TimedField field;
  // The start and end in hours, worked out by hand; nullopt: refused, with
  // the words KPDS(13) to KPDS(16) shown.
  std::optional<std::pair<int, int>> hours;
  std::string refused_words = "";
};

std::string words(int unit, int p1, int p2, int range) {
  return right(unit, 12) + right(p1, 12) + right(p2, 12) + right(range, 12);
}

TEST(TimeUnitsTest, StoredHourAndNameAsEcCodesGivesThemInHours) {
  const TimeCase cases[] = {
      {"GRIB1, 240 minutes", {1, false, grib1_times(0, 240, 0, 0)}, std::pair{4, 4}},
      {"GRIB1, 360 minutes in P1's two octets", {1, false, grib1_times(0, 1, 104, 10)}, std::pair{6, 6}},
      {"GRIB1, 2 days", {1, false, grib1_times(2, 2, 0, 0)}, std::pair{48, 48}},
      {"GRIB1, 2 x 3 hours", {1, false, grib1_times(10, 2, 0, 0)}, std::pair{6, 6}},
      {"GRIB1, 12 hours as one", {1, false, grib1_times(12, 1, 0, 0)}, std::pair{12, 12}},
      {"GRIB1, 3600 seconds", {1, false, grib1_times(254, 14, 16, 10)}, std::pair{1, 1}},
      {"GRIB1, 4 x 15 minutes", {1, false, grib1_times(13, 4, 0, 0)}, std::pair{1, 1}},
      {"GRIB1, 30 x 30 minutes", {1, false, grib1_times(14, 30, 0, 0)}, std::pair{15, 15}},
      {"GRIB1, accumulation over 24 x 15 minutes", {1, true, grib1_times(13, 0, 24, 4)}, std::pair{0, 6}},
      {"GRIB1, accumulation from 12 to 18 x 30 minutes", {1, true, grib1_times(14, 12, 18, 4)}, std::pair{6, 9}},
      {"GRIB1, accumulation from 120 to 240 minutes", {1, true, grib1_times(0, 120, 240, 4)}, std::pair{2, 4}},
      {"GRIB1, accumulation over 2 x 3 hours", {1, true, grib1_times(10, 0, 2, 4)}, std::pair{0, 6}},
      {"GRIB1, accumulation from 6 to 12 hours in 6-hour units", {1, true, grib1_times(11, 1, 2, 4)}, std::pair{6, 12}},
      {"GRIB1, accumulation over the second day", {1, true, grib1_times(2, 1, 2, 4)}, std::pair{24, 48}},
      {"GRIB2, 360 minutes", {2, false, grib2_point(0, 360)}, std::pair{6, 6}},
      {"GRIB2, 2 days", {2, false, grib2_point(2, 2)}, std::pair{48, 48}},
      {"GRIB2, 2 x 3 hours", {2, false, grib2_point(10, 2)}, std::pair{6, 6}},
      {"GRIB2, 12 hours as one", {2, false, grib2_point(12, 1)}, std::pair{12, 12}},
      {"GRIB2, 6 hours after 360 minutes", {2, true, grib2_period(0, 360, 1, 6)}, std::pair{6, 12}},
      {"GRIB2, 360 minutes after 6 hours", {2, true, grib2_period(1, 6, 0, 360)}, std::pair{6, 12}},
      {"GRIB2, 6 hours after a day", {2, true, grib2_period(2, 1, 1, 6)}, std::pair{24, 30}},
      {"GRIB2, 6 hours after 6 hours in 6-hour units", {2, true, grib2_period(11, 1, 11, 1)}, std::pair{6, 12}},
      {"GRIB2, 12 hours after 12 hours in 12-hour units", {2, true, grib2_period(12, 1, 12, 1)}, std::pair{12, 24}},
      // Not whole hours, or months.
      {"GRIB1, 90 minutes", {1, false, grib1_times(0, 90, 0, 0)}, std::nullopt, words(0, 90, 0, 0)},
      {"GRIB1, accumulation over 90 minutes", {1, true, grib1_times(0, 0, 90, 4)}, std::nullopt, words(0, 0, 90, 4)},
      {"GRIB1, 1800 seconds", {1, false, grib1_times(254, 7, 8, 10)}, std::nullopt, words(254, 1800, 0, 10)},
      {"GRIB1, 5 x 15 minutes", {1, false, grib1_times(13, 5, 0, 0)}, std::nullopt, words(13, 5, 0, 0)},
      {"GRIB1, 3 x 30 minutes", {1, false, grib1_times(14, 3, 0, 0)}, std::nullopt, words(14, 3, 0, 0)},
      {"GRIB1, accumulation over 2 x 15 minutes", {1, true, grib1_times(13, 0, 2, 4)}, std::nullopt,
       words(13, 0, 2, 4)},
      {"GRIB1, a month", {1, false, grib1_times(3, 1, 0, 0)}, std::nullopt, words(3, 1, 0, 0)},
      {"GRIB1, a year", {1, false, grib1_times(4, 1, 0, 0)}, std::nullopt, words(4, 1, 0, 0)},
      {"GRIB2, 90 minutes", {2, false, grib2_point(0, 90)}, std::nullopt, words(0, 90, 0, 10)},
      {"GRIB2, 30 minutes after 6 hours", {2, true, grib2_period(1, 6, 0, 30)}, std::nullopt, words(0, 360, 390, 4)},
      {"GRIB2, a month", {2, false, grib2_point(3, 1)}, std::nullopt, words(3, 1, 0, 10)},
      // GRIB2 has no unit 14; it is not read as GRIB1's 30 minutes.
      {"GRIB2, unit 14", {2, false, grib2_point(14, 30)}, std::nullopt, words(255, 30, 0, 10)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Installation inst;
    inst.table("GRIBPARM.DAT", {"011 TMPK        0", "061 APCP        0"});
    const std::string msg = message(inst.eccodes(), c.field);
    inst.add_input("TIMES.GRB", msg);
    ASSERT_EQ(inst.run().exit_status, 0) << inst.result().out;
    const auto con = inst.console();
    const auto log = inst.log();
    if (c.hours) {
      const auto oracle = eccodes_hours(inst.eccodes(), msg, c.field.edition);
      ASSERT_EQ(oracle, c.hours) << "ecCodes in hours";
      EXPECT_EQ(stored(con), std::vector<std::string>{stored_line(c.field.accumulation, *oracle)});
      if (c.field.accumulation) {
        EXPECT_EQ(std::count(log.begin(), log.end(), accum_line(*oracle)), 1) << accum_line(*oracle);
      }
      EXPECT_EQ(std::count(con.begin(), con.end(), "  TOTAL INGEST ERRORS =           0"), 1);
    } else {
      const std::string con_line = "  FORECAST TIME NOT IN WHOLE HOURS - UNIT/P1/P2/TR =" + c.refused_words;
      const std::string log_line = "  ****ERROR FORECAST TIME NOT IN WHOLE HOURS - UNIT/P1/P2/TR =" + c.refused_words;
      EXPECT_EQ(std::count(con.begin(), con.end(), con_line), 1) << con_line;
      EXPECT_EQ(std::count(log.begin(), log.end(), log_line), 1) << log_line;
      EXPECT_EQ(std::count(con.begin(), con.end(), "  TOTAL INGEST ERRORS =           1"), 1);
      EXPECT_TRUE(stored(con).empty());
      EXPECT_TRUE(inst.outputs().empty());
    }
  }
}

// The hour a field is stored at is a 16-bit number of the index entry: a
// forecast hour or period end of 32,767 hours is stored, one of 32,768 hours
// or more is refused with its time words and counted, in each unit that can
// reach that far (GRIB1's minutes, seconds and 15 minutes cannot: P1 holds at
// most 65,535 of them). The hours are worked out by hand, and ecCodes gives
// the same end hour for each message.
TEST(TimeUnitsTest, HoursPastTheStoredHoursRangeAreRefused) {
  struct BoundaryCase {
    const char* what;
    TimedField field;
    long long end_hour;
    bool stored;
    std::string refused_words = "";
  };
  // P1's two octets (time range 10) hold a count of `n`.
  const auto grib1_count = [](int unit, int n) { return grib1_times(unit, n / 256, n % 256, 10); };
  const BoundaryCase cases[] = {
      {"GRIB1, 32767 hours", {1, false, grib1_count(1, 32767)}, 32767, true},
      {"GRIB1, 32768 hours", {1, false, grib1_count(1, 32768)}, 32768, false, words(1, 32768, 0, 10)},
      {"GRIB1, 1365 days", {1, false, grib1_count(2, 1365)}, 32760, true},
      {"GRIB1, 1366 days", {1, false, grib1_count(2, 1366)}, 32784, false, words(2, 1366, 0, 10)},
      {"GRIB1, 10922 x 3 hours", {1, false, grib1_count(10, 10922)}, 32766, true},
      {"GRIB1, 10923 x 3 hours", {1, false, grib1_count(10, 10923)}, 32769, false, words(10, 10923, 0, 10)},
      {"GRIB1, P1 = 90 and P2 = 0 in 3-hour units", {1, false, grib1_times(10, 90, 0, 10)}, 69120, false,
       words(10, 23040, 0, 10)},
      {"GRIB1, 5461 x 6 hours", {1, false, grib1_count(11, 5461)}, 32766, true},
      {"GRIB1, 5462 x 6 hours", {1, false, grib1_count(11, 5462)}, 32772, false, words(11, 5462, 0, 10)},
      {"GRIB1, 7830 x 6 hours", {1, false, grib1_count(11, 7830)}, 46980, false, words(11, 7830, 0, 10)},
      {"GRIB1, 2730 x 12 hours", {1, false, grib1_count(12, 2730)}, 32760, true},
      {"GRIB1, 2731 x 12 hours", {1, false, grib1_count(12, 2731)}, 32772, false, words(12, 2731, 0, 10)},
      {"GRIB1, 65534 x 30 minutes", {1, false, grib1_count(14, 65534)}, 32767, true},
      {"GRIB2, 32767 hours", {2, false, grib2_point(1, 32767)}, 32767, true},
      {"GRIB2, 32768 hours", {2, false, grib2_point(1, 32768)}, 32768, false, words(1, 32768, 0, 10)},
      {"GRIB2, 1966020 minutes", {2, false, grib2_point(0, 1966020)}, 32767, true},
      {"GRIB2, 1966080 minutes", {2, false, grib2_point(0, 1966080)}, 32768, false, words(0, 1966080, 0, 10)},
      {"GRIB2, 117961200 seconds", {2, false, grib2_point(13, 117961200)}, 32767, true},
      {"GRIB2, 117964800 seconds", {2, false, grib2_point(13, 117964800)}, 32768, false,
       words(254, 117964800, 0, 10)},
      {"GRIB2, 1365 days", {2, false, grib2_point(2, 1365)}, 32760, true},
      {"GRIB2, 1366 days", {2, false, grib2_point(2, 1366)}, 32784, false, words(2, 1366, 0, 10)},
      {"GRIB2, 1440 days", {2, false, grib2_point(2, 1440)}, 34560, false, words(2, 1440, 0, 10)},
      {"GRIB2, 10922 x 3 hours", {2, false, grib2_point(10, 10922)}, 32766, true},
      {"GRIB2, 10923 x 3 hours", {2, false, grib2_point(10, 10923)}, 32769, false, words(10, 10923, 0, 10)},
      {"GRIB2, 5461 x 6 hours", {2, false, grib2_point(11, 5461)}, 32766, true},
      {"GRIB2, 5462 x 6 hours", {2, false, grib2_point(11, 5462)}, 32772, false, words(11, 5462, 0, 10)},
      {"GRIB2, 2730 x 12 hours", {2, false, grib2_point(12, 2730)}, 32760, true},
      {"GRIB2, 2731 x 12 hours", {2, false, grib2_point(12, 2731)}, 32772, false, words(12, 2731, 0, 10)},
      {"GRIB2, accumulation over hours 0 to 32767", {2, true, grib2_period(1, 0, 1, 32767)}, 32767, true},
      {"GRIB2, accumulation over hours 0 to 32768", {2, true, grib2_period(1, 0, 1, 32768)}, 32768, false,
       words(1, 0, 32768, 4)},
      {"GRIB2, accumulation over hours 40000 to 40006", {2, true, grib2_period(1, 40000, 1, 6)}, 40006, false,
       words(1, 40000, 40006, 4)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Installation inst;
    inst.table("GRIBPARM.DAT", {"011 TMPK        0", "061 APCP        0"});
    const std::string msg = message(inst.eccodes(), c.field);
    EXPECT_EQ(inst.eccodes().get(msg, "endStep", "stepUnits=h"), std::to_string(c.end_hour)) << "ecCodes in hours";
    inst.add_input("TIMES.GRB", msg);
    ASSERT_EQ(inst.run().exit_status, 0) << inst.result().out;
    const auto con = inst.console();
    const auto log = inst.log();
    const std::string con_line = "  FORECAST HOUR NOT STORABLE IN 16 BITS - UNIT/P1/P2/TR =" + c.refused_words;
    const std::string log_line = "  ****ERROR FORECAST HOUR NOT STORABLE IN 16 BITS - UNIT/P1/P2/TR =" + c.refused_words;
    if (c.stored) {
      EXPECT_EQ(std::count(con.begin(), con.end(), "  TOTAL INGEST ERRORS =           0"), 1);
      EXPECT_EQ(inst.outputs(), std::vector<std::string>{"JAN050812.GFS255"});
      if (inst.outputs().empty()) continue;
      std::vector<std::pair<std::string, int>> fields;
      for (const StoredGrid& g : stored_grids(RefGridFile(inst.output("JAN050812.GFS255"))))
        if (g.lname != "0000") fields.emplace_back(g.pname, g.fhour);
      const std::string name = c.field.accumulation ? "APCP" : "TMPK";
      EXPECT_EQ(fields, (std::vector<std::pair<std::string, int>>{{name, int(c.end_hour)}}));
    } else {
      EXPECT_EQ(std::count(con.begin(), con.end(), con_line), 1) << con_line;
      EXPECT_EQ(std::count(log.begin(), log.end(), log_line), 1) << log_line;
      EXPECT_EQ(std::count(con.begin(), con.end(), "  TOTAL INGEST ERRORS =           1"), 1);
      EXPECT_TRUE(stored(con).empty());
      EXPECT_TRUE(inst.outputs().empty());
    }
  }
}

// Two fields of one parameter and level in one run, their times in other
// units: the same hours are the same grid (the second is refused as already
// in the file, not counted); other hours are two grids.
TEST(TimeUnitsTest, SameHoursInOtherUnitsAreOneGrid) {
  struct PairCase {
    const char* what;
    TimedField first, second;
    std::vector<std::string> stored;
    int duplicates;
  };
  const PairCase cases[] = {
      {"GRIB1, 6 hours and 360 minutes", {1, false, grib1_times(1, 6, 0, 0)}, {1, false, grib1_times(0, 1, 104, 10)},
       {"TMPK 500 2008  1  5 12   6"}, 1},
      {"GRIB2, 6 hours and 360 minutes", {2, false, grib2_point(1, 6)}, {2, false, grib2_point(0, 360)},
       {"TMPK 500 2008  1  5 12   6"}, 1},
      {"GRIB2, 6 hours from hour 6 and 360 minutes from 360 minutes", {2, true, grib2_period(1, 6, 1, 6)},
       {2, true, grib2_period(0, 360, 0, 360)}, {"APC6 500 2008  1  5 12  12"}, 1},
      {"GRIB2, 0 to 6 hours and 360 to 720 minutes", {2, true, grib2_period(1, 0, 1, 6)},
       {2, true, grib2_period(0, 360, 0, 360)}, {"APC6 500 2008  1  5 12   6", "APC6 500 2008  1  5 12  12"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Installation inst;
    inst.table("GRIBPARM.DAT", {"011 TMPK        0", "061 APCP        0"});
    inst.add_input("TWO.GRB", message(inst.eccodes(), c.first) + message(inst.eccodes(), c.second));
    ASSERT_EQ(inst.run().exit_status, 0) << inst.result().out;
    const auto con = inst.console();
    EXPECT_EQ(stored(con), c.stored);
    EXPECT_EQ(std::count(con.begin(), con.end(), "  GRID ALREADY IN OUTPUT FILE - NOT PROCESSED"), c.duplicates);
    EXPECT_EQ(std::count(con.begin(), con.end(), "  TOTAL INGEST ERRORS =           0"), 1);
    EXPECT_EQ(inst.outputs(), std::vector<std::string>{"JAN050812.GFS255"});
  }
}

}  // namespace
}  // namespace ingest::test
