// CORMADEL32 in-process on the octant fixtures: the inventory pass's
// refusals, the field loop's refusals and totals, missing octants, the
// selections of 1 to 6 octants, ensemble members, retry letters and a
// missing surface-height file.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "collect_support.hpp"
#include "inventory_bytes.hpp"
#include "reference_reader.hpp"

namespace ingest {
namespace {

using test::in_order;

using test::Placement;
using test::RefGridFile;

const std::string kTotalZero = "    TOTAL INGEST ERRORS =           0";
const std::string kMoreInLog = "  ----- ADDITIONAL ERROR MESSAGES IN CORMADEL.OUT";


// Half a packing step of a stored grid, with room for the last bit of the
// reader's and the packer's steps.
double tolerance(const test::RefGrid& g) { return (double(g.grx) - double(g.grn)) / 178.0 * 0.51 + 1e-5; }

long count(const std::vector<std::string>& lines, const std::string& line) {
  return std::count(lines.begin(), lines.end(), line);
}

TEST(InventoryPassRefusals, MixedFileCountsEachRefusalOnce) {
  test::ScratchDir dir;
  test::install(dir, "mixed");
  dir.write_lines("OCTETS.DAT", {"1 WAFS", "J1 1"});
  dir.enter();
  const test::InProcessRun r = test::run_in_process(dir);
  const std::vector<std::string> con = r.con.lines();
  const std::vector<std::string> pass = {
      " MIXED.GRB                       14819 BYTES",
      " \\MIXED.GRB                     --- NEW GRIB DATA FILE OPENED",
      " GRIB INGESTOR DOES NOT SUPPORT GRIB EDITION 0",
      "    PRE-PROCESSING GRIB DATA FIELD #           1",
      "  **** GRIB MESSAGE NOT PROCESSED  <1000 BYTES",
      "  **** GRIB DATA NOT ON  WAFS OCTETS - SKIPPED",
      "  **** UNKNOWN MODEL TYPE #          200",
      "  ****ERROR - LAST MESSAGE CHARACTERS NOT  7777",
      "    PRE-PROCESSING GRIB DATA FIELD #           5",
      "       \\MIXED.GRB                     --- PRE-PROCESSING COMPLETED ",
      " ",
      "  **** TOTAL INGEST ERRORS =           4",
      "  ----- ADDITIONAL ERROR MESSAGES IN GRIBINV.OUT",
      " GRIB COUNT =            1",
  };
  ASSERT_GE(con.size(), 3 + pass.size());
  EXPECT_EQ(std::vector<std::string>(con.begin() + 3, con.begin() + 3 + std::ptrdiff_t(pass.size())), pass);
  // The log gives the offsets and the reasons.
  EXPECT_TRUE(in_order(r.log, {" GRIB INGESTOR DOES NOT SUPPORT GRIB EDITION 0", " REC#,SIZE =            1          96",
                               "  **** GRIB MESSAGE NOT PROCESSED  <1000 BYTES",
                               "  IGRBST,IPTR,NBYTES=           2         116        3676", " IOCTET =           36",
                               "  **** GRIB DATA NOT ON  WAFS OCTETS - SKIPPED",
                               "  **** ERROR  UNKNOWN MODEL TYPE #          200",
                               " 81 :           11         100         500           1          -1",
                               " 88 :   1 - ABC (096) from 12 UTC 15 JAN 2008     96   8   1  15  12",
                               "  IGRBST,IPTR,NBYTES=           5       11144        3676",
                               "  ****ERROR - LAST MESSAGE CHARACTERS NOT  7777", "  **** TOTAL INGEST ERRORS =           4"}));
  // The one good field runs through to its file; the pass's refusals are
  // not the field loop's.
  EXPECT_TRUE(dir.exists("GRIDDATA/JAN150812.ABC-J"));
  EXPECT_EQ(con.back(), kTotalZero);
}

TEST(InventoryPassRefusals, ModelRunFileKeepsItsContentWhenNoRunIsMet) {
  test::ScratchDir dir;
  test::install(dir, "eight", "");
  dir.write("MODELRUN.CHK", "an older run\r\n");
  dir.write("GRIBINV.OUT", "kept");
  dir.write_lines("OCTETS.DAT", {"1 WAFS", "I1 1"});
  dir.enter();
  const test::InProcessRun r = test::run_in_process(dir);
  EXPECT_EQ(dir.read("MODELRUN.CHK"), "an older run\r\n");
  EXPECT_EQ(dir.read("GRIBINV.OUT"), "kept");
  EXPECT_TRUE(in_order(r.con.lines(), {" GRIB COUNT =            0", " TOTAL RECORDS SORTED =            0", kTotalZero}));
}

// The pass creates its work files at its start, whether or not a run is met.
TEST(InventoryPassRefusals, ModelRunFileIsCreatedWhenAbsent) {
  test::ScratchDir dir;
  test::install(dir, "eight", "");
  dir.write_lines("OCTETS.DAT", {"1 WAFS", "I1 1"});
  dir.enter();
  const test::InProcessRun r = test::run_in_process(dir);
  ASSERT_TRUE(dir.exists("MODELRUN.CHK"));
  EXPECT_EQ(dir.read("MODELRUN.CHK"), "");
  EXPECT_TRUE(dir.exists("GRIBINV.OUT"));
  EXPECT_EQ(r.con.lines().back(), kTotalZero);
}

// " GRIB NOT FOUND " follows a file searched without a message found so
// far, never an empty file, which is not searched.
TEST(InventoryPassRefusals, GribNotFoundOnlyAfterASearchedFile) {
  test::ScratchDir dir;
  test::install(dir, "eight", "");
  dir.write(test::octant_folder('I') + "/A_EMPTY.GRB", "");
  dir.write(test::octant_folder('J') + "/B_TEXT.GRB", "no messages in here");
  dir.write_lines("OCTETS.DAT", {"1 WAFS", "I1 1"});
  dir.enter();
  const test::InProcessRun r = test::run_in_process(dir);
  const auto empty = std::find_if(r.log.begin(), r.log.end(),
                                  [](const std::string& l) { return l.rfind(" FILE IS EMPTY = A_EMPTY.GRB", 0) == 0; });
  ASSERT_NE(empty, r.log.end());
  EXPECT_EQ(*(empty + 1), "       \\A_EMPTY.GRB                   --- PRE-PROCESSING COMPLETED ");
  EXPECT_EQ(count(r.log, "  GRIB NOT FOUND "), 1);
  EXPECT_TRUE(in_order(r.log, {" \\B_TEXT.GRB                    --- NEW GRIB DATA FILE OPENED", "  GRIB NOT FOUND ",
                               "       \\B_TEXT.GRB                    --- PRE-PROCESSING COMPLETED "}));
}

TEST(FieldLoopRefusals, LevelDateAndParameterRefusalsAreCounted) {
  test::ScratchDir dir;
  test::install(dir, "refusals");
  dir.write_lines("OCTETS.DAT", {"1 WAFS", "I1 1"});
  dir.enter();
  const test::InProcessRun r = test::run_in_process(dir);
  ASSERT_TRUE(r.stop.has_value());
  EXPECT_EQ(r.stop->exit_status, 0);
  const std::vector<std::string> con = r.con.lines();
  // Temperature is stored; wind at level type 9 is stored as level "####"
  // and counted; humidity of the older run (00 UTC) and parameter 200 are
  // refused.
  EXPECT_TRUE(in_order(con, {
      "     YR/MO/DY/HR/FHR/LVL=2008/   1/  15/  12/   6/ 500 - PARAM=  11",
      "     INFILE=REFUSE.GRB          => TMPK  500 2008    1   15   12   6",
      " ***** NEW OUTPUT FILE NAME >> JAN150812.ABC-I         ",
      "     +++ ADDING GRID->   2 TMPK 500 2008    1   15   12    6      2",
      "      UNKNOWN GRID LEVEL            9",
      "     YR/MO/DY/HR/FHR/LVL=2008/   1/  15/  12/   6/#### - PARAM=  33",
      "     INFILE=REFUSE.GRB          => UREL #### 2008    1   15   12   6",
      "     +++ ADDING GRID->  12 UREL#### 2008    1   15   12    6     22",
      "     YR/MO/DY/HR/FHR/LVL=2008/   1/  15/  12/   6/ 500 - PARAM= 200",
      "  SAVING SKYHORNE INVENTORY RECORDS",
      "    TOTAL INGEST ERRORS =           3",
      kMoreInLog,
  }));
  EXPECT_TRUE(in_order(r.log, {
      "      *ERROR* UNKNOWN GRID LEVEL            9",
      "     NOT PROCESSED/DATE MISMATCH - YR/MO/DA/HR=2008   1  15   0",
      "      *ERROR* UNKNOWN GRID PARAMETER #          200",
      "    TOTAL INGEST ERRORS =           3",
  }));
  // A date mismatch is refused before the level and the parameter are named.
  EXPECT_EQ(count(r.log, "     YR/MO/DY/HR/FHR/LVL=2008/   1/  15/   0/   6/ 500 - PARAM=  52"), 0);
  const RefGridFile file(dir.read("GRIDDATA/JAN150812.ABC-I"));
  EXPECT_EQ(file.entries()[11].pname + file.entries()[11].lname, "UREL####");
  EXPECT_EQ(file.entries()[12].pname, "    ");
}

TEST(FieldLoopRefusals, UnknownModelIsRefusedAfterTheInputLine) {
  test::ScratchDir dir;
  test::install(dir, "eight", "I");
  dir.write_lines("OCTETS.DAT", {"1 WAFS", "I1 1"});
  dir.enter();
  CaptureSink con;
  test::FakeClock clock;
  CollectProgram program({"CORMADEL32"}, con, clock);
  std::optional<ProgramStop> stop;
  try {
    program.start_up();
    // The loop's table lacks the model the inventory pass (which reads the
    // file again) knows.
    program.models().entries.clear();
    program.sort_inventory(program.inventory_pass());
    program.select_octants();
    program.field_loop();
  } catch (const ProgramStop& s) {
    stop = s;
  }
  ASSERT_TRUE(stop.has_value());
  const std::vector<std::string> log = test::records(dir.read("CORMADEL32.OUT"));
  EXPECT_TRUE(in_order(log, {"     INFILE=I_F06.GRB           => TMPK  500 2008    1   15   12   6",
                             "      *ERROR* UNKNOWN MODEL TYPE #          96",
                             "     INFILE=I_F06.GRB           => RELH  500 2008    1   15   12   6",
                             "      *ERROR* UNKNOWN MODEL TYPE #          96", "    TOTAL INGEST ERRORS =           2"}));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "GRIDDATA" / "JAN150812.ABC-I"));
}

struct ChangedFileCase {
  const char* name;
  void (*change)(test::ScratchDir& dir);
  std::vector<std::string> console;
  std::string total;
};

// The message of a field is the one the inventory recorded: a file changed
// after the inventory pass gives read errors (counted), never another
// message's values; a file gone is a missing file (not counted).
TEST(FieldLoopRefusals, FileChangedAfterTheInventory) {
  const std::string skipped = "    *** ERROR READING GRIB MESSAGE - FIELD SKIPPED";
  const std::vector<ChangedFileCase> cases = {
      {"another octant's file",
       [](test::ScratchDir& dir) {
         dir.write(test::octant_folder('I') + "/I_F06.GRB",
                   test::read_file(test::fixture("collect_ingest/eight/OctantJ/J_F06.GRB")));
       },
       {skipped, skipped},
       "    TOTAL INGEST ERRORS =           2"},
      {"its two fields swapped",
       [](test::ScratchDir& dir) {
         const std::string both = test::read_file(test::fixture("collect_ingest/eight/OctantI/I_F06.GRB"));
         ASSERT_EQ(both.size(), 2u * 3676u);
         dir.write(test::octant_folder('I') + "/I_F06.GRB", both.substr(3676) + both.substr(0, 3676));
       },
       {skipped, skipped},
       "    TOTAL INGEST ERRORS =           2"},
      {"cut short",
       [](test::ScratchDir& dir) {
         dir.write(test::octant_folder('I') + "/I_F06.GRB",
                   test::read_file(test::fixture("collect_ingest/eight/OctantI/I_F06.GRB")).substr(0, 3000));
       },
       {"  ****ERROR IN GRIB 1 PROCESSING           2           2", skipped,
        "  **** GRIB MESSAGE NOT PROCESSED  <1000 BYTES", skipped},
       "    TOTAL INGEST ERRORS =           2"},
      {"removed",
       [](test::ScratchDir& dir) { std::filesystem::remove(dir.path() / test::octant_folder('I') / "I_F06.GRB"); },
       {" Invalid file or path name", " Invalid file or path name"},
       kTotalZero},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScratchDir dir;
    test::install(dir, "eight", "I");
    dir.write_lines("OCTETS.DAT", {"1 WAFS", "I1 1"});
    dir.enter();
    CaptureSink con;
    test::FakeClock clock;
    CollectProgram program({"CORMADEL32"}, con, clock);
    try {
      program.start_up();
      program.sort_inventory(program.inventory_pass());
      program.select_octants();
      c.change(dir);
      program.field_loop();
    } catch (const ProgramStop&) {
    }
    std::vector<std::string> want = c.console;
    want.push_back(c.total);
    want.push_back(kMoreInLog);
    EXPECT_TRUE(in_order(con.lines(), want));
    EXPECT_FALSE(dir.exists("GRIDDATA/JAN150812.ABC-I"));
  }
}

// A console that changes the input when the field loop starts on its second
// group, after the first message of the octant file was read.
class ChangingConsole : public CaptureSink {
 public:
  explicit ChangingConsole(std::function<void()> change) : change_(std::move(change)) {}
  void write(std::string_view record, bool line_end = true) override {
    CaptureSink::write(record, line_end);
    if (record.find("*** PROCESSING GRIDDATA.INV REC") != std::string_view::npos && ++groups_ == 2) change_();
  }
  using RecordSink::write;

 private:
  std::function<void()> change_;
  int groups_ = 0;
};

// The octant file is read again at its path for each of its messages: a
// file removed or cut short after its first message gives what a change
// before the loop gives for the second.
TEST(FieldLoopRefusals, FileChangedBetweenItsMessages) {
  const std::string skipped = "    *** ERROR READING GRIB MESSAGE - FIELD SKIPPED";
  const std::string missing = "     *** GRIB DATA NOT PROCESSED - MISSING: " + pad_right("I_F06.GRB", 20);
  struct Case {
    const char* name;
    void (*change)(const std::filesystem::path& file);
    std::vector<std::string> console;
    long missing;
    std::string total;
  };
  const Case cases[] = {
      {"removed", [](const std::filesystem::path& file) { std::filesystem::remove(file); },
       {" Invalid file or path name"}, 1, kTotalZero},
      {"cut after its first message",
       [](const std::filesystem::path& file) { std::filesystem::resize_file(file, 3676); },
       {"  **** GRIB MESSAGE NOT PROCESSED  <1000 BYTES", skipped}, 0, "    TOTAL INGEST ERRORS =           1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScratchDir dir;
    test::install(dir, "eight", "I");
    dir.write_lines("OCTETS.DAT", {"1 WAFS", "I1 1"});
    dir.enter();
    const std::filesystem::path file = dir.path() / test::octant_folder('I') / "I_F06.GRB";
    ChangingConsole con([&] { c.change(file); });
    test::FakeClock clock;
    {
      CollectProgram program({"CORMADEL32"}, con, clock);
      try {
        program.run();
      } catch (const ProgramStop&) {
      }
    }
    const std::vector<std::string> lines = con.lines();
    std::vector<std::string> want = c.console;
    want.push_back(c.total);
    EXPECT_TRUE(in_order(lines, want));
    EXPECT_EQ(count(lines, " Invalid file or path name"), c.missing);
    const std::vector<std::string> log = test::records(dir.read("CORMADEL32.OUT"));
    EXPECT_EQ(count(log, missing), c.missing);
    // The first field was stored.
    const RefGridFile stored(dir.read("GRIDDATA/JAN150812.ABC-I"));
    EXPECT_EQ(stored.entries()[1].pname + stored.entries()[1].lname, "TMPK 500");
  }
}

TEST(FieldLoopRefusals, UnreadableLevelTableEndsTheRun) {
  test::ScratchDir dir;
  test::install(dir, "eight", "I");
  std::filesystem::remove(dir.path() / "GRIB" / "GRIBLEVL.DAT");
  dir.write_lines("OCTETS.DAT", {"1 WAFS", "I1 1"});
  dir.enter();
  const test::InProcessRun r = test::run_in_process(dir);
  const std::vector<std::string> con = r.con.lines();
  EXPECT_EQ(std::vector<std::string>(con.end() - 3, con.end()),
            (std::vector<std::string>{"  -------------------------------", "    TOTAL INGEST ERRORS =           1",
                                      kMoreInLog}));
  EXPECT_EQ(count(con, "  *** PROCESSING GRIDDATA.INV REC     9 - "), 0);
  EXPECT_FALSE(dir.exists("GRIDDATA/JAN150812.ABC-I"));
}

TEST(InventoryPassRefusals, ProgressLinesAndAModelRunFileThatCannotBeWritten) {
  test::ScratchDir dir;
  test::install(dir, "eight", "I");
  // 150 short messages after the octant file's two fields.
  const std::string mixed = test::read_file(test::fixture("collect_ingest/mixed/OctantJ/MIXED.GRB"));
  const std::string short_message = mixed.substr(mixed.find("GRIB", 9), 96);
  ASSERT_EQ(short_message.substr(0, 4), "GRIB");
  std::string many;
  for (int n = 0; n < 150; ++n) many += short_message;
  dir.write(test::octant_folder('I') + "/MANY.GRB", many);
  std::filesystem::create_directory(dir.path() / "MODELRUN.CHK");
  dir.write_lines("OCTETS.DAT", {"1 WAFS", "I1 1"});
  dir.enter();
  const test::InProcessRun r = test::run_in_process(dir);
  const std::vector<std::string> con = r.con.lines();
  EXPECT_TRUE(in_order(con, {" \\MANY.GRB                      --- NEW GRIB DATA FILE OPENED",
                             "    PRE-PROCESSING GRIB DATA FIELD #           1",
                             "    PRE-PROCESSING GRIB DATA FIELD #         101",
                             "    PRE-PROCESSING GRIB DATA FIELD #         150",
                             "  **** TOTAL INGEST ERRORS =         150"}));
  EXPECT_EQ(count(con, "  **** GRIB MESSAGE NOT PROCESSED  <1000 BYTES"), 150);
  // The model-run file is reported, and the run's total shows it.
  EXPECT_EQ(count(con, "  **** WORK FILE NOT OPENED: MODELRUN.CHK"), 1);
  EXPECT_EQ(con.back(), kMoreInLog);
  EXPECT_EQ(con[con.size() - 2], "    TOTAL INGEST ERRORS =           1");
  EXPECT_TRUE(dir.exists("GRIDDATA/JAN150812.ABC-I"));
}

TEST(FieldLoopOctants, MissingSelectedOctantRefusesTheField) {
  test::ScratchDir dir;
  test::install(dir, "eight", "IJKLMOP");  // no octant N
  dir.write_lines("OCTETS.DAT", test::kEightSelection);
  dir.enter();
  const test::InProcessRun r = test::run_in_process(dir);
  const std::vector<std::string> con = r.con.lines();
  EXPECT_EQ(count(con, "     *** OCTET MISSING - FIELD NOT PROCESSED"), 2);
  EXPECT_TRUE(in_order(con, {" TOTAL RECORDS SORTED =           16", "    TOTAL INGEST ERRORS =           2", kMoreInLog}));
  EXPECT_FALSE(dir.exists("GRIDDATA/JAN150812.ABC-MNOPIJKL"));
}

TEST(FieldLoopOctants, UnselectedOctantsMayBeMissing) {
  test::ScratchDir dir;
  test::install(dir, "eight", "IJKL");
  dir.write_lines("OCTETS.DAT", {"4 WAFS", "I1 1", "J2 1", "K3 1", "L4 1"});
  dir.enter();
  const test::InProcessRun r = test::run_in_process(dir);
  EXPECT_EQ(r.con.lines().back(), kTotalZero);
  // The groups hold fillers for the octants the inventory lacks.
  std::string inv;
  for (int field = 0; field < 2; ++field) {
    for (char letter : std::string("IJKL")) {
      test::Octant o{letter, std::string(1, letter) + "_F06.GRB"};
      o.hour = 6;
      o.param = field == 0 ? 11 : 52;
      o.istrec = field + 1;
      o.istbyt = field == 0 ? 1 : 3677;
      o.length = 3676;
      inv += o.bytes();
    }
    for (int grid = 41; grid <= 44; ++grid) inv += test::missing_record(grid);
  }
  EXPECT_TRUE(dir.read("GRIBDATA.INV") == inv + test::end_marker());
  const RefGridFile file(dir.read("GRIDDATA/JAN150812.ABC-IJKL"));
  EXPECT_EQ(file.entries()[1].pname, "TMPK");
  EXPECT_EQ(file.entries()[11].pname, "RELH");
}

// A field held only by octants the selection does not use is not the
// selection's: skipped without a line and without an error. A selected
// octant missing is still counted (MissingSelectedOctantRefusesTheField).
TEST(FieldLoopOctants, FieldOnlyInUnselectedOctantsIsSkippedQuietly) {
  test::ScratchDir dir;
  test::install(dir, "eight", "J");
  dir.write_lines("OCTETS.DAT", {"1 WAFS", "I1 1"});
  dir.enter();
  const test::InProcessRun r = test::run_in_process(dir);
  const std::vector<std::string> con = r.con.lines();
  EXPECT_TRUE(in_order(con, {" TOTAL RECORDS SORTED =           16", kTotalZero}));
  EXPECT_EQ(con.back(), kTotalZero);
  for (const std::string& line : r.log) {
    EXPECT_EQ(line.find("OCTET MISSING"), std::string::npos);
    EXPECT_EQ(line.find("PROCESSING GRIDDATA.INV"), std::string::npos);
  }
}

struct SelectionCase {
  std::vector<std::string> selection;
  std::vector<Placement> placements;
};

// The positions of a selection file's octant lines.
SelectionCase selection_of(const std::vector<std::string>& lines) {
  SelectionCase c{{std::to_string(lines.size()) + " WAFS"}, {}};
  for (const std::string& line : lines) {
    c.selection.push_back(line);
    c.placements.push_back({line[0], std::stoi(line.substr(1, 2)), std::stoi(line.substr(3, 2))});
  }
  return c;
}

// Selections of one to eight octants, most listed in two orders (with the
// table's rows and without them, around the globe and with an octant at
// column position 0): the file header's description, ALAT, ALON, HGHT
// (from a surface height equal to the latitude) and both stored fields agree
// with where the octants' data lie, worked out from the octant grids and
// the positions alone.
TEST(FieldLoopOctants, SelectionsStoreWhereTheirDataLie) {
  const std::vector<std::vector<std::string>> selections = {
      {"K1 1"},
      {"P1 1"},
      {"I1 1", "J2 1"},
      {"J2 1", "I1 1"},
      {"M1 1", "I1 2"},
      {"I1 2", "M1 1"},
      {"M1 1", "N2 1", "O3 1"},
      {"O3 1", "M1 1", "N2 1"},
      {"I1 1", "J2 1", "K3 1", "L4 1"},
      {"L4 1", "K3 1", "J2 1", "I1 1"},
      {"M1 1", "N2 1", "I1 2", "J2 2"},
      {"J2 2", "I1 2", "N2 1", "M1 1"},
      {"O1 1", "P2 1", "M3 1", "K1 2", "L2 2", "I3 2"},
      {"I3 2", "K1 2", "O1 1", "L2 2", "M3 1", "P2 1"},
      {"M1 1", "N2 1", "O3 1", "P4 1", "I1 2", "J2 2", "K3 2", "L4 2"},
      {"I1 2", "J2 2", "K3 2", "L4 2", "M1 1", "N2 1", "O3 1", "P4 1"},
      {"N1 1", "O2 1", "P3 1", "M0 1", "J1 2", "K2 2", "L3 2", "I4 2"},
  };
  for (const auto& lines : selections) {
    const SelectionCase c = selection_of(lines);
    std::string letters;
    for (const Placement& p : c.placements) letters += p.letter;
    SCOPED_TRACE(letters + " " + lines.front());
    test::ScratchDir dir;
    test::install(dir, "eight");
    dir.write("DATA/TOPO.GRB", test::topo_latitude_message());
    dir.write_lines("OCTETS.DAT", c.selection);
    dir.enter();
    const test::InProcessRun r = test::run_in_process(dir);
    EXPECT_EQ(r.con.lines().back(), kTotalZero);
    const std::string name = "JAN150812.ABC-" + letters;
    ASSERT_TRUE(dir.exists("GRIDDATA/" + name));
    const RefGridFile file(dir.read("GRIDDATA/" + name));

    int max_column = 1, max_row = 1;
    for (const Placement& p : c.placements) {
      max_column = std::max(max_column, p.column);
      max_row = std::max(max_row, p.row);
    }
    const int nxc = 72 * (max_column - 1) + 73, nyc = 72 * (max_row - 1) + 73;
    ASSERT_EQ(file.nx(), nxc);
    ASSERT_EQ(file.ny(), nyc);
    const auto [lat1, lon1] = test::layout_origin(c.placements);
    const double lat2 = lat1 + 1.25 * (nyc - 1), lon2 = lon1 + 1.25 * (nxc - 1);
    const auto& k = file.header().kgds;
    EXPECT_EQ((std::vector<std::int32_t>{k[0], k[1], k[2], k[8], k[9], k[10], k[99]}),
              (std::vector<std::int32_t>{0, nxc, nyc, 1250, 1250, 64, 2}));
    EXPECT_EQ(k[3], std::lround(lat1 * 1000));
    EXPECT_EQ(k[6], std::lround(lat2 * 1000));
    EXPECT_LT(test::lon_distance(k[4] / 1000.0, lon1), 1e-9) << k[4];
    if (nxc != 289) {  // round the globe the last column is the first's meridian
      EXPECT_LT(test::lon_distance(k[7] / 1000.0, lon2), 1e-9) << k[7];
    }

    const test::RefGrid tmpk = file.grid(2), alat = file.grid(3), alon = file.grid(4), hght = file.grid(5),
                        relh = file.grid(12);
    ASSERT_EQ(file.entries()[11].pname, "RELH");
    const double nudge = 0.02 + 1e-4;
    for (int row = 1; row <= nyc; ++row)
      for (int col = 1; col <= nxc; ++col) {
        const double lat = lat1 + 1.25 * (row - 1), lon = lon1 + 1.25 * (col - 1);
        const std::size_t p = std::size_t(row - 1) * std::size_t(nxc) + std::size_t(col - 1);
        ASSERT_NEAR(alat.values[p], lat, tolerance(alat) + nudge) << row << "," << col;
        ASSERT_LE(test::lon_distance(alon.values[p], lon), tolerance(alon) + nudge) << row << "," << col;
        ASSERT_NEAR(hght.values[p], lat, tolerance(hght)) << row << "," << col;
        for (const auto& [param, grid] : {std::pair<int, const test::RefGrid*>{11, &tmpk}, {52, &relh}}) {
          const std::vector<double> want = test::octant_values_at(param, c.placements, lat, lon);
          const double got = grid->values[p];
          const bool ok = want.empty() ? std::fabs(got) <= tolerance(*grid)
                                       : std::any_of(want.begin(), want.end(), [&](double w) {
                                           return std::fabs(got - w) <= tolerance(*grid);
                                         });
          ASSERT_TRUE(ok) << "parameter " << param << " at " << row << "," << col << " (" << lat << "," << lon
                          << ") holds " << got << (want.empty() ? ", no octant there" : ", first octant's value ")
                          << (want.empty() ? 0.0 : want.front());
        }
      }
  }
}

// Selections whose octants make no one latitude/longitude grid, or leave
// points of it uncovered, are refused at start-up with the reason, before
// any field is read.
TEST(FieldLoopOctants, SelectionsWithoutAUsableLayoutAreRefused) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"2 WAFS", "J1 1", "I2 1"}, "OCTANT I DOES NOT ADJOIN OCTANT J AS PLACED"},
      {{"2 WAFS", "I1 1", "M1 2"}, "OCTANT M DOES NOT ADJOIN OCTANT I AS PLACED"},
      {{"2 WAFS", "I1 1", "J1 1"}, "OCTANT J DOES NOT ADJOIN OCTANT I AS PLACED"},
      {{"1 WAFS", "M1 2"}, "ROWS BEYOND THE POLES"},
      {{"1 WAFS", "I0 1"}, "OCTANT I WRAPPED TO THE EAST END OF A COMPOSITE NOT ROUND THE GLOBE"},
      {{"6 WAFS", "O0 1", "P1 1", "M2 1", "K0 2", "L1 2", "I2 2"},
       "OCTANT O WRAPPED TO THE EAST END OF A COMPOSITE NOT ROUND THE GLOBE"},
      {{"1 WAFS", "I.3 1"}, "OCTANT I NOT AT A WHOLE GRID POSITION"},
      {{"2 WAFS", "I1 1", "J6 1"}, "COMPOSITE WIDER THAN 360 DEGREES"},
      // Octants that leave points of the composite where no data lie.
      {{"1 WAFS", "I1 2"}, "5256 POINTS IN NO OCTANT, THE FIRST AT ROW 1 COLUMN 1"},
      {{"2 WAFS", "M1 1", "J2 2"}, "10368 POINTS IN NO OCTANT, THE FIRST AT ROW 1 COLUMN 74"},
  };
  for (const auto& [selection, reason] : cases) {
    SCOPED_TRACE(reason);
    test::ScratchDir dir;
    test::install(dir, "eight");
    dir.write_lines("OCTETS.DAT", selection);
    dir.enter();
    const test::InProcessRun r = test::run_in_process(dir);
    ASSERT_TRUE(r.stop.has_value());
    const std::vector<std::string> con = r.con.lines();
    ASSERT_GE(con.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(con.end() - 2, con.end()),
              (std::vector<std::string>{"  **** OCTANT LAYOUT NOT USABLE - " + reason,
                                        "  OCTETS.DAT ERROR -- CHECK FORMAT WAFS/QEN"}));
    EXPECT_TRUE(in_order(r.log, {" SORTING COMPLETE", "  **** OCTANT LAYOUT NOT USABLE - " + reason,
                                 "  OCTETS.DAT ERROR-- CHECK FORMAT WAFS/QEN"}));
    EXPECT_EQ(count(con, "  *** PROCESSING GRIDDATA.INV REC     1 - "), 0);
    for (const auto& e : std::filesystem::directory_iterator(dir.path() / "GRIDDATA"))
      EXPECT_EQ(e.path().filename(), ".keep");
  }
}

TEST(FieldLoopOutput, EnsembleMembersGoToFilesOfTheirOwn) {
  test::ScratchDir dir;
  test::install(dir, "ens");
  dir.write_lines("OCTETS.DAT", {"1 WAFS", "I1 1"});
  dir.enter();
  const test::InProcessRun r = test::run_in_process(dir);
  const std::vector<std::string> con = r.con.lines();
  EXPECT_TRUE(in_order(con, {" ***** NEW OUTPUT FILE NAME >> JAN150812.ABC-EPOS01FUI ",
                             "     +++ ADDING GRID->   2 TMPK 500 2008    1   15   12    6      2",
                             " ***** NEW OUTPUT FILE NAME >> JAN150812.ABC-EPOS02FUI ", " ---------------",
                             "  SAVING SKYHORNE INVENTORY RECORDS",
                             "     +++ ADDING GRID->   2 TMPK 500 2008    1   15   12    6      2", kTotalZero}));
  EXPECT_TRUE(dir.exists("GRIDDATA/JAN150812.ABC-EPOS01FUI"));
  EXPECT_TRUE(dir.exists("GRIDDATA/JAN150812.ABC-EPOS02FUI"));
  // The inventory keeps the ensemble words; the sort orders the members.
  EXPECT_TRUE(in_order(r.log, {" KENS =            1           3           1           1         255",
                               " KENS =            1           3           2           1         255",
                               " TOTAL # OF ENSEMBLE PARAMETERS =            2", " ENS TYPE =            3",
                               " ENS ID =            1", " ENS ID =            2"}));
}

TEST(FieldLoopOutput, MisfittingFileGetsTheNextRetryLetter) {
  test::ScratchDir dir;
  test::install(dir, "eight", "I");
  dir.write_lines("OCTETS.DAT", {"1 WAFX", "I1 1"});  // tag ABCX
  dir.enter();
  (void)test::run_in_process(dir);
  ASSERT_TRUE(dir.exists("GRIDDATA/JAN150812.ABC-I"));
  dir.write_lines("OCTETS.DAT", {"1 WAFS", "I1 1"});  // tag ABCS: the file does not fit
  const test::InProcessRun r = test::run_in_process(dir);
  EXPECT_TRUE(in_order(r.con.lines(), {" ***** NEW OUTPUT FILE NAME >> JAN150812.ABC-I         ",
                                       "  FILE ALREADY EXISTS WITH DIFFERENT MODEL SPECS",
                                       " ***** ... TRYING OUTPUT FILE NAME >> JAN1A0812.ABC-I         ", kTotalZero}));
  EXPECT_TRUE(in_order(r.log, {" ... TRYING OUTPUT FILE= GRIDDATA\\JAN1A0812.ABC-I" + std::string(26, ' ')}));
  const RefGridFile file(dir.read("GRIDDATA/JAN1A0812.ABC-I"));
  EXPECT_EQ(file.header().tag, "ABCS");
  // The retry letter stays for the file's second field.
  EXPECT_EQ(file.entries()[11].pname, "RELH");
}

TEST(FieldLoopOutput, MissingSurfaceHeightGivesOneLineAndZeros) {
  test::ScratchDir dir;
  test::install(dir, "eight", "I");
  std::filesystem::remove(dir.path() / "DATA" / "TOPO.GRB");
  dir.write_lines("OCTETS.DAT", {"1 WAFS", "I1 1"});
  dir.enter();
  const test::InProcessRun r = test::run_in_process(dir);
  EXPECT_EQ(count(r.log, "  **** ELEVATION NOT READ FROM DATA\\TOPO.GRB - HGHT SET TO 0"), 1);
  const RefGridFile file(dir.read("GRIDDATA/JAN150812.ABC-I"));
  ASSERT_EQ(file.entries()[4].pname, "HGHT");
  for (float v : file.grid(5).values) ASSERT_EQ(v, 0.0f);
  EXPECT_EQ(r.con.lines().back(), kTotalZero);
}

}  // namespace
}  // namespace ingest
