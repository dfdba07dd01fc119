// TEMBRIAL32 over a realistic set of model output made by ecCodes at test
// time: two runs (00 and 12 UTC) of four models on seven grids (the global
// 2.5-degree grid 2, a regional latitude/longitude grid from north to south
// and one from south to north, a Lambert conformal and a polar stereographic
// grid, NCEP's Lambert grid 211 coded as NCEP codes it, and a Lambert
// conformal grid whose adjacent rows run in opposite directions, coded in
// GRIB2 as NDFD codes its grids), many parameters and levels at several forecast hours, coded in GRIB1
// (simple packing, some fields with bit maps) and GRIB2 (simple, complex with
// spatial differencing, JPEG 2000 and PNG packing, several fields in some
// messages), in a handful of input files with other bytes between the
// messages, and a few fields that the example tables refuse.
//
// One run of the program over it; then every stored field is compared with
// ecCodes' value at the position ALAT and ALON give each point, each file's
// last summary with the file, the error total and the refusal lines with the
// refusals made; a second run must store nothing and change no byte.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <map>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "grib2/g2c_api.hpp"
#include "realistic_set.hpp"

namespace ingest::test {
namespace {

using namespace realistic;

// ---------------------------------------------------------------- checks

std::string total_line(const char* text, int total) {
  char line[64];
  std::snprintf(line, sizeof line, "%s%12d", text, total);
  return line;
}

long lines_holding(const std::vector<std::string>& lines, const std::string& text) {
  return std::count_if(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

bool is_constant_grid(const StoredGrid& g) {
  static const std::set<std::string> names = {"MSG0", "MSG1", "ALAT", "ALON", "DMAP",
                                              "FFFF", "EDIR", "CSLT", "GRDX", "GRDY"};
  return g.lname == "0000" && g.fhour == 0 && names.contains(g.pname);
}

// The summary of a file as the console shows it: for each forecast hour the
// pairs of parameter and level, eight to a line.
using Summary = std::vector<std::pair<int, std::vector<std::string>>>;

Summary summary_of(const std::vector<StoredGrid>& grids) {
  std::map<int, std::vector<std::string>> pairs;
  for (const auto& g : grids) pairs[g.fhour].push_back(" " + g.pname + g.lname);
  Summary out;
  for (const auto& [hour, list] : pairs) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (i % 8 == 0) lines.emplace_back();
      lines.back() += list[i];
    }
    out.push_back({hour, lines});
  }
  return out;
}

// The last summary the console shows of each file, by file name.
std::map<std::string, Summary> console_summaries(const std::vector<std::string>& con) {
  const std::string header = " *DATA AT FORECAST HOUR";
  std::map<std::string, Summary> out;
  std::map<std::string, int> finish_of;  // the finish each file's summary was taken from
  int finish = 0;
  for (std::size_t i = 0; i < con.size(); ++i) {
    if (con[i] == " ---------------") ++finish;
    if (!con[i].starts_with(header) || con[i].size() < 39) continue;
    const int hour = std::stoi(con[i].substr(header.size(), 4));
    std::string path = con[i].substr(39);
    path.erase(0, path.find_first_not_of(' '));
    path.erase(path.find_last_not_of(' ') + 1);
    const std::string name = path.substr(path.find('\\') + 1);
    if (finish_of[name] != finish) {
      finish_of[name] = finish;
      out[name].clear();
    }
    std::vector<std::string> lines;
    std::size_t k = i + 1;
    for (; k < con.size() && con[k] != con[i]; ++k) lines.push_back(con[k]);
    out[name].push_back({hour, lines});
    i = k;
  }
  return out;
}

// Where each stored point of a file comes from: the index of the source
// point at the position ALAT and ALON give it.
std::vector<std::size_t> source_points(const std::vector<StoredGrid>& grids, const std::vector<EcCodes::Point>& source,
                                       double spacing_deg) {
  const RefGrid& alat = find_grid(grids, "ALAT", "0000", 0).grid;
  const RefGrid& alon = find_grid(grids, "ALON", "0000", 0).grid;
  const PointsNear near(source);
  // ALAT and ALON are packed grids too: the position of a point is known to
  // half their packing step.
  const double dlat = half_step(alat) + 0.05 * spacing_deg, dlon = half_step(alon) + 0.05 * spacing_deg;
  std::vector<std::size_t> from(alat.values.size(), source.size());
  for (std::size_t k = 0; k < alat.values.size(); ++k) {
    const auto candidates = near.find(alat.values[k], east(alon.values[k]), dlat, dlon);
    if (!candidates.empty()) from[k] = candidates.front();
  }
  return from;
}

struct FileKey {
  int run;
  GridId grid;
  auto operator<=>(const FileKey&) const = default;
};

// The refusals of the set as the log reports them: each line the number of
// times expected; the error total is the sum of the counted ones.
int expect_refusals(const std::vector<std::string>& log) {
  struct Refusal {
    const char* line;
    int times;
    bool counted;
  };
  const Refusal refusals[] = {
      {"****ERROR LAST CHARACTERS OF MESSAGE NOT  7777", 1, true},
      {"****ERROR  UNKNOWN MODEL TYPE #", 1, true},
      {"****ERROR UNKNOWN GRID PARAMETER #", 2, true},
      {"****ERROR  UNKNOWN GRID LEVEL", 1, true},
      {"****ERROR  UNKNOWN GRID TYPE #", 1, true},
      {"UNABLE TO PROCESS IRREGULAR LAT/LON GRIDS", 1, true},
      {"GRIB INGESTOR DOES NOT SUPPORT GRIB EDITION 0", 1, false},
      {"GRIB FIELD < 200 BYTES-NOT PROCESSED", 1, false},
      {"UNABLE TO PROCESS IRREGULAR GRIDS", 1, true},
      {"GRID ALREADY IN OUTPUT FILE - NOT PROCESSED", 2, false},
  };
  int errors = 0;
  for (const Refusal& r : refusals) {
    EXPECT_EQ(lines_holding(log, r.line), r.times) << r.line;
    if (r.counted) errors += r.times;
  }
  return errors;
}

// The file of each run and grid, found by its header; each must be the only
// one of its run and grid, and named for them.
std::map<FileKey, std::string> files_by_run_and_grid(const std::map<std::string, std::string>& files,
                                                     const std::vector<GridDef>& grids) {
  std::map<FileKey, std::string> file_of;
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    const RefHeader h = RefGridFile(bytes).header();
    int found = -1;
    for (int g = 0; g < kGridCount; ++g) {
      const GridDef& grid = grids[static_cast<std::size_t>(g)];
      if (h.tag == grid.tag && h.kgds[0] == grid.projection && h.kgds[1] == grid.ni && h.kgds[2] == grid.nj) found = g;
    }
    if (found < 0) {
      ADD_FAILURE() << "a file of no grid of the set: tag " << h.tag << ", KGDS " << h.kgds[0] << " " << h.kgds[1]
                    << " " << h.kgds[2];
      continue;
    }
    const GridDef& grid = grids[static_cast<std::size_t>(found)];
    EXPECT_EQ(std::tuple(h.year, h.month, h.day), std::tuple(2008, 1, 5));
    EXPECT_TRUE(h.hour == 0 || h.hour == 12) << h.hour;
    // The name of the run and grid, with a retry letter in place of the
    // second digit of the day where another file holds that name.
    char want[32];
    std::snprintf(want, sizeof want, "JAN0508%02d.%s%03d", h.hour, grid.model.c_str(), grid.number);
    std::string plain = name;
    if (plain.size() == 16 && plain[4] >= 'A' && plain[4] <= 'Y') plain[4] = '5';
    EXPECT_EQ(plain, want);
    const FileKey key{h.hour, static_cast<GridId>(found)};
    EXPECT_FALSE(file_of.contains(key)) << "two files of one run and grid: " << file_of[key] << " and " << name;
    file_of[key] = name;
  }
  return file_of;
}

// One file: exactly the fields expected and the constant grids; each field's
// values within one packing step of ecCodes' values (times the scale) at the
// source point of ALAT and ALON. Returns the number of fields compared.
int expect_file(const std::string& name, const RefGridFile& file, const GridDef& grid,
                const std::map<std::string, const Field*>& expected) {
  const auto grids = stored_grids(file);
  std::vector<std::string> got, want;
  for (const auto& [key, field] : expected) want.push_back(key);
  for (const auto& g : grids)
    if (!is_constant_grid(g)) got.push_back(g.pname + g.lname + std::to_string(g.fhour));
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, want) << "the fields of " << name;
  for (const char* constant : {"MSG0", "MSG1", "ALAT", "ALON", "DMAP", "FFFF", "EDIR", "GRDX", "GRDY"})
    EXPECT_NO_THROW(find_grid(grids, constant, "0000", 0)) << constant;
  // The masks: one or zero at each point, and each other's complement.
  const RefGrid& msg0 = find_grid(grids, "MSG0", "0000", 0).grid;
  const RefGrid& msg1 = find_grid(grids, "MSG1", "0000", 0).grid;
  for (std::size_t k = 0; k < msg0.values.size(); ++k) {
    EXPECT_TRUE(std::fabs(msg0.values[k]) < 0.01 || std::fabs(msg0.values[k] - 1) < 0.01) << k;
    EXPECT_NEAR(msg0.values[k] + msg1.values[k], 1.0, 0.01) << k;
  }

  // The source point of each stored point, from ecCodes' points of the
  // first field expected: every source point taken once.
  const auto& source = expected.begin()->second->oracle;
  if (source.size() != static_cast<std::size_t>(grid.ni * grid.nj)) {
    ADD_FAILURE() << "ecCodes gave " << source.size() << " points";
    return 0;
  }
  const std::vector<std::size_t> from = source_points(grids, source, grid.spacing_deg);
  std::vector<int> taken(source.size(), 0);
  for (std::size_t k = 0; k < from.size(); ++k) {
    if (from[k] >= source.size()) {
      ADD_FAILURE() << "no source point at the position of point " << k;
      return 0;
    }
    ++taken[from[k]];
  }
  EXPECT_EQ(from.size(), source.size());
  EXPECT_EQ(std::count(taken.begin(), taken.end(), 1), static_cast<long>(source.size()))
      << "source points taken twice or never";

  int compared_fields = 0;
  for (const auto& g : grids) {
    const auto it = expected.find(g.pname + g.lname + std::to_string(g.fhour));
    if (it == expected.end()) continue;
    const Field& f = *it->second;
    SCOPED_TRACE(it->first);
    // The same points in the same order (a GRIB1 Lambert grid lies on a
    // slightly smaller earth than its GRIB2 form).
    bool same_points = f.oracle.size() == source.size();
    for (std::size_t i = 0; same_points && i < source.size(); ++i)
      same_points = std::fabs(f.oracle[i].lat - source[i].lat) < 0.1 * grid.spacing_deg &&
                    PointsNear::lon_apart(f.oracle[i].lon, source[i].lon) < 0.1 * grid.spacing_deg;
    if (!same_points) {
      ADD_FAILURE() << "ecCodes gives the field other points";
      continue;
    }
    const double scale = std::pow(10.0, f.param->scale);
    const double step = (double(g.grid.grx) - double(g.grid.grn)) / 178.0;
    int compared = 0, off = 0;
    for (std::size_t p = 0; p < from.size(); ++p) {
      const EcCodes::Point& source_point = f.oracle[from[p]];
      if (source_point.missing) continue;  // filled in from a neighbour
      const double want_value = source_point.value * scale;
      if (std::fabs(g.grid.values[p] - want_value) > step + 1e-6 * std::fabs(want_value) && ++off <= 3)
        ADD_FAILURE() << "point " << p << " holds " << g.grid.values[p] << ", ecCodes " << want_value << " (step "
                      << step << ")";
      ++compared;
    }
    EXPECT_EQ(off, 0);
    EXPECT_GT(compared, static_cast<int>(from.size()) / 2);
    ++compared_fields;
  }
  return compared_fields;
}

TEST(RealisticIngestTest, SeveralHundredFieldsStoredAsEcCodesDecodesThem) {
  Installation inst;
  const MadeSet made = make_inputs(inst.eccodes());
  for (const auto& [name, bytes] : made.inputs) inst.add_input(name, bytes);

  // What the set should leave: the stored fields of each run and grid.
  std::map<FileKey, std::map<std::string, const Field*>> expected;
  int stored = 0;
  for (const Field& f : made.fields) {
    if (f.outcome != Outcome::stored) continue;
    const bool added = expected[FileKey{f.run, f.grid}].emplace(f.key(), &f).second;
    EXPECT_TRUE(added) << "the set holds " << f.key() << " twice";
    ++stored;
  }
  ASSERT_GT(stored, 300);
  std::cout << "[ realistic ] " << made.fields.size() << " fields in " << made.inputs.size() << " input files, "
            << stored << " to be stored" << std::endl;

  ASSERT_EQ(inst.run().exit_status, 0) << inst.result().err;
  const auto con = inst.console();
  const int errors = expect_refusals(inst.log());
  EXPECT_EQ(std::count(con.begin(), con.end(), total_line("  TOTAL INGEST ERRORS =", errors)), 1);
  const auto log = inst.log();
  EXPECT_EQ(std::count(log.begin(), log.end(), total_line("  **** TOTAL INGEST ERRORS =", errors)), 1);

  // Every field stored once, in the file of its run and grid, at its points;
  // the last summary of each file lists what the file holds.
  const auto files = inst.snapshot();
  const auto file_of = files_by_run_and_grid(files, made.grids);
  EXPECT_EQ(file_of.size(), expected.size());
  const auto summaries = console_summaries(con);
  int compared = 0;
  for (const auto& [key, fields] : expected) {
    const GridDef& grid = made.grids[static_cast<std::size_t>(key.grid)];
    SCOPED_TRACE(std::string(grid.name) + ", run " + std::to_string(key.run));
    if (!file_of.contains(key)) {
      ADD_FAILURE() << "no file";
      continue;
    }
    const std::string& name = file_of.at(key);
    const RefGridFile file(files.at(name));
    compared += expect_file(name, file, grid, fields);
    EXPECT_EQ(summaries.contains(name) ? summaries.at(name) : Summary{}, summary_of(stored_grids(file))) << name;
  }
  EXPECT_EQ(compared, stored);

  // A second run over the same input: every field is already stored.
  ASSERT_EQ(inst.run().exit_status, 0) << inst.result().err;
  const auto con2 = inst.console();
  EXPECT_EQ(lines_holding(con2, " --- ADDING GRID->"), 0);
  EXPECT_EQ(lines_holding(inst.log(), "GRID ALREADY IN OUTPUT FILE - NOT PROCESSED"), stored + 2);
  EXPECT_EQ(std::count(con2.begin(), con2.end(), total_line("  TOTAL INGEST ERRORS =", errors)), 1);
  EXPECT_TRUE(inst.snapshot() == files) << "the second run changed the files";
  EXPECT_EQ(console_summaries(con2), summaries);
}

}  // namespace
}  // namespace ingest::test
