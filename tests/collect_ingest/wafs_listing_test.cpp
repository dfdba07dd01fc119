#include <gtest/gtest.h>

#include <filesystem>

#include "console/sinks.hpp"
#include "scratch.hpp"
#include "wafs_listing.hpp"

namespace ingest {
namespace {

std::string folder(char letter) { return std::string("NIMBULAR32/GRIB/WAFS/Octant") + letter + "/"; }

std::string line(char letter, const std::string& name) {
  std::string l = std::string("\\NIMBULAR32\\GRIB\\WAFS\\Octant") + letter + "\\" + name;
  l.resize(80, ' ');
  return l;
}

TEST(WafsListingTest, NoFoldersGiveAnEmptyList) {
  test::ScratchDir dir;
  dir.enter();
  dir.write("GRIBNAMES.DAT", "an older list\r\n");
  CaptureSink con;
  GETWAFSFILENAMES(con);
  EXPECT_TRUE(dir.exists("GRIBNAMES.DAT"));
  EXPECT_EQ(dir.read("GRIBNAMES.DAT"), "");
  EXPECT_EQ(con.bytes(), "");
}

TEST(WafsListingTest, FoldersInOrderIToPWithEveryEntry) {
  test::ScratchDir dir;
  dir.enter();
  const std::string long_name(60, 'n');
  const auto drive = [&](const std::string& rel, std::string_view bytes) { dir.write("drive/" + rel, bytes); };
  drive(folder('P') + "A.GRB", "x");
  drive(folder('J') + "B.GRB", "x");
  drive(folder('J') + long_name, "x");
  drive(folder('I') + "Z.GRB", "");
  std::filesystem::create_directories(dir.drive() / folder('I') / "SUB");
  drive(folder('M') + "C.GRB", "x");
  CaptureSink con;
  GETWAFSFILENAMES(con);
  std::string expected;
  for (const std::string& l : {line('I', "SUB"), line('I', "Z.GRB"), line('J', "B.GRB"), line('J', long_name),
                               line('M', "C.GRB"), line('P', "A.GRB")})
    expected += l + "\r\n";
  EXPECT_EQ(dir.read("GRIBNAMES.DAT"), expected);
  // The long name is cut to its first 50 characters in columns 31-80.
  EXPECT_EQ(line('J', long_name).substr(30), std::string(50, 'n'));
  EXPECT_EQ(kOctantFolders[0].size(), 30u);
}

// A name holding a line break is passed over with a console line; an octant
// folder that cannot be listed (a file in its place) is reported and the
// other folders are listed.
TEST(WafsListingTest, NameWithALineBreakAndAnUnlistableFolder) {
  test::ScratchDir dir;
  dir.enter();
  dir.write("drive/" + folder('I') + "A\nB.GRB", "x");
  dir.write("drive/" + folder('I') + "C.GRB", "x");
  dir.write("drive/NIMBULAR32/GRIB/WAFS/OctantJ", "not a folder");
  CaptureSink con;
  GETWAFSFILENAMES(con);
  EXPECT_EQ(dir.read("GRIBNAMES.DAT"), line('I', "C.GRB") + "\r\n");
  EXPECT_EQ(con.bytes(), " FILE NAME HOLDS A LINE BREAK - NOT LISTED: A?B.GRB\r\n Invalid file or path name\r\n");
}

}  // namespace
}  // namespace ingest
