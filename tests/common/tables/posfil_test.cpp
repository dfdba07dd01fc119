#include <gtest/gtest.h>

#include "catalogue.hpp"
#include "fake_clock.hpp"
#include "platform/text_file.hpp"
#include "scratch.hpp"
#include "tables/file_table.hpp"

namespace ingest {
namespace {

const std::string kBlank79(79, ' ');

class PosfilTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.enter();
    test::write_catalogue(dir, {{98, " READ ERROR"}, {245, " FILE ENDED"}, {246, " NOT LISTED"}});
    dir.write_lines("USER/NMBMODE.DAT", {"L1", "L2", "L3", "L4"});
    ASSERT_EQ(data.open("USER\\NMBMODE.DAT"), 0);
  }
  std::string next_line() {
    std::string s;
    EXPECT_EQ(data.read(s), 0);
    return s;
  }
  test::ScratchDir dir;
  test::FakeClock clock;
  CaptureSink con;
  MessageServices msgs{con, clock};
  TextReader data;
};

struct TableCase {
  const char* name;
  std::vector<std::string> table;
  int index;
  PosfilStatus status;
  const char* next;     // next line of the data file, when positioned
  std::string console;  // what the console shows
};

TEST_F(PosfilTest, TableOfCases) {
  const std::string nmb = "NMBMODE.DAT";
  const TableCase cases[] = {
      {"bare key after another block", {"1 OTHERF", "7", "2 NMBMOD", "1", "3", "0 $$$$$$"}, 2, PosfilStatus::Positioned, "L3", ""},
      {"quoted key, first entry", {"2,'NMBMOD'", "2", "4", "0,'$$$$$$'"}, 1, PosfilStatus::Positioned, "L2", ""},
      {"double quotes, line 0 means line 1", {"1 \"NMBMOD\"", "0", "0 '$$$$$$'"}, 1, PosfilStatus::Positioned, "L1", ""},
      {"key not listed", {"1 OTHERF", "7", "0 $$$$$$"}, 2, PosfilStatus::NotPositioned, nullptr,
       kBlank79 + " NOT LISTED  NMBMOD" + kBlank79},
      {"no end block", {"1 OTHERF", "7"}, 2, PosfilStatus::NotPositioned, nullptr,
       kBlank79 + " FILE ENDED  DATA\\FILTBL.DAT   POSFIL" + kBlank79},
      {"short data file", {"2 NMBMOD", "1", "9", "0 $$$$$$"}, 2, PosfilStatus::NotPositioned, nullptr,
       kBlank79 + " FILE ENDED  NMBMODE.DAT   POSFIL" + kBlank79},
      {"bad number", {"x NMBMOD", "1", "0 $$$$$$"}, 1, PosfilStatus::NotPositioned, nullptr,
       kBlank79 + " READ ERROR  DATA\\FILTBL.DAT   POSFIL 0064" + kBlank79},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dir.write_lines("DATA/FILTBL.DAT", c.table);
    data.rewind();
    std::string skip;
    (void)data.read(skip);  // the caller's file is somewhere
    con.clear();
    PosfilStatus st = POSFIL(nmb + std::string(69, ' '), data, c.index, msgs);
    EXPECT_EQ(st, c.status);
    if (c.next) {
      EXPECT_EQ(next_line(), c.next);
    }
    EXPECT_EQ(con.bytes(), c.console);
  }
}

TEST_F(PosfilTest, MissingFileTable) {
  PosfilStatus st = POSFIL("NMBMODE.DAT ", data, 2, msgs);
  EXPECT_EQ(st, PosfilStatus::NotPositioned);
  EXPECT_EQ(con.bytes(), kBlank79 + " READ ERROR  DATA\\FILTBL.DAT   POSFIL 0029" + kBlank79);
}

}  // namespace
}  // namespace ingest
