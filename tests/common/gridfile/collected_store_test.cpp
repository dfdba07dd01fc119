// The collected program's forms of the store: ADDGR3 on segmented grids,
// its report lines, its ADDINV and its FEXIST.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "collected_store.hpp"
#include "console/stop.hpp"
#include "gridfile/fexist.hpp"
#include "gridfile/store.hpp"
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
  Bytes& zeros(std::size_t n) {
    s.append(n, '\0');
    return *this;
  }
};

// A composite-like header: a latitude/longitude grid whose first row lies
// south of its last, which the collected form stores as it is.
GridFileHeader collected_header(int nx, int ny) {
  GridFileHeader h = test::make_header(nx, ny);
  h.grw = grid_geometry(std::int64_t(nx) * ny, kCollectedStore).grw;
  h.kgds = {};
  h.gds(1) = 0;
  h.gds(2) = nx;
  h.gds(3) = ny;
  h.gds(4) = -90000;
  h.gds(5) = -30000;
  h.gds(7) = 90000;
  h.gds(100) = 2;
  return h;
}

class CollectedStoreTest : public ::testing::Test {
 protected:
  void create(const std::string& name, int nx, int ny) {
    f.file.start_new(collected_header(nx, ny), grid_geometry(std::int64_t(nx) * ny, kCollectedStore),
                     kCollectedStore);
    ASSERT_EQ(f.file.create(name), 0);
  }
  // Segments holding `values` from point 1 on.
  GridSegments segments(const std::vector<float>& values) {
    for (auto& s : seg) s.assign(16000, 0.0f);
    for (std::size_t p = 0; p < values.size(); ++p) seg[p / 16000][p % 16000] = values[p];
    return GridSegments{seg[0], seg[1], seg[2]};
  }
  AddgrdResult add(const std::vector<float>& values, int nx, int ny, const char* pname, std::int32_t maxrec = 1'000'000) {
    return ADDGR3(f.file, f.inventory, segments(values), nx, ny, 1.0f, make_name4(pname), make_name4("0850"), 6,
                  test::kDate, maxrec, f.io());
  }

  StoreFixture f;
  std::array<std::vector<float>, 3> seg;
};

const std::string kStars = " " + std::string(51, '*');

TEST_F(CollectedStoreTest, NewFileWithOneGridByteForByte) {
  create("C.DAT", 2, 2);
  add({1, 2, 3, 3}, 2, 2, "TMPK");
  ADDINV(f.file, f.inventory, f.io());
  f.file.close();

  // K is stored as the GridRecordsWord, NPERBLK is 2012 / 20 and the grid
  // description is written as given.
  Bytes index;
  index.text("ABCA").i32(1).i16(1).i16(2).i16(1).i16(2).i32(100).i32(2);
  index.i16(2008).i16(1).i16(5).i16(12);
  index.i32(0).i32(2).i32(2).i32(-90000).i32(-30000).i32(0).i32(90000).zeros(4 * 92).i32(2);
  index.text("ABCA").text("      ");
  index.text("TMPK0850").i16(6);
  for (int s = 3; s <= 100; ++s) index.text("        ").i16(0);
  ASSERT_EQ(index.s.size(), 1432u);
  index.zeros(2012 - 1432);
  // The step differs from the shared form's by rounding only: the codes of
  // this grid are those of the shared worked example.
  Bytes grid;
  grid.i32(0x3F800000).i32(0x40000041).i32(0x00000061).i16(32669).i16(32398).zeros(2012 - 16);
  const std::string file = f.dir.read("C.DAT");
  ASSERT_EQ(file.size(), 4024u);
  EXPECT_TRUE(file.substr(0, 2012) == index.s);
  EXPECT_TRUE(file.substr(2012) == grid.s);

  const std::string adding = "     +++ ADDING GRID->   2 TMPK0850 2008    1    5   12    6      2";
  const std::string saving = "  SAVING SKYHORNE INVENTORY RECORDS";
  EXPECT_EQ(f.con.lines(), (std::vector<std::string>{adding, saving}));
  EXPECT_EQ(f.log.lines(), (std::vector<std::string>{adding, " ", kStars, kStars, " ", saving}));
}

TEST_F(CollectedStoreTest, CompositeOfEightOctantsAcrossTheSegments) {
  const int nx = 289, ny = 145;
  create("E.DAT", nx, ny);
  std::vector<float> values(std::size_t(nx) * ny);
  for (std::size_t p = 0; p < values.size(); ++p) values[p] = 200.0f + float(p % 289) * 0.25f + float(p / 289);
  add(values, nx, ny, "HGHT");
  EXPECT_EQ(f.file.nrec, 3);
  EXPECT_EQ(f.file.irec, 13);  // K = 11 records after the index record
  ADDINV(f.file, f.inventory, f.io());
  f.file.close();
  const RefGridFile file(f.dir.read("E.DAT"));
  EXPECT_EQ(file.recl(), 3812);
  EXPECT_EQ(file.k(), 11);
  EXPECT_EQ(file.header().nperblk, 190);
  EXPECT_EQ(file.header().grw, 11);
  const test::RefGrid g = file.grid(2);
  const float range = float((double(g.grx) - double(g.grn)) / 178);
  for (std::size_t p = 0; p < values.size(); ++p) ASSERT_NEAR(g.values[p], values[p], range * 0.5f + 1e-4f) << p;
}

TEST_F(CollectedStoreTest, ReportLineFieldsThatDoNotFit) {
  create("W.DAT", 2, 2);
  f.file.nrec = 10000;
  f.file.irec = 5;
  add({1, 2, 3, 4}, 2, 2, "TMPK");
  EXPECT_EQ(f.con.lines().front(), "     +++ ADDING GRID->**** TMPK0850 2008    1    5   12    6      5");
}

TEST_F(CollectedStoreTest, SlotLimitFinishesTheFileAndStopsOnBothSinks) {
  create("L.DAT", 2, 2);
  add({1, 2, 3, 4}, 2, 2, "AAAA", 2);
  f.con.clear();
  f.log.clear();
  try {
    add({1, 2, 3, 4}, 2, 2, "BBBB", 2);
    ADD_FAILURE() << "no stop";
  } catch (const ProgramStop& stop) {
    EXPECT_EQ(stop.text, std::optional<std::string>(" "));
  }
  const std::string line = " **** PROGRAM STOPPED - MORE THAN       2 REQUESTED";
  EXPECT_EQ(f.con.lines().back(), line);
  EXPECT_EQ(f.log.lines().back(), line);
  EXPECT_TRUE(f.file.finished);
  f.file.close();
  const RefGridFile file(f.dir.read("L.DAT"));
  EXPECT_EQ(file.entries()[1].pname, "AAAA");
}

TEST_F(CollectedStoreTest, FexistComparesTheHourNotTheGridDescription) {
  create("F.DAT", 2, 2);
  add({1, 2, 3, 4}, 2, 2, "TMPK");
  ADDINV(f.file, f.inventory, f.io());
  f.file.close();
  f.inventory.clear();
  f.con.clear();
  f.log.clear();

  struct Case {
    const char* name;
    void (*change)(GridFileHeader&);
    FexistStatus status;
  };
  const Case cases[] = {
      {"grid description", [](GridFileHeader& h) { h.gds(8) = 60000; }, FexistStatus::kMatch},
      {"hour", [](GridFileHeader& h) { h.hour = 18; }, FexistStatus::kDescriptionOrHour},
      {"day and hour", [](GridFileHeader& h) { h.day = 6; h.hour = 18; }, FexistStatus::kDay},
      {"records word", [](GridFileHeader& h) { h.grw = 2000; }, FexistStatus::kGridRecordsWord},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GridFileHeader expected = collected_header(2, 2);
    c.change(expected);
    OpenGridFile file;
    const FexistResult r = FEXIST("F.DAT", expected, 1'000'000, f.inventory, file, f.io(), 1, kCollectedStore);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(file.unit.is_open(), c.status == FexistStatus::kMatch);
  }
  // The match re-opened the file after its one grid; its header line went
  // to the console only.
  EXPECT_EQ(f.con.lines(), std::vector<std::string>{"   * ABCA     1     1     2     1     2   100     2 2008   1  5 12"});
  EXPECT_EQ(f.log.bytes(), "");
}

TEST_F(CollectedStoreTest, ReopenedFileContinuesAndKeepsItsForm) {
  create("R.DAT", 2, 2);
  add({1, 2, 3, 4}, 2, 2, "AAAA");
  ADDINV(f.file, f.inventory, f.io());
  f.file.close();
  f.inventory.clear();
  GridFileHeader expected = collected_header(2, 2);
  expected.gds(8) = 60000;  // not compared, and not written over the file's own
  const FexistResult r = FEXIST("R.DAT", expected, 1'000'000, f.inventory, f.file, f.io(), 1, kCollectedStore);
  ASSERT_EQ(r.status, FexistStatus::kMatch);
  EXPECT_EQ(f.file.nrec, 3);
  EXPECT_EQ(f.file.irec, 3);
  EXPECT_EQ(f.file.form.packing_step, PackingStep::reciprocal);
  EXPECT_FALSE(f.file.form.packing_log_lines);
  add({5, 6, 7, 8}, 2, 2, "BBBB");
  ADDINV(f.file, f.inventory, f.io());
  f.file.close();
  const RefGridFile file(f.dir.read("R.DAT"));
  EXPECT_EQ(file.header().last_record, 3);
  EXPECT_EQ(file.header().kgds[3], -90000);
  EXPECT_EQ(file.header().kgds[7], 0);
  EXPECT_EQ(file.entries()[2].pname, "BBBB");
  EXPECT_NEAR(file.grid(3).values[3], 8.0f, 1e-3f);
}

}  // namespace
}  // namespace ingest
