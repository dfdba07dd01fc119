#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "console/sinks.hpp"
#include "inventory_bytes.hpp"
#include "order_inventory.hpp"
#include "scratch.hpp"

namespace ingest {
namespace {

using test::Octant;

struct SortRun {
  SortOutcome outcome;
  std::string sorted;               // GRIBDATA.INV bytes
  std::vector<std::string> log, con;
  bool work_left = false;           // GRIBDATATMP.INV still there
};

// Writes the records into GRIBDATATMP.INV and sorts them (nrec: the count
// handed to the sort, by default the number of records).
SortRun sort(const std::vector<Octant>& records, std::optional<std::int32_t> nrec = std::nullopt) {
  test::ScratchDir dir;
  dir.enter();
  std::string bytes;
  for (const auto& r : records) bytes += r.bytes();
  bytes += test::end_marker();
  dir.write("GRIBDATATMP.INV", bytes);
  CaptureSink con, log;
  SortRun run;
  run.outcome = ORDERINVENTORY(nrec.value_or(static_cast<std::int32_t>(records.size())), Io{con, log});
  run.sorted = dir.read("GRIBDATA.INV");
  run.log = log.lines();
  run.con = con.lines();
  run.work_left = dir.exists("GRIBDATATMP.INV");
  return run;
}

// The eight records of one group: the given octants in their slots, fillers elsewhere.
std::string group(std::initializer_list<const Octant*> octants) {
  std::array<const Octant*, 8> slot{};
  for (const Octant* o : octants) slot[static_cast<size_t>(o->letter - 'I')] = o;
  std::string b;
  for (int k = 0; k < 8; ++k) b += slot[static_cast<size_t>(k)] ? slot[static_cast<size_t>(k)]->bytes() : test::missing_record(37 + k);
  return b;
}

// All eight octants of one field, the file names telling field and letter apart.
std::vector<Octant> field(const std::string& tag, std::int32_t hour, std::int32_t param, std::int32_t ltype = 100,
                          std::int32_t level = 500) {
  std::vector<Octant> v;
  for (char l = 'I'; l <= 'P'; ++l) {
    Octant o{l, tag + l + ".GRB"};
    o.hour = hour;
    o.param = param;
    o.ltype = ltype;
    o.level = level;
    v.push_back(o);
  }
  return v;
}

std::string groups_of(const std::vector<Octant>& f) {
  return group({&f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6], &f[7]});
}

bool has_line(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(OrderInventoryTest, ThreeFieldsInAnyOrderGiveThreeGroupsInKeyOrder) {
  const auto a = field("A", 12, 7), b = field("B", 0, 11), c = field("C", 0, 7);
  // Interleaved and reversed as the pass might have met them.
  std::vector<Octant> in;
  for (int k = 7; k >= 0; --k) {
    in.push_back(a[static_cast<size_t>(k)]);
    in.push_back(c[static_cast<size_t>((k + 3) % 8)]);
    in.push_back(b[static_cast<size_t>(k)]);
  }
  SortRun run = sort(in);
  EXPECT_EQ(run.outcome.status, SortStatus::Sorted);
  EXPECT_EQ(run.outcome.groups, 3);
  EXPECT_EQ(run.sorted, groups_of(c) + groups_of(b) + groups_of(a) + test::end_marker());
  EXPECT_EQ(run.sorted.size(), 33u * 168u);  // the end record is record 33
  EXPECT_TRUE(has_line(run.log, " TOTAL RECORDS SORTED =           24"));
  EXPECT_FALSE(run.work_left);
}

TEST(OrderInventoryTest, OctantsIToLOnlyLeaveFillersInSlotsFiveToEight) {
  auto f1 = field("A", 0, 11), f2 = field("B", 6, 11);
  f1.resize(4);
  f2.resize(4);
  std::vector<Octant> in = {f2[2], f1[0], f2[0], f1[1], f2[1], f1[3], f1[2], f2[3]};
  SortRun run = sort(in);
  EXPECT_EQ(run.sorted, group({&f1[0], &f1[1], &f1[2], &f1[3]}) + group({&f2[0], &f2[1], &f2[2], &f2[3]}) +
                            test::end_marker());
  // The whole log of the sort, and its console lines.
  const std::vector<std::string> log = {
      " SORTING GRIB INVENTORY ",
      " TOTAL RECORDS READ =            8",
      " SEARCH OCTANTS",
      " GRID =           37",
      " GRID =           38",
      " GRID =           39",
      " GRID =           40",
      " TOTAL # OF OCTANTS =            4",
      " SEARCH FORCAST HOURS",
      " TOTAL # OF FORCAST HOURS =            2",
      " SEARCH PARAMETER TYPES",
      " PARAMETER TYPE =           11",
      " TOTAL # OF PARAMETERS =            1",
      " SEARCH LEVEL TYPES",
      " LEVEL TYPE =          100",
      " TOTAL # OF LEVEL TYPES =            1",
      " SEARCH LEVELS",
      " LEVEL =          500",
      " TOTAL # OF LEVELS =            1",
      " SEARCH IF ENSEMBLE ******************",
      " SEARCH ENSEMBLE PARAMETERS",
      " NO ENSEMBLE GRIDS FOUND",
      " SORTING RECORDS...",
      " FORCAST HOUR =            0",
      " FORCAST HOUR =            6",
      " TOTAL RECORDS SORTED =           16",
      " SORTING COMPLETE",
  };
  EXPECT_EQ(run.log, log);
  EXPECT_EQ(run.con, (std::vector<std::string>{" SORTING GRIB INVENTORY ", " FORCAST HOUR =            0",
                                               " FORCAST HOUR =            6", " TOTAL RECORDS SORTED =           16",
                                               " SORTING COMPLETE"}));
}

TEST(OrderInventoryTest, FieldWithAnOctantMissingStillGetsItsGroup) {
  const auto whole = field("A", 0, 7);
  auto seven = field("B", 0, 11);
  seven.erase(seven.begin() + 4);  // no octant M
  std::vector<Octant> in = whole;
  in.insert(in.end(), seven.begin(), seven.end());
  SortRun run = sort(in);
  EXPECT_EQ(run.sorted, groups_of(whole) +
                            group({&seven[0], &seven[1], &seven[2], &seven[3], &seven[4], &seven[5], &seven[6]}) +
                            test::end_marker());
  EXPECT_EQ(run.outcome.not_sorted, 0);
}

TEST(OrderInventoryTest, OctantReceivedTwiceKeepsItsFirstCopyAndNamesTheDuplicate) {
  const auto f = field("A", 0, 7);
  Octant again = f[0];
  again.file = "AGAIN.GRB";
  std::vector<Octant> in = f;
  in.push_back(again);  // record 9
  SortRun run = sort(in);
  EXPECT_EQ(run.sorted, groups_of(f) + test::end_marker());
  EXPECT_EQ(run.outcome.duplicates, 1);
  EXPECT_TRUE(has_line(run.log, "  **** INVENTORY RECORD           9 NOT USED - DUPLICATE OF RECORD           1 "
                                "\\NIMBULAR32\\GRIB\\WAFS\\OctantI\\AGAIN.GRB"));
  EXPECT_TRUE(has_line(run.log, "  **** DUPLICATE RECORDS NOT USED =           1"));
}

// Fields of one forecast hour, parameter and level from two models, three
// runs (one of the last century) and two accumulation periods, received in
// any order: each is a group of its own with its own records in every slot,
// newest run first, then by model and P2; only the octant received twice
// with every word equal is a duplicate.
TEST(OrderInventoryTest, ModelsRunsAndTimeRangesOfOneKeyAreSeparateFields) {
  auto make = [](const std::string& tag, std::int32_t process, std::int32_t year, std::int32_t run_hour,
                 std::int32_t p2) {
    auto f = field(tag, 0, 61, 1, 0);
    for (auto& o : f) {
      o.process = process;
      o.year = year;
      o.run_hour = run_hour;
      o.p2 = p2;
    }
    return f;
  };
  const auto abc12_6 = make("A", 96, 8, 12, 6), abc12_12 = make("B", 96, 8, 12, 12), abc00_6 = make("C", 96, 8, 0, 6),
             gfa12_6 = make("D", 81, 8, 12, 6), abc1999 = make("E", 96, 99, 12, 6);
  auto other_centre = make("F", 96, 8, 12, 6);
  for (auto& o : other_centre) o.centre = 98;
  Octant again = abc12_6[3];
  again.file = "AGAIN.GRB";
  std::vector<Octant> in;
  for (int k = 0; k < 8; ++k)
    for (const std::vector<Octant>* f :
         {&abc1999, &abc00_6, &abc12_12, &std::as_const(other_centre), &abc12_6, &gfa12_6})
      in.push_back((*f)[static_cast<size_t>(7 - k)]);
  in.push_back(again);
  SortRun run = sort(in);
  EXPECT_EQ(run.outcome.groups, 6);
  EXPECT_EQ(run.sorted, groups_of(gfa12_6) + groups_of(abc12_6) + groups_of(abc12_12) + groups_of(other_centre) +
                            groups_of(abc00_6) + groups_of(abc1999) + test::end_marker());
  EXPECT_EQ(run.outcome.duplicates, 1);
  EXPECT_EQ(run.outcome.not_sorted, 0);
  // The duplicate is named with the record it repeats (record 29: the
  // first of abc12_6 met, octant L).
  EXPECT_TRUE(has_line(run.log, "  **** INVENTORY RECORD          49 NOT USED - DUPLICATE OF RECORD          29 "
                                "\\NIMBULAR32\\GRIB\\WAFS\\OctantL\\AGAIN.GRB"));
}

TEST(OrderInventoryTest, KeysOutsideTheListsAreNamedInTheLog) {
  const auto f = field("A", 0, 7);
  Octant late{'J', "LATE.GRB"};
  late.hour = 390;
  Octant high{'K', "HIGH.GRB"};
  high.level = 9000;
  Octant param0{'L', "P0.GRB"};
  param0.param = 0;
  Octant off{'I', "OFF.GRB"};
  off.letter = 'H';  // grid 36
  std::vector<Octant> in = f;
  in.insert(in.end(), {late, high, param0, off});
  SortRun run = sort(in);
  EXPECT_EQ(run.sorted, groups_of(f) + test::end_marker());
  EXPECT_EQ(run.outcome.not_sorted, 4);
  EXPECT_TRUE(has_line(run.log, "  **** INVENTORY RECORD           9 NOT SORTED - FHR/PARAM/LTYPE/LEVEL/ENS/GRID ="
                                "         390          11         100         500           0           0           0"
                                "          38 \\NIMBULAR32\\GRIB\\WAFS\\OctantJ\\LATE.GRB"));
  EXPECT_TRUE(has_line(run.log, " TOTAL # OF LEVELS =            1"));
}

TEST(OrderInventoryTest, ListsStopAtTheirCapacityAndTheRestIsNamed) {
  // 101 forecast hours, one octant each: the list holds 100 of them.
  std::vector<Octant> in;
  for (int h = 0; h <= 100; ++h) {
    Octant o{'I', "H" + std::to_string(h)};
    o.hour = h;
    in.push_back(o);
  }
  SortRun run = sort(in);
  EXPECT_EQ(run.outcome.groups, 100);
  EXPECT_EQ(run.outcome.not_sorted, 1);
  EXPECT_TRUE(has_line(run.log, " TOTAL # OF FORCAST HOURS =          100"));
  EXPECT_EQ(run.sorted.size(), (800u + 9u) * 168u);
  EXPECT_EQ(run.sorted.substr(99 * 8 * 168, 168), in[99].bytes());
}

TEST(OrderInventoryTest, EnsembleMembersAreSeparateFieldsInMemberOrder) {
  auto m2 = field("M2", 0, 7), m1 = field("M1", 0, 7), control = field("C", 0, 7);
  for (auto& o : m2) o.kens = {1, 3, 2, 1, 255};
  for (auto& o : m1) o.kens = {1, 3, 1, 1, 255};
  std::vector<Octant> in = m2;
  in.insert(in.end(), m1.begin(), m1.end());
  in.insert(in.end(), control.begin(), control.end());
  SortRun run = sort(in);
  // Fields without the extension sort under type, member and product 0.
  EXPECT_EQ(run.sorted, groups_of(control) + groups_of(m1) + groups_of(m2) + test::end_marker());
  for (const char* line : {" TOTAL # OF ENSEMBLE PARAMETERS =           16", " ENS TYPE =            0",
                           " ENS TYPE =            3", " ENS ID =            1", " ENS ID =            2",
                           " ENS PRODUCT ID =            1", " TOTAL # OF ENSEMBLE GRIDS =           16"})
    EXPECT_TRUE(has_line(run.log, line)) << line;
}

TEST(OrderInventoryTest, GroupsRunByHourThenParameterThenLevelTypeThenLevel) {
  std::vector<Octant> in;
  std::vector<std::vector<Octant>> expected;
  for (int h : {12, 0, 6})
    for (int p : {11, 7}) {
      auto f = field("F" + std::to_string(h) + "-" + std::to_string(p) + "-", h, p);
      f.resize(1);
      in.insert(in.end(), f.begin(), f.end());
    }
  Octant upper{'I', "U"}, lower{'I', "L"}, surface{'I', "S"};
  upper.hour = lower.hour = surface.hour = 0;
  upper.param = lower.param = surface.param = 7;
  upper.level = 250;
  surface.ltype = 1;
  surface.level = 0;
  in.insert(in.end(), {upper, lower, surface});
  SortRun run = sort(in);
  auto find = [&](int h, int p) {
    return *std::find_if(in.begin(), in.end(), [&](const Octant& o) {
      return o.hour == h && o.param == p && o.file.rfind("F", 0) == 0;
    });
  };
  // Hour 0, parameter 7: level type 1 first, then type 100 at level 250 and at
  // 500; the record F0-7- has the same key as L and comes first (record order).
  const Octant f0_7 = find(0, 7), f0_11 = find(0, 11), f6_7 = find(6, 7), f6_11 = find(6, 11),
               f12_7 = find(12, 7), f12_11 = find(12, 11);
  EXPECT_EQ(run.sorted, group({&surface}) + group({&upper}) + group({&f0_7}) + group({&f0_11}) + group({&f6_7}) +
                            group({&f6_11}) + group({&f12_7}) + group({&f12_11}) + test::end_marker());
  EXPECT_EQ(run.outcome.duplicates, 1);  // L after F0-7- in slot I
}

// The sort holds a record by its key and number and reads it again when it
// writes it: with the records as the pass writes them (each octant's file in
// turn, the fields in file order), more of them than one read of the work
// inventory takes, every group holds the records' own bytes.
TEST(OrderInventoryTest, ManyRecordsAreReadAgainWhereTheyStand) {
  std::vector<std::vector<Octant>> fields;
  for (int h = 0; h < 8; ++h)
    for (int p : {11, 7, 52, 33, 1})
      fields.push_back(field("F" + std::to_string(h) + "-" + std::to_string(p) + "-", 3 * h, p, 100, 500 - 50 * h));
  std::vector<Octant> in;
  for (std::size_t k = 0; k < 8; ++k)
    for (const auto& f : fields) in.push_back(f[k]);
  ASSERT_EQ(in.size(), 320u);
  SortRun run = sort(in);
  std::string expected;
  for (int h = 0; h < 8; ++h)
    for (int p : {1, 7, 11, 33, 52}) {
      const auto& f = *std::find_if(fields.begin(), fields.end(), [&](const std::vector<Octant>& f) {
        return f[0].hour == 3 * h && f[0].param == p;
      });
      expected += groups_of(f);
    }
  EXPECT_EQ(run.outcome.groups, 40);
  EXPECT_EQ(run.sorted, expected + test::end_marker());
}

// Key values at both ends of their candidates keep their order and never
// meet another key: each is a field of its own.
TEST(OrderInventoryTest, KeysAtTheEndsOfTheirCandidatesSortInOrder) {
  struct Key {
    std::int32_t hour, param, ltype, level;
    std::array<std::int32_t, 5> kens;
  };
  // In ascending order.
  const std::vector<Key> keys = {
      {0, 1, 0, 0, {1, 0, 0, 0, 0}},         {0, 1, 0, 0, {1, 0, 0, 12, 0}},     {0, 1, 0, 0, {1, 0, 20, 0, 0}},
      {0, 1, 0, 0, {1, 5, 0, 0, 0}},         {0, 1, 0, 8000, {1, 0, 0, 0, 0}},   {0, 1, 1000, 0, {1, 0, 0, 0, 0}},
      {0, 256, 0, 0, {1, 0, 0, 0, 0}},       {384, 1, 0, 0, {1, 0, 0, 0, 0}},    {384, 256, 1000, 8000, {1, 5, 20, 12, 0}},
  };
  std::vector<Octant> in;
  for (std::size_t i = keys.size(); i-- > 0;) {
    Octant o{'K', "K" + std::to_string(i)};
    o.hour = keys[i].hour;
    o.param = keys[i].param;
    o.ltype = keys[i].ltype;
    o.level = keys[i].level;
    o.kens = keys[i].kens;
    in.push_back(o);
  }
  SortRun run = sort(in);
  std::string expected;
  for (std::size_t i = in.size(); i-- > 0;) expected += group({&in[i]});
  EXPECT_EQ(run.outcome.not_sorted, 0);
  EXPECT_EQ(run.outcome.duplicates, 0);
  EXPECT_EQ(run.sorted, expected + test::end_marker());
}

// Without a record of KENS(1) = 1 the ensemble words are not keys: a record
// whose words lie outside their candidates is sorted all the same. With one,
// that record is named as not sorted.
TEST(OrderInventoryTest, EnsembleWordsOutsideTheirCandidatesMatterOnlyWithEnsembles) {
  Octant odd{'I', "ODD.GRB"};
  odd.kens = {0, 9, 30, 40, 0};
  Octant plain{'J', "PLAIN.GRB"};
  SortRun without = sort({odd, plain});
  EXPECT_EQ(without.outcome.not_sorted, 0);
  EXPECT_EQ(without.outcome.groups, 2);  // the words still tell the two fields apart
  Octant member{'K', "MEMBER.GRB"};
  member.kens = {1, 3, 1, 1, 255};
  SortRun with = sort({odd, plain, member});
  EXPECT_EQ(with.outcome.not_sorted, 1);
  EXPECT_TRUE(has_line(with.log, "  **** INVENTORY RECORD           1 NOT SORTED - FHR/PARAM/LTYPE/LEVEL/ENS/GRID ="
                                 "           0          11         100         500           9          30          40"
                                 "          37 \\NIMBULAR32\\GRIB\\WAFS\\OctantI\\ODD.GRB"));
  EXPECT_EQ(with.sorted, group({&plain}) + group({&member}) + test::end_marker());
}

TEST(OrderInventoryTest, EmptyInventoryGivesOnlyTheEndMarker) {
  SortRun run = sort({});
  EXPECT_EQ(run.outcome.status, SortStatus::Sorted);
  EXPECT_EQ(run.sorted, test::end_marker());
  EXPECT_TRUE(has_line(run.con, " TOTAL RECORDS SORTED =            0"));
  EXPECT_FALSE(run.work_left);
}

TEST(OrderInventoryTest, ShortWorkInventoryIsReportedAndWhatIsThereIsSorted) {
  const auto f = field("A", 0, 7);
  test::ScratchDir dir;
  dir.enter();
  std::string bytes;
  for (const auto& r : f) bytes += r.bytes();
  dir.write("GRIBDATATMP.INV", bytes);  // eight records, no end marker
  CaptureSink con, log;
  SortOutcome outcome = ORDERINVENTORY(10, Io{con, log});
  EXPECT_EQ(outcome.status, SortStatus::WorkInventoryShort);
  EXPECT_EQ(dir.read("GRIBDATA.INV"), groups_of(f) + test::end_marker());
  EXPECT_TRUE(has_line(con.lines(), "  **** GRIBDATATMP.INV HOLDS ONLY           8 OF          10 INVENTORY RECORDS"));
  EXPECT_TRUE(dir.exists("GRIBDATATMP.INV"));
}

TEST(OrderInventoryTest, SortedInventoryThatCannotBeOpenedIsReported) {
  test::ScratchDir dir;
  dir.enter();
  std::filesystem::create_directory(dir.path() / "GRIBDATA.INV");
  CaptureSink con, log;
  SortOutcome outcome = ORDERINVENTORY(0, Io{con, log});
  EXPECT_EQ(outcome.status, SortStatus::SortedInventoryNotOpened);
  EXPECT_EQ(con.lines(), (std::vector<std::string>{" SORTING GRIB INVENTORY ",
                                                   "  **** WORK FILE NOT OPENED: GRIBDATA.INV"}));
}

}  // namespace
}  // namespace ingest
