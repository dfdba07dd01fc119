// The geometry grids of projected and reoriented grids through the programs:
// EDIR against the orientation longitude and the longitude the projection's
// formulas give the point at GRDX and GRDY, and GRDX, GRDY, DMAP, FFFF and
// EDIR under every reorientation code against the source point that ecCodes
// places where ALAT and ALON say.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <numbers>
#include <utility>

#include "ingest_run.hpp"

namespace ingest::test {
namespace {

constexpr double kRad = std::numbers::pi / 180.0;
constexpr double kEarthRadius = 6371200.0;

double half_turn(double deg) {
  deg = std::fmod(deg, 360.0);
  if (deg > 180) deg -= 360;
  if (deg <= -180) deg += 360;
  return deg;
}

// A Lambert conformal grid tangent at `latin` on the sphere, centred on the
// north pole: its first point (the south-west corner) at la1, lo1 (degrees
// east), columns to the east and rows to the north `dx` metres apart.
struct LambertGrid {
  double la1, lo1, lov;
  double dx;
  double latin;

  double n() const { return std::sin(latin * kRad); }
  double rho(double lat) const {
    const double p = latin * kRad;
    const double f = std::cos(p) * std::pow(std::tan(std::numbers::pi / 4 + p / 2), n()) / n();
    return kEarthRadius * f / std::pow(std::tan(std::numbers::pi / 4 + lat * kRad / 2), n());
  }
  // Map coordinates in metres, the north pole at the origin.
  std::pair<double, double> forward(double lat, double lon) const {
    const double theta = n() * half_turn(lon - lov) * kRad;
    return {rho(lat) * std::sin(theta), -rho(lat) * std::cos(theta)};
  }
  // Column and row (from 1, real) of a position.
  std::pair<double, double> place(double lat, double lon) const {
    const auto [x1, y1] = forward(la1, lo1);
    const auto [x, y] = forward(lat, lon);
    return {1 + (x - x1) / dx, 1 + (y - y1) / dx};
  }
  // Latitude and longitude (degrees east, within half a turn of lov) of
  // column i, row j.
  std::pair<double, double> position(double i, double j) const {
    const auto [x1, y1] = forward(la1, lo1);
    const double x = x1 + (i - 1) * dx, y = y1 + (j - 1) * dx;
    const double r = std::hypot(x, y);
    const double lon = lov + std::atan2(x, -y) / kRad / n();
    const double p = latin * kRad;
    const double f = std::cos(p) * std::pow(std::tan(std::numbers::pi / 4 + p / 2), n()) / n();
    const double lat = 2 * std::atan(std::pow(kEarthRadius * f / r, 1 / n())) / kRad - 90;
    return {lat, lon};
  }
};

// The Coriolis parameter kept away from zero within 10 degrees of the equator.
double coriolis(double lat) {
  double f = 0.000145444 * std::sin(lat * kRad);
  if (std::fabs(f) < 2.5256088e-05) f = f >= 0 ? (f + 2.5256088e-05) / 2 : (f - 2.5256088e-05) / 2;
  return f;
}

const std::vector<std::string> kTemperature = {"011 TMPK        0"};

std::vector<double> numbered(int ni, int nj) {
  std::vector<double> v;
  for (int k = 0; k < ni * nj; ++k) v.push_back(1000 + k);
  return v;
}

// EDIR of NCEP's Lambert grids, coded as NCEP codes them in either edition,
// through TEMBRIAL32 and VESKORALINE32: the orientation longitude minus the
// longitude of the point at GRDX, GRDY (the point's longitude east of the
// orientation meridian), not multiplied by the cone constant.
TEST(GeometryGridsTest, LambertEdirIsTheLongitudeFromTheOrientationMeridian) {
  struct Case {
    const char* name;
    int grid, nx, ny;
    LambertGrid lambert;
  };
  const Case cases[] = {{"grid 211", 211, 93, 65, {12.19, 226.541, 265, 81271, 25}},
                        {"grid 221", 221, 349, 277, {1, 214.5, 253, 32463, 50}}};
  for (const Case& c : cases)
    for (Program program : {Program::model_run, Program::mos})
      for (int edition : {1, 2}) {
        SCOPED_TRACE(std::string(c.name) + (program == Program::mos ? ", MOS" : "") + ", GRIB" +
                     std::to_string(edition));
        Installation inst(program);
        const LambertGrid& g = c.lambert;
        const FieldCode t{.param1 = 11, .values = numbered(c.nx, c.ny)};
        const std::string rules =
            ncep_lambert_rules(edition, c.grid, c.nx, c.ny, g.la1, g.lo1, g.lov, static_cast<int>(g.dx), g.latin);
        const std::string message = edition == 1 ? inst.eccodes().make("GRIB1.tmpl", grib1_rules(t, rules))
                                                 : inst.eccodes().make("GRIB2.tmpl", grib2_rules(t, rules));
        inst.table(inst.parameter_table(), kTemperature);
        inst.table("GRIBMODL.DAT", {"096 GFS"});
        inst.table("GRID.DAT", {std::to_string(c.grid) + " D    "});
        inst.add_input("FIELD.GRB", message);
        ASSERT_EQ(inst.run().exit_status, 0);
        const std::string name =
            std::string("JAN050812.GFS") + (program == Program::mos ? "MOS" : "") + std::to_string(c.grid);
        ASSERT_EQ(inst.outputs(), std::vector<std::string>{name}) << inst.result().out;
        const RefGridFile file(inst.output(name));
        const auto grids = stored_grids(file);
        auto grid = [&](const char* pname) -> const RefGrid& { return find_grid(grids, pname, "0000", 0).grid; };
        const RefGrid &alat = grid("ALAT"), &alon = grid("ALON"), &edir = grid("EDIR"), &grdx = grid("GRDX"),
                      &grdy = grid("GRDY");
        ASSERT_EQ(edir.values.size(), static_cast<std::size_t>(c.nx * c.ny));
        for (std::size_t k = 0; k < edir.values.size(); ++k) {
          SCOPED_TRACE("point " + std::to_string(k));
          const double i = std::round(grdx.values[k]), j = std::round(grdy.values[k]);
          const auto [lat, lon] = g.position(i, j);
          // The point is where the formulas put its column and row.
          ASSERT_NEAR(alat.values[k], lat, half_step(alat) + 1e-3);
          ASSERT_NEAR(PointsNear::lon_apart(east(alon.values[k]), lon), 0.0, half_step(alon) + 1e-3);
          const double offset = half_turn(lon - g.lov);
          ASSERT_NEAR(edir.values[k], offset, half_step(edir) + 1e-3) << "cone constant " << g.n();
        }
      }
}

// Every reorientation code, alone and in pairs, on a regional
// latitude/longitude grid coded as NCEP codes it (rows from north to south)
// and on a Lambert grid, through TEMBRIAL32 and VESKORALINE32. Each stored
// point holds the geometry of the source point that ecCodes places where its
// ALAT and ALON say: GRDX and GRDY name that point's column and row in the
// grid as the file holds it without codes (columns from the west, rows from
// the south), FFFF and EDIR are those of its position, and DMAP (and the MOS
// program's HGHT) are the ones the point has without codes.
TEST(GeometryGridsTest, GeometryFollowsTheReorientationCodes) {
  const LambertGrid lambert{20, 250, 265, 100000, 25};
  struct Grid {
    const char* name;
    std::string sample, rules;
    double spacing_deg;
    // Column and row (from 1, real) of a position.
    std::function<std::pair<double, double>(double lat, double lon)> place;
    // The offset EDIR holds at a position (degrees east).
    std::function<double(double lon)> edir;
  };
  const std::vector<Grid> grids = {
      {"latitude/longitude", "GRIB1.tmpl", latlon_rules(12, 12, 50, 10, 39, 21, 1, 1), 1,
       [](double lat, double lon) {
         return std::pair{1 + (lon - 10), 1 + (lat - 39)};
       },
       [](double) { return 0.0; }},
      {"Lambert conformal", "GRIB2.tmpl", lambert_rules(2, 12, 12, 20, 250, 265, 100000, 25, 25), 0.9,
       [&](double lat, double lon) { return lambert.place(lat, lon); },
       [&](double lon) { return half_turn(lon - lambert.lov); }},
  };
  // Blank first: its grids are those of each point without codes.
  const char* const codes[] = {"  ", "> ", "^ ", "X ", "N ", " S", "^>", "X>", "XX", "S^"};
  for (Program program : {Program::model_run, Program::mos})
    for (const Grid& g : grids) {
      const bool mos = program == Program::mos;
      const std::string name = mos ? "JAN050812.GFSMOS255" : "JAN050812.GFS255";
      std::map<std::string, RefGrid> plain;
      for (const std::string code : codes) {
        SCOPED_TRACE(std::string(g.name) + (mos ? ", MOS" : "") + ", codes \"" + code + "\"");
        Installation inst(program);
        const FieldCode t{.param1 = 11, .values = numbered(12, 12)};
        const std::string message =
            inst.eccodes().make(g.sample, g.sample == "GRIB1.tmpl" ? grib1_rules(t, g.rules) : grib2_rules(t, g.rules));
        inst.table(inst.parameter_table(), kTemperature);
        inst.table("GRIBMODL.DAT", {"096 GFS"});
        inst.table("GRID.DAT", {"255 Z  " + code});
        inst.add_input("FIELD.GRB", message);
        ASSERT_EQ(inst.run().exit_status, 0);
        ASSERT_EQ(inst.outputs(), std::vector<std::string>{name}) << inst.result().out;
        const RefGridFile file(inst.output(name));
        const auto stored = stored_grids(file);
        auto grid = [&](const char* pname) -> const RefGrid& { return find_grid(stored, pname, "0000", 0).grid; };
        const RefGrid &alat = grid("ALAT"), &alon = grid("ALON"), &ffff = grid("FFFF"), &edir = grid("EDIR"),
                      &grdx = grid("GRDX"), &grdy = grid("GRDY");
        const auto source = inst.eccodes().points(message);
        ASSERT_EQ(source.size(), 144u);
        ASSERT_EQ(grdx.values.size(), 144u);
        // Grids that do not follow from the position alone.
        std::vector<std::string> other_grids = {"DMAP"};
        if (mos) other_grids.push_back("HGHT");
        if (plain.empty())
          for (const std::string& pname : other_grids) plain[pname] = grid(pname.c_str());
        const PointsNear near(source);
        const double dlat = half_step(alat) + 0.05 * g.spacing_deg, dlon = half_step(alon) + 0.05 * g.spacing_deg;
        std::vector<int> taken(source.size(), 0);
        for (std::size_t k = 0; k < grdx.values.size(); ++k) {
          SCOPED_TRACE("stored point " + std::to_string(k));
          const auto found = near.find(alat.values[k], east(alon.values[k]), dlat, dlon);
          ASSERT_EQ(found.size(), 1u) << "at " << alat.values[k] << " " << east(alon.values[k]);
          const EcCodes::Point& p = source[found.front()];
          ++taken[found.front()];
          const auto [x, y] = g.place(p.lat, p.lon);
          const double column = std::round(x), row = std::round(y);
          ASSERT_NEAR(x, column, 0.01);
          ASSERT_NEAR(y, row, 0.01);
          EXPECT_NEAR(grdx.values[k], column, half_step(grdx) + 1e-4);
          EXPECT_NEAR(grdy.values[k], row, half_step(grdy) + 1e-4);
          EXPECT_NEAR(ffff.values[k], coriolis(p.lat), half_step(ffff) + 1e-9);
          EXPECT_NEAR(half_turn(edir.values[k] - g.edir(p.lon)), 0.0, half_step(edir) + 1e-3);
          const auto at = static_cast<std::size_t>((row - 1) * 12 + (column - 1));
          for (const std::string& pname : other_grids) {
            const RefGrid &here = grid(pname.c_str()), &there = plain.at(pname);
            EXPECT_NEAR(here.values[k], there.values.at(at), half_step(here) + half_step(there) + 1e-3) << pname;
          }
        }
        EXPECT_EQ(std::count(taken.begin(), taken.end(), 1), 144);
      }
    }
}

// The listed global grids, turned as each program turns them (grids 2 and 3
// by 180 degrees, grid 4 row order reversed in TEMBRIAL32 and rows mirrored
// in VESKORALINE32), coded in either edition, alone and with reorientation
// codes: every stored point holds the source value of the position its ALAT
// and ALON give, and its GRDX and GRDY name the column and row of that source
// point in the grid as the program holds it unturned (columns from the
// west, rows from the south).
TEST(GeometryGridsTest, GeometryFollowsTheTurnOfListedGlobalGrids) {
  struct Case {
    int grid, ni, nj;
    double step;
    const char* codes;
  };
  const Case cases[] = {{2, 144, 73, 2.5, "  "}, {3, 360, 181, 1, "  "}, {4, 720, 361, 0.5, "  "},
                        {2, 144, 73, 2.5, "^>"}, {4, 720, 361, 0.5, "> "}};
  for (const Case& c : cases)
    for (Program program : {Program::model_run, Program::mos})
      for (int edition : {1, 2}) {
        const bool mos = program == Program::mos;
        SCOPED_TRACE("grid " + std::to_string(c.grid) + (mos ? ", MOS" : "") + ", GRIB" + std::to_string(edition) +
                     ", codes \"" + c.codes + "\"");
        Installation inst(program);
        // Neighbouring points differ by 2 or more: a point's value tells it
        // from the others near its position.
        std::vector<double> values;
        for (int j = 0; j < c.nj; ++j)
          for (int i = 0; i < c.ni; ++i) values.push_back(1000 + 3 * i + 7 * j + (i * j) % 2);
        const FieldCode t{.param1 = 11, .values = values};
        const std::string rules = latlon_rules(c.ni, c.nj, 90, 0, -90, 360 - c.step, c.step, c.step);
        const std::string message =
            edition == 1
                ? inst.eccodes().make("GRIB1.tmpl",
                                      grib1_rules(t, rules + "\nset gridDefinition = " + std::to_string(c.grid) + ";"))
                : inst.eccodes().make("GRIB2.tmpl", grib2_rules(t, "set shapeOfTheEarth = 6;\n" + rules));
        inst.table(inst.parameter_table(), kTemperature);
        inst.table("GRIBMODL.DAT", {"096 GFS"});
        inst.table("GRID.DAT", {"00" + std::to_string(c.grid) + " G  " + c.codes});
        inst.add_input("FIELD.GRB", message);
        ASSERT_EQ(inst.run().exit_status, 0);
        const std::string name = std::string("JAN050812.GFS") + (mos ? "MOS" : "") + "00" + std::to_string(c.grid);
        ASSERT_EQ(inst.outputs(), std::vector<std::string>{name}) << inst.result().out;
        const RefGridFile file(inst.output(name));
        const auto stored = stored_grids(file);
        auto grid = [&](const char* pname) -> const RefGrid& { return find_grid(stored, pname, "0000", 0).grid; };
        const RefGrid &alat = grid("ALAT"), &alon = grid("ALON"), &grdx = grid("GRDX"), &grdy = grid("GRDY");
        const RefGrid& g = find_grid(stored, "TMPK", " 500", 6).grid;
        const auto source = inst.eccodes().points(message);
        const std::size_t n = static_cast<std::size_t>(c.ni) * c.nj;
        ASSERT_EQ(source.size(), n);
        ASSERT_EQ(grdx.values.size(), n);
        ASSERT_EQ(grdy.values.size(), n);
        const PointsNear near(source);
        const double dlat = half_step(alat) + 0.05 * c.step, dlon = half_step(alon) + 0.05 * c.step;
        const double tolerance = half_step(g) + 1e-6 * std::fabs(double(g.grx));
        std::vector<int> taken(n, 0);
        std::size_t wrong_x = 0, wrong_y = 0;
        std::string first_wrong;
        for (std::size_t k = 0; k < n; ++k) {
          const auto found = near.find(alat.values[k], east(alon.values[k]), dlat, dlon);
          ASSERT_FALSE(found.empty()) << "stored point " << k << " at " << alat.values[k] << " " << alon.values[k];
          // The source point of the position whose value the point holds.
          auto off = [&](std::size_t i) { return std::fabs(g.values[k] - source[i].value); };
          const std::size_t i = *std::min_element(found.begin(), found.end(),
                                                  [&](std::size_t a, std::size_t b) { return off(a) < off(b); });
          ASSERT_LE(off(i), tolerance) << "stored point " << k << " holds " << g.values[k];
          ++taken[i];
          const double column = std::round(source[i].lon / c.step) + 1, row = std::round((source[i].lat + 90) / c.step) + 1;
          const bool x_ok = std::fabs(grdx.values[k] - column) <= half_step(grdx) + 1e-4;
          const bool y_ok = std::fabs(grdy.values[k] - row) <= half_step(grdy) + 1e-4;
          wrong_x += x_ok ? 0 : 1;
          wrong_y += y_ok ? 0 : 1;
          if ((!x_ok || !y_ok) && first_wrong.empty())
            first_wrong = "stored point " + std::to_string(k) + " holds column " + std::to_string(column) + ", row " +
                          std::to_string(row) + "; GRDX " + std::to_string(grdx.values[k]) + ", GRDY " +
                          std::to_string(grdy.values[k]);
        }
        EXPECT_EQ(std::count(taken.begin(), taken.end(), 1), static_cast<long>(n));
        EXPECT_EQ(wrong_x, 0u) << first_wrong;
        EXPECT_EQ(wrong_y, 0u) << first_wrong;
      }
}

// The geometry of moved points is worked out in parts on a grid large
// enough to be split among the workers: the file is the same with one
// worker, three and eight.
TEST(GeometryGridsTest, MovedGeometryDoesNotDependOnTheWorkers) {
  Installation inst;
  const FieldCode t{.param1 = 11, .values = numbered(300, 300)};
  inst.add_input(
      "FIELD.GRB",
      inst.eccodes().make("GRIB2.tmpl", grib2_rules(t, lambert_rules(2, 300, 300, 10, 230, 265, 12000, 25, 25))));
  inst.table("GRIBPARM.DAT", kTemperature);
  inst.table("GRIBMODL.DAT", {"096 GFS"});
  inst.table("GRID.DAT", {"255 Z  X>"});
  std::string first;
  for (const char* workers : {"1", "3", "8"}) {
    SCOPED_TRACE(std::string("workers ") + workers);
    for (const auto& name : inst.outputs()) std::filesystem::remove(inst.path() / "GRIDDATA" / name);
    ASSERT_EQ(inst.run("model_ingest/TEMBRIAL32", {{"INGEST_WORKERS", workers}}).exit_status, 0);
    ASSERT_EQ(inst.outputs(), std::vector<std::string>{"JAN050812.GFS255"}) << inst.result().out;
    const std::string bytes = inst.output("JAN050812.GFS255");
    if (first.empty()) first = bytes;
    EXPECT_TRUE(bytes == first);
  }
}

}  // namespace
}  // namespace ingest::test
