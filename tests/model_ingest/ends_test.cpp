// The ways a TEMBRIAL32 run ends, as tables of cases run as processes.
//
// Each way a run can stop while a GridFile is open leaves that file finished:
// the reference reader opens it and its index holds every grid the run added
// (the grid being written when a write failed aside), and the exit status and
// lines are those the README gives. The test build of the program
// (tembrial_ends_main.cpp) makes the record cap, the slot limit and the
// grid-point limit small and injects an exception through the platform layer.
//
// Tests run as root, for whom permissions do not make a file unreadable: an
// input folder that cannot be listed is a file in place of the folder, a
// working folder where GRIBNAMES.DAT cannot be written holds a folder of that
// name, and an unreadable level table is a folder of that name. A full file
// system is a small tmpfs mounted over GRIDDATA (skipped where the test may
// not mount one).

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <thread>

#include "ingest_run.hpp"

namespace ingest::test {
namespace {

namespace fs = std::filesystem;

const char* kTestBuild = "tests/model_ingest/TEMBRIAL32_ENDS";
const std::string kStop = "Stop - Program terminated.";

// A GRIB1 field of 5 January 2008 12 UTC on a 10 x 6 latitude/longitude
// grid (grid 255 of GRID.DAT): it opens JAN050812.GFS255.
std::string first_field(EcCodes& ec) {
  return ec.make("GRIB1.tmpl", grib1_rules(FieldCode{.values = ramp(10, 6)}, latlon_rules(10, 6, 55, 0, 50, 9, 1, 1)));
}

// A field of the next day on the same grid, in a second input file: its first
// message loads GRID.DAT again, and it names another file.
std::string next_day_field(EcCodes& ec) {
  return ec.make("GRIB1.tmpl", grib1_rules(FieldCode{.values = ramp(10, 6), .extra1 = "set dataDate = 20080106;"},
                                           latlon_rules(10, 6, 55, 0, 50, 9, 1, 1)));
}

// The names of the grids the run reported adding, in order.
std::vector<std::string> added(const std::vector<std::string>& con) {
  std::vector<std::string> names;
  for (const auto& l : con)
    if (l.starts_with(" --- ADDING GRID->")) names.push_back(l.substr(26, 8));
  return names;
}

std::vector<std::string> indexed(const RefGridFile& file) {
  std::vector<std::string> names;
  for (const auto& g : stored_grids(file)) names.push_back(g.pname + g.lname);
  return names;
}

struct OpenFileEnd {
  const char* name;
  std::function<void(Installation&)> setup;
  std::vector<std::pair<std::string, std::string>> env;
  int status;
  std::vector<std::string> console;  // console lines, in this order
  std::string last;                  // the last console line
  std::vector<std::string> log;      // log lines, in this order
  bool last_grid_lost = false;       // the grid being written when the run stopped is not in the index
  std::size_t full_file_system = 0;  // bytes of a tmpfs over GRIDDATA, 0 for none
  bool reopened = false;             // an earlier run made the file; this run re-opens it
};

std::vector<OpenFileEnd> open_file_ends() {
  const std::string grid_missing = " ****ERROR IN  GRID.DAT  - NEEDED TO EXECUTE";
  return {
      // GRID.DAT is edited at the first write to the output file, as an
      // operator's edit during the run; the second input file loads it again.
      {"grid table missing",
       nullptr,
       {{"INGEST_TEST_EDIT_GRID_TABLE", "-"}},
       1,
       {grid_missing, " ERROR =           29"},
       kStop,
       {grid_missing}},
      {"grid table empty: the end-of-file status",
       nullptr,
       {{"INGEST_TEST_EDIT_GRID_TABLE", "0"}},
       1,
       {grid_missing, " ERROR =           -1"},
       kStop,
       {grid_missing}},
      {"grid table with a malformed line",
       nullptr,
       {{"INGEST_TEST_EDIT_GRID_TABLE", "255 Z    |2X5 Y    |"}},
       2,
       {},
       "FATAL INPUT/OUTPUT ERROR: input conversion error, UNIT 97, FILE GRIB\\GRID.DAT",
       {"FATAL INPUT/OUTPUT ERROR: input conversion error, UNIT 97, FILE GRIB\\GRID.DAT"}},
      {"grid table with a malformed line, the file re-opened",
       nullptr,
       {{"INGEST_TEST_EDIT_GRID_TABLE", "255 Z    |2X5 Y    |"}},
       2,
       {"  EXISTING OUTPUT FILE RE-OPENED"},
       "FATAL INPUT/OUTPUT ERROR: input conversion error, UNIT 97, FILE GRIB\\GRID.DAT",
       {"FATAL INPUT/OUTPUT ERROR: input conversion error, UNIT 97, FILE GRIB\\GRID.DAT"},
       false,
       0,
       true},
      {"no free retry letter",
       [](Installation& inst) {
         // Folders under the second file's plain name and every lettered name.
         fs::create_directory(inst.path() / "GRIDDATA" / "JAN060812.GFS255");
         for (char c = 'A'; c <= 'Y'; ++c)
           fs::create_directory(inst.path() / "GRIDDATA" / (std::string("JAN0") + c + "0812.GFS255"));
       },
       {},
       1,
       {"  UNIQUE FILE NAME NOT AVAILABLE - DELETE FILES"},
       kStop,
       {"  UNIQUE FILE NAME NOT AVAILABLE - DELETE FILES"}},
      {"slot limit reached by the geometry grids",
       nullptr,
       {{"INGEST_TEST_SLOTS", "5"}},
       1,
       {},
       " ",
       {" PROGRAM STOPPED - MORE THAN      5 REQUESTED"}},
      {"record cap",
       nullptr,
       {{"INGEST_TEST_RECORD_CAP", "3"}},
       0,
       {" *********** TEMBRIAL CANNOT INGEST ANYMORE DATA ********", "  TOTAL INGEST ERRORS =           0"},
       kStop,
       {" ***** TEMBRIAL CANNOT INGEST ANYMORE DATA"}},
      {"an exception no part of the program expects",
       nullptr,
       {{"INGEST_TEST_THROW_AT_WRITE", "4"}},
       3,
       {},
       "FATAL ERROR: injected failure",
       {"FATAL ERROR: injected failure"},
       true},
      {"a write failure on a full file system",
       nullptr,
       {},
       2,
       {},
       "",
       {},
       true,
       16384},
  };
}

TEST(EndsTest, EveryStopWithAnOpenFileLeavesItFinished) {
  for (const auto& c : open_file_ends()) {
    SCOPED_TRACE(c.name);
    Installation inst;
    std::vector<std::string> before;  // the grids of the earlier run
    if (c.reopened) {
      inst.add_input("A.GRB", first_field(inst.eccodes()));
      ASSERT_EQ(inst.run().exit_status, 0);
      before = indexed(RefGridFile(inst.output("JAN050812.GFS255")));
      inst.remove_inputs();
      // Another parameter of the same run and grid: the file is re-opened.
      inst.add_input("A.GRB", inst.eccodes().make("GRIB1.tmpl", grib1_rules(FieldCode{.param1 = 7, .values = ramp(10, 6)},
                                                                            latlon_rules(10, 6, 55, 0, 50, 9, 1, 1))));
    } else {
      inst.add_input("A.GRB", first_field(inst.eccodes()));
    }
    inst.add_input("B.GRB", next_day_field(inst.eccodes()));
    if (c.setup) c.setup(inst);
    std::optional<SmallFileSystem> small;
    if (c.full_file_system != 0) {
      small.emplace(inst.path() / "GRIDDATA", c.full_file_system);
      if (!small->mounted()) {
        std::cout << "[ skipped ] " << c.name << ": no tmpfs can be mounted here\n";
        continue;
      }
    }
    EXPECT_EQ(inst.run(kTestBuild, c.env).exit_status, c.status) << inst.result().out;
    const auto con = inst.console();
    const auto log = inst.log();
    ASSERT_FALSE(con.empty());
    EXPECT_TRUE(in_order(con, c.console)) << inst.result().out;
    EXPECT_TRUE(in_order(log, c.log)) << testing::PrintToString(std::vector<std::string>(log.end() - std::min<std::ptrdiff_t>(8, std::ssize(log)), log.end()));
    if (c.full_file_system != 0) {
      // The failed write names the unit and the file, on the console and in the log.
      EXPECT_TRUE(con.back().starts_with("FATAL INPUT/OUTPUT ERROR: write of ")) << con.back();
      EXPECT_TRUE(con.back().ends_with(", UNIT 4, FILE GRIDDATA\\JAN050812.GFS255")) << con.back();
      EXPECT_EQ(log.back(), con.back());
    } else {
      EXPECT_EQ(con.back(), c.last);
    }
    // The file of the first input is finished once, with its index.
    EXPECT_EQ(std::count(con.begin(), con.end(), "  SAVING SKYTHORNE INVENTORY RECORDS"), 1);
    std::vector<std::string> want = added(con);
    ASSERT_FALSE(want.empty());
    if (c.last_grid_lost) want.pop_back();
    want.insert(want.begin(), before.begin(), before.end());
    const RefGridFile file(inst.output("JAN050812.GFS255"));
    small.reset();
    EXPECT_EQ(indexed(file), want);
    EXPECT_EQ(want.front(), "TMPK 500");
  }
}

// A field of the next day on grid 3 (the global one-degree grid, coded with
// its description as NCEP codes it): it opens JAN060812.GFS003, tag "GFSB".
std::string next_day_global_field(EcCodes& ec) {
  std::vector<double> values;
  for (int j = 0; j < 181; ++j)
    for (int i = 0; i < 360; ++i) values.push_back(250 + 0.1 * i + 0.3 * j);
  return ec.make("GRIB1.tmpl",
                 grib1_rules(FieldCode{.values = values, .extra1 = "set dataDate = 20080106; set gridDefinition = 3;"},
                             latlon_rules(360, 181, 90, 0, -90, 359, 1, 1)));
}

// A run that ends while the first field of a new file, its masks or its
// geometry grids are written finishes that file with its own tag and grid
// description, not those of the file before it. The output folder is a
// small file system that holds the first file and about half of the second.
TEST(EndsTest, AStopDuringTheFirstFieldOfANewFileFinishesItWithItsOwnHeader) {
  std::uintmax_t first_bytes = 0, second_bytes = 0;
  {
    Installation whole;
    whole.add_input("A.GRB", first_field(whole.eccodes()));
    whole.add_input("B.GRB", next_day_global_field(whole.eccodes()));
    ASSERT_EQ(whole.run().exit_status, 0) << whole.result().out;
    first_bytes = whole.output("JAN050812.GFS255").size();
    second_bytes = whole.output("JAN060812.GFS003").size();
  }
  Installation inst;
  inst.add_input("A.GRB", first_field(inst.eccodes()));
  inst.add_input("B.GRB", next_day_global_field(inst.eccodes()));
  const std::size_t page = 4096;
  SmallFileSystem small(inst.path() / "GRIDDATA", (first_bytes + second_bytes / 2 + page - 1) / page * page + page);
  if (!small.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
  EXPECT_EQ(inst.run().exit_status, 2) << inst.result().out;
  const auto con = inst.console();
  ASSERT_FALSE(con.empty());
  ASSERT_TRUE(con.back().starts_with("FATAL INPUT/OUTPUT ERROR: write of ")) << inst.result().out;
  EXPECT_TRUE(con.back().ends_with("FILE GRIDDATA\\JAN060812.GFS003")) << con.back();
  EXPECT_EQ(std::count(con.begin(), con.end(), "  SAVING SKYTHORNE INVENTORY RECORDS"), 2);

  struct Expected {
    const char* name;
    const char* tag;
    int nx, ny, la1, lo1, la2, lo2;
    std::vector<std::string> first_grids;
  };
  const std::vector<Expected> files = {
      {"JAN050812.GFS255", "GFSZ", 10, 6, 55000, 0, 50000, 9000, {"TMPK 500", "MSG00000", "MSG10000"}},
      {"JAN060812.GFS003", "GFSB", 360, 181, 90000, 0, -90000, 359000, {"TMPK 500"}},
  };
  for (const Expected& e : files) {
    SCOPED_TRACE(e.name);
    const RefGridFile file(inst.output(e.name));
    const RefHeader& h = file.header();
    EXPECT_EQ(h.tag, e.tag);
    EXPECT_EQ(h.kgds[0], 0);  // latitude/longitude
    EXPECT_EQ(h.kgds[1], e.nx);
    EXPECT_EQ(h.kgds[2], e.ny);
    EXPECT_EQ(h.kgds[3], e.la1);
    EXPECT_EQ(h.kgds[4], e.lo1);
    EXPECT_EQ(h.kgds[6], e.la2);
    EXPECT_EQ(h.kgds[7], e.lo2);
    EXPECT_EQ(file.nx(), e.nx);
    EXPECT_EQ(file.ny(), e.ny);
    const std::vector<std::string> grids = indexed(file);
    ASSERT_GE(grids.size(), e.first_grids.size());
    EXPECT_TRUE(std::equal(e.first_grids.begin(), e.first_grids.end(), grids.begin()));
  }
  // The second file holds the grids added before the write that failed.
  std::vector<std::string> want = added(con);
  want.pop_back();
  const std::vector<std::string> first = indexed(RefGridFile(inst.output("JAN050812.GFS255")));
  want.erase(want.begin(), want.begin() + static_cast<std::ptrdiff_t>(first.size()));
  EXPECT_EQ(indexed(RefGridFile(inst.output("JAN060812.GFS003"))), want);
}


// The model-run programs with the test settings, and the name of the file of
// the fields of made_file_fields().
struct ModelProgram {
  Program program;
  const char* build;
  const char* name;
};
const ModelProgram kModelPrograms[] = {
    {Program::model_run, kTestBuild, "JAN050812.GFS255"},
    {Program::mos, "tests/model_ingest/VESKORALINE32_ENDS", "JAN050812.GFSMOS255"},
};

// Two fields of one file on a 50 x 50 latitude/longitude grid: every grid of
// its file takes one record of 2512 bytes (2500 points), so a small file
// system of whole pages holds a known number of records.
std::string made_file_fields(EcCodes& ec) {
  const std::string grid = latlon_rules(50, 50, 60, 0, 11, 49, 1, 1);
  return ec.make("GRIB1.tmpl", grib1_rules(FieldCode{.fhour = 6, .values = ramp(50, 50)}, grid)) +
         ec.make("GRIB1.tmpl", grib1_rules(FieldCode{.fhour = 12, .values = ramp(50, 50, 260)}, grid));
}

// The file a run with room to spare writes from made_file_fields().
std::string clean_file(const ModelProgram& p) {
  Installation clean(p.program);
  clean.add_input("A.GRB", made_file_fields(clean.eccodes()));
  EXPECT_EQ(clean.run(p.build, {}).exit_status, 0) << clean.result().out;
  return clean.output(p.name);
}

// A run that stops on a full file system while a new file gets its first
// grid, its masks or its geometry grids (HGHT among them) leaves no file or
// one the next run makes again: a run with room then writes the file a run
// that never stopped writes, byte for byte. A file whose first grid could not
// be written is removed, so the next run writes under the file's own name.
TEST(EndsTest, ANewFileStoppedBeforeItsConstantGridsIsMadeAgainWhole) {
  const std::size_t page = 4096;
  for (const ModelProgram& p : kModelPrograms) {
    SCOPED_TRACE(p.name);
    const std::string want = clean_file(p);
    // The grid whose write fails with 1 to 7 pages (1, 3, 4, 6, 8, 9 and 11
    // records of 2512 bytes; record 1 is the index); at 7 pages TEMBRIAL32's
    // file is whole and the second field fails.
    const std::vector<std::string> failing =
        p.program == Program::mos
            ? std::vector<std::string>{"TMPK 500", "MSG10000", "ALAT0000", "HGHT0000", "FFFF0000", "EDIR0000", "GRDY0000"}
            : std::vector<std::string>{"TMPK 500", "MSG10000", "ALAT0000", "DMAP0000", "EDIR0000", "GRDX0000", "TMPK 500"};
    for (std::size_t pages = 1; pages <= failing.size(); ++pages) {
      SCOPED_TRACE(std::to_string(pages) + " pages");
      Installation inst(p.program);
      inst.add_input("A.GRB", made_file_fields(inst.eccodes()));
      const fs::path file = inst.path() / "GRIDDATA" / p.name;
      std::optional<std::string> left;
      {
        SmallFileSystem small(inst.path() / "GRIDDATA", pages * page);
        if (!small.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
        EXPECT_EQ(inst.run(p.build, {}).exit_status, 2) << inst.result().out;
        const std::vector<std::string> adding = added(inst.console());
        ASSERT_FALSE(adding.empty());
        EXPECT_EQ(adding.back(), failing[pages - 1]);
        if (fs::exists(file)) left = inst.output(p.name);
      }
      const std::vector<std::string> con = inst.console();
      const std::string removed = "OUTPUT FILE REMOVED: GRIDDATA\\" + std::string(p.name);
      if (pages == 1) {
        EXPECT_FALSE(left.has_value());
        EXPECT_EQ(std::count(con.begin(), con.end(), " " + removed), 1) << inst.result().out;
      } else {
        ASSERT_TRUE(left.has_value());
        EXPECT_EQ(std::count(con.begin(), con.end(), " " + removed), 0);
        std::ofstream(file, std::ios::binary) << *left;
      }
      ASSERT_EQ(inst.run(p.build, {}).exit_status, 0) << inst.result().out;
      EXPECT_TRUE(inst.output(p.name) == want);
      EXPECT_EQ(inst.outputs(), std::vector<std::string>{p.name});
      const std::vector<std::string> again = inst.console();
      const bool made_again = pages > 1 && failing[pages - 1] != "TMPK 500";
      EXPECT_EQ(std::count(again.begin(), again.end(), "  OUTPUT FILE WITHOUT ALL ITS CONSTANT GRIDS - MADE AGAIN"),
                made_again ? 1 : 0)
          << inst.result().out;
    }
  }
}

// A failed write of a new file's index as it is finished removes the file:
// the next run writes it under its own name as a run that never failed.
TEST(EndsTest, ANewFileWhoseIndexCannotBeWrittenIsRemoved) {
  for (const ModelProgram& p : kModelPrograms) {
    SCOPED_TRACE(p.name);
    Installation clean(p.program);
    clean.add_input("A.GRB", made_file_fields(clean.eccodes()));
    ASSERT_EQ(clean.run(p.build, {}).exit_status, 0);
    const std::string want = clean.output(p.name);
    // One record a grid, after the blank index record made before the
    // first: the next write is the index's.
    const std::size_t index_write = added(clean.console()).size() + 2;

    Installation inst(p.program);
    inst.add_input("A.GRB", made_file_fields(inst.eccodes()));
    EXPECT_EQ(inst.run(p.build, {{"INGEST_TEST_THROW_AT_WRITE", std::to_string(index_write)}}).exit_status, 3);
    const std::vector<std::string> con = inst.console();
    ASSERT_FALSE(con.empty());
    EXPECT_EQ(con.back(), "FATAL ERROR: injected failure") << inst.result().out;
    EXPECT_TRUE(in_order(con, {"  SAVING " + std::string(p.program == Program::mos ? "NIMBULAR32" : "SKYTHORNE") +
                                   " INVENTORY RECORDS",
                               " OUTPUT FILE REMOVED: GRIDDATA\\" + std::string(p.name)}))
        << inst.result().out;
    EXPECT_TRUE(inst.outputs().empty());

    ASSERT_EQ(inst.run(p.build, {}).exit_status, 0) << inst.result().out;
    EXPECT_EQ(inst.outputs(), std::vector<std::string>{p.name});
    EXPECT_TRUE(inst.output(p.name) == want);
  }
}

// Memory that runs out in a part of a run on a worker (the packing of the
// field or of a geometry grid, the navigation, the unpacking) ends the run
// as it does on the stages' thread: status 1, "FATAL ERROR: OUT OF MEMORY"
// on the console and in the log, and the open file finished with every grid
// the run added but the one in hand. The test build makes the n-th
// allocation made in such a part fail; the field, of 80,000 points, is
// large enough for the passes of its geometry grids to be split, and their
// parts allocate the rows they pack.
TEST(EndsTest, MemoryRunningOutOnAWorkerEndsTheRunAsOnTheStagesThread) {
  std::vector<double> values;
  for (int j = 0; j < 200; ++j)
    for (int i = 0; i < 400; ++i) values.push_back(250 + 0.01 * i + 0.03 * j);
  const struct {
    const char* workers;
    const char* failing;  // the allocation in a part that fails
  } cases[] = {{"2", "1"}, {"2", "3"}, {"8", "1"}, {"8", "3"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.workers) + " workers, allocation " + c.failing);
    Installation inst;
    inst.add_input("A.GRB", inst.eccodes().make("GRIB1.tmpl", grib1_rules(FieldCode{.values = values},
                                                                          latlon_rules(400, 200, 55, 0, 5.25, 99.75, 0.25, 0.25))));
    inst.add_input("B.GRB", next_day_field(inst.eccodes()));
    EXPECT_EQ(inst.run(kTestBuild, {{"INGEST_WORKERS", c.workers}, {"INGEST_TEST_FAIL_ALLOC_IN_PART", c.failing}})
                  .exit_status,
              1)
        << inst.result().out;
    const auto con = inst.console();
    const auto log = inst.log();
    ASSERT_FALSE(con.empty());
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(con.back(), "FATAL ERROR: OUT OF MEMORY") << inst.result().out;
    EXPECT_EQ(log.back(), "FATAL ERROR: OUT OF MEMORY");
    EXPECT_EQ(std::count(con.begin(), con.end(), "  SAVING SKYTHORNE INVENTORY RECORDS"), 1);
    // The file holds the grids reported added, the one in hand perhaps
    // left out, and nothing of the second input.
    const std::vector<std::string> want = added(con);
    ASSERT_FALSE(want.empty());
    const std::vector<std::string> got = indexed(RefGridFile(inst.output("JAN050812.GFS255")));
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front(), "TMPK 500");
    EXPECT_TRUE(got.size() == want.size() || got.size() + 1 == want.size()) << testing::PrintToString(got);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), want.begin())) << testing::PrintToString(got);
    EXPECT_EQ(inst.outputs(), std::vector<std::string>{"JAN050812.GFS255"});
    // Built with a sanitizer, the program reports nothing.
    EXPECT_EQ(inst.result().err.find("Sanitizer"), std::string::npos) << inst.result().err;
  }
}

// A service stop, an interrupt or a hang-up sent while a file is written
// ends the run at the next field: the file is finished with its index, which
// lists every grid added, and the status is 128 and the signal's number.
TEST(EndsTest, AStopSignalFinishesTheOpenFileAndSetsTheStatus) {
  const struct {
    int signo;
    const char* name;
  } cases[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Installation inst;
    std::string fields;
    for (int h = 0; h < 40; ++h)
      fields += inst.eccodes().make(
          "GRIB1.tmpl", grib1_rules(FieldCode{.fhour = 3 * h, .values = ramp(10, 6)}, latlon_rules(10, 6, 55, 0, 50, 9, 1, 1)));
    inst.add_input("A.GRB", fields);
    const fs::path log = inst.path() / "TEMBRIAL32.OUT";
    inst.run(kTestBuild, {{"INGEST_TEST_WRITE_PAUSE_MS", "20"}}, [&](int pid) {
      // Past the masks and geometry grids, among the fields.
      wait_for_lines(log, " --- ADDING GRID->", 15);
      ::kill(pid, c.signo);
    });
    EXPECT_EQ(inst.result().exit_status, 128 + c.signo) << inst.result().out;
    const auto con = inst.console();
    ASSERT_FALSE(con.empty());
    EXPECT_EQ(con.back(), std::string("RUN STOPPED BY SIGNAL ") + c.name);
    EXPECT_EQ(inst.log().back(), con.back());
    EXPECT_EQ(std::count(con.begin(), con.end(), "  SAVING SKYTHORNE INVENTORY RECORDS"), 1);
    const std::vector<std::string> want = added(con);
    EXPECT_GE(want.size(), 15u);
    EXPECT_LT(want.size(), 40u + 11u);  // the run stopped before the end of its input
    EXPECT_EQ(indexed(RefGridFile(inst.output("JAN050812.GFS255"))), want);
  }
}

// A stop signal in the pause of the record cap's notice ends the run there,
// at once (the pause would last 1 to 2 s more): status 128 and the signal's
// number, its line last, and the file finished with every grid added.
TEST(EndsTest, AStopSignalInAPauseEndsTheRunAtOnce) {
  Installation inst;
  inst.add_input("A.GRB", first_field(inst.eccodes()));
  inst.add_input("B.GRB", next_day_field(inst.eccodes()));
  const std::string press = "  ** Press  [PAUSE]  to view screen ** ";
  std::chrono::steady_clock::time_point sent;
  inst.run(kTestBuild, {{"INGEST_TEST_RECORD_CAP", "3"}}, [&](int pid) {
    // The console is passed on before every pause.
    wait_for_lines(inst.path() / ".stdout.capture", press, 1);
    sent = std::chrono::steady_clock::now();
    ::kill(pid, SIGTERM);
  });
  EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(2));
  EXPECT_EQ(inst.result().exit_status, 128 + SIGTERM) << inst.result().out;
  const auto con = inst.console();
  ASSERT_FALSE(con.empty());
  EXPECT_EQ(con.back(), "RUN STOPPED BY SIGNAL SIGTERM");
  EXPECT_EQ(inst.log().back(), con.back());
  EXPECT_EQ(std::count(con.begin(), con.end(), "  SAVING SKYTHORNE INVENTORY RECORDS"), 1);
  EXPECT_EQ(indexed(RefGridFile(inst.output("JAN050812.GFS255"))), added(con));
}

// Whatever stands under the output name and cannot be used as a GridFile (a
// loop of links, a link to nothing) is a misfit: the next retry letter is
// tried, and the run goes on.
TEST(EndsTest, UnusableEntriesUnderTheOutputNameAreMisfits) {
  Installation inst;
  inst.add_input("A.GRB", first_field(inst.eccodes()));
  const fs::path out = inst.path() / "GRIDDATA";
  fs::create_symlink("JAN050812.GFS255", out / "JAN050812.GFS255");
  fs::create_symlink("NOWHERE", out / "JAN0A0812.GFS255");
  ASSERT_EQ(inst.run().exit_status, 0) << inst.result().out;
  const std::string misfit = "  FILE ALREADY EXISTS WITH DIFFERENT MODEL SPECS";
  EXPECT_TRUE(in_order(inst.console(), {" *****  OUTPUT FILE NAME >> JAN050812.GFS255         ", misfit,
                                              " ***** ... TRYING OUTPUT FILE NAME >> JAN0A0812.GFS255         ", misfit,
                                              " ***** ... TRYING OUTPUT FILE NAME >> JAN0B0812.GFS255         "}))
      << inst.result().out;
  const RefGridFile file(inst.output("JAN0B0812.GFS255"));
  EXPECT_EQ(indexed(file).front(), "TMPK 500");
  EXPECT_TRUE(fs::is_symlink(out / "JAN050812.GFS255"));
  EXPECT_TRUE(fs::is_symlink(out / "JAN0A0812.GFS255"));
}

// Ends without an open file, and the refusal of a field over the point limit:
// exact lines and statuses.
struct PlainEnd {
  const char* name;
  std::function<void(Installation&)> setup;
  std::vector<std::pair<std::string, std::string>> env;
  int status;
  std::vector<std::string> console;  // the console lines after the version lines
  std::vector<std::string> log;      // log lines, in this order
};

TEST(EndsTest, StatusesAndLinesOfRunsThatCannotStart) {
  const std::string area = " UNABLE TO PROCESS GRID AREA -              GREATER THAN 50 GRID POINTS";
  const std::string totals = "  TOTAL INGEST ERRORS =           0";
  const std::string level = "  ERROR READING LEVEL TABLE GRIB\\GRIBLEVL.DAT, STATUS  6416" + std::string(13, ' ');
  const std::vector<PlainEnd> cases = {
      {"input folder that cannot be listed (a file in its place)",
       [](Installation& inst) {
         fs::remove_all(inst.input_folder());
         std::ofstream(inst.input_folder()) << "not a folder";
       },
       {},
       1,
       {" Invalid file or path name", totals, kStop},
       {" Invalid file or path name", "  **** TOTAL INGEST ERRORS =           0"}},
      {"working folder where GRIBNAMES.DAT cannot be written",
       [](Installation& inst) { fs::create_directory(inst.path() / "GRIBNAMES.DAT"); },
       {},
       1,
       {" UNABLE TO OPEN FILE GRIBNAMES.DAT", totals, kStop},
       {" UNABLE TO OPEN FILE GRIBNAMES.DAT"}},
      {"level table that cannot be read (a folder in its place)",
       [](Installation& inst) {
         fs::remove(inst.path() / "GRIB" / "GRIBLEVL.DAT");
         fs::create_directory(inst.path() / "GRIB" / "GRIBLEVL.DAT");
         inst.add_input("A.GRB", first_field(inst.eccodes()));
       },
       {},
       1,
       {" FILE: A.GRB" + std::string(67, ' '), " NON STANDARD GRID, CENTER =            7", level,
        "  TOTAL INGEST ERRORS =           1", "  FURTHER ERROR MESSAGES ARE IN THE LOG FILE TEMBRIAL32.OUT", kStop},
       {level}},
      {"GRIB1 field over the point limit",
       [](Installation& inst) { inst.add_input("A.GRB", first_field(inst.eccodes())); },
       {{"INGEST_TEST_POINT_LIMIT", "50"}},
       0,
       {" FILE: A.GRB" + std::string(67, ' '), area, totals, kStop},
       {area}},
      {"GRIB2 field over the point limit",
       [](Installation& inst) {
         inst.add_input("A.GRB", inst.eccodes().make("GRIB2.tmpl", grib2_rules(FieldCode{.values = ramp(10, 6)},
                                                                               latlon_rules(10, 6, 55, 0, 50, 9, 1, 1))));
       },
       {{"INGEST_TEST_POINT_LIMIT", "50"}},
       0,
       {" FILE: A.GRB" + std::string(67, ' '), area, totals, kStop},
       {area}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Installation inst;
    if (c.setup) c.setup(inst);
    EXPECT_EQ(inst.run(kTestBuild, c.env).exit_status, c.status);
    auto con = inst.console();
    ASSERT_GE(con.size(), 2u);
    con.erase(con.begin(), con.begin() + 2);  // the version line and the empty line
    EXPECT_EQ(con, c.console) << inst.result().out;
    EXPECT_TRUE(in_order(inst.log(), c.log));
    EXPECT_TRUE(inst.outputs().empty());
  }
}

}  // namespace
}  // namespace ingest::test
