// The ways a CORMADEL32 run ends while its output file is open, run as a
// process on the eight-octant fixture: the file is finished, the reference
// reader opens it and its index holds every grid the run added but the one
// being written when the run stopped; the exit status and last line are the
// README's. The test build (cormadel_ends_main.cpp) injects an exception
// through the platform layer or slows the writes down for a signal to come; a full file system is a small tmpfs mounted
// over GRIDDATA (skipped where the test may not mount one).

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <thread>

#include "collect_support.hpp"
#include "reference_reader.hpp"

namespace ingest {
namespace {

const std::string kName = "JAN150812.ABC-MNOPIJKL";

// The grids the run reported adding, in order.
std::vector<std::string> added(const std::vector<std::string>& con) {
  std::vector<std::string> names;
  for (const auto& l : con)
    if (l.starts_with("     +++ ADDING GRID->")) names.push_back(l.substr(27, 8));
  return names;
}

// The grids the file's index holds, in slot order.
std::vector<std::string> indexed(const test::RefGridFile& file) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < file.entries().size(); ++i) {
    const int slot = static_cast<int>(i) + 1;
    const test::RefEntry& e = file.entries()[i];
    if (slot % file.header().nperblk == 1 || e.pname == "    " || e.pname == std::string(4, '\0')) continue;
    if (file.first_record(slot) > file.header().last_record) continue;
    names.push_back(e.pname + e.lname);
  }
  return names;
}

struct CollectEnd {
  const char* name;
  std::vector<std::pair<std::string, std::string>> env;
  std::size_t full_file_system;  // bytes of a tmpfs over GRIDDATA, 0 for none
  int status;
  std::string last;  // the last console line ("" : the write-failure line)
  int signo = 0;     // a signal sent once the file is being written
};


TEST(CollectEndsTest, StopsWithTheOutputFileOpenLeaveItFinished) {
  const std::vector<CollectEnd> cases = {
      {"an exception no part of the program expects", {{"INGEST_TEST_THROW_AT_WRITE", "20"}}, 0, 3,
       "FATAL ERROR: injected failure"},
      {"a write failure on a full file system", {}, 65536, 2, ""},
      // A service stop or an interrupt ends the run at the next group: no
      // grid is lost.
      {"SIGTERM", {{"INGEST_TEST_WRITE_PAUSE_MS", "20"}}, 0, 128 + SIGTERM, "RUN STOPPED BY SIGNAL SIGTERM", SIGTERM},
      {"SIGINT", {{"INGEST_TEST_WRITE_PAUSE_MS", "20"}}, 0, 128 + SIGINT, "RUN STOPPED BY SIGNAL SIGINT", SIGINT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScratchDir dir;
    test::install(dir, "eight");
    dir.write_lines("OCTETS.DAT", test::kEightSelection);
    dir.write("DATA/TOPO.GRB", test::topo_message());
    std::optional<test::SmallFileSystem> small;
    if (c.full_file_system != 0) {
      small.emplace(dir.path() / "GRIDDATA", c.full_file_system);
      if (!small->mounted()) {
        std::cout << "[ skipped ] " << c.name << ": no tmpfs can be mounted here\n";
        continue;
      }
    }
    const auto signal = [&](int pid) {
      // The test build notes each write to the output file on its error stream.
      test::wait_for_lines(dir.path() / ".stderr.capture", "write ", 12);
      ::kill(pid, c.signo);
    };
    const test::RunResult r = test::run_program("tests/collect_ingest/CORMADEL32_ENDS", dir.path(), dir.drive(), {},
                                                c.env, c.signo != 0 ? signal : std::function<void(int)>());
    EXPECT_EQ(r.exit_status, c.status) << r.out;
    const std::vector<std::string> con = test::records(r.out);
    const std::vector<std::string> log = test::records(dir.read("CORMADEL32.OUT"));
    ASSERT_FALSE(con.empty());
    if (c.last.empty()) {
      EXPECT_TRUE(con.back().starts_with("FATAL INPUT/OUTPUT ERROR: write of ")) << con.back();
      EXPECT_TRUE(con.back().ends_with(", UNIT 4, FILE GRIDDATA\\" + kName)) << con.back();
    } else {
      EXPECT_EQ(con.back(), c.last);
    }
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), con.back());
    // Finished once, with its index.
    EXPECT_EQ(std::count(con.begin(), con.end(), "  SAVING SKYHORNE INVENTORY RECORDS"), 1);
    std::vector<std::string> want = added(con);
    ASSERT_GE(want.size(), 2u);
    if (c.signo == 0) want.pop_back();  // the grid being written when the run stopped
    const test::RefGridFile file(dir.read("GRIDDATA/" + kName));
    small.reset();
    EXPECT_EQ(indexed(file), want);
  }
}

// A stop signal in any of the run's pauses ends the run there, at once
// (none of these pauses is over within 2 s of the signal but the last of
// the summary): status 128 and the signal's number, its line last on the
// console and in the log. The output file is finished before the summary's
// pauses, and keeps every grid.
TEST(CollectEndsTest, AStopSignalInAPauseEndsTheRunAtOnce) {
  struct Case {
    const char* name;
    std::string before;  // the console line the pause follows
    std::size_t nth;     // its occurrence
    int signo;
  };
  const std::string press = "  ** Press  [PAUSE]  to view screen ** ";
  const Case cases[] = {
      {"the pause as the inventory pass begins", " PREPROCESSING WAFS GRIB FILES", 1, SIGTERM},
      {"the pause as the inventory pass ends", "  GRIB COLLECTION COMPLETED", 1, SIGINT},
      {"the summary's first pause (3 s)", press, 1, SIGTERM},
      {"the summary's second pause", press, 2, SIGHUP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScratchDir dir;
    test::install(dir, "eight");
    dir.write_lines("OCTETS.DAT", test::kEightSelection);
    dir.write("DATA/TOPO.GRB", test::topo_message());
    std::chrono::steady_clock::time_point sent;
    const test::RunResult r =
        test::run_program("collect_ingest/CORMADEL32", dir.path(), dir.drive(), {}, {}, [&](int pid) {
          // The console is passed on before every pause.
          test::wait_for_lines(dir.path() / ".stdout.capture", c.before, c.nth);
          sent = std::chrono::steady_clock::now();
          ::kill(pid, c.signo);
        });
    EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(2));
    EXPECT_EQ(r.exit_status, 128 + c.signo) << r.out;
    const std::vector<std::string> con = test::records(r.out);
    const std::vector<std::string> log = test::records(dir.read("CORMADEL32.OUT"));
    ASSERT_FALSE(con.empty());
    EXPECT_EQ(con.back(), std::string("RUN STOPPED BY SIGNAL ") + stop_signal_name(c.signo));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), con.back());
    EXPECT_EQ(std::count(con.begin(), con.end(), c.before), static_cast<std::ptrdiff_t>(c.nth));
    if (c.before == press) {
      const std::vector<std::string> grids = indexed(test::RefGridFile(dir.read("GRIDDATA/" + kName)));
      EXPECT_EQ(grids, added(con));
      EXPECT_EQ(grids.size(), 11u);  // two fields and nine geometry grids
    } else {
      EXPECT_FALSE(dir.exists("GRIDDATA/" + kName));
    }
  }
}

// A failed write of a work file (a full or failing disk at that write) ends
// the run with status 2 and the line naming the unit and the file, on the
// console and in the log, before any output file is made: the inventory
// must not go on with a hole in it.
TEST(CollectEndsTest, AFailedWriteOfAWorkFileEndsTheRunWithStatusTwo) {
  struct Case {
    const char* fail;  // file:write:error, as the test build takes it
    std::string line;
  };
  // GRIBDATATMP.INV: 9 writes of the empty inventory, 16 records, 9 of the end marker.
  const Case cases[] = {
      {"GRIBDATATMP.INV:1:ENOSPC", "FATAL INPUT/OUTPUT ERROR: write error, UNIT 81, FILE GRIBDATATMP.INV"},
      {"GRIBDATATMP.INV:12:EIO", "FATAL INPUT/OUTPUT ERROR: write error, UNIT 81, FILE GRIBDATATMP.INV"},
      {"GRIBDATATMP.INV:34:ENOSPC", "FATAL INPUT/OUTPUT ERROR: write error, UNIT 81, FILE GRIBDATATMP.INV"},
      {"MODELRUN.CHK:1:ENOSPC", "FATAL INPUT/OUTPUT ERROR: write error, UNIT 88, FILE MODELRUN.CHK"},
      {"GRIBNAMES.DAT:3:EIO", "FATAL INPUT/OUTPUT ERROR: write error, UNIT 51, FILE GRIBNAMES.DAT"},
      {"GRIBDATA.INV:5:ENOSPC", "FATAL INPUT/OUTPUT ERROR: write error, UNIT 81, FILE GRIBDATA.INV"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fail);
    test::ScratchDir dir;
    test::install(dir, "eight");
    dir.write_lines("OCTETS.DAT", test::kEightSelection);
    dir.write("DATA/TOPO.GRB", test::topo_message());
    const test::RunResult r = test::run_program("tests/collect_ingest/CORMADEL32_ENDS", dir.path(), dir.drive(), {},
                                                {{"INGEST_TEST_FAIL_WRITE", c.fail}});
    EXPECT_EQ(r.exit_status, 2) << r.out;
    const std::vector<std::string> con = test::records(r.out);
    const std::vector<std::string> log = test::records(dir.read("CORMADEL32.OUT"));
    ASSERT_FALSE(con.empty());
    EXPECT_EQ(con.back(), c.line);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), c.line);
    EXPECT_FALSE(dir.exists("GRIDDATA/" + kName));
  }
}

// The eight-octant installation, ready to run.
void install_eight(test::ScratchDir& dir) {
  test::install(dir, "eight");
  dir.write_lines("OCTETS.DAT", test::kEightSelection);
  dir.write("DATA/TOPO.GRB", test::topo_message());
}

// The names in the output folder, sorted.
std::vector<std::string> outputs(const test::ScratchDir& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path() / "GRIDDATA"))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

struct CleanRun {
  std::string file;
  std::size_t grids = 0;
  std::vector<std::string> outputs;
};
CleanRun clean_run() {
  test::ScratchDir dir;
  install_eight(dir);
  const test::RunResult r = test::run_program("tests/collect_ingest/CORMADEL32_ENDS", dir.path(), dir.drive());
  EXPECT_EQ(r.exit_status, 0) << r.out;
  return {dir.read("GRIDDATA/" + kName), added(test::records(r.out)).size(), outputs(dir)};
}

// A full file system while the new file gets its first composite or its
// geometry grids (HGHT among them) leaves no file, or one the next run makes
// again: a run with room then writes the file of a run that never stopped,
// byte for byte, under the file's own name.
TEST(CollectEndsTest, ANewFileStoppedBeforeItsGeometryGridsIsMadeAgainWhole) {
  const CleanRun clean = clean_run();
  // The index record and n grids of 11 records of 3812 bytes; the grid after
  // them fails: the composite, ALAT, HGHT, EDIR, GRDY.
  const std::int64_t recl = 3812, grid = 11 * recl, page = 4096;
  const struct {
    int grids_held;
    const char* failing;
  } cases[] = {{0, "TMPK 500"}, {1, "ALAT0000"}, {3, "HGHT0000"}, {6, "EDIR0000"}, {9, "GRDY0000"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failing);
    test::ScratchDir dir;
    install_eight(dir);
    const std::filesystem::path file = dir.path() / "GRIDDATA" / kName;
    std::optional<std::string> left;
    std::vector<std::string> con;
    {
      const std::int64_t bytes = recl + c.grids_held * grid;
      test::SmallFileSystem small(dir.path() / "GRIDDATA", static_cast<std::size_t>((bytes + page - 1) / page * page));
      if (!small.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
      const test::RunResult r = test::run_program("tests/collect_ingest/CORMADEL32_ENDS", dir.path(), dir.drive());
      EXPECT_EQ(r.exit_status, 2) << r.out;
      con = test::records(r.out);
      const std::vector<std::string> adding = added(con);
      ASSERT_FALSE(adding.empty());
      EXPECT_EQ(adding.back(), c.failing);
      if (std::filesystem::exists(file)) left = dir.read("GRIDDATA/" + kName);
    }
    const std::string removed = " OUTPUT FILE REMOVED: GRIDDATA\\" + kName;
    EXPECT_EQ(std::count(con.begin(), con.end(), removed), c.grids_held == 0 ? 1 : 0);
    EXPECT_EQ(left.has_value(), c.grids_held != 0);
    if (left) dir.write("GRIDDATA/" + kName, *left);

    const test::RunResult again = test::run_program("tests/collect_ingest/CORMADEL32_ENDS", dir.path(), dir.drive());
    ASSERT_EQ(again.exit_status, 0) << again.out;
    EXPECT_TRUE(dir.read("GRIDDATA/" + kName) == clean.file);
    const std::vector<std::string> again_con = test::records(again.out);
    EXPECT_EQ(std::count(again_con.begin(), again_con.end(), "  OUTPUT FILE WITHOUT ALL ITS CONSTANT GRIDS - MADE AGAIN"),
              c.grids_held == 0 ? 0 : 1);
    EXPECT_EQ(outputs(dir), clean.outputs);
  }
}

// A failed write of the new file's index as it is finished removes the
// file; the next run writes it under its own name as a run that never failed.
TEST(CollectEndsTest, ANewFileWhoseIndexCannotBeWrittenIsRemoved) {
  const CleanRun clean = clean_run();
  test::ScratchDir dir;
  install_eight(dir);
  // The blank index record, 11 records a grid, then the index.
  const std::string index_write = std::to_string(1 + 11 * clean.grids + 1);
  const test::RunResult r = test::run_program("tests/collect_ingest/CORMADEL32_ENDS", dir.path(), dir.drive(), {},
                                              {{"INGEST_TEST_THROW_AT_WRITE", index_write}});
  EXPECT_EQ(r.exit_status, 3) << r.out;
  const std::vector<std::string> con = test::records(r.out);
  ASSERT_FALSE(con.empty());
  EXPECT_EQ(con.back(), "FATAL ERROR: injected failure");
  EXPECT_TRUE(test::in_order(con, {"  SAVING SKYHORNE INVENTORY RECORDS", " OUTPUT FILE REMOVED: GRIDDATA\\" + kName}))
      << r.out;
  EXPECT_FALSE(dir.exists("GRIDDATA/" + kName));

  const test::RunResult again = test::run_program("tests/collect_ingest/CORMADEL32_ENDS", dir.path(), dir.drive());
  ASSERT_EQ(again.exit_status, 0) << again.out;
  EXPECT_TRUE(dir.read("GRIDDATA/" + kName) == clean.file);
  EXPECT_EQ(outputs(dir), clean.outputs);
}

// A level table that cannot be read (as root, a folder in its place) ends the
// run at the first field with status 1, the reason on the console and in the
// log, and the totals.
TEST(CollectEndsTest, UnreadableLevelTableEndsWithStatusOne) {
  test::ScratchDir dir;
  test::install(dir, "eight");
  dir.write_lines("OCTETS.DAT", test::kEightSelection);
  dir.write("DATA/TOPO.GRB", test::topo_message());
  std::filesystem::remove(dir.path() / "GRIB" / "GRIBLEVL.DAT");
  std::filesystem::create_directory(dir.path() / "GRIB" / "GRIBLEVL.DAT");
  const test::RunResult r = test::run_program("collect_ingest/CORMADEL32", dir.path(), dir.drive());
  EXPECT_EQ(r.exit_status, 1);
  const std::vector<std::string> con = test::records(r.out);
  const std::vector<std::string> log = test::records(dir.read("CORMADEL32.OUT"));
  const std::string reason = "  ERROR READING LEVEL TABLE GRIB\\GRIBLEVL.DAT, STATUS  6416" + std::string(13, ' ');
  EXPECT_EQ(std::count(con.begin(), con.end(), reason), 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), reason), 1);
  ASSERT_GE(con.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(con.end() - 3, con.end()),
            (std::vector<std::string>{"  -------------------------------", "    TOTAL INGEST ERRORS =           1",
                                      "  ----- ADDITIONAL ERROR MESSAGES IN CORMADEL.OUT"}));
  EXPECT_FALSE(dir.exists("GRIDDATA/" + kName));
}

// The input list's ends, as the README's exit-status table gives them for
// CORMADEL32: an octant folder that cannot be listed (a file in its place)
// is an ordinary state, reported and passed over, the run going on with
// status 0; a GRIBNAMES.DAT that cannot be written (a folder in its place)
// is an input/output error, status 2.
TEST(CollectEndsTest, InputListEnds) {
  struct Case {
    const char* name;
    const char* file_in_place;    // made a file, relative to the scratch folder
    const char* folder_in_place;  // made a folder
    int status;
    std::string last;  // the last console line
    bool stored;       // octant I's fields stored
  };
  const Case cases[] = {
      {"an octant folder that cannot be listed", "drive/NIMBULAR32/GRIB/WAFS/OctantJ", nullptr, 0,
       "    TOTAL INGEST ERRORS =           0", true},
      {"GRIBNAMES.DAT that cannot be written", nullptr, "GRIBNAMES.DAT", 2,
       "FATAL INPUT/OUTPUT ERROR: open error, UNIT 51, FILE GRIBNAMES.DAT", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScratchDir dir;
    test::install(dir, "eight", "I");
    dir.write_lines("OCTETS.DAT", {"1 WAFS", "I1 1"});
    if (c.file_in_place) dir.write(c.file_in_place, "not a folder");
    if (c.folder_in_place) std::filesystem::create_directories(dir.path() / c.folder_in_place);
    const test::RunResult r = test::run_program("collect_ingest/CORMADEL32", dir.path(), dir.drive());
    EXPECT_EQ(r.exit_status, c.status) << r.out;
    const std::vector<std::string> con = test::records(r.out);
    ASSERT_FALSE(con.empty());
    EXPECT_EQ(con.back(), c.last);
    if (c.file_in_place) {
      EXPECT_EQ(std::count(con.begin(), con.end(), " Invalid file or path name"), 1);
    }
    EXPECT_EQ(dir.exists("GRIDDATA/JAN150812.ABC-I"), c.stored);
  }
}

}  // namespace
}  // namespace ingest
