#include "listing/file_names.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "scratch.hpp"

namespace ingest {
namespace {

std::string line80(const std::string& s) {
  std::string r = s.substr(0, 80);
  r.resize(80, ' ');
  return r + "\r\n";
}

TEST(GetFileNamesTest, ListsFilesAndFoldersIn80ColumnLines) {
  test::ScratchDir dir;
  dir.enter();
  const std::string long_name(100, 'n');
  dir.write("drive/NIMBULAR32/GRIB/QEN/b.grb", "x");
  dir.write("drive/NIMBULAR32/GRIB/QEN/A.grb", "x");
  dir.write("drive/NIMBULAR32/GRIB/QEN/" + long_name, "x");
  dir.write("drive/NIMBULAR32/GRIB/QEN/sub/inner", "x");
  CaptureSink con, log;
  dir.write("GRIBNAMES.DAT", std::string(5000, 'z'));  // an earlier, longer list
  EXPECT_EQ(GETFILENAMES("\\NIMBULAR32\\GRIB\\QEN\\*.*" + std::string(20, ' '), Io{con, log}),
            ListingStatus::Written);
  EXPECT_EQ(dir.read("GRIBNAMES.DAT"), line80("A.grb") + line80("b.grb") + line80(long_name) + line80("sub"));
  EXPECT_TRUE(con.bytes().empty());
  EXPECT_TRUE(log.bytes().empty());
}

TEST(GetFileNamesTest, MissingFolderGivesAnEmptyList) {
  test::ScratchDir dir;
  dir.enter();
  CaptureSink con, log;
  EXPECT_EQ(GETFILENAMES("\\NIMBULAR32\\GRIB\\QEN\\*.*", Io{con, log}), ListingStatus::Written);
  EXPECT_EQ(dir.read("GRIBNAMES.DAT"), "");
}

TEST(GetFileNamesTest, UnwritableListGivesStatusOneAndItsLine) {
  test::ScratchDir dir;
  dir.enter();
  dir.write("GRIBNAMES.DAT/blocker", "");  // a folder where the list should go
  CaptureSink con, log;
  EXPECT_EQ(GETFILENAMES("\\NIMBULAR32\\GRIB\\QEN\\*.*", Io{con, log}), ListingStatus::ListNotOpened);
  EXPECT_EQ(con.bytes(), " UNABLE TO OPEN FILE GRIBNAMES.DAT\r\n");
  EXPECT_EQ(log.bytes(), " UNABLE TO OPEN FILE GRIBNAMES.DAT\r\n");
}

// A name holding a line break would stand as two entries of the list: it is
// passed over with a line on the console and in the log.
TEST(GetFileNamesTest, NameWithALineBreakIsPassedOverWithALine) {
  test::ScratchDir dir;
  dir.enter();
  dir.write("drive/NIMBULAR32/GRIB/QEN/A.GRB", "x");
  dir.write("drive/NIMBULAR32/GRIB/QEN/B\nC.GRB", "x");
  CaptureSink con, log;
  EXPECT_EQ(GETFILENAMES("\\NIMBULAR32\\GRIB\\QEN\\*.*", Io{con, log}), ListingStatus::Written);
  EXPECT_EQ(dir.read("GRIBNAMES.DAT"), line80("A.GRB"));
  EXPECT_EQ(con.bytes(), " FILE NAME HOLDS A LINE BREAK - NOT LISTED: B?C.GRB\r\n");
  EXPECT_EQ(log.bytes(), con.bytes());
}

// A folder that exists but cannot be listed (as root, permissions do not
// stop a listing: a file stands in the folder's place) is reported once, on
// the console and in the log; the list is written empty.
TEST(GetFileNamesTest, FolderThatCannotBeListedIsReportedOnce) {
  test::ScratchDir dir;
  dir.enter();
  dir.write("drive/NIMBULAR32/GRIB/QEN", "not a folder");
  CaptureSink con, log;
  EXPECT_EQ(GETFILENAMES("\\NIMBULAR32\\GRIB\\QEN\\*.*", Io{con, log}), ListingStatus::ListingFailed);
  EXPECT_EQ(dir.read("GRIBNAMES.DAT"), "");
  EXPECT_EQ(con.bytes(), " Invalid file or path name\r\n");
  EXPECT_EQ(log.bytes(), con.bytes());
}

}  // namespace
}  // namespace ingest
