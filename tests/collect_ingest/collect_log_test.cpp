// CORMADEL32's log is written in blocks and its console records are held
// as well: whatever the size of the block, the file and the console hold
// every record written so far whenever the program pauses, after each
// group of the field loop and whenever it stops, while the program still
// exists.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "collect_support.hpp"

namespace ingest {
namespace {

// A console that holds its records until it is flushed, as the program's
// stream does.
class HoldingConsole : public RecordSink {
 public:
  void write(std::string_view record, bool line_end = true) override {
    if (record.starts_with(" *** PROCESSING GRIDDATA.INV REC")) {
      ++groups;
      if (!held_.bytes().empty()) ++groups_begun_with_lines_held;
    }
    held_.write(record, line_end);
    ++records;
  }
  using RecordSink::write;
  void flush() override {
    if (held_.bytes().empty()) return;
    passed += held_.bytes();
    held_.clear();
    ++passes;
  }
  bool holds_lines() const { return !held_.bytes().empty(); }

  std::string passed;  // what has been passed on
  int records = 0, passes = 0, groups = 0, groups_begun_with_lines_held = 0;

 private:
  CaptureSink held_;
};

// A clock that never waits and keeps the log as it stands at each reading
// (the program reads the clock only while it pauses), and whether the
// console held lines then.
class LogWatchingClock : public test::FakeClock {
 public:
  LogWatchingClock(const test::ScratchDir& dir, const HoldingConsole& con) : dir_(dir), con_(con) {}
  ClockTime now() override {
    const std::string log = dir_.exists("CORMADEL32.OUT") ? dir_.read("CORMADEL32.OUT") : "";
    if (seen.empty() || seen.back() != log) seen.push_back(log);
    if (con_.holds_lines()) ++console_held;
    return FakeClock::now();
  }
  std::vector<std::string> seen;  // the log at the readings, each state once
  int console_held = 0;           // readings while the console held lines

 private:
  const test::ScratchDir& dir_;
  const HoldingConsole& con_;
};

const std::size_t kHolds[] = {100, CollectProgram::kLogHold};

TEST(CollectLog, CompleteAtEveryPause) {
  for (std::size_t hold : kHolds) {
    SCOPED_TRACE(hold);
    test::ScratchDir dir;
    test::install(dir, "eight");
    dir.write_lines("OCTETS.DAT", test::kEightSelection);
    dir.write("DATA/TOPO.GRB", test::topo_message());
    dir.enter();
    HoldingConsole con;
    LogWatchingClock clock(dir, con);
    {
      CollectProgram program({"CORMADEL32"}, con, clock, hold);
      try {
        program.run();
      } catch (const ProgramStop& stop) {
        EXPECT_EQ(stop.exit_status, 0);
      }
      EXPECT_FALSE(con.holds_lines());
    }
    // The console was complete at every pause and when each group began,
    // and held its lines in between: they were passed on at most once a
    // group, besides the ends of the five stages and the pauses (four,
    // and the pause of the end-of-run summary before each forecast hour).
    EXPECT_EQ(clock.console_held, 0);
    EXPECT_EQ(con.groups_begun_with_lines_held, 0);
    ASSERT_GT(con.groups, 0);
    EXPECT_LE(con.passes, con.groups + 5 + 4 + 2);
    EXPECT_LT(con.passes, con.records / 4);
    const std::string final_log = dir.read("CORMADEL32.OUT");
    const std::vector<std::string> log = test::records(final_log);
    // The pauses at the start and the end of the inventory pass and those
    // after each forecast hour of the end-of-run summary (hour 0 with the
    // geometry grids, hour 6).
    ASSERT_EQ(clock.seen.size(), 4u);
    for (const std::string& s : clock.seen) EXPECT_TRUE(final_log.starts_with(s));
    EXPECT_EQ(test::records(clock.seen[0]).back(), " PREPROCESSING WAFS GRIB FILES");
    const std::vector<std::string> after_pass = test::records(clock.seen[1]);
    ASSERT_GE(after_pass.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(after_pass.end() - 3, after_pass.end()),
              (std::vector<std::string>{" ", "  GRIB COLLECTION COMPLETED", " "}));
    const std::vector<std::string> hour0 = test::records(clock.seen[2]);
    ASSERT_LT(hour0.size(), log.size());
    EXPECT_EQ(hour0.back(), " GRDY0000");
    EXPECT_TRUE(log[hour0.size()].starts_with(" ----    DATA PROCESSED FOR SECTORS ")) << log[hour0.size()];
    // At the last pause, everything but the two lines of the total.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(test::records(clock.seen[3]), std::vector<std::string>(log.begin(), log.end() - 2));
    EXPECT_EQ(log.back(), "    TOTAL INGEST ERRORS =           0");
  }
}

struct StopCase {
  const char* name;
  void (*change)(test::ScratchDir& dir);  // after the start-up
  std::string last;                       // the log's last record
};

TEST(CollectLog, CompleteWhenTheRunStops) {
  const StopCase cases[] = {
      {"the end of the run", [](test::ScratchDir&) {}, "    TOTAL INGEST ERRORS =           0"},
      {"the level table unreadable in the field loop",
       [](test::ScratchDir& dir) { std::filesystem::remove(dir.path() / "GRIB" / "GRIBLEVL.DAT"); },
       "    TOTAL INGEST ERRORS =           1"},
      {"the model table gone before the inventory pass",
       [](test::ScratchDir& dir) { std::filesystem::remove(dir.path() / "GRIB" / "GRIBMODL.DAT"); },
       "  ****ERROR READING MODEL INFO FROM  GRIBMODL.DAT"},
  };
  for (const StopCase& c : cases) {
    for (std::size_t hold : kHolds) {
      SCOPED_TRACE(std::string(c.name) + ", hold " + std::to_string(hold));
      test::ScratchDir dir;
      test::install(dir, "eight");
      dir.write_lines("OCTETS.DAT", test::kEightSelection);
      dir.write("DATA/TOPO.GRB", test::topo_message());
      dir.enter();
      test::FakeClock clock;
      HoldingConsole con;
      std::string while_stopped;
      {
        CollectProgram program({"CORMADEL32"}, con, clock, hold);
        bool stopped = false;
        try {
          program.start_up();
          c.change(dir);
          program.sort_inventory(program.inventory_pass());
          program.select_octants();
          program.field_loop();
        } catch (const ProgramStop&) {
          stopped = true;
        }
        EXPECT_TRUE(stopped);
        while_stopped = dir.read("CORMADEL32.OUT");
        EXPECT_FALSE(con.holds_lines());
      }
      EXPECT_EQ(while_stopped, dir.read("CORMADEL32.OUT"));
      const std::vector<std::string> log = test::records(while_stopped);
      ASSERT_FALSE(log.empty());
      EXPECT_EQ(log.back(), c.last);
    }
  }
}

}  // namespace
}  // namespace ingest
