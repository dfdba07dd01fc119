#include "gridfile/layout.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "collected_store.hpp"
#include "gridfile/inventory.hpp"
#include "reference_reader.hpp"

namespace ingest {
namespace {

struct GeometryCase {
  std::int64_t points;
  std::int32_t np, k, recl, nperblk, grw;
};

TEST(GridGeometryTest, WorkedExamples) {
  const std::vector<GeometryCase> cases = {
      {3988, 3988, 1, 4000, 356, 3988},
      {3989, 3989, 2, 2002, 156, 2},
      {1000, 2000, 1, 2012, 157, 2000},  // the floor of 2000 points
      {4, 2000, 1, 2012, 157, 2000},
      // (2A + 12 + K - 1)/K + 0.01 truncated is 3963, one above the ceiling
      // of (2A + 12)/K, so RECL is 3964 and not 3962.
      {400149, 400149, 101, 3964, 352, 101},
      {5000, 5000, 2, 2506, 206, 2},
      {5001, 5001, 2, 2508, 206, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.points);
    const GridGeometry g = grid_geometry(c.points);
    EXPECT_EQ(g.np, c.np);
    EXPECT_EQ(g.k, c.k);
    EXPECT_EQ(g.recl, c.recl);
    EXPECT_EQ(g.nperblk, c.nperblk);
    EXPECT_EQ(g.grw, c.grw);
  }
}

TEST(GridGeometryTest, CollectedFormTakesHalfTheIndexAndAlwaysStoresK) {
  const GridStoreForm& collected = kCollectedStore;
  const GridGeometry g = grid_geometry(289 * 145, collected);
  EXPECT_EQ(g.np, 41905);
  EXPECT_EQ(g.k, 11);
  EXPECT_EQ(g.recl, 3812);
  EXPECT_EQ(g.nperblk, 190);
  EXPECT_EQ(g.grw, 11);
  EXPECT_EQ(grid_geometry(100, collected).grw, 1);
}

// Over the whole permitted range every grid takes exactly K records, and the
// index of a block fits its record; the rule agrees with the reference
// reader's own evaluation of it.
TEST(GridGeometryTest, EveryPointCountTakesExactlyKRecordsAndTheIndexFits) {
  std::int64_t bad = 0;
  for (std::int64_t np = 2000; np <= 7'500'000; ++np) {
    const std::int32_t k = records_per_grid(np);
    const std::int32_t recl = record_length(np, k);
    const std::int32_t nperblk = slots_per_block(recl);
    const bool ok = records_for_points(np, recl) == k && nperblk >= 2 && 432 + 10 * nperblk <= recl - 8 &&
                    recl % 2 == 0;
    if (!ok && ++bad < 5) ADD_FAILURE() << "NP " << np << " K " << k << " RECL " << recl;
    if (np % 997 == 0) {
      ASSERT_EQ(k, test::RefGridFile::records_per_grid(np)) << np;
      ASSERT_EQ(recl, test::RefGridFile::record_length(np, k)) << np;
    }
  }
  EXPECT_EQ(bad, 0);
  // Below the floor a grid fits one record of the floor's length.
  for (std::int64_t points = 1; points < 2000; ++points) ASSERT_EQ(records_for_points(points, 2012), 1);
}

TEST(GridGeometryTest, RecordsFromTheGridRecordsWord) {
  EXPECT_EQ(records_from_grw(2000, 2000), 1);  // NP written for one record
  EXPECT_EQ(records_from_grw(1, 2000), 1);     // K written for one record
  EXPECT_EQ(records_from_grw(2, 3989), 2);
  EXPECT_EQ(records_from_grw(101, 400149), 101);
  EXPECT_EQ(record_length(2000, 0), 0);
  EXPECT_EQ(record_length(0, 1), 0);
}

TEST(GridGeometryTest, SlotsAndRecords) {
  // NPERBLK 4, K 2: block 1 = record 1 (index), slots 2..4 at records 2-3, 4-5, 6-7;
  // block 2 starts at record 8.
  struct Row {
    std::int64_t slot, first, last;
    bool index;
  };
  const std::vector<Row> rows = {
      {1, 1, 1, true}, {2, 2, 3, false}, {3, 4, 5, false}, {4, 6, 7, false},
      {5, 8, 8, true}, {6, 9, 10, false}, {8, 13, 14, false}, {9, 15, 15, true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.slot);
    EXPECT_EQ(is_index_slot(r.slot, 4), r.index);
    EXPECT_EQ(first_record_of_slot(r.slot, 4, 2), r.first);
    EXPECT_EQ(last_record_of_slot(r.slot, 4, 2), r.last);
    for (std::int64_t rec = r.first; rec <= r.last; ++rec) EXPECT_EQ(slot_of_record(rec, 4, 2), r.slot);
  }
  EXPECT_EQ(index_record(3, 4, 2), 15);
  EXPECT_EQ(index_record(2, 157, 1), 158);
}

TEST(GridFileHeaderTest, BytesByOffset) {
  GridFileHeader h;
  h.tag = make_name4("ABCD");
  h.grw = 0x01020304;
  h.first_column = 1;
  h.last_column = -2;
  h.first_row = 3;
  h.last_row = 0x0405;
  h.nperblk = 157;
  h.last_record = 70000;
  h.year = 2008;
  h.month = 1;
  h.day = 5;
  h.hour = 12;
  for (int i = 1; i <= 100; ++i) h.gds(i) = i * 1000 - 7;
  std::vector<std::uint8_t> b(GridFileHeader::kBytes, 0xEE);
  h.encode(b);
  const std::vector<std::uint8_t> head = {'A', 'B', 'C', 'D', 4, 3, 2, 1, 1, 0, 0xFE, 0xFF, 3, 0, 5, 4,
                                          157, 0, 0, 0, 0x70, 0x11, 1, 0, 0xD8, 7, 1, 0, 5, 0, 12, 0};
  EXPECT_EQ(std::vector<std::uint8_t>(b.begin(), b.begin() + 32), head);
  // KGDS(2) = 1993 at bytes 36-39, KGDS(100) = 99993 at 428-431.
  EXPECT_EQ(b[36], 1993 & 0xFF);
  EXPECT_EQ(b[37], 1993 >> 8);
  EXPECT_EQ(b[428] | b[429] << 8 | b[430] << 16, 99993);
  const GridFileHeader back = GridFileHeader::decode(b);
  EXPECT_EQ(back.tag, h.tag);
  EXPECT_EQ(back.last_column, -2);
  EXPECT_EQ(back.last_record, 70000);
  EXPECT_EQ(back.kgds, h.kgds);
}

TEST(GridFileHeaderTest, LatitudeExchangeOnlyForSouthToNorthLatLon) {
  struct Case {
    std::int32_t type, lat1, lat2;
    bool exchanged;
  };
  for (const Case c : {Case{0, -90000, 90000, true}, Case{0, 90000, -90000, false}, Case{0, 5, 5, false},
                       Case{5, -90000, 90000, false}, Case{4, -1, 1, false}}) {
    Kgds k{};
    k[0] = c.type;
    k[3] = c.lat1;
    k[6] = c.lat2;
    EXPECT_EQ(exchange_latitudes(k), c.exchanged);
    EXPECT_EQ(k[3], c.exchanged ? c.lat2 : c.lat1);
    EXPECT_EQ(k[6], c.exchanged ? c.lat1 : c.lat2);
  }
}

TEST(GridInventoryTest, LargeCapacityCostsNothingUntilUsed) {
  GridInventory inv(7'500'000);
  EXPECT_EQ(inv.stored(), 0);
  EXPECT_TRUE(inv.entry(7'500'000).empty());
  const GridIndexEntry e{make_name4("TMPK"), make_name4("0850"), 6};
  inv.set(5, e);
  EXPECT_EQ(inv.stored(), 5);
  EXPECT_EQ(inv.entry(5), e);
  EXPECT_TRUE(inv.entry(4).empty());
  EXPECT_EQ(inv.entry(4).fhour, 0);
  EXPECT_EQ(inv.find(e.pname, e.lname, 6, 10), 5);
  EXPECT_EQ(inv.find(e.pname, e.lname, 6, 4), 0);
  EXPECT_EQ(inv.find(e.pname, e.lname, 12, 10), 0);
  inv.clear();
  EXPECT_TRUE(inv.entry(5).empty());
  EXPECT_THROW(inv.set(7'500'001, e), std::out_of_range);
  EXPECT_THROW((void)inv.entry(0), std::out_of_range);
}

// The keyed lookup answers as a scan of the slots in order would: the first
// slot of 1..last_slot holding the entry, through entries added in any slot
// order, repeated, replaced in place (a grid whose write failed is blanked),
// blank or NUL, and cleared.
TEST(GridInventoryTest, LookupFindsTheFirstMatchingSlotAsAScanWould) {
  const auto scan = [](const std::vector<GridIndexEntry>& slots, const GridIndexEntry& e, std::int32_t last,
                       std::int32_t capacity) -> std::int32_t {
    const std::int32_t end = std::min({last, static_cast<std::int32_t>(slots.size()), capacity});
    for (std::int32_t s = 1; s <= end; ++s)
      if (slots[static_cast<std::size_t>(s - 1)] == e) return s;
    if (last > end && end < capacity && e == GridIndexEntry{}) return end + 1;
    return 0;
  };
  std::mt19937 rng(7);
  const char* names[] = {"TMPK", "HGHT", "    ", "MSG0", "####"};
  const Name4 levels[] = {make_name4("0500"), make_name4("0850"), kBlankName, kNulName};
  const auto random_entry = [&] {
    return GridIndexEntry{make_name4(names[rng() % 5]), levels[rng() % 4], static_cast<std::int16_t>(rng() % 3 * 6)};
  };
  constexpr std::int32_t kCapacity = 400;
  GridInventory inv(kCapacity);
  std::vector<GridIndexEntry> slots;  // what a scan reads
  for (int step = 0; step < 20000; ++step) {
    const unsigned what = rng() % 100;
    if (what < 1) {
      inv.clear();
      slots.clear();
    } else if (what < 60) {
      // The next slot, or one a little further on (index slots are skipped).
      const auto slot = std::min<std::int32_t>(kCapacity, static_cast<std::int32_t>(slots.size()) + 1 + rng() % 3);
      const GridIndexEntry e = random_entry();
      inv.set(slot, e);
      if (static_cast<std::size_t>(slot) > slots.size()) slots.resize(static_cast<std::size_t>(slot));
      slots[static_cast<std::size_t>(slot - 1)] = e;
    } else if (what < 63 && !slots.empty()) {
      const auto slot = static_cast<std::int32_t>(1 + rng() % slots.size());
      const GridIndexEntry e = rng() % 2 != 0 ? GridIndexEntry{} : random_entry();
      inv.set(slot, e);
      slots[static_cast<std::size_t>(slot - 1)] = e;
    } else {
      const GridIndexEntry e = random_entry();
      const auto last = static_cast<std::int32_t>(rng() % (kCapacity + 20));
      ASSERT_EQ(inv.find(e.pname, e.lname, e.fhour, last), scan(slots, e, last, kCapacity)) << "step " << step;
    }
  }
}

TEST(GridIndexEntryTest, EmptyWhenBothNamesBlankOrBothNul) {
  EXPECT_TRUE((GridIndexEntry{kBlankName, kBlankName, 5}).empty());
  EXPECT_TRUE((GridIndexEntry{kNulName, kNulName, 0}).empty());
  EXPECT_FALSE((GridIndexEntry{kBlankName, kNulName, 0}).empty());
  EXPECT_FALSE((GridIndexEntry{make_name4("ALAT"), kBlankName, 0}).empty());
  EXPECT_FALSE((GridIndexEntry{kBlankName, make_name4("0000"), 0}).empty());
}

}  // namespace
}  // namespace ingest
