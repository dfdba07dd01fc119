#include "geometry/mkltln.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gridfile/keeper.hpp"
#include "gridfile/layout.hpp"
#include "navigation/point_parts.hpp"
#include "scratch.hpp"

namespace ingest {
namespace {

// A grid description: KGDS words by their 1-based number.
Kgds kgds_of(std::initializer_list<std::pair<int, std::int32_t>> words) {
  Kgds k{};
  for (const auto& [i, v] : words) k[static_cast<std::size_t>(i - 1)] = v;
  return k;
}

struct GeometryCase {
  const char* name;
  const char* code;
  Kgds kgds;
  std::array<float, 5> values;  // orientation west, -, -, spacing, true latitude
  std::int32_t nx, ny;          // the grid
  SubWindow window;             // stored columns and rows
  bool flipped_rows;            // stored rows taken from the grid's last row up
  bool turned = false;          // the window's points stored turned by 180 degrees
  bool named_turned = false;    // GRDX and GRDY name the window's places turned by 180 degrees
};

// Stored point k of the window comes from navigation point origin[k].
std::vector<std::int32_t> origin_of(const GeometryCase& c) {
  std::vector<std::int32_t> origin;
  for (std::int32_t j = c.window.j1; j <= c.window.j2; ++j) {
    const std::int32_t row = c.flipped_rows ? c.ny + 1 - j : j;
    for (std::int32_t i = c.window.i1; i <= c.window.i2; ++i) origin.push_back((row - 1) * c.nx + (i - 1));
  }
  return origin;
}

struct GeometryRun {
  std::string file;  // the GridFile's bytes
  std::string con, log;
};

// The geometry grids of the case in a new file, each pass split into
// `parts`; `in_turn`: each grid worked out whole in its turn, else packed
// side by side ahead of its turn where it can be.
GeometryRun run_geometry(const GeometryCase& c, std::size_t parts, test::ScratchDir& dir, bool in_turn = false) {
  const ForcedPointParts split(parts);
  const std::int32_t ni = c.window.i2 - c.window.i1 + 1, nj = c.window.j2 - c.window.j1 + 1;
  const std::int64_t stored = static_cast<std::int64_t>(ni) * nj;
  GridFileHeader header;
  header.tag = make_name4("GEOM");
  header.first_column = static_cast<std::int16_t>(c.window.i1);
  header.last_column = static_cast<std::int16_t>(c.window.i2);
  header.first_row = static_cast<std::int16_t>(c.window.j1);
  header.last_row = static_cast<std::int16_t>(c.window.j2);
  header.year = 2026;
  header.month = 12;
  header.day = 12;
  header.kgds = c.kgds;
  header.grw = grid_geometry(stored).grw;
  const std::string name = std::string(c.name) + (in_turn ? ".T" : ".") + std::to_string(parts);
  CaptureSink con, log;
  const Io io{con, log};
  KeeperForm form;
  form.slot_limit = 1000;
  GridFileKeeper keeper(form, con, log, io);
  if (keeper.open([&](int) { return name; }, "", header, grid_geometry(stored)) != KeeperOpen::created)
    throw std::runtime_error("cannot make " + name);
  std::vector<float> work(static_cast<std::size_t>(std::max<std::int64_t>(stored, c.nx * c.ny)));
  std::array<float, 5> values = c.values;
  const std::vector<std::int32_t> origin = origin_of(c);
  std::vector<std::int32_t> turned;
  if (c.turned)
    for (std::int64_t k = stored - 1; k >= 0; --k) turned.push_back(static_cast<std::int32_t>(k));
  std::vector<std::int32_t> named;
  if (c.named_turned)
    for (std::int64_t k = stored - 1; k >= 0; --k) named.push_back(static_cast<std::int32_t>(k));
  const MadeGridPacking packing(in_turn ? MadeGridPacking::Way::in_turn : MadeGridPacking::Way::side_by_side);
  (void)MKLTLN(work, c.kgds, values, c.code, GeometryPoints{c.window, origin, turned, ni, nj, named, c.window},
               c.nx * c.ny, GeometryTarget{keeper, packing}, io);
  keeper.finish();
  return {dir.read(name), con.bytes(), log.bytes()};
}

// Every pass of the geometry grids gives the same grids and lines however
// its points are split: at row ends, inside rows, one point a part; and so
// do grids packed side by side ahead of their turn (as on several workers)
// and grids worked out whole in their turn.
TEST(MkltlnPartsTest, GridsDoNotDependOnTheSplit) {
  const Kgds lambert = kgds_of({{1, 3}, {2, 23}, {3, 17}, {4, 20000}, {5, -120000}, {6, 8}, {7, -95000},
                                {8, 40000}, {9, 40000}, {10, 0}, {11, 64}, {12, 25000}, {13, 25000}});
  const Kgds lambert_row = kgds_of({{1, 3}, {2, 150}, {3, 1}, {4, 30000}, {5, -110000}, {6, 8}, {7, -95000},
                                    {8, 20000}, {9, 20000}, {10, 0}, {11, 64}, {12, 33000}, {13, 45000}});
  const Kgds lambert_column = kgds_of({{1, 3}, {2, 1}, {3, 150}, {4, 30000}, {5, -110000}, {6, 8}, {7, -95000},
                                       {8, 20000}, {9, 20000}, {10, 0}, {11, 64}, {12, 33000}, {13, 45000}});
  // Southern-hemisphere Lambert grid, its columns stored one after another.
  const Kgds lambert_south = kgds_of({{1, 3}, {2, 19}, {3, 13}, {4, -50000}, {5, 140000}, {6, 8}, {7, 150000},
                                      {8, 60000}, {9, 60000}, {10, 128}, {11, 96}, {12, -30000}, {13, -40000}});
  const Kgds polar = kgds_of({{1, 5}, {2, 31}, {3, 19}, {4, 30000}, {5, -150000}, {6, 8}, {7, -105000},
                              {8, 190500}, {9, 190500}, {10, 0}, {11, 64}});
  const Kgds mercator = kgds_of({{1, 1}, {2, 40}, {3, 12}, {4, -20000}, {5, 120000}, {6, 128}, {7, 20000},
                                 {8, 200000}, {9, 20000}, {11, 64}, {12, 200000}, {13, 380000}});
  // Global latitude/longitude grid described from north to south.
  const Kgds global = kgds_of({{1, 0}, {2, 36}, {3, 19}, {4, 90000}, {5, 0}, {6, 128}, {7, -90000}, {8, 350000},
                               {9, 10000}, {10, 10000}, {11, 0}});
  const Kgds rotated = kgds_of({{1, 201}, {2, 0}, {3, 0}, {4, 10000}, {5, -140000}, {6, 136}, {7, 12},
                                {8, 21}, {9, 500}, {10, 500}, {11, 64}});
  const std::vector<GeometryCase> cases = {
      {"LAMBERT", "NLCC", lambert, {95.0f, 0, 0, 40.0f, 25.0f}, 23, 17, {1, 23, 1, 17}, false},
      {"LAMBSUB", "NLCC", lambert, {95.0f, 0, 0, 40.0f, 25.0f}, 23, 17, {4, 20, 3, 15}, false},
      {"LAMBTURN", "NLCC", lambert, {95.0f, 0, 0, 40.0f, 25.0f}, 23, 17, {1, 23, 1, 17}, false, true},
      {"ONEROW", "NLCC", lambert_row, {95.0f, 0, 0, 20.0f, 33.0f}, 150, 1, {1, 150, 1, 1}, false},
      {"ONECOL", "NLCC", lambert_column, {95.0f, 0, 0, 20.0f, 33.0f}, 1, 150, {1, 1, 1, 150}, false},
      {"SOUTH", "NLCC", lambert_south, {-150.0f, 0, 0, 60.0f, -30.0f}, 19, 13, {1, 19, 1, 13}, false},
      {"POLAR", "NPST", polar, {105.0f, 0, 0, 190.5f, 60.0f}, 31, 19, {2, 30, 1, 19}, false},
      {"MERCATOR", "MERC", mercator, {0, 0, 0, 200.0f, 20.0f}, 40, 12, {1, 40, 1, 12}, false},
      {"GLOBAL", "LTLN", global, {0, 0, 0, 10.0f, 0}, 36, 19, {1, 36, 1, 19}, true},
      {"GLOBTURN", "LTLN", global, {0, 0, 0, 10.0f, 0}, 36, 19, {1, 36, 1, 19}, true, true},
      {"GLOBNAME", "LTLN", global, {0, 0, 0, 10.0f, 0}, 36, 19, {1, 36, 1, 19}, true, false, true},
      {"GLOBBOTH", "LTLN", global, {0, 0, 0, 10.0f, 0}, 36, 19, {1, 36, 1, 19}, true, true, true},
      {"ROTATED", "ROTL", rotated, {0, 0, 0, 50.0f, 0}, 23, 21, {1, 23, 1, 10}, false},
  };
  test::ScratchDir dir;
  dir.enter();
  for (const GeometryCase& c : cases) {
    SCOPED_TRACE(c.name);
    const GeometryRun whole = run_geometry(c, 1, dir);
    const GeometryRun in_turn = run_geometry(c, 1, dir, true);
    EXPECT_TRUE(in_turn.file == whole.file);
    EXPECT_EQ(in_turn.con, whole.con);
    EXPECT_EQ(in_turn.log, whole.log);
    const std::size_t stored = static_cast<std::size_t>(c.window.points());
    for (std::size_t parts : {std::size_t{2}, std::size_t{3}, std::size_t{7}, stored}) {
      SCOPED_TRACE(parts);
      const GeometryRun split = run_geometry(c, parts, dir);
      EXPECT_TRUE(split.file == whole.file);
      EXPECT_EQ(split.con, whole.con);
      EXPECT_EQ(split.log, whole.log);
    }
  }
}

}  // namespace
}  // namespace ingest
