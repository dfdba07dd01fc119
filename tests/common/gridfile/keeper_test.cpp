#include "gridfile/keeper.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <filesystem>
#include <string>
#include <vector>

#include "console/stop.hpp"
#include "gridfile/pack_ahead.hpp"
#include "reference_reader.hpp"
#include "store_fixture.hpp"

namespace ingest {
namespace {

using test::StoreFixture;

// "OUT.DAT", then "OUTA.DAT" .. "OUTY.DAT" for the retry letters.
std::string lettered(int letter) {
  return letter == 0 ? std::string("OUT.DAT") : "OUT" + std::string(1, char('A' + letter - 1)) + ".DAT";
}

const KeeperForm kForm{&kDefaultStore, 7'500'000, 12, true, " ... TRYING OUTPUT FILE= ", " ", false, {}};

TEST(GridFileKeeperTest, AFileThatDoesNotFitIsPassedByTheNextLetterAndLeftAlone) {
  StoreFixture f;
  // A file of the plain name for another tag.
  f.create("OUT.DAT", 2, 2, test::make_header(2, 2, "XYZA"));
  f.add(2, 2, 2, 1.0f);
  ADDINV(f.file, f.inventory, f.io());
  f.file.close();
  const std::string before = f.dir.read("OUT.DAT");
  f.con.clear();
  f.log.clear();

  GridFileKeeper keeper(kForm, f.con, f.log, f.io());
  ASSERT_EQ(keeper.open(lettered, "", test::make_header(2, 2), grid_geometry(4)), KeeperOpen::created);
  EXPECT_EQ(keeper.name(), "OUTA.DAT");
  EXPECT_EQ(keeper.path(), "OUTA.DAT");
  EXPECT_EQ(f.con.lines(), (std::vector<std::string>{"  FILE ALREADY EXISTS WITH DIFFERENT MODEL SPECS",
                                                     " ***** ... TRYING OUTPUT FILE NAME >> OUTA.DAT"}));
  // The messages are list-directed lines (a leading blank); the log's path
  // field is 12 characters wide here.
  EXPECT_EQ(f.log.lines(), (std::vector<std::string>{"  FILE ALREADY EXISTS WITH DIFFERENT MODEL SPECS",
                                                     " ... TRYING OUTPUT FILE= OUTA.DAT    "}));
  EXPECT_TRUE(f.dir.read("OUT.DAT") == before);
  // The letter belongs to the file it was found for: the same name keeps
  // it, another name has none.
  EXPECT_EQ(keeper.current_name(lettered), "OUTA.DAT");
  EXPECT_EQ(keeper.current_name([](int letter) { return "NEW" + lettered(letter); }), "NEWOUT.DAT");

  // Finished, the file holds its grid; the letter is forgotten.
  std::vector<float> grid{1, 2, 3, 4};
  (void)keeper.add_grid(grid, 2, 2, 1.0f, make_name4("TMPK"), make_name4("0500"), 6);
  keeper.finish();
  EXPECT_EQ(keeper.current_name(lettered), "OUT.DAT");
  const std::vector<HourGrids> hours = keeper.grids_by_hour(720);
  ASSERT_EQ(hours.size(), 1u);
  EXPECT_EQ(hours[0].fhour, 6);
  ASSERT_EQ(hours[0].entries.size(), 1u);
  EXPECT_EQ(hours[0].entries[0].pname, make_name4("TMPK"));
}

// The keeper knows its file's state: a new file is created at its first
// grid, which it reports as the file's first; it holds grids not yet
// indexed until it is finished, and is finished with the file's own tag and
// grid description: those it was opened with until a field notes its own,
// whatever file was finished before.
TEST(GridFileKeeperTest, AFileIsCreatedAtItsFirstGridAndFinishedWithItsOwnHeader) {
  StoreFixture f;
  GridFileKeeper keeper(kForm, f.con, f.log, f.io());
  const auto name = [](const char* plain) { return [plain](int) { return std::string(plain); }; };
  std::vector<float> grid{1, 2, 3, 4};
  const auto add = [&](const char* pname) {
    return keeper.add_grid(grid, 2, 2, 1.0f, make_name4(pname), make_name4("0500"), 6);
  };

  // A first file, whose last field noted another tag and description.
  ASSERT_EQ(keeper.open(name("ONE.DAT"), "", test::make_header(2, 2, "ONEA"), grid_geometry(4)), KeeperOpen::created);
  EXPECT_FALSE(keeper.holds_unindexed());
  EXPECT_FALSE(f.dir.exists("ONE.DAT"));
  EXPECT_TRUE(add("TMPK").first_in_file);
  EXPECT_TRUE(f.dir.exists("ONE.DAT"));
  EXPECT_TRUE(keeper.holds_unindexed());
  EXPECT_FALSE(add("HGHT").first_in_file);
  EXPECT_TRUE(keeper.holds_grid(make_name4("HGHT"), make_name4("0500"), 6));
  EXPECT_FALSE(keeper.holds_grid(make_name4("HGHT"), make_name4("0500"), 12));
  GridFileHeader noted = test::make_header(2, 2, "ONEB");
  noted.gds(4) = 30000;
  keeper.note_grid(noted.tag, noted.kgds);
  keeper.finish();
  EXPECT_FALSE(keeper.holds_unindexed());

  // A second file, finished before any field noted its grid.
  GridFileHeader second = test::make_header(2, 2, "TWOA");
  second.gds(4) = 40000;
  ASSERT_EQ(keeper.open(name("TWO.DAT"), "", second, grid_geometry(4)), KeeperOpen::created);
  EXPECT_TRUE(add("TMPK").first_in_file);
  keeper.finish();

  const test::RefGridFile one(f.dir.read("ONE.DAT")), two(f.dir.read("TWO.DAT"));
  EXPECT_EQ(one.header().tag, "ONEB");
  EXPECT_EQ(one.header().kgds[3], 30000);
  EXPECT_EQ(two.header().tag, "TWOA");
  EXPECT_EQ(two.header().kgds[3], 40000);
  EXPECT_EQ(two.header().kgds[99], 77);

  // A file re-opened holds grids already: the next one is not its first.
  ASSERT_EQ(keeper.open(name("TWO.DAT"), "", second, grid_geometry(4)), KeeperOpen::reopened);
  EXPECT_TRUE(keeper.holds_unindexed());
  EXPECT_FALSE(add("HGHT").first_in_file);
  keeper.finish();
}

// A new file that cannot be created at its first grid stops the run with
// the form's stop text, after the line naming the status and the path.
TEST(GridFileKeeperTest, ANewFileThatCannotBeCreatedStopsTheRun) {
  struct Case {
    std::optional<std::string_view> stop_text;
    bool trimmed;
    std::string path_shown;
  };
  for (const Case& c : {Case{" ", false, "NOFOLDER/OUT.DAT  "}, Case{std::nullopt, true, "NOFOLDER/OUT.DAT"}}) {
    StoreFixture f;
    KeeperForm form = kForm;
    form.open_error_stop_text = c.stop_text;
    form.open_error_path_trimmed = c.trimmed;
    GridFileKeeper keeper(form, f.con, f.log, f.io());
    ASSERT_EQ(keeper.open([](int) { return std::string("OUT.DAT  "); }, "NOFOLDER/", test::make_header(2, 2),
                          grid_geometry(4)),
              KeeperOpen::created);
    f.con.clear();
    f.log.clear();
    std::vector<float> grid{1, 2, 3, 4};
    try {
      (void)keeper.add_grid(grid, 2, 2, 1.0f, make_name4("TMPK"), make_name4("0500"), 6);
      ADD_FAILURE() << "no stop";
    } catch (const ProgramStop& stop) {
      EXPECT_EQ(stop.text, c.stop_text ? std::optional<std::string>(std::string(*c.stop_text)) : std::nullopt);
      EXPECT_EQ(stop.exit_status, exit_status::kFatalStop);
    }
    ASSERT_EQ(f.con.lines().size(), 1u);
    EXPECT_TRUE(f.con.lines()[0].starts_with(" FILE OPEN ERROR:  ERROR,FILE=")) << f.con.lines()[0];
    EXPECT_TRUE(f.con.lines()[0].ends_with(c.path_shown)) << f.con.lines()[0];
    EXPECT_EQ(f.log.lines(), f.con.lines());
    EXPECT_FALSE(keeper.holds_unindexed());
  }
}

// A grid packed ahead for the values as they stand goes into the file as
// packing them would put it (the same file and lines), and the values are
// left as given: the caller does not read them after. A packing that does
// not stand for them (another scale here) is not taken: the values are
// packed, and scaled in place as WRTGRD leaves them.
TEST(GridFileKeeperTest, AGridPackedAheadIsWrittenAsItsValuesWouldBe) {
  const std::vector<float> given{1.5f, 2.0f, -3.25f, 4.0f, 0.5f, 6.0f};
  const float scale = 10.0f;
  const auto run = [&](const PackedGrid* packed, std::vector<float>& values) {
    StoreFixture f;
    GridFileKeeper keeper(kForm, f.con, f.log, f.io());
    EXPECT_EQ(keeper.open([](int) { return std::string("P.DAT"); }, "", test::make_header(3, 2), grid_geometry(6)),
              KeeperOpen::created);
    (void)keeper.add_grid(values, 3, 2, scale, make_name4("TMPK"), make_name4("0500"), 6, packed);
    keeper.finish();
    return std::pair{f.dir.read("P.DAT"), f.log.lines()};
  };
  std::vector<float> plain = given;
  const auto want = run(nullptr, plain);
  const std::int32_t recl = grid_geometry(6).recl;
  const std::optional<PackedGrid> packed = pack_grid(given, 3, 2, scale, kDefaultStore.packing_step, recl);
  ASSERT_TRUE(packed.has_value());
  std::vector<float> ahead = given;
  EXPECT_EQ(run(&*packed, ahead), want);
  EXPECT_EQ(ahead, given);
  const std::optional<PackedGrid> other = pack_grid(given, 3, 2, 1.0f, kDefaultStore.packing_step, recl);
  std::vector<float> repacked = given;
  EXPECT_EQ(run(&*other, repacked), want);
  EXPECT_EQ(repacked, plain);
}

// A letter found for one name is not carried to another: when a file opened
// under a letter is left before anything is written to it, the next name's
// search starts again at "A".
TEST(GridFileKeeperTest, TheSearchForAnotherNameStartsAtTheFirstLetter) {
  StoreFixture f;
  for (const char* name : {"OUT.DAT", "OUTA.DAT", "NEWOUT.DAT"}) std::filesystem::create_directory(f.dir.path() / name);
  GridFileKeeper keeper(kForm, f.con, f.log, f.io());
  ASSERT_EQ(keeper.open(lettered, "", test::make_header(2, 2), grid_geometry(4)), KeeperOpen::created);
  EXPECT_EQ(keeper.name(), "OUTB.DAT");
  const auto other = [](int letter) { return "NEW" + lettered(letter); };
  ASSERT_EQ(keeper.open(other, "", test::make_header(2, 2), grid_geometry(4)), KeeperOpen::created);
  EXPECT_EQ(keeper.name(), "NEWOUTA.DAT");
}

TEST(GridFileKeeperTest, NoLetterLeftWhenEveryNameIsTaken) {
  StoreFixture f;
  // Folders of every name: nothing FEXIST can use, never overwritten.
  for (int letter = 0; letter <= 25; ++letter) std::filesystem::create_directory(f.dir.path() / lettered(letter));
  GridFileKeeper keeper(kForm, f.con, f.log, f.io());
  EXPECT_EQ(keeper.open(lettered, "", test::make_header(2, 2), grid_geometry(4)), KeeperOpen::no_unique_name);
  const std::vector<std::string> con = f.con.lines();
  ASSERT_FALSE(con.empty());
  EXPECT_EQ(con.back(), "  UNIQUE FILE NAME NOT AVAILABLE - DELETE FILES");
  EXPECT_EQ(std::count(con.begin(), con.end(), "  FILE ALREADY EXISTS WITH DIFFERENT MODEL SPECS"), 26);
  EXPECT_EQ(std::count(con.begin(), con.end(), " ***** ... TRYING OUTPUT FILE NAME >> OUTY.DAT"), 1);
}

}  // namespace
}  // namespace ingest
