// The inventory pass reads its files through a window: whatever its size,
// it finds the same messages and writes the same records and lines as with
// a window that holds each file whole.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "collect_support.hpp"
#include "console/messages.hpp"
#include "inventory_pass.hpp"

namespace ingest {
namespace {

struct PassRun {
  InventoryPassOutcome outcome;
  std::string work_inventory;  // GRIBDATATMP.INV
  std::string run_check;       // MODELRUN.CHK
  std::string con, log;
};

PassRun pass(const test::ScratchDir& dir, std::size_t window) {
  CaptureSink con, log;
  test::FakeClock clock;
  MessageServices msgs(con, clock);
  bool onefld = false;
  PassRun r;
  r.outcome = GRIBINV(onefld, true, Io{con, log}, msgs, window);
  r.work_inventory = dir.read("GRIBDATATMP.INV");
  r.run_check = dir.read("MODELRUN.CHK");
  r.con = con.bytes();
  r.log = log.bytes();
  return r;
}

// The fixture sets hold edition-1 and edition-2 messages of about 3,600
// bytes, two a file, ensemble fields, and every kind of message the pass
// refuses (an edition-0 "GRIB" in junk, a message under 1000 bytes, fields
// off the octants or of an unknown model, a message without its "7777");
// each set is given one more file, a copy of the first octant's file cut
// inside its last message. The windows put their ends inside "GRIB", inside
// messages and between them, and make messages longer than a window.
TEST(InventoryPassWindows, SameRecordsAndLinesWhateverTheWindow) {
  for (const char* set : {"eight", "mixed", "ens", "refusals"}) {
    SCOPED_TRACE(set);
    test::ScratchDir dir;
    test::install(dir, set);
    for (const auto& folder : std::filesystem::directory_iterator(dir.path() / "drive/NIMBULAR32/GRIB/WAFS")) {
      const std::filesystem::path first = std::filesystem::directory_iterator(folder.path())->path();
      const std::string bytes = test::read_file(first);
      dir.write((folder.path() / "Z_CUT.GRB").lexically_relative(dir.path()).string(), bytes.substr(0, bytes.size() - 500));
      break;
    }
    dir.enter();
    const PassRun whole = pass(dir, kInventoryWindow);
    ASSERT_GT(whole.outcome.nrec, 0);
    // The cut message is refused, as the file ends before its "7777".
    ASSERT_NE(whole.con.find(" ****ERROR - LAST MESSAGE CHARACTERS NOT  7777"), std::string::npos);
    for (std::size_t window : {16u, 17u, 18u, 19u, 100u, 1000u, 3677u, 4096u, 7351u}) {
      SCOPED_TRACE(window);
      const PassRun windowed = pass(dir, window);
      EXPECT_EQ(windowed.outcome.nrec, whole.outcome.nrec);
      EXPECT_EQ(windowed.outcome.errors, whole.outcome.errors);
      EXPECT_EQ(windowed.work_inventory, whole.work_inventory);
      EXPECT_EQ(windowed.run_check, whole.run_check);
      EXPECT_EQ(windowed.con, whole.con);
      EXPECT_EQ(windowed.log, whole.log);
    }
  }
}

}  // namespace
}  // namespace ingest
