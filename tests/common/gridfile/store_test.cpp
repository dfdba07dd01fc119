#include "gridfile/store.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/stop.hpp"
#include "reference_reader.hpp"
#include "store_fixture.hpp"

namespace ingest {
namespace {

using test::RefGridFile;
using test::StoreFixture;

// Little-endian bytes, put together by hand.
struct Bytes {
  std::string s;
  Bytes& text(const std::string& t) {
    s += t;
    return *this;
  }
  Bytes& i16(int v) {
    s += char(v & 0xFF);
    s += char((v >> 8) & 0xFF);
    return *this;
  }
  Bytes& i32(long v) {
    for (int b = 0; b < 4; ++b) s += char((v >> (8 * b)) & 0xFF);
    return *this;
  }
  Bytes& u32(unsigned v) { return i32(long(v)); }
  Bytes& zeros(std::size_t n) {
    s.append(n, '\0');
    return *this;
  }
};

TEST(AddgrdTest, NewFileWithOneTwoByTwoGrid) {
  StoreFixture f;
  GridFileHeader h = test::make_header(2, 2);
  f.create("ONE.DAT", 2, 2, h);
  std::vector<float> a = {1, 2, 3, 3};
  const AddgrdResult r = ADDGRD(f.file, f.inventory, a, 2, 2, 1.0f, make_name4("TMPK"), make_name4("0850"), 6,
                                test::kDate, 7'500'000, f.io());
  EXPECT_EQ(f.file.nrec, 3);
  EXPECT_EQ(f.file.irec, 3);
  EXPECT_EQ(r.next, 4);
  ADDINV(f.file, f.inventory, f.io());
  EXPECT_EQ(f.file.nrec, 2);
  EXPECT_EQ(f.file.irec, 2);
  f.file.close();

  // Record 1: header, pseudo-entry, the entry of slot 2, 155 blank entries
  // (slots 3 to 157), zero bytes to 2012.
  Bytes index;
  index.text("ABCA").i32(2000).i16(1).i16(2).i16(1).i16(2).i32(157).i32(2);
  index.i16(2008).i16(1).i16(5).i16(12);
  index.i32(5).i32(2).i32(2).i32(25000).i32(-120000).zeros(4 * 94).i32(77);
  index.text("ABCA").text("      ");
  index.text("TMPK0850").i16(6);
  for (int s = 3; s <= 157; ++s) index.text("        ").i16(0);
  ASSERT_EQ(index.s.size(), 2002u);
  index.zeros(10);
  // Record 2: AFIRST 1.0, GRX, GRN, the words 32669 and 32398.
  Bytes grid;
  grid.u32(0x3F800000).u32(0x40000041).u32(0x00000061).i16(32669).i16(32398).zeros(2012 - 16);
  const std::string file = f.dir.read("ONE.DAT");
  ASSERT_EQ(file.size(), 4024u);
  EXPECT_TRUE(file.substr(0, 2012) == index.s);
  EXPECT_TRUE(file.substr(2012) == grid.s);

  EXPECT_EQ(f.con.lines(), (std::vector<std::string>{
                               " --- ADDING GRID->      2 TMPK0850 2008  1  5 12   6       2",
                               "  SAVING SKYTHORNE INVENTORY RECORDS",
                           }));
  const std::vector<std::string> log = f.log.lines();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0], " --- ADDING GRID->      2 TMPK0850 2008  1  5 12   6       2");
  EXPECT_EQ(log[1].rfind(" A,NX,NY=", 0), 0u);
  EXPECT_EQ(log[2].rfind(" GRN,GRX,RANGE=", 0), 0u);
  EXPECT_EQ(log[3], "  SAVING SKYTHORNE INVENTORY RECORDS");
}

TEST(AddinvTest, MosFormNamesItsSystem) {
  StoreFixture f;
  f.file.start_new(test::make_header(2, 2), grid_geometry(4), GridStoreForm{.inventory_owner = "NIMBULAR32"});
  ASSERT_EQ(f.file.create("MOS.DAT"), 0);
  f.add(2, 2, 1);
  f.con.clear();
  ADDINV(f.file, f.inventory, f.io());
  EXPECT_EQ(f.con.lines(), (std::vector<std::string>{"  SAVING NIMBULAR32 INVENTORY RECORDS"}));
  // A second call changes nothing.
  ADDINV(f.file, f.inventory, f.io());
  EXPECT_EQ(f.file.irec, 2);
  EXPECT_EQ(f.con.lines().size(), 1u);
}

struct BoundaryCase {
  int nx, ny, k, nperblk;
};

// A grid that fills the last slot of a block sends the next one past the
// next block's index slot and record; ADDINV right after it writes one block.
TEST(AddgrdTest, GridFillingTheLastSlotOfABlock) {
  for (const BoundaryCase c : {BoundaryCase{2, 2, 1, 157}, BoundaryCase{3989, 1, 2, 156}}) {
    SCOPED_TRACE(c.k);
    for (int extra : {0, 1}) {
      StoreFixture f;
      f.create("B.DAT", c.nx, c.ny, test::make_header(c.nx, c.ny));
      ASSERT_EQ(f.file.k, c.k);
      ASSERT_EQ(f.file.header.nperblk, c.nperblk);
      for (int n = 2; n <= c.nperblk; ++n) f.add(c.nx, c.ny, n, float(n));
      const int last_grid_record = 1 + (c.nperblk - 1) * c.k;
      EXPECT_EQ(f.file.nrec, c.nperblk + 2);
      EXPECT_EQ(f.file.irec, last_grid_record + 2);
      for (int n = 1; n <= extra; ++n) f.add(c.nx, c.ny, c.nperblk + 1 + n, 5.0f);
      ADDINV(f.file, f.inventory, f.io());
      f.file.close();

      const RefGridFile r(f.dir.read("B.DAT"));
      const int last_record = extra ? last_grid_record + 1 + c.k : last_grid_record;
      EXPECT_EQ(r.header().last_record, last_record);
      EXPECT_EQ(f.file.irec, last_record);
      EXPECT_EQ(f.file.nrec, extra ? c.nperblk + 2 : c.nperblk);
      EXPECT_EQ(f.dir.read("B.DAT").size(), std::size_t(last_record) * std::size_t(r.recl()));
      ASSERT_EQ(r.entries().size(), std::size_t(c.nperblk) * (extra ? 2 : 1));
      for (int s = 2; s <= c.nperblk; ++s)
        EXPECT_EQ(r.entries()[std::size_t(s - 1)].pname, StoreFixture::param_text(s));
      if (extra) {
        EXPECT_EQ(r.block_header(2).last_record, last_record);
        EXPECT_EQ(r.entries()[std::size_t(c.nperblk)].pname, "ABCA");
        EXPECT_EQ(r.entries()[std::size_t(c.nperblk) + 1].pname, StoreFixture::param_text(c.nperblk + 2));
        EXPECT_EQ(r.entries()[std::size_t(c.nperblk) + 2].pname, "    ");
        // The grid after the boundary is where a reader looks for it.
        const auto g = r.grid(c.nperblk + 2);
        EXPECT_NEAR(g.values.at(0), 5.0f, 1e-3f);
      }
      const auto g = r.grid(c.nperblk);
      EXPECT_NEAR(g.values.at(1), float(c.nperblk) + 0.5f, 1e-3f);
    }
  }
}

TEST(AddinvTest, SouthToNorthLatLonIsStoredNorthFirst) {
  for (int type : {0, 5}) {
    StoreFixture f;
    GridFileHeader h = test::make_header(2, 2);
    h.gds(1) = type;
    h.gds(4) = -10000;
    h.gds(7) = 50000;
    f.create("L.DAT", 2, 2, h);
    f.add(2, 2, 1);
    ADDINV(f.file, f.inventory, f.io());
    f.file.close();
    const RefGridFile r(f.dir.read("L.DAT"));
    const bool exchanged = type == 0;
    EXPECT_EQ(r.header().kgds[3], exchanged ? 50000 : -10000);
    EXPECT_EQ(r.header().kgds[6], exchanged ? -10000 : 50000);
    EXPECT_EQ(f.file.header.gds(4), r.header().kgds[3]);  // the caller's copy too
  }
}

TEST(AddgrdTest, SlotLimitFinishesTheFileThenStops) {
  struct Case {
    std::int32_t maxrec, capacity;
  };
  for (const Case c : {Case{3, 7'500'000}, Case{7'500'000, 3}}) {
    StoreFixture f;
    GridInventory inventory(c.capacity);
    f.create("S.DAT", 2, 2, test::make_header(2, 2));
    std::vector<float> a = {1, 2, 3, 4};
    for (int n = 2; n <= 3; ++n)
      (void)ADDGRD(f.file, inventory, a, 2, 2, 1.0f, StoreFixture::param(n), make_name4("0500"), 0, test::kDate,
                   c.maxrec, f.io());
    f.log.clear();
    f.con.clear();
    try {
      (void)ADDGRD(f.file, inventory, a, 2, 2, 1.0f, make_name4("LAST"), make_name4("0500"), 0, test::kDate,
                   c.maxrec, f.io());
      FAIL() << "no stop";
    } catch (const ProgramStop& stop) {
      EXPECT_EQ(stop.text, std::optional<std::string>(" "));
    }
    EXPECT_EQ(f.log.lines(), (std::vector<std::string>{
                                 "  SAVING SKYTHORNE INVENTORY RECORDS",
                                 " PROGRAM STOPPED - MORE THAN      3 REQUESTED",
                             }));
    EXPECT_EQ(f.con.lines(), (std::vector<std::string>{"  SAVING SKYTHORNE INVENTORY RECORDS"}));
    f.file.close();
    const RefGridFile r(f.dir.read("S.DAT"));
    EXPECT_EQ(r.header().last_record, 3);
    EXPECT_EQ(r.entries()[1].pname, "P002");
    EXPECT_EQ(r.entries()[2].pname, "P003");
    EXPECT_EQ(r.entries()[3].pname, "    ");
    EXPECT_EQ(f.dir.read("S.DAT").size(), 3u * 2012u);  // nothing of the refused grid
  }
}

TEST(AddgrdTest, GridLargerThanTheFilesRecordsIsRefused) {
  StoreFixture f;
  f.create("W.DAT", 2, 2, test::make_header(2, 2));
  std::vector<float> a(2001, 1.0f);
  EXPECT_THROW((void)ADDGRD(f.file, f.inventory, a, 2001, 1, 1.0f, make_name4("BIG "), make_name4("0500"), 0,
                            test::kDate, 7'500'000, f.io()),
               std::invalid_argument);
  EXPECT_EQ(f.file.nrec, 2);
  EXPECT_EQ(f.file.irec, 2);
  EXPECT_EQ(f.inventory.stored(), 0);
  EXPECT_EQ(f.dir.read("W.DAT").size(), 0u);
  EXPECT_EQ(f.log.bytes(), "");
}

// A smaller grid than the window still takes its slot's K records, so
// later grids stay where the index says they are.
TEST(AddgrdTest, EveryGridAdvancesByKRecords) {
  StoreFixture f;
  f.create("K.DAT", 100, 100, test::make_header(100, 100));  // K 3
  ASSERT_EQ(f.file.k, 3);
  f.add(10, 10, 2);
  EXPECT_EQ(f.file.irec, 5);
  f.add(100, 100, 3, 9.0f);
  ADDINV(f.file, f.inventory, f.io());
  f.file.close();
  const RefGridFile r(f.dir.read("K.DAT"));
  EXPECT_NEAR(r.grid(3).values.at(0), 9.0f, 1e-3f);
}

}  // namespace
}  // namespace ingest
