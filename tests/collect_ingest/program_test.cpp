#include <gtest/gtest.h>

#include <filesystem>

#include "console/stop.hpp"
#include "fake_clock.hpp"
#include "inventory_bytes.hpp"
#include "collect_support.hpp"
#include "program.hpp"
#include "scratch.hpp"

namespace ingest {
namespace {

const std::string kVersion = " CORMADEL32 FOR NIMBULAR32 VERSION 3.7A 01/10/2008";
const std::string kFormatError = " ERROR:  INCORRECT FORMAT - ENTRY 2 OF NMBMODE.DAT - DEFAULT USED";
const std::string kOctetsConsole = "  OCTETS.DAT ERROR -- CHECK FORMAT WAFS/QEN";
const std::string kOctetsLog = "  OCTETS.DAT ERROR-- CHECK FORMAT WAFS/QEN";
const std::vector<std::string> kEightOctants = {"8 WAFS", "M1 1", "N2 1", "O3 1", "P4 1",
                                                "I1 2", "J2 2", "K3 2", "L4 2", "-90.0 0"};

std::string dir_line(const std::string& dir) {
  std::string field = dir;
  field.resize(50, ' ');
  return " OUTPUT DATA DIRECTORY:  " + field;
}

std::string sector_line(const std::string& name) {
  std::string field = name;
  field.resize(80, ' ');
  return " SECTOR = " + field;
}

class CollectStartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::copy_examples(dir.path());
    dir.enter();
  }
  void set_entry2(const std::string& entry) { dir.write_lines("USER/NMBMODE.DAT", {"'OPERATIONAL'", entry}); }
  // Runs start-up; the stop it ended with, if any.
  std::optional<ProgramStop> start(std::vector<std::string> args = {"CORMADEL32"}) {
    con.clear();
    program.emplace(std::move(args), con, clock);
    try {
      program->start_up();
    } catch (const ProgramStop& stop) {
      return stop;
    }
    return std::nullopt;
  }
  std::vector<std::string> log() { return test::records(dir.read("CORMADEL32.OUT")); }

  test::ScratchDir dir;
  test::FakeClock clock;
  CaptureSink con;
  std::optional<CollectProgram> program;
};

TEST_F(CollectStartupTest, GoodStart) {
  dir.write("GRIBDATA.INV", "an old sorted inventory");
  EXPECT_FALSE(start().has_value());
  EXPECT_EQ(con.lines(), (std::vector<std::string>{kVersion, " "}));
  EXPECT_EQ(log(), (std::vector<std::string>{kVersion, " ", sector_line("OCTETS.DAT"), dir_line("GRIDDATA\\")}));
  EXPECT_FALSE(dir.exists("GRIBDATA.INV"));
  EXPECT_EQ(program->selection_file(), "OCTETS.DAT");
  EXPECT_EQ(program->output_directory(), "GRIDDATA\\");
  EXPECT_EQ(program->parameters().entries.size(), 24u);
  EXPECT_EQ(program->models().entries.size(), 10u);
  EXPECT_EQ(program->error_total(), 0);
  EXPECT_TRUE(program->hdronly());
  EXPECT_FALSE(program->onefld());
}

TEST_F(CollectStartupTest, ArgumentNamesTheSelectionFileUnderGrib) {
  start({"CORMADEL32", "SECT4.DAT", "ignored"});
  EXPECT_EQ(program->selection_file(), "GRIB\\SECT4.DAT");
  EXPECT_EQ(log()[2], sector_line("SECT4.DAT"));
  const std::string long_name(90, 'A');
  start({"CORMADEL32", long_name});
  EXPECT_EQ(program->selection_file(), "GRIB\\" + std::string(80, 'A'));
  EXPECT_EQ(log()[2], " SECTOR = " + std::string(80, 'A'));
}

struct DirectoryCase {
  std::string entry2;
  std::string folder;
  bool format_error;
  bool too_long;
};

TEST_F(CollectStartupTest, OutputDirectoryFromModeFile) {
  const std::string d37(37, 'D'), d38(38, 'D');
  const DirectoryCase cases[] = {
      {"'D:\\GRIDS\\'", "D:\\GRIDS\\", false, false},
      {"'D:\\GRIDS'", "D:\\GRIDS\\", false, false},
      {"  'A:\\X\\' 'E:\\OUT\\'", "E:\\OUT\\", false, false},
      {"'A:\\X\\' 'E:\\OUT\\", "GRIDDATA\\", true, false},
      {"'Q'", "GRIDDATA\\", false, false},
      {"", "GRIDDATA\\", false, false},
      {"NOQUOTES", "GRIDDATA\\", true, false},
      {"'" + d37 + "'", d37 + "\\", false, false},
      {"'" + d38 + "'", d38 + "\\", false, true},
      // Only 60 columns are read: the closing quote in column 61 is not seen.
      {"'" + std::string(59, 'X') + "'", "GRIDDATA\\", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry2);
    set_entry2(c.entry2);
    auto stop = start();
    EXPECT_EQ(stop.has_value(), c.too_long);
    auto lines = con.lines();
    EXPECT_EQ(std::find(lines.begin(), lines.end(), kFormatError) != lines.end(), c.format_error);
    auto l = log();
    const size_t at = 3 + (c.format_error ? 1 : 0);
    ASSERT_GT(l.size(), at);
    if (c.folder.size() <= 50) {
      EXPECT_EQ(l[at], dir_line(c.folder));
    }
    if (c.too_long) {
      EXPECT_EQ(stop->exit_status, exit_status::kFatalStop);
      EXPECT_FALSE(stop->text.has_value());
      const std::string limit = " ERROR:  DIRECTORY NAME TOO LONG  MAX= 38";
      EXPECT_EQ(lines, (std::vector<std::string>{kVersion, " ", dir_line(c.folder), limit}));
      EXPECT_EQ(l.back(), limit);
    } else {
      EXPECT_EQ(program->output_directory(), c.folder);
    }
  }
}

TEST_F(CollectStartupTest, MissingModeFileUsesDefaultWithMessage) {
  std::filesystem::remove(dir.path() / "USER/NMBMODE.DAT");
  EXPECT_FALSE(start().has_value());
  EXPECT_EQ(con.lines()[2], kFormatError);
  EXPECT_EQ(log()[3], kFormatError);
  EXPECT_EQ(program->output_directory(), "GRIDDATA\\");
}

TEST_F(CollectStartupTest, TableLimitsAndMalformedLines) {
  dir.write_lines("GRIB/GRIBPARM.DAT", std::vector<std::string>(99, "011 TMPK 0000   2"));
  dir.write_lines("GRIB/GRIBMODL.DAT", std::vector<std::string>(51, "096 GFS"));
  start();
  EXPECT_EQ(con.lines(), (std::vector<std::string>{kVersion, " ", " **  99 PARAMETER SPECIFICATION LIMIT EXCEEDED **",
                                                   " *** 50 MODEL SPECIFICATION LIMIT EXCEEDED ***"}));
  EXPECT_EQ(program->parameters().entries.size(), 99u);
  EXPECT_EQ(program->models().entries.size(), 50u);

  std::vector<std::string> params(20, "011 TMPK 0000   2");
  params[9] = "1X1 BAD";
  dir.write_lines("GRIB/GRIBPARM.DAT", params);
  dir.write_lines("GRIB/GRIBMODL.DAT", {"  0 ZER", "096 GFS", "09X BAD", "081 GFA"});
  start();
  EXPECT_EQ(con.lines(), (std::vector<std::string>{kVersion, " "}));
  EXPECT_EQ(program->parameters().entries.size(), 9u);
  ASSERT_EQ(program->models().entries.size(), 2u);
  ASSERT_NE(program->models().find_any(0), nullptr);
  EXPECT_EQ(program->models().find_any(0)->code, "ZER");
}

TEST_F(CollectStartupTest, OctantSelectionAndCompositeSize) {
  dir.write_lines("OCTETS.DAT", kEightOctants);
  start();
  program->sort_inventory(0);
  program->select_octants();
  EXPECT_EQ(program->sector_letters(), "MNOPIJKL");
  EXPECT_EQ(program->composite().nxc(), 289);
  EXPECT_EQ(program->composite().nyc(), 145);
  EXPECT_FLOAT_EQ(program->selection().first_row_latitude, -90.0f);
  EXPECT_EQ(program->error_total(), 0);
  auto l = log();
  EXPECT_EQ(std::vector<std::string>(l.end() - 3, l.end()),
            (std::vector<std::string>{" SORTING COMPLETE", " OCTANTS TO BE USED = MNOPIJKL", " NLOOP =            8"}));
}

TEST_F(CollectStartupTest, RefusedSelectionStopsAfterTheSort) {
  dir.write_lines("OCTETS.DAT", {"2 WAFS", "I1 1", "I2 1"});
  start();
  program->sort_inventory(0);
  try {
    program->select_octants();
    ADD_FAILURE() << "no stop";
  } catch (const ProgramStop& stop) {
    EXPECT_EQ(stop.exit_status, exit_status::kFatalStop);
    EXPECT_FALSE(stop.text.has_value());
  }
  EXPECT_EQ(con.lines().back(), kOctetsConsole);
  const std::vector<std::string> l = log();
  ASSERT_FALSE(l.empty());
  EXPECT_EQ(l.back(), kOctetsLog);
  EXPECT_EQ(dir.read("GRIBDATA.INV"), test::end_marker());
}

TEST_F(CollectStartupTest, WorkFileFailuresAreCounted) {
  dir.write_lines("OCTETS.DAT", {"1 WAFS", "I1 1"});
  start();
  std::filesystem::create_directory(dir.path() / "GRIBDATA.INV");
  program->sort_inventory(0);
  EXPECT_EQ(program->error_total(), 1);
  program->select_octants();
  EXPECT_EQ(program->error_total(), 2);
  EXPECT_EQ(con.lines().back(), "  **** WORK FILE NOT OPENED: GRIBDATA.INV");
}

// The program run on a scratch installation, as a process or in-process
// with a clock that does not wait (the inventory pass pauses twice).
struct ProcessRun {
  test::ScratchDir dir;
  test::RunResult result;
  std::vector<std::string> out, log;
};

enum class RunAs { process, in_process };

void run(ProcessRun& r, const std::vector<std::string>& args = {}, RunAs as = RunAs::in_process) {
  if (as == RunAs::process) {
    r.result = test::run_program("collect_ingest/CORMADEL32", r.dir.path(), r.dir.drive(), args);
    r.out = test::records(r.result.out);
    r.log = test::records(r.dir.read("CORMADEL32.OUT"));
    return;
  }
  r.dir.enter();
  std::vector<std::string> argv = {"CORMADEL32"};
  argv.insert(argv.end(), args.begin(), args.end());
  const test::InProcessRun in = test::run_in_process(r.dir, argv);
  r.result.exit_status = in.stop ? in.stop->exit_status : -1;
  r.result.out = in.con.bytes();
  r.out = in.con.lines();
  r.log = in.log;
}

// The inventory pass and the sort over empty octant folders.
const std::vector<std::string> kSortConsole = {" PREPROCESSING WAFS GRIB FILES",
                                               " GRIB COUNT =            0",
                                               " ",
                                               "  GRIB COLLECTION COMPLETED",
                                               " ",
                                               " SORTING GRIB INVENTORY ",
                                               " TOTAL RECORDS SORTED =            0",
                                               " SORTING COMPLETE"};

TEST(CollectProcessTest, GoodSelectionsRunToTheEnd) {
  struct Case {
    std::vector<std::string> selection;
    std::string sector;
    std::string nloop;
  };
  const Case cases[] = {
      {kEightOctants, "MNOPIJKL", " NLOOP =            8"},
      {{"1 WAFS", "K1 1"}, "K       ", " NLOOP =            1"},
      {{"2 WAFS", "I1 1", "J2 1"}, "IJ      ", " NLOOP =            2"},
      {{"3 WAFS", "M1 1", "N2 1", "O3 1"}, "MNO     ", " NLOOP =            3"},
      {{"4 WAFS", "I1 1", "J2 1", "K3 1", "L4 1", "0 0"}, "IJKL    ", " NLOOP =            4"},
      {{"6 WAFS", "O1 1", "P2 1", "M3 1", "K1 2", "L2 2", "I3 2"}, "OPMKLI  ", " NLOOP =            6"},
      {{}, "        ", " NLOOP =            0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sector);
    ProcessRun r;
    test::copy_examples(r.dir.path());
    r.dir.write_lines("OCTETS.DAT", c.selection);
    run(r, {}, c.sector == "MNOPIJKL" ? RunAs::process : RunAs::in_process);
    EXPECT_EQ(r.result.exit_status, 0);
    std::vector<std::string> out = {kVersion, " "};
    out.insert(out.end(), kSortConsole.begin(), kSortConsole.end());
    out.insert(out.end(), {"  -------------------------------", "    TOTAL INGEST ERRORS =           0"});
    EXPECT_EQ(r.out, out);
    ASSERT_GE(r.log.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(r.log.end() - 4, r.log.end()),
              (std::vector<std::string>{" OCTANTS TO BE USED = " + c.sector, c.nloop, "  -------------------------------",
                                        "    TOTAL INGEST ERRORS =           0"}));
    EXPECT_EQ(r.dir.read("GRIBDATA.INV"), test::end_marker());
    EXPECT_FALSE(r.dir.exists("GRIBDATATMP.INV"));
    EXPECT_TRUE(r.dir.exists("GRIBNAMES.DAT"));
  }
}

TEST(CollectProcessTest, SelectionFileNamedOnTheCommandLine) {
  ProcessRun r;
  test::copy_examples(r.dir.path());
  r.dir.write_lines("GRIB/SECT2.DAT", {"2 WAFS", "N1 1", "O2 1"});
  run(r, {"SECT2.DAT"});
  EXPECT_EQ(r.result.exit_status, 0);
  EXPECT_EQ(r.log[2], sector_line("SECT2.DAT"));
  EXPECT_NE(std::find(r.log.begin(), r.log.end(), " OCTANTS TO BE USED = NO      "), r.log.end());
  // The same name without the file under GRIB\ is refused.
  ProcessRun missing;
  test::copy_examples(missing.dir.path());
  missing.dir.write_lines("SECT2.DAT", {"2 WAFS", "N1 1", "O2 1"});
  run(missing, {"SECT2.DAT"});
  EXPECT_EQ(missing.result.exit_status, 1);
  EXPECT_EQ(missing.out.back(), kOctetsConsole);
}

TEST(CollectProcessTest, BadSelectionsAreRefusedWithTheirLines) {
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"no selection file", {}},
      {"nine octants", {"9 WAFS", "I1 1", "J2 1", "K3 1", "L4 1", "M1 2", "N2 2", "O3 2", "P4 2", "I1 3"}},
      {"five octants", {"5 WAFS", "I1 1", "J2 1", "K3 1", "L4 1", "M1 2"}},
      {"letter Q", {"1 WAFS", "Q1 1"}},
      {"letter twice", {"2 WAFS", "M1 1", "M2 1"}},
      {"lines missing", {"4 WAFS", "I1 1", "J2 1"}},
      {"row position 0", {"1 WAFS", "I1 0"}},
      {"column position -2", {"1 WAFS", "I-2 1"}},
      {"count not a number", {"* WAFS"}},
      {"composite too large", {"2 WAFS", "I1 1", "J4 3"}},
  };
  for (const auto& [name, selection] : cases) {
    SCOPED_TRACE(name);
    ProcessRun r;
    test::copy_examples(r.dir.path());
    const bool none = std::string(name) == "no selection file";
    if (!none) r.dir.write_lines("OCTETS.DAT", selection);
    run(r, {}, none ? RunAs::process : RunAs::in_process);
    EXPECT_EQ(r.result.exit_status, 1);
    std::vector<std::string> out = {kVersion, " "};
    out.insert(out.end(), kSortConsole.begin(), kSortConsole.end());
    out.push_back(kOctetsConsole);
    EXPECT_EQ(r.out, out);
    ASSERT_GE(r.log.size(), 2u);
    EXPECT_EQ(r.log.back(), kOctetsLog);
    EXPECT_EQ(r.log[r.log.size() - 2], " SORTING COMPLETE");
  }
}

TEST(CollectProcessTest, FatalStartUpFailures) {
  const std::pair<const char*, std::string> cases[] = {
      {"GRIB/GRIBPARM.DAT", "  ERROR READING PARMETER INFO FROM  GRIBPARM.DAT"},
      {"GRIB/GRIBMODL.DAT", "  ERROR READING MODEL INFO FROM  GRIBMODL.DAT"},
  };
  for (const auto& [file, message] : cases) {
    SCOPED_TRACE(file);
    ProcessRun r;
    test::copy_examples(r.dir.path());
    std::filesystem::remove(r.dir.path() / file);
    run(r, {}, RunAs::process);
    EXPECT_EQ(r.result.exit_status, 1);
    EXPECT_EQ(r.out, (std::vector<std::string>{kVersion, " ", message}));
    ASSERT_FALSE(r.log.empty());
    EXPECT_EQ(r.log.back(), message);
  }
}

}  // namespace
}  // namespace ingest
