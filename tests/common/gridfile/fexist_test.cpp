#include "gridfile/fexist.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "reference_reader.hpp"
#include "store_fixture.hpp"

namespace ingest {
namespace {

using test::RefGridFile;
using test::StoreFixture;

// A finished file of 2 x 2 grids in slots 2..last_slot.
void write_file(StoreFixture& f, const std::string& name, int last_slot, const GridFileHeader& h) {
  f.create(name, 2, 2, h);
  for (int s = 2; s <= last_slot; ++s)
    if (!is_index_slot(s, f.file.header.nperblk)) f.add(2, 2, s, float(s));
  ADDINV(f.file, f.inventory, f.io());
  f.file.close();
  f.inventory.clear();
  f.con.clear();
  f.log.clear();
}

TEST(FexistTest, ReopensAFittingFileAndContinuesAfterItsLastGrid) {
  StoreFixture f;
  write_file(f, "R.DAT", 4, test::make_header(2, 2));
  GridFileHeader expected = test::make_header(2, 2);
  expected.hour = 18;  // the hour is not compared
  const FexistResult r = FEXIST("R.DAT   ", expected, 7'500'000, f.inventory, f.file, f.io());
  ASSERT_EQ(r.status, FexistStatus::kMatch);
  EXPECT_EQ(r.recl, 2012);
  EXPECT_EQ(r.nperblk, 157);
  EXPECT_EQ(r.nrec, 5);
  EXPECT_EQ(r.irec, 5);
  EXPECT_EQ(r.file_header.hour, 12);
  EXPECT_EQ(f.file.nrec, 5);
  EXPECT_EQ(f.file.irec, 5);
  EXPECT_TRUE(f.file.unit.is_open());
  // Tag, GridRecordsWord, window, NPERBLK and last record in 8 columns each,
  // then the file's date.
  const std::string line = "  * ABCA    2000       1       2       1       2     157       4 2008  1  5 12";
  EXPECT_EQ(f.con.lines(), std::vector<std::string>{line});
  EXPECT_EQ(f.log.lines(), std::vector<std::string>{line});
  // The index slot holds the pseudo-entry as stored: the tag and blanks.
  EXPECT_EQ(f.inventory.entry(1), (GridIndexEntry{make_name4("ABCA"), kBlankName, 0x2020}));
  for (int s = 2; s <= 4; ++s) EXPECT_EQ(f.inventory.entry(s).pname, StoreFixture::param(s));
  EXPECT_TRUE(f.inventory.entry(5).empty());

  f.add(2, 2, 5, 50.0f);
  f.add(2, 2, 6, 60.0f);
  ADDINV(f.file, f.inventory, f.io());
  f.file.close();
  const RefGridFile file(f.dir.read("R.DAT"));
  EXPECT_EQ(file.header().last_record, 6);
  EXPECT_EQ(file.header().hour, 18);
  for (int s = 2; s <= 6; ++s) EXPECT_EQ(file.entries()[std::size_t(s - 1)].pname, StoreFixture::param_text(s));
  EXPECT_NEAR(file.grid(4).values[0], 4.0f, 1e-3f);
  EXPECT_NEAR(file.grid(6).values[0], 60.0f, 1e-3f);
}

TEST(FexistTest, ContinuesAcrossABlockBoundary) {
  StoreFixture f;
  write_file(f, "X.DAT", 157, test::make_header(2, 2));  // block 1 full
  const FexistResult r = FEXIST("X.DAT", test::make_header(2, 2), 7'500'000, f.inventory, f.file, f.io());
  ASSERT_EQ(r.status, FexistStatus::kMatch);
  EXPECT_EQ(r.nrec, 159);
  EXPECT_EQ(r.irec, 159);
  f.add(2, 2, 159, 3.0f);
  ADDINV(f.file, f.inventory, f.io());
  f.file.close();
  const RefGridFile file(f.dir.read("X.DAT"));
  EXPECT_EQ(file.header().last_record, 159);
  EXPECT_EQ(file.entries().size(), 2u * 157u);
  EXPECT_EQ(file.entries()[157].pname, "ABCA");
  EXPECT_EQ(file.entries()[158].pname, StoreFixture::param_text(159));
  EXPECT_NEAR(file.grid(159).values[0], 3.0f, 1e-3f);
}

// A file of 33,000 slots (grids written only for the last slot; the rest of
// the file is a hole) reads back whole and continues after its last grid.
TEST(FexistTest, MoreThan32767SlotsReadBackAndContinue) {
  StoreFixture f;
  f.create("BIG.DAT", 2, 2, test::make_header(2, 2));
  const int last = 33'000;
  ASSERT_FALSE(is_index_slot(last, 157));
  for (int s = 2; s < last; ++s)
    if (!is_index_slot(s, 157))
      f.inventory.set(s, GridIndexEntry{StoreFixture::param(s), make_name4("0500"), std::int16_t(s % 1000)});
  f.file.nrec = last;
  f.file.irec = std::int32_t(first_record_of_slot(last, 157, 1));
  f.add(2, 2, last, 1.0f);
  ADDINV(f.file, f.inventory, f.io());
  f.file.close();
  const std::int32_t last_record = std::int32_t(first_record_of_slot(last, 157, 1));

  GridInventory back(7'500'000);
  const FexistResult r = FEXIST("BIG.DAT", test::make_header(2, 2), 7'500'000, back, f.file, f.io());
  ASSERT_EQ(r.status, FexistStatus::kMatch);
  EXPECT_EQ(r.irec, last_record + 1);
  EXPECT_EQ(r.nrec, last + 1);
  for (int s = 2; s <= last; ++s) {
    if (is_index_slot(s, 157)) continue;
    ASSERT_EQ(back.entry(s), f.inventory.entry(s)) << s;
  }
  EXPECT_TRUE(back.entry(last + 1).empty());
  EXPECT_EQ(back.stored(), 157 * 211);  // the last block read whole, no more
  f.file.close();
}

struct Mismatch {
  const char* name;
  std::function<void(GridFileHeader&)> change;
  FexistStatus status;
};

TEST(FexistTest, EachDifferenceHasItsStatus) {
  const std::vector<Mismatch> cases = {
      {"tag", [](GridFileHeader& h) { h.tag = make_name4("ABCB"); }, FexistStatus::kTag},
      {"grid records word", [](GridFileHeader& h) { h.grw = 1; }, FexistStatus::kGridRecordsWord},
      {"first column", [](GridFileHeader& h) { h.first_column = 2; }, FexistStatus::kFirstColumn},
      {"first row", [](GridFileHeader& h) { h.first_row = 0; }, FexistStatus::kFirstRow},
      {"last column", [](GridFileHeader& h) { h.last_column = 3; }, FexistStatus::kLastColumn},
      {"last row", [](GridFileHeader& h) { h.last_row = 3; }, FexistStatus::kLastRow},
      {"year", [](GridFileHeader& h) { h.year = 2009; }, FexistStatus::kYear},
      {"month", [](GridFileHeader& h) { h.month = 2; }, FexistStatus::kMonth},
      {"day", [](GridFileHeader& h) { h.day = 6; }, FexistStatus::kDay},
      {"KGDS(100)", [](GridFileHeader& h) { h.gds(100) = 78; }, FexistStatus::kDescriptionOrHour},
      {"KGDS(1)", [](GridFileHeader& h) { h.gds(1) = 0; }, FexistStatus::kDescriptionOrHour},
      // The first difference in the order of the comparison decides.
      {"month and tag", [](GridFileHeader& h) { h.month = 3; h.tag = make_name4("ZZZZ"); }, FexistStatus::kTag},
      {"hour", [](GridFileHeader& h) { h.hour = 0; }, FexistStatus::kMatch},
  };
  StoreFixture f;
  write_file(f, "M.DAT", 3, test::make_header(2, 2));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GridFileHeader expected = test::make_header(2, 2);
    c.change(expected);
    const GridIndexEntry mark{make_name4("KEEP"), make_name4("0000"), 1};
    f.inventory.set(9, mark);
    OpenGridFile file;
    const FexistResult r = FEXIST("M.DAT", expected, 7'500'000, f.inventory, file, f.io(), 0);
    EXPECT_EQ(r.status, c.status);
    EXPECT_FALSE(file.unit.is_open());
    EXPECT_EQ(f.inventory.entry(9), mark);
    EXPECT_EQ(f.con.bytes(), "");
    EXPECT_EQ(f.log.bytes(), "");
    if (c.status != FexistStatus::kMatch) {
      const FexistResult full = FEXIST("M.DAT", expected, 7'500'000, f.inventory, file, f.io());
      EXPECT_EQ(full.status, c.status);
      EXPECT_FALSE(file.unit.is_open());
      EXPECT_EQ(f.inventory.entry(9), mark);
      EXPECT_EQ(f.con.bytes() + f.log.bytes(), "");
    }
  }
}

TEST(FexistTest, MissingFileAndOlderLayout) {
  StoreFixture f;
  OpenGridFile file;
  EXPECT_EQ(FEXIST("NONE.DAT", test::make_header(2, 2), 7'500'000, f.inventory, file, f.io()).status,
            FexistStatus::kNoFile);
  EXPECT_EQ(f.con.bytes() + f.log.bytes(), "");
  for (const char* marker : {"ALAT", "MSG0"}) {
    std::string old(4024, ' ');
    old.replace(36, 4, marker);
    f.dir.write("OLD.DAT", old);
    f.log.clear();
    EXPECT_EQ(FEXIST("OLD.DAT", test::make_header(2, 2), 7'500'000, f.inventory, file, f.io()).status,
              FexistStatus::kNoFile);
    EXPECT_EQ(f.log.lines(), std::vector<std::string>{" FEXIST: FILE IS OLD FORMAT"});
    EXPECT_EQ(f.con.bytes(), "");
    EXPECT_FALSE(file.unit.is_open());
  }
}

TEST(FexistTest, SouthToNorthLatLonFileReopens) {
  StoreFixture f;
  GridFileHeader h = test::make_header(2, 2);
  h.gds(1) = 0;
  h.gds(4) = -30000;
  h.gds(7) = 60000;
  write_file(f, "LL.DAT", 3, h);
  h = test::make_header(2, 2);
  h.gds(1) = 0;
  h.gds(4) = -30000;
  h.gds(7) = 60000;
  const FexistResult r = FEXIST("LL.DAT", h, 7'500'000, f.inventory, f.file, f.io());
  EXPECT_EQ(r.status, FexistStatus::kMatch);
  EXPECT_EQ(r.nrec, 4);
  f.file.close();
  // A description that really differs still does not fit.
  h.gds(7) = 60001;
  EXPECT_EQ(FEXIST("LL.DAT", h, 7'500'000, f.inventory, f.file, f.io()).status, FexistStatus::kDescriptionOrHour);
}

void put_i32(std::string& b, std::size_t at, std::int32_t v) {
  for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = char((std::uint32_t(v) >> (8 * i)) & 0xFF);
}

struct Damage {
  const char* name;
  std::function<void(std::string&)> change;
  std::int32_t maxent;
  FexistStatus status;
};

// A header or index that cannot be right never leads to reading past the
// file or writing past the inventory: the file is reported as not fitting
// (or, too short to be probed at all, as missing) and left as it was.
TEST(FexistTest, DamagedFilesAreNotTrusted) {
  const std::vector<Damage> cases = {
      {"shorter than the header", [](std::string& b) { b.resize(100); }, 7'500'000, FexistStatus::kDamaged},
      {"header but no whole record", [](std::string& b) { b.resize(500); }, 7'500'000, FexistStatus::kDamaged},
      {"last grid cut short", [](std::string& b) { b.resize(b.size() - 1); }, 7'500'000, FexistStatus::kDamaged},
      {"too short to probe", [](std::string& b) { b.resize(20); }, 7'500'000, FexistStatus::kNoFile},
      {"empty", [](std::string& b) { b.clear(); }, 7'500'000, FexistStatus::kNoFile},
      {"NPERBLK 1", [](std::string& b) { put_i32(b, 16, 1); }, 7'500'000, FexistStatus::kDamaged},
      {"NPERBLK 0", [](std::string& b) { put_i32(b, 16, 0); }, 7'500'000, FexistStatus::kDamaged},
      {"NPERBLK negative", [](std::string& b) { put_i32(b, 16, -7); }, 7'500'000, FexistStatus::kDamaged},
      {"NPERBLK beyond its record", [](std::string& b) { put_i32(b, 16, 159); }, 7'500'000, FexistStatus::kDamaged},
      {"last record beyond the file", [](std::string& b) { put_i32(b, 20, 5); }, 7'500'000, FexistStatus::kDamaged},
      {"last record huge", [](std::string& b) { put_i32(b, 20, 2'000'000'000); }, 7'500'000, FexistStatus::kDamaged},
      {"last record 0", [](std::string& b) { put_i32(b, 20, 0); }, 7'500'000, FexistStatus::kDamaged},
      {"last record negative", [](std::string& b) { put_i32(b, 20, -3); }, 7'500'000, FexistStatus::kDamaged},
      {"last record before the last grid", [](std::string& b) { put_i32(b, 20, 3); }, 7'500'000,
       FexistStatus::kDamaged},
      {"a blank entry among the grids", [](std::string& b) { b.replace(442 + 10, 8, "        "); }, 7'500'000,
       FexistStatus::kDamaged},
      {"slots beyond the inventory", [](std::string&) {}, 3, FexistStatus::kDamaged},
      {"undamaged", [](std::string&) {}, 4, FexistStatus::kMatch},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StoreFixture f;
    write_file(f, "D.DAT", 4, test::make_header(2, 2));
    std::string bytes = f.dir.read("D.DAT");
    c.change(bytes);
    f.dir.write("D.DAT", bytes);
    f.inventory.set(2, GridIndexEntry{make_name4("KEEP"), make_name4("0000"), 1});
    OpenGridFile file;
    const FexistResult r = FEXIST("D.DAT", test::make_header(2, 2), c.maxent, f.inventory, file, f.io());
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(file.unit.is_open(), c.status == FexistStatus::kMatch);
    file.close();
    EXPECT_TRUE(f.dir.read("D.DAT") == bytes);
    if (c.status == FexistStatus::kMatch) {
      EXPECT_EQ(r.nrec, 5);
    } else if (f.inventory.entry(2).pname != make_name4("KEEP")) {
      EXPECT_EQ(f.inventory.stored(), 0);  // emptied when it had been read into
    }
  }
}

TEST(FexistTest, ModesBelowOneOnlyCompare) {
  StoreFixture f;
  write_file(f, "O.DAT", 3, test::make_header(2, 2));
  OpenGridFile file;
  FexistResult r = FEXIST("O.DAT", test::make_header(2, 2), 7'500'000, f.inventory, file, f.io(), 0);
  EXPECT_EQ(r.status, FexistStatus::kMatch);
  EXPECT_FALSE(file.unit.is_open());
  EXPECT_EQ(f.con.bytes(), "");
  GridFileHeader other = test::make_header(2, 2);
  other.tag = make_name4("QQQQ");
  other.year = 1999;
  r = FEXIST("O.DAT", other, 7'500'000, f.inventory, file, f.io(), -1);
  EXPECT_EQ(r.status, FexistStatus::kMatch);
  EXPECT_EQ(r.file_header.tag, make_name4("ABCA"));
  EXPECT_EQ(r.file_header.year, 2008);
  EXPECT_FALSE(file.unit.is_open());
}

}  // namespace
}  // namespace ingest
