// CORMADEL32 as a process over octant folders that each hold two models, two
// runs of one of them and two accumulation periods, octants I to L in GRIB1
// and M to P in GRIB2, made by ecCodes at test time. One file per model of
// the reference run; the other run is refused and counted; every stored
// point is the value of the model, run and period its file and slot are
// named for, at the position the octant layout gives it. In-process: the
// reference run is the newest one whichever run's fields sort first.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "collect_support.hpp"
#include "grib_tools.hpp"
#include "reference_reader.hpp"

namespace ingest {
namespace {

using test::RefGridFile;

// One field of the fixtures: accumulated precipitation (GRIB1 parameter 61,
// stored as P06M) from hour 0 to hour `p2` of a run.
struct RunField {
  int process;       // 81 GFA, 96 ABC
  int hour;          // the run's hour, 15 January 2008
  int p2;            // end of the accumulation period
  double base() const { return (process == 81 ? 200 : 0) + (hour == 0 ? 400 : 0) + (p2 == 12 ? 100 : 0); }
};

const std::vector<RunField> kRuns = {{96, 12, 6}, {96, 0, 6}, {81, 12, 12}, {96, 12, 12}, {96, 0, 12}, {81, 12, 6}};

// The value at (lat, lon) of a run's field: whole numbers, the same at the
// same place in every octant, so octants agree on their shared edges.
double value_at(const RunField& run, double lat, double lon) {
  return run.base() + std::round(lat / 3.0) + std::round(test::east_of(0.0, lon) / 6.0);
}

// The thinned values of octant `letter`: row j (south to north), its points
// spread from the western to the eastern edge.
std::vector<double> thinned_values(const RunField& run, char letter) {
  const bool south = letter >= 'M';
  std::vector<double> v;
  for (int j = 0; j < 73; ++j) {
    const int n = test::row_points(j, south);
    const double lat = test::octant_first_lat(letter) + 1.25 * j;
    for (int i = 0; i < n; ++i) v.push_back(value_at(run, lat, test::octant_first_lon(letter) + 90.0 * i / (n - 1)));
  }
  return v;
}

std::string joined(const std::vector<int>& v) {
  std::ostringstream s;
  for (std::size_t i = 0; i < v.size(); ++i) s << (i ? "," : "") << v[i];
  return s.str();
}

std::vector<int> row_counts(bool south) {
  std::vector<int> r;
  for (int j = 0; j < 73; ++j) r.push_back(test::row_points(j, south));
  return r;
}

// The thinned grid of octant `letter` as grib_filter rules: its row counts,
// first and last points.
std::string grid_rules(char letter) {
  const bool south = letter >= 'M';
  const double lat1 = test::octant_first_lat(letter), lon1 = test::octant_first_lon(letter);
  std::ostringstream grid;
  grid << "set Nj = 73; set pl = {" << joined(row_counts(south)) << "};\n"
       << "set latitudeOfFirstGridPointInDegrees = " << lat1 << "; set longitudeOfFirstGridPointInDegrees = "
       << std::fmod(lon1 + 360.0, 360.0) << ";\n"
       << "set latitudeOfLastGridPointInDegrees = " << lat1 + 90.0
       << "; set longitudeOfLastGridPointInDegrees = " << std::fmod(lon1 + 90.0 + 360.0, 360.0) << ";\n"
       << "set jDirectionIncrementInDegrees = 1.25; set iScansNegatively = 0; set jScansPositively = 1;\n";
  return grid.str();
}

// The message of one run's field on octant `letter`, coded as NCEP codes
// the octants: GRIB1 grid 37 + k with time-range indicator 4, or a GRIB2
// reduced grid with product template 4.8 (accumulation); `times`, when
// given, codes the period in place of hours 0 to `p2`.
std::string octant_message(const RunField& run, char letter, const std::string& times = "") {
  std::ostringstream r;
  if (letter <= 'L') {
    r << "set centre = 7; set subCentre = 0; set table2Version = 2; set generatingProcessIdentifier = " << run.process
      << ";\nset gridDefinition = " << 37 + (letter - 'I') << ";\n"
      << "set indicatorOfParameter = 61; set indicatorOfTypeOfLevel = 100; set level = 500;\n"
      << "set yearOfCentury = 8; set month = 1; set day = 15; set hour = " << run.hour << "; set minute = 0;\n"
      << (times.empty() ? "set unitOfTimeRange = 1; set P1 = 0; set P2 = " + std::to_string(run.p2) +
                                "; set timeRangeIndicator = 4;"
                          : times)
      << "\n"
      << grid_rules(letter) << "set bitsPerValue = 16; set decimalScaleFactor = 0;\n"
      << test::values_rule(thinned_values(run, letter)) << "write;\n";
    return test::make_grib("reduced_ll_sfc_grib1", r.str());
  }
  r << "set discipline = 0; set centre = 7; set subCentre = 0;\n"
    << "set dataDate = 20080115; set dataTime = " << run.hour * 100 << ";\n"
    << grid_rules(letter) << "set numberOfDataPoints = 3447; set numberOfValues = 3447;\n"
    << "set productDefinitionTemplateNumber = 8; set parameterCategory = 1; set parameterNumber = 8;\n"
    << "set typeOfGeneratingProcess = 2; set generatingProcessIdentifier = " << run.process << ";\n"
    << "set typeOfFirstFixedSurface = 100; set scaleFactorOfFirstFixedSurface = 0;"
    << " set scaledValueOfFirstFixedSurface = 50000;\n"
    << "set typeOfStatisticalProcessing = 1;\n"
    << (times.empty() ? "set stepUnits = 1; set stepRange = \"0-" + std::to_string(run.p2) + "\";" : times) << "\n"
    << "set bitsPerValue = 16; set decimalScaleFactor = 0;\n"
    << test::values_rule(thinned_values(run, letter)) << "write;\n";
  return test::make_grib("reduced_ll_sfc_grib2", r.str());
}

// The run's value at (lat, lon) as each octant covering the place holds it:
// its thinned row at that latitude expanded linearly to the longitude.
std::vector<double> expanded_values(const RunField& run, double lat, double lon) {
  std::vector<double> out;
  for (char letter = 'I'; letter <= 'P'; ++letter) {
    const double north = lat - test::octant_first_lat(letter);
    double east = test::east_of(test::octant_first_lon(letter), lon);
    if (east > 360.0 - 1e-6) east = 0.0;
    if (north < -1e-6 || north > 90.0 + 1e-6 || east > 90.0 + 1e-6) continue;
    const int j = int(std::lround(north / 1.25));
    const int n = test::row_points(j, letter >= 'M');
    const double row_lat = test::octant_first_lat(letter) + 1.25 * j;
    const double pos = east / 90.0 * (n - 1);
    const int left = std::min(int(pos), n - 2);
    const double w = pos - left;
    const double west = test::octant_first_lon(letter);
    out.push_back(value_at(run, row_lat, west + 90.0 * left / (n - 1)) * (1 - w) +
                  value_at(run, row_lat, west + 90.0 * (left + 1) / (n - 1)) * w);
  }
  return out;
}

double tolerance(const test::RefGrid& g) { return (double(g.grx) - double(g.grn)) / 178.0 * 0.51 + 1e-5; }

TEST(CollectRunsProcess, OneFilePerModelOfTheReferenceRunEachPointFromItsOwnField) {
  test::ScratchDir dir;
  test::copy_examples(dir.path());
  dir.write_lines("GRIB/GRIBMODL.DAT", {"081 GFA", "096 ABC"});
  dir.write("DATA/TOPO.GRB", test::topo_latitude_message());
  dir.write_lines("OCTETS.DAT", test::kEightSelection);
  for (char letter = 'I'; letter <= 'P'; ++letter) {
    std::string bytes;
    for (const RunField& run : kRuns) bytes += octant_message(run, letter);
    dir.write(test::octant_folder(letter) + "/" + letter + (letter <= 'L' ? "_RUNS.GRB" : "_RUNS.GRB2"), bytes);
  }

  const test::RunResult result = test::run_program("collect_ingest/CORMADEL32", dir.path(), dir.drive());
  ASSERT_EQ(result.exit_status, 0) << result.out;
  const std::vector<std::string> out = test::records(result.out);
  const std::vector<std::string> log = test::records(dir.read("CORMADEL32.OUT"));

  // Three runs met; six fields of eight octants, none a duplicate.
  EXPECT_EQ(dir.read("MODELRUN.CHK"),
            "  1 - ABC (096) from 12 UTC 15 JAN 2008     96   8   1  15  12   0   0   0   0   0\r\n"
            "  2 - ABC (096) from 00 UTC 15 JAN 2008     96   8   1  15   0   0   0   0   0   0\r\n"
            "  3 - GFA (081) from 12 UTC 15 JAN 2008     81   8   1  15  12   0   0   0   0   0\r\n");
  EXPECT_NE(std::find(out.begin(), out.end(), " TOTAL RECORDS SORTED =           48"), out.end());
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const std::string& line) { return line.find("DUPLICATE") != std::string::npos; }),
            0);
  // The other run's two fields are refused at their first octant, counted.
  EXPECT_EQ(std::count(log.begin(), log.end(), "     NOT PROCESSED/DATE MISMATCH - YR/MO/DA/HR=2008   1  15   0"), 2);
  EXPECT_EQ(out.back(), "  ----- ADDITIONAL ERROR MESSAGES IN CORMADEL.OUT");
  EXPECT_EQ(out[out.size() - 2], "    TOTAL INGEST ERRORS =           2");

  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir.path() / "GRIDDATA"))
    if (e.path().filename() != ".keep") files.push_back(e.path().filename().string());
  std::sort(files.begin(), files.end());
  ASSERT_EQ(files, (std::vector<std::string>{"JAN150812.ABC-MNOPIJKL", "JAN150812.GFA-MNOPIJKL"}));

  const int nxc = 289, nyc = 145;
  for (const auto& [name, process] : {std::pair<std::string, int>{"JAN150812.ABC-MNOPIJKL", 96},
                                      {"JAN150812.GFA-MNOPIJKL", 81}}) {
    SCOPED_TRACE(name);
    const RefGridFile file(dir.read("GRIDDATA/" + name));
    const test::RefHeader& h = file.header();
    EXPECT_EQ(h.tag, process == 96 ? "ABCS" : "GFAS");
    EXPECT_EQ((std::vector<int>{h.year, h.month, h.day, h.hour}), (std::vector<int>{2008, 1, 15, 12}));
    ASSERT_EQ(file.nx(), nxc);
    ASSERT_EQ(file.ny(), nyc);
    // Where the points lie: from 90S 30W, 1.25 degrees apart.
    const test::RefGrid alat = file.grid(3), alon = file.grid(4);
    ASSERT_EQ(file.entries()[2].pname, "ALAT");
    ASSERT_EQ(file.entries()[3].pname, "ALON");
    std::vector<int> hours;
    for (std::size_t s = 0; s < file.entries().size(); ++s) {
      const test::RefEntry& e = file.entries()[s];
      if (e.pname != "P06M") continue;
      SCOPED_TRACE("slot " + std::to_string(s + 1) + " hour " + std::to_string(e.fhour));
      EXPECT_EQ(e.lname, " 500");
      hours.push_back(e.fhour);
      const RunField run{process, 12, e.fhour};
      const test::RefGrid g = file.grid(int(s) + 1);
      for (int row = 1; row <= nyc; ++row)
        for (int col = 1; col <= nxc; ++col) {
          const std::size_t p = std::size_t(row - 1) * nxc + std::size_t(col - 1);
          const double lat = -90.0 + 1.25 * (row - 1), lon = -30.0 + 1.25 * (col - 1);
          ASSERT_NEAR(alat.values[p], lat, tolerance(alat) + 0.021) << row << "," << col;
          ASSERT_LE(test::lon_distance(alon.values[p], lon), tolerance(alon) + 0.021) << row << "," << col;
          const std::vector<double> want = expanded_values(run, lat, lon);
          ASSERT_FALSE(want.empty());
          const double got = g.values[p];
          ASSERT_TRUE(
              std::any_of(want.begin(), want.end(), [&](double w) { return std::fabs(got - w) <= tolerance(g); }))
              << row << "," << col << " holds " << got << ", expected " << want.front();
        }
    }
    std::sort(hours.begin(), hours.end());
    EXPECT_EQ(hours, (std::vector<int>{6, 12}));
  }
}

// One forecast of a run: temperature at 500 hPa of process 96 (ABC) or 81
// (GFA), run of `day` January 2008 at `hour`, forecast hour P1 = `fhour`,
// on octant `letter` (I or J). Row j of the octant holds base() + j, so a
// stored grid tells which forecast it came from.
struct Forecast {
  int process, day, hour, fhour;
  char letter = 'I';
  int base() const { return (process == 81 ? 2000 : 0) + (day == 14 ? 1000 : 0) + 10 * hour + fhour; }
  std::string code() const { return process == 81 ? "GFA" : "ABC"; }
  // The output file of its run with octant I selected.
  std::string file() const {
    char name[32];
    std::snprintf(name, sizeof name, "JAN%02d08%02d.%s-I", day, hour, code().c_str());
    return name;
  }
  std::string mismatch_line() const {
    char line[80];
    std::snprintf(line, sizeof line, "     NOT PROCESSED/DATE MISMATCH - YR/MO/DA/HR=2008   1%4d%4d", day, hour);
    return line;
  }
};

std::string forecast_message(const Forecast& f) {
  std::vector<double> values;
  for (int j = 0; j < 73; ++j)
    for (int i = 0; i < test::row_points(j, false); ++i) values.push_back(f.base() + j);
  std::ostringstream r;
  r << "set centre = 7; set subCentre = 0; set table2Version = 2; set generatingProcessIdentifier = " << f.process
    << ";\nset gridDefinition = " << 37 + (f.letter - 'I') << ";\n"
    << "set indicatorOfParameter = 11; set indicatorOfTypeOfLevel = 100; set level = 500;\n"
    << "set yearOfCentury = 8; set month = 1; set day = " << f.day << "; set hour = " << f.hour
    << "; set minute = 0;\n"
    << "set unitOfTimeRange = 1; set P1 = " << f.fhour << "; set P2 = 0; set timeRangeIndicator = 0;\n"
    << grid_rules(f.letter) << "set bitsPerValue = 16; set decimalScaleFactor = 0;\n"
    << test::values_rule(values) << "write;\n";
  return test::make_grib("reduced_ll_sfc_grib1", r.str());
}

// The reference run is the newest run of the selected octant, wherever its
// fields sort: every forecast of it is stored, in a file of its model, and
// every forecast of another run is refused and counted, whichever sorts
// first in GRIBDATA.INV.
TEST(CollectRunsInProcess, NewestRunIsTheReferenceWhateverSortsFirst) {
  struct Case {
    const char* name;
    std::vector<Forecast> input;   // in file order
    std::vector<Forecast> stored;  // in slot order within each file
    std::vector<Forecast> refused;
  };
  const Case cases[] = {
      {"an older run's hour 0 sorts first",
       {{96, 15, 0, 0}, {96, 15, 0, 6}, {96, 15, 12, 6}, {96, 15, 12, 12}},
       {{96, 15, 12, 6}, {96, 15, 12, 12}},
       {{96, 15, 0, 0}, {96, 15, 0, 6}}},
      {"the newer run has hour 0 as well",
       {{96, 15, 12, 0}, {96, 15, 12, 6}, {96, 15, 0, 0}, {96, 15, 0, 6}},
       {{96, 15, 12, 0}, {96, 15, 12, 6}},
       {{96, 15, 0, 0}, {96, 15, 0, 6}}},
      {"two models of the newest run and an older run of one",
       {{96, 15, 12, 6}, {96, 15, 12, 12}, {81, 15, 12, 6}, {81, 15, 12, 12}, {96, 15, 0, 0}},
       {{96, 15, 12, 6}, {96, 15, 12, 12}, {81, 15, 12, 6}, {81, 15, 12, 12}},
       {{96, 15, 0, 0}}},
      {"two models of different runs",
       {{81, 15, 0, 0}, {81, 15, 0, 6}, {96, 15, 12, 6}},
       {{96, 15, 12, 6}},
       {{81, 15, 0, 0}, {81, 15, 0, 6}}},
      {"the newest run on the next day at an earlier hour",
       {{96, 14, 18, 0}, {96, 14, 18, 6}, {96, 15, 0, 6}},
       {{96, 15, 0, 6}},
       {{96, 14, 18, 0}, {96, 14, 18, 6}}},
      {"a newer run in an octant not selected",
       {{96, 15, 18, 0, 'J'}, {96, 15, 12, 6}},
       {{96, 15, 12, 6}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScratchDir dir;
    test::copy_examples(dir.path());
    dir.write_lines("GRIB/GRIBMODL.DAT", {"081 GFA", "096 ABC"});
    dir.write_lines("OCTETS.DAT", {"1 WAFS", "I1 1"});
    for (char letter : {'I', 'J'}) {
      std::string bytes;
      for (const Forecast& f : c.input)
        if (f.letter == letter) bytes += forecast_message(f);
      if (!bytes.empty()) dir.write(test::octant_folder(letter) + "/" + letter + "_RUNS.GRB", bytes);
    }
    dir.enter();
    const test::InProcessRun r = test::run_in_process(dir);
    ASSERT_TRUE(r.stop.has_value());
    EXPECT_EQ(r.stop->exit_status, 0);

    std::vector<std::string> want_refused, got_refused;
    for (const Forecast& f : c.refused) want_refused.push_back(f.mismatch_line());
    for (const std::string& line : r.log)
      if (line.starts_with("     NOT PROCESSED/DATE MISMATCH")) got_refused.push_back(line);
    std::sort(want_refused.begin(), want_refused.end());
    std::sort(got_refused.begin(), got_refused.end());
    EXPECT_EQ(got_refused, want_refused);
    const std::vector<std::string> con = r.con.lines();
    EXPECT_TRUE(std::find(con.begin(), con.end(), "    TOTAL INGEST ERRORS =" + std::string(12 - std::to_string(c.refused.size()).size(), ' ') +
                                                      std::to_string(c.refused.size())) != con.end());

    std::vector<std::string> want_files, files;
    for (const Forecast& f : c.stored)
      if (std::find(want_files.begin(), want_files.end(), f.file()) == want_files.end()) want_files.push_back(f.file());
    for (const auto& e : std::filesystem::directory_iterator(dir.path() / "GRIDDATA"))
      if (e.path().filename() != ".keep") files.push_back(e.path().filename().string());
    std::sort(want_files.begin(), want_files.end());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, want_files);
    if (files != want_files) continue;
    for (const std::string& name : want_files) {
      SCOPED_TRACE(name);
      const RefGridFile file(dir.read("GRIDDATA/" + name));
      std::vector<Forecast> want;
      for (const Forecast& f : c.stored)
        if (f.file() == name) want.push_back(f);
      std::size_t n = 0;
      for (std::size_t s = 0; s < file.entries().size(); ++s) {
        const test::RefEntry& e = file.entries()[s];
        if (e.pname != "TMPK") continue;
        ASSERT_LT(n, want.size());
        const Forecast& f = want[n++];
        EXPECT_EQ(e.fhour, f.fhour);
        const test::RefGrid g = file.grid(int(s) + 1);
        ASSERT_EQ(g.values.size(), 73u * 73u);
        for (int row = 1; row <= 73; ++row)
          for (int col = 1; col <= 73; col += 24)
            ASSERT_NEAR(g.values[std::size_t(row - 1) * 73 + std::size_t(col - 1)], f.base() + row - 1, tolerance(g))
                << "fhour " << f.fhour << " at " << row << "," << col;
      }
      EXPECT_EQ(n, want.size());
    }
  }
}

// A retry letter found for one model's file stays with that file: the next
// model's file takes its own name.
TEST(CollectRunsInProcess, RetryLetterStaysWithItsOwnFile) {
  test::ScratchDir dir;
  test::copy_examples(dir.path());
  dir.write_lines("GRIB/GRIBMODL.DAT", {"081 GFA", "096 ABC"});
  dir.write_lines("OCTETS.DAT", {"1 WAFS", "I1 1"});
  dir.write(test::octant_folder('I') + "/I_RUNS.GRB",
            octant_message({81, 12, 6}, 'I') + octant_message({96, 12, 6}, 'I'));
  dir.write("GRIDDATA/JAN150812.GFA-I", "not a grid file");
  dir.enter();
  const test::InProcessRun r = test::run_in_process(dir);
  const std::vector<std::string> con = r.con.lines();
  EXPECT_NE(std::find(con.begin(), con.end(), " ***** ... TRYING OUTPUT FILE NAME >> JAN1A0812.GFA-I         "),
            con.end());
  EXPECT_NE(std::find(con.begin(), con.end(), " ***** NEW OUTPUT FILE NAME >> JAN150812.ABC-I         "), con.end());
  EXPECT_TRUE(dir.exists("GRIDDATA/JAN1A0812.GFA-I"));
  EXPECT_TRUE(dir.exists("GRIDDATA/JAN150812.ABC-I"));
  EXPECT_FALSE(dir.exists("GRIDDATA/JAN1A0812.ABC-I"));
  EXPECT_EQ(dir.read("GRIDDATA/JAN150812.GFA-I"), "not a grid file");
  EXPECT_EQ(con.back(), "    TOTAL INGEST ERRORS =           0");
}

// Octants I (GRIB1) and M (GRIB2) of one accumulation over hours 0 to 6,
// their times in other units: the same hours make one field of both
// octants, stored at hour 6; a period that is not whole hours is refused by
// the inventory pass and counted, and the field lacks that octant.
TEST(CollectRunsInProcess, TimesInOtherUnitsAreTakenInHours) {
  struct Case {
    const char* what;
    std::string grib1_times, grib2_times;
    std::vector<std::string> pass_lines;  // console lines of the inventory pass's refusals
    long pass_errors, loop_errors;
    bool stored;
  };
  const std::string minutes_0_360 =
      "set indicatorOfUnitOfTimeRange = 0; set forecastTime = 0; set indicatorOfUnitForTimeRange = 0; "
      "set lengthOfTimeRange = 360;";
  const Case cases[] = {
      {"hours and minutes", "", minutes_0_360, {}, 0, 0, true},
      {"6-hour units and hours", "set unitOfTimeRange = 11; set P1 = 0; set P2 = 1; set timeRangeIndicator = 4;", "",
       {}, 0, 0, true},
      {"90 minutes and 360 minutes", "set unitOfTimeRange = 0; set P1 = 0; set P2 = 90; set timeRangeIndicator = 4;",
       minutes_0_360,
       {"  **** FORECAST TIME NOT IN WHOLE HOURS - UNIT/P1/P2/TR =           0           0          90           4"}, 1,
       1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::ScratchDir dir;
    test::copy_examples(dir.path());
    dir.write_lines("GRIB/GRIBMODL.DAT", {"081 GFA", "096 ABC"});
    dir.write_lines("OCTETS.DAT", {"2 WAFS", "M1 1", "I1 2"});
    const RunField run{96, 12, 6};
    dir.write(test::octant_folder('I') + "/I.GRB", octant_message(run, 'I', c.grib1_times));
    dir.write(test::octant_folder('M') + "/M.GRB2", octant_message(run, 'M', c.grib2_times));
    dir.enter();
    const test::InProcessRun r = test::run_in_process(dir);
    const std::vector<std::string> con = r.con.lines();
    for (const std::string& line : c.pass_lines) EXPECT_EQ(std::count(con.begin(), con.end(), line), 1) << line;
    const std::string pass_total = "  **** TOTAL INGEST ERRORS =" + std::string(11, ' ') + std::to_string(c.pass_errors);
    EXPECT_EQ(std::count(r.log.begin(), r.log.end(), pass_total), 1) << pass_total;
    const std::string loop_total = "    TOTAL INGEST ERRORS =" + std::string(11, ' ') + std::to_string(c.loop_errors);
    EXPECT_EQ(std::count(con.begin(), con.end(), loop_total), 1) << loop_total;
    const bool written = dir.exists("GRIDDATA/JAN150812.ABC-MI");
    EXPECT_EQ(written, c.stored);
    if (!written) continue;
    const RefGridFile file(dir.read("GRIDDATA/JAN150812.ABC-MI"));
    std::vector<std::pair<std::string, int>> fields;
    for (const test::RefEntry& e : file.entries())
      if (e.pname == "P06M") fields.emplace_back(e.lname, e.fhour);
    EXPECT_EQ(fields, (std::vector<std::pair<std::string, int>>{{" 500", 6}}));
  }
}

// Octant M (GRIB2) of one accumulation whose end or start lies at or past
// the 16-bit forecast hour of a GridFile's index entry: 32,767 hours are
// stored at that hour; a period that reaches 32,768 hours or starts past
// them is refused by the inventory pass and counted, and nothing is stored
// (in particular not at a wrapped hour).
TEST(CollectRunsInProcess, HoursPastTheStoredHoursRangeAreRefused) {
  struct Case {
    const char* what;
    std::string times;
    std::string pass_line;  // the inventory pass's console refusal, if any
    int stored_hour;        // when nothing is refused
  };
  const auto period = [](int unit, int start, int length_unit, int length) {
    return "set indicatorOfUnitOfTimeRange = " + std::to_string(unit) + "; set forecastTime = " +
           std::to_string(start) + "; set indicatorOfUnitForTimeRange = " + std::to_string(length_unit) +
           "; set lengthOfTimeRange = " + std::to_string(length) + ";";
  };
  const std::string refused = "  **** FORECAST HOUR NOT STORABLE IN 16 BITS - UNIT/P1/P2/TR =";
  const Case cases[] = {
      {"hours 0 to 32767", period(1, 0, 1, 32767), "", 32767},
      {"hours 0 to 32768", period(1, 0, 1, 32768), refused + "           1           0       32768           4", 0},
      {"hours 40000 to 40006", period(1, 40000, 1, 6), refused + "           1       40000       40006           4",
       0},
      {"days 1440 to 1441", period(2, 1440, 2, 1), refused + "           2        1440        1441           4", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::ScratchDir dir;
    test::copy_examples(dir.path());
    dir.write_lines("GRIB/GRIBMODL.DAT", {"081 GFA", "096 ABC"});
    dir.write_lines("OCTETS.DAT", {"1 WAFS", "M1 1"});
    dir.write(test::octant_folder('M') + "/M.GRB2", octant_message(RunField{96, 12, 6}, 'M', c.times));
    dir.enter();
    const test::InProcessRun r = test::run_in_process(dir);
    const std::vector<std::string> con = r.con.lines();
    const bool refuses = !c.pass_line.empty();
    if (refuses) {
      EXPECT_EQ(std::count(con.begin(), con.end(), c.pass_line), 1) << c.pass_line;
      const std::string log_line = "  **** ERROR  FORECAST HOUR NOT STORABLE IN 16 BITS - UNIT/P1/P2/TR =" +
                                   c.pass_line.substr(refused.size());
      EXPECT_EQ(std::count(r.log.begin(), r.log.end(), log_line), 1) << log_line;
    }
    const std::string pass_total = "  **** TOTAL INGEST ERRORS =" + std::string(11, ' ') + (refuses ? "1" : "0");
    EXPECT_EQ(std::count(r.log.begin(), r.log.end(), pass_total), 1) << pass_total;
    EXPECT_EQ(std::count(con.begin(), con.end(), "    TOTAL INGEST ERRORS =           0"), 1);
    const bool written = dir.exists("GRIDDATA/JAN150812.ABC-M");
    EXPECT_EQ(written, !refuses);
    if (!written) continue;
    std::vector<int> hours;
    const RefGridFile file(dir.read("GRIDDATA/JAN150812.ABC-M"));
    for (const test::RefEntry& e : file.entries())
      if (e.lname == " 500") hours.push_back(e.fhour);
    EXPECT_EQ(hours, std::vector<int>{c.stored_hour});
  }
}

}  // namespace
}  // namespace ingest
