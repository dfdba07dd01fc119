// TEMBRIAL32 over several runs and files: re-running the same input, adding
// fields to an existing file across an index block, files that exist under
// the name wanted and do not fit, and ensemble members.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <tuple>

#include "ingest_run.hpp"

namespace ingest::test {
namespace {

const std::string kGrid = latlon_rules(10, 6, 55, 0, 50, 9, 1, 1);
// A grid of 11 x 7 points from south to north.
const std::string kGridSouthUp = latlon_rules(11, 7, -40, 100, -34, 110, 1, 1);

long count(const std::vector<std::string>& lines, const std::string& line) {
  return std::count(lines.begin(), lines.end(), line);
}

// The fields stored by a run, as "name level hour" from the console.
std::vector<std::string> stored_fields(const std::vector<std::string>& con) {
  std::vector<std::string> out;
  for (const auto& l : con)
    if (l.starts_with(" --- ADDING GRID->") && l.substr(30, 4) != "0000") out.push_back(l.substr(26, 8) + l.substr(49, 3));
  return out;
}

const std::string kReopened = "  EXISTING OUTPUT FILE RE-OPENED";
const std::string kAlready = "  GRID ALREADY IN OUTPUT FILE - NOT PROCESSED";
const std::string kMisfit = "  FILE ALREADY EXISTS WITH DIFFERENT MODEL SPECS";
const std::string kNoErrors = "  TOTAL INGEST ERRORS =           0";

TEST(OutputRunsTest, RerunRefusesEveryFieldAndLeavesTheFilesAsTheyWere) {
  Installation inst;
  EcCodes& ec = inst.eccodes();
  // The 12 UTC run in GRIB1 on a grid from south to north (whose header
  // holds the latitudes exchanged), the 00 UTC run in GRIB2.
  inst.add_input("RUN12.GRB1",
                 ec.make("GRIB1.tmpl", grib1_rules(FieldCode{.param1 = 11, .values = ramp(11, 7, 250)}, kGridSouthUp) +
                                           grib1_rules(FieldCode{.param1 = 7, .values = ramp(11, 7, 5000)}, kGridSouthUp)));
  inst.add_input("RUN00.GRB2", ec.make("GRIB2.tmpl", grib2_rules(FieldCode{.category = 0, .number = 0,
                                                                           .values = ramp(10, 6, 250),
                                                                           .extra2 = "set dataTime = 0;"},
                                                                 kGrid)));
  ASSERT_EQ(inst.run().exit_status, 0);
  EXPECT_EQ(inst.outputs(), (std::vector<std::string>{"JAN050800.GFS255", "JAN050812.GFS255"}));
  EXPECT_EQ(stored_fields(inst.console()), (std::vector<std::string>{"TMPK 500  6", "TMPK 500  6", "HGHT 500  6"}));
  const auto first = inst.snapshot();

  ASSERT_EQ(inst.run().exit_status, 0);
  const auto con = inst.console();
  EXPECT_EQ(count(con, kReopened), 2);
  EXPECT_EQ(count(con, kAlready), 3);
  EXPECT_EQ(count(con, kMisfit), 0);
  EXPECT_EQ(count(con, kNoErrors), 1);
  EXPECT_TRUE(stored_fields(con).empty());
  EXPECT_TRUE(inst.snapshot() == first) << "a re-run changed the files";
}

TEST(OutputRunsTest, SecondRunAddsFieldsAcrossAnIndexBlock) {
  Installation inst;
  EcCodes& ec = inst.eccodes();
  auto hours = [&](int from, int to) {
    std::string rules;
    for (int h = from; h <= to; ++h) rules += grib1_rules(FieldCode{.fhour = h, .values = ramp(10, 6, 200 + h)}, kGrid);
    return ec.make("GRIB1.tmpl", rules);
  };
  // Run 1: hours 1 to 140, with the masks and geometry grids slots 2 to 150.
  inst.add_input("PART1.GRB", hours(1, 140));
  ASSERT_EQ(inst.run().exit_status, 0);
  const std::string before = inst.output("JAN050812.GFS255");
  ASSERT_EQ(before.size(), 150u * 2012u);

  // Run 2: hours 141 to 160 go to slots 151 to 157 and, past the second
  // block's index slot 158 (record 158), to slots 159 to 171.
  inst.remove_inputs();
  inst.add_input("PART2.GRB", hours(141, 160));
  ASSERT_EQ(inst.run().exit_status, 0);
  const auto con = inst.console();
  EXPECT_EQ(count(con, kReopened), 1);
  EXPECT_EQ(count(con, kNoErrors), 1);
  EXPECT_EQ(count(con, " --- ADDING GRID->    157 TMPK 500 2008  1  5 12 147     157"), 1);
  EXPECT_EQ(count(con, " --- ADDING GRID->    159 TMPK 500 2008  1  5 12 148     159"), 1);
  EXPECT_EQ(count(con, " --- ADDING GRID->    171 TMPK 500 2008  1  5 12 160     171"), 1);

  const std::string after = inst.output("JAN050812.GFS255");
  ASSERT_EQ(after.size(), 171u * 2012u);
  // The grids of run 1 are untouched; only the index record changed.
  EXPECT_TRUE(after.compare(2012, before.size() - 2012, before, 2012) == 0);
  RefGridFile file(after);
  EXPECT_EQ(file.header().last_record, 171);
  EXPECT_EQ(file.index_record(2), 158);
  const RefHeader second = file.block_header(2);
  EXPECT_EQ(second.tag, "GFSZ");
  EXPECT_EQ(second.last_record, 171);
  EXPECT_EQ(file.record(158).substr(432, 10), "GFSZ      ");
  // Every hour once, in slot order, with its values.
  const auto grids = stored_grids(file);
  std::vector<int> fields;
  for (const auto& g : grids)
    if (g.pname == "TMPK") {
      fields.push_back(g.fhour);
      const double step = (double(g.grid.grx) - double(g.grid.grn)) / 178.0;
      EXPECT_NEAR(g.grid.values[0], 200 + g.fhour + 50, step / 2 + 1e-3) << "hour " << g.fhour;
    }
  std::vector<int> want(160);
  for (int h = 1; h <= 160; ++h) want[static_cast<std::size_t>(h - 1)] = h;
  EXPECT_EQ(fields, want);
  EXPECT_EQ(grids.size(), 169u);
}

struct MisfitCase {
  const char* name;
  std::function<std::string(Installation&)> existing;  // bytes of JAN050812.GFS255 before the run
};

TEST(OutputRunsTest, AFileThatDoesNotFitGetsTheNextLetterAndIsLeftAlone) {
  const MisfitCase cases[] = {
      {"a GridFile of another grid",
       [](Installation& inst) {
         inst.add_input("OTHER.GRB", inst.eccodes().make("GRIB1.tmpl", grib1_rules(FieldCode{.values = ramp(11, 7, 0)},
                                                                                   kGridSouthUp)));
         inst.run();
         inst.remove_inputs();
         return inst.output("JAN050812.GFS255");
       }},
      {"a file too short for a header", [](Installation&) { return std::string(100, 'x'); }},
      {"an empty file", [](Installation&) { return std::string(); }},
      {"a file of the older layout",
       [](Installation&) {
         std::string old(2 * 2012, '\0');
         old.replace(36, 4, "MSG0");
         return old;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Installation inst;
    const std::string existing = c.existing(inst);
    inst.add_input("FIELDS.GRB",
                   inst.eccodes().make("GRIB1.tmpl", grib1_rules(FieldCode{.values = ramp(10, 6, 0)}, kGrid) +
                                                         grib1_rules(FieldCode{.param1 = 7, .values = ramp(10, 6, 9)}, kGrid) +
                                                         grib1_rules(FieldCode{.values = ramp(10, 6, 0),
                                                                               .extra1 = "set dataTime = 0;"},
                                                                     kGrid)));
    {
      std::ofstream out(inst.path() / "GRIDDATA" / "JAN050812.GFS255", std::ios::binary | std::ios::trunc);
      out.write(existing.data(), static_cast<std::streamsize>(existing.size()));
    }
    ASSERT_EQ(inst.run().exit_status, 0) << inst.result().out;
    const auto con = inst.console();
    const std::vector<std::string> want = {" *****  OUTPUT FILE NAME >> JAN050812.GFS255         ", kMisfit,
                                           " ***** ... TRYING OUTPUT FILE NAME >> JAN0A0812.GFS255         "};
    auto at = std::search(con.begin(), con.end(), want.begin(), want.end());
    EXPECT_NE(at, con.end());
    const auto log = inst.log();
    EXPECT_EQ(count(log, "  ... TRYING OUTPUT FILE= GRIDDATA\\JAN0A0812.GFS255" + std::string(25, ' ')), 1);
    // Both fields of the 12 UTC run in the lettered file; the 00 UTC run,
    // after that file is finished, without a letter.
    EXPECT_EQ(inst.outputs(),
              (std::vector<std::string>{"JAN050800.GFS255", "JAN050812.GFS255", "JAN0A0812.GFS255"}));
    EXPECT_EQ(count(con, " ***** NEW OUTPUT FILE NAME >> JAN050800.GFS255         "), 1);
    EXPECT_EQ(stored_fields(con), (std::vector<std::string>{"TMPK 500  6", "HGHT 500  6", "TMPK 500  6"}));
    EXPECT_TRUE(inst.output("JAN050812.GFS255") == existing) << "the file that did not fit was changed";
    EXPECT_EQ(count(con, kNoErrors), 1);
  }
}

// The letter replaces the second digit of the day: a field of the next day
// must not be taken for the lettered file of the day before.
TEST(OutputRunsTest, TheLetteredFileIsNotTakenForTheNextDay) {
  Installation inst;
  {
    std::ofstream out(inst.path() / "GRIDDATA" / "JAN050812.GFS255", std::ios::binary);
    out << std::string(100, 'x');
  }
  inst.add_input("TWO_DAYS.GRB",
                 inst.eccodes().make("GRIB1.tmpl", grib1_rules(FieldCode{.values = ramp(10, 6, 0)}, kGrid) +
                                                       grib1_rules(FieldCode{.fhour = 12, .values = ramp(10, 6, 5),
                                                                             .extra1 = "set dataDate = 20080106;"},
                                                                   kGrid)));
  ASSERT_EQ(inst.run().exit_status, 0);
  EXPECT_EQ(inst.outputs(), (std::vector<std::string>{"JAN050812.GFS255", "JAN060812.GFS255", "JAN0A0812.GFS255"}));
  for (const auto& [name, day, hour] : {std::tuple{"JAN0A0812.GFS255", 5, 6}, std::tuple{"JAN060812.GFS255", 6, 12}}) {
    SCOPED_TRACE(name);
    if (!inst.snapshot().contains(name)) continue;
    RefGridFile file(inst.output(name));
    EXPECT_EQ(file.header().day, day);
    std::vector<int> hours;
    for (const auto& g : stored_grids(file))
      if (g.pname == "TMPK") hours.push_back(g.fhour);
    EXPECT_EQ(hours, std::vector<int>{hour});
  }
  EXPECT_EQ(count(inst.console(), " ***** NEW OUTPUT FILE NAME >> JAN060812.GFS255         "), 1);
}

// Every name of the 6 January run taken by files that do not fit: the run
// stops, after finishing the file of the 5 January run.
TEST(OutputRunsTest, NoFreeLetterStopsTheRunAfterFinishingTheOpenFile) {
  Installation inst;
  std::map<std::string, std::string> taken;
  for (char letter = '6'; letter <= 'Y'; letter = letter == '6' ? 'A' : static_cast<char>(letter + 1)) {
    const std::string name = std::string("JAN0") + letter + "0812.GFS255";
    std::ofstream(inst.path() / "GRIDDATA" / name, std::ios::binary) << std::string(100, letter);
    taken[name] = std::string(100, letter);
  }
  ASSERT_EQ(taken.size(), 26u);
  inst.add_input("TWO_DAYS.GRB",
                 inst.eccodes().make("GRIB1.tmpl", grib1_rules(FieldCode{.values = ramp(10, 6, 0)}, kGrid) +
                                                       grib1_rules(FieldCode{.values = ramp(10, 6, 5),
                                                                             .extra1 = "set dataDate = 20080106;"},
                                                                   kGrid)));
  EXPECT_EQ(inst.run().exit_status, 1);
  const auto con = inst.console();
  EXPECT_EQ(count(con, kMisfit), 26);
  EXPECT_EQ(count(con, " ***** ... TRYING OUTPUT FILE NAME >> JAN0Y0812.GFS255         "), 1);
  ASSERT_GE(con.size(), 2u);
  EXPECT_EQ(con[con.size() - 2], "  UNIQUE FILE NAME NOT AVAILABLE - DELETE FILES");
  EXPECT_EQ(con.back(), "Stop - Program terminated.");
  EXPECT_EQ(inst.log().back(), "  UNIQUE FILE NAME NOT AVAILABLE - DELETE FILES");
  // The 5 January file was finished with its index; the others are as they were.
  RefGridFile file(inst.output("JAN050812.GFS255"));
  EXPECT_EQ(file.header().last_record, 11);
  EXPECT_EQ(stored_grids(file).size(), 10u);
  for (const auto& [name, bytes] : taken) EXPECT_TRUE(inst.output(name) == bytes) << name;
}

// An output file that cannot be created (the output folder is a file): the
// run stops with the open error and a stop text of one blank.
TEST(OutputRunsTest, AFileThatCannotBeCreatedStopsTheRun) {
  Installation inst;
  std::filesystem::remove_all(inst.path() / "GRIDDATA");
  std::ofstream(inst.path() / "GRIDDATA") << "not a folder";
  inst.add_input("FIELD.GRB", inst.eccodes().make("GRIB1.tmpl", grib1_rules(FieldCode{.values = ramp(10, 6, 0)}, kGrid)));
  EXPECT_EQ(inst.run().exit_status, 1);
  const std::string error = " FILE OPEN ERROR:  ERROR,FILE=          30 GRIDDATA\\JAN050812.GFS255         ";
  const auto con = inst.console();
  ASSERT_GE(con.size(), 2u);
  EXPECT_EQ(con[con.size() - 2], error);
  EXPECT_EQ(con.back(), " ");
  EXPECT_EQ(inst.log().back(), error);
}

TEST(OutputRunsTest, SecondMisfitLetterAndReopeningTheLetteredFile) {
  Installation inst;
  EcCodes& ec = inst.eccodes();
  // JAN050812.GFS255 and JAN0A0812.GFS255 hold two other grids: the field
  // goes to JAN0B0812.GFS255; the next run finds that file under the same
  // letter.
  for (const std::string& grid : {kGridSouthUp, latlon_rules(12, 5, 60, 10, 56, 21, 1, 1)}) {
    inst.remove_inputs();
    inst.add_input("OTHER.GRB", ec.make("GRIB1.tmpl", grib1_rules(FieldCode{.values = grid == kGridSouthUp
                                                                                          ? ramp(11, 7, 0)
                                                                                          : ramp(12, 5, 0)},
                                                                  grid)));
    ASSERT_EQ(inst.run().exit_status, 0);
  }
  ASSERT_EQ(inst.outputs(), (std::vector<std::string>{"JAN050812.GFS255", "JAN0A0812.GFS255"}));
  inst.remove_inputs();
  inst.add_input("FIELD.GRB", ec.make("GRIB1.tmpl", grib1_rules(FieldCode{.values = ramp(10, 6, 0)}, kGrid)));
  ASSERT_EQ(inst.run().exit_status, 0);
  EXPECT_EQ(count(inst.console(), " ***** ... TRYING OUTPUT FILE NAME >> JAN0B0812.GFS255         "), 1);
  EXPECT_EQ(inst.outputs().back(), "JAN0B0812.GFS255");
  const auto files = inst.snapshot();
  ASSERT_EQ(inst.run().exit_status, 0);
  EXPECT_EQ(count(inst.console(), kMisfit), 2);
  EXPECT_EQ(count(inst.console(), kReopened), 1);
  EXPECT_EQ(count(inst.console(), kAlready), 1);
  EXPECT_TRUE(inst.snapshot() == files);
}

// A GRIB2 message that gives no field (of another discipline) between two
// fields of one file: the file keeps its grid, is not finished under an
// empty grid description and is not taken for another file's.
TEST(OutputRunsTest, AMessageWithoutAFieldLeavesTheFileInUseAlone) {
  Installation inst;
  EcCodes& ec = inst.eccodes();
  const std::string waves =
      grib2_rules(FieldCode{.values = ramp(10, 6, 1),
                            .extra2 = "set discipline = 10; set parameterCategory = 0; set parameterNumber = 3;"},
                  kGrid);
  inst.add_input("FIELDS.GRB",
                 ec.make("GRIB2.tmpl", grib2_rules(FieldCode{.category = 0, .number = 0, .values = ramp(10, 6, 250)},
                                                   kGrid)) +
                     ec.make("GRIB2.tmpl", waves) +
                     ec.make("GRIB1.tmpl", grib1_rules(FieldCode{.param1 = 7, .values = ramp(10, 6, 5000)}, kGrid)) +
                     ec.make("GRIB2.tmpl", waves));
  ASSERT_EQ(inst.run().exit_status, 0);
  EXPECT_EQ(inst.outputs(), std::vector<std::string>{"JAN050812.GFS255"});
  const auto con = inst.console();
  EXPECT_EQ(count(con, kMisfit), 0);
  EXPECT_EQ(count(con, " ---------------"), 1);
  EXPECT_EQ(stored_fields(con), (std::vector<std::string>{"TMPK 500  6", "HGHT 500  6"}));
  EXPECT_EQ(count(con, kNoErrors), 1);
  RefGridFile file(inst.output("JAN050812.GFS255"));
  EXPECT_EQ(file.header().kgds[0], 0);
  EXPECT_EQ(file.header().kgds[1], 10);
  EXPECT_EQ(file.header().kgds[2], 6);
  EXPECT_EQ(file.header().tag, "GFSZ");
  // The second run finds the file again.
  const auto files = inst.snapshot();
  ASSERT_EQ(inst.run().exit_status, 0);
  EXPECT_EQ(count(inst.console(), kAlready), 2);
  EXPECT_TRUE(inst.snapshot() == files);
}

// Ensemble members by KENS (GRIB1 extension, GRIB2 template 4.1) and by the
// input file's name; a deterministic field after members.
TEST(OutputRunsTest, EnsembleMembersGoToLabelledFilesAndOthersToThePlainFile) {
  Installation inst;
  EcCodes& ec = inst.eccodes();
  auto member1 = [&](int type, int id, int product, int hour) {
    return grib1_rules(FieldCode{.fhour = hour,
                                 .values = ramp(10, 6, 100 * type + id),
                                 .extra1 = "set subCentre = 2; set setLocalDefinition = 1; set localDefinitionNumber = 1;\n"
                                           "set type = " + std::to_string(type) + "; set identificationNumber = " +
                                           std::to_string(id) + "; set productIdentifier = " + std::to_string(product) +
                                           "; set spatialSmoothingOfProduct = 255;"},
                       kGrid);
  };
  const std::string plain1 = grib1_rules(FieldCode{.fhour = 6, .values = ramp(10, 6, 0)}, kGrid);
  inst.add_input("A_MEMBERS.GRB1", ec.make("GRIB1.tmpl", member1(3, 1, 1, 6) + member1(3, 2, 1, 6) +
                                                             member1(2, 1, 2, 6) + member1(1, 1, 1, 6) + plain1));
  // KENS without type or member: the name says positive member 3.
  inst.add_input("B_gfs.ens.p03.grb", ec.make("GRIB1.tmpl", member1(0, 0, 1, 12)));
  // GRIB2: a positively perturbed member 5 (product code from the last
  // member that set one), then a deterministic field.
  const std::string member2 = grib2_rules(
      FieldCode{.category = 0, .number = 0, .fhour = 18, .values = ramp(10, 6, 7),
                .extra2 = "set productDefinitionTemplateNumber = 1; set typeOfEnsembleForecast = 3;\n"
                          "set perturbationNumber = 5; set numberOfForecastsInEnsemble = 20;\n"
                          "set typeOfFirstFixedSurface = 100; set scaleFactorOfFirstFixedSurface = 0;\n"
                          "set scaledValueOfFirstFixedSurface = 50000; set forecastTime = 18;"},
      kGrid);
  const std::string plain2 = grib2_rules(FieldCode{.category = 0, .number = 0, .fhour = 18, .values = ramp(10, 6, 3)}, kGrid);
  // (grib_filter keeps what a message was set to for the next one: the plain
  // field is made on its own.)
  inst.add_input("C_MEMBER.GRB2", ec.make("GRIB2.tmpl", member2) + ec.make("GRIB2.tmpl", plain2));
  ASSERT_EQ(inst.run().exit_status, 0);
  EXPECT_EQ(inst.outputs(), (std::vector<std::string>{"JAN050812.GFS255", "JAN050812.GFSECONHIFU255",
                                                      "JAN050812.GFSENEG01WM255", "JAN050812.GFSEPOS01FU255",
                                                      "JAN050812.GFSEPOS02FU255", "JAN050812.GFSEPOS03FU255",
                                                      "JAN050812.GFSEPOS05FU255"}));
  auto hours = [&](const std::string& name) {
    std::vector<int> h;
    for (const auto& g : stored_grids(RefGridFile(inst.output(name))))
      if (g.pname == "TMPK") h.push_back(g.fhour);
    return h;
  };
  EXPECT_EQ(hours("JAN050812.GFS255"), (std::vector<int>{6, 18}));
  EXPECT_EQ(hours("JAN050812.GFSEPOS03FU255"), std::vector<int>{12});
  EXPECT_EQ(hours("JAN050812.GFSEPOS05FU255"), std::vector<int>{18});
  EXPECT_EQ(count(inst.console(), kNoErrors), 1);
  // The ensemble words of the first member and of the GRIB2 member in the log.
  EXPECT_EQ(count(inst.log(), " KENS   =              1           3           1           1         255"), 1);
  EXPECT_EQ(count(inst.log(), " KENS   =              1           3           5           1         255"), 1);
  // A member and the plain field after it are told apart by their files.
  EXPECT_NEAR(stored_grids(RefGridFile(inst.output("JAN050812.GFS255")))[0].grid.values[0], 50, 0.1);
}

}  // namespace
}  // namespace ingest::test
