// TEMBRIAL32 end to end against ecCodes: the same two fields coded in GRIB1
// and in GRIB2 on global, regional, Lambert and polar stereographic grids,
// with and without a bit map. Every stored value must be the source value at
// the position ALAT and ALON give for its point, the masks must follow the
// bit map, and both codings must be stored alike.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <sstream>

#include "ingest_run.hpp"

namespace ingest::test {
namespace {

enum class Holes { none, scattered, unfilled };

struct GridCase {
  const char* name;
  int ni, nj;
  std::string sample1, grid1;  // GRIB1 sample and grid rules
  std::string sample2, grid2;  // GRIB2
  Holes holes;
  double spacing_deg;          // about the distance of neighbouring points
  std::string file;            // the output file's name
  std::string codes = "  ";    // the grid's two reorientation codes in GRID.DAT
  int process = 96;
  int stored_nj = 0;           // rows stored, when fewer than nj
  std::string log_line = "";   // a line the GRIB2 run must log
  // ecCodes places Lambert grids centred on the south pole in the northern
  // hemisphere: their positions are checked against PROJ by the navigation
  // tests, and here only the geometry grids and the two codings.
  bool eccodes_positions = true;
  // GRIB2 coded with adjacent rows in opposite directions (scanning mode
  // 16, as NDFD codes its grids); the GRIB1 coding of the same field has
  // every row in one direction.
  bool alternating2 = false;
};

// Grid length in millimetres at `lat` of a polar grid whose length at 60 is
// dx_m metres.
long long length_at(double lat, int dx_m) {
  const double rad = std::numbers::pi / 180.0;
  return std::llround(dx_m * 1000.0 * (1 + std::sin(std::fabs(lat) * rad)) / (1 + std::sin(60 * rad)));
}

// Values in message order of a grid whose odd rows (the second, fourth, ...)
// run the other way.
std::vector<double> alternate_rows(std::vector<double> v, int ni) {
  for (std::size_t row = 1; row * static_cast<std::size_t>(ni) < v.size(); row += 2)
    std::reverse(v.begin() + static_cast<long>(row) * ni, v.begin() + static_cast<long>(row + 1) * ni);
  return v;
}

// Temperature: neighbours differ by 2 or more (the stored values are exact to
// about 0.03); missing points as the case asks.
// "unfilled": the first and last rows and the middle column have no value,
// so that one point of the stored first row is left without a value.
std::vector<double> temperature(const GridCase& c) {
  std::vector<double> v;
  for (int j = 0; j < c.nj; ++j)
    for (int i = 0; i < c.ni; ++i) {
      bool missing = false;
      if (c.holes == Holes::scattered) missing = (7 * i + 3 * j) % 11 == 0;
      if (c.holes == Holes::unfilled) missing = j == 0 || j == c.nj - 1 || i == c.ni / 2;
      v.push_back(missing ? kMissing : 1000 + 3 * i + 7 * j + (i * j) % 2);
    }
  return v;
}
std::vector<double> height(const GridCase& c) {
  std::vector<double> v;
  for (int j = 0; j < c.nj; ++j)
    for (int i = 0; i < c.ni; ++i) v.push_back(500 + 2 * i + 5 * j);
  return v;
}

const std::string kColumns = "\nset jPointsAreConsecutive = 1;";

std::vector<GridCase> grid_cases() {
  const std::string g2 = latlon_rules(144, 73, 90, 0, -90, 357.5, 2.5, 2.5);
  const std::string g3 = latlon_rules(360, 181, 90, 0, -90, 359, 1, 1);
  return {
      {"global 2.5 degrees, grid 2", 144, 73, "GRIB1.tmpl", g2 + "\nset gridDefinition = 2;", "GRIB2.tmpl",
       "set shapeOfTheEarth = 6;\n" + g2, Holes::scattered, 2.5, "JAN050812.GFS002"},
      {"global 1 degree, grid 3", 360, 181, "GRIB1.tmpl", g3 + "\nset gridDefinition = 3;", "GRIB2.tmpl",
       "set shapeOfTheEarth = 6;\n" + g3, Holes::none, 1, "JAN050812.GFS003"},
      {"regional north to south", 11, 7, "GRIB1.tmpl", latlon_rules(11, 7, 50, 350, 44, 0, 1, 1), "GRIB2.tmpl",
       "set shapeOfTheEarth = 6;\n" + latlon_rules(11, 7, 50, 350, 44, 0, 1, 1), Holes::unfilled, 1,
       "JAN050812.GFS255"},
      {"regional south to north", 11, 7, "GRIB1.tmpl", latlon_rules(11, 7, -40, 100, -34, 110, 1, 1), "GRIB2.tmpl",
       "set shapeOfTheEarth = 6;\n" + latlon_rules(11, 7, -40, 100, -34, 110, 1, 1), Holes::unfilled, 1,
       "JAN050812.GFS255"},
      {"Lambert conformal", 15, 11, "GRIB1.tmpl", lambert_rules(1, 15, 11, 20, 250, 265, 100000, 25, 25), "GRIB2.tmpl",
       lambert_rules(2, 15, 11, 20, 250, 265, 100000, 25, 25), Holes::scattered, 0.9, "JAN050812.GFS255"},
      {"polar stereographic", 13, 9, "polar_stereographic_sfc_grib1.tmpl", polar_rules(1, 13, 9, 30, 240, 255, 150000),
       "polar_stereographic_sfc_grib2.tmpl", polar_rules(2, 13, 9, 30, 240, 255, 150000), Holes::none, 1.3,
       "JAN050812.GFS255"},
      {"Lambert conformal across the Greenwich meridian", 21, 19, "GRIB1.tmpl",
       lambert_rules(1, 21, 19, 38, 345, 10, 120000, 35, 60), "GRIB2.tmpl",
       lambert_rules(2, 21, 19, 38, 345, 10, 120000, 35, 60), Holes::none, 1.1, "JAN050812.GFS255"},
      // NCEP's predefined Lambert grids as NCEP codes them in either edition.
      {"NCEP grid 211", 93, 65, "GRIB1.tmpl", ncep_lambert_rules(1, 211, 93, 65, 12.19, 226.541, 265, 81271, 25),
       "GRIB2.tmpl", ncep_lambert_rules(2, 211, 93, 65, 12.19, 226.541, 265, 81271, 25), Holes::none, 0.75,
       "JAN050812.GFS211"},
      {"NCEP grid 221", 349, 277, "GRIB1.tmpl", ncep_lambert_rules(1, 221, 349, 277, 1, 214.5, 253, 32463, 50),
       "GRIB2.tmpl", ncep_lambert_rules(2, 221, 349, 277, 1, 214.5, 253, 32463, 50), Holes::none, 0.3,
       "JAN050812.GFS221"},
      {"Lambert conformal, southern", 15, 11, "GRIB1.tmpl", lambert_rules(1, 15, 11, -50, 130, 140, 100000, -35, -35, true),
       "GRIB2.tmpl", lambert_rules(2, 15, 11, -50, 130, 140, 100000, -35, -35, true), Holes::none, 0.9,
       "JAN050812.GFS255", "  ", 96, 0, "", false},
      {"polar stereographic, southern", 13, 9, "polar_stereographic_sfc_grib1.tmpl",
       polar_rules(1, 13, 9, -30, 100, 120, 150000, true), "polar_stereographic_sfc_grib2.tmpl",
       polar_rules(2, 13, 9, -30, 100, 120, 150000, true), Holes::none, 1.3, "JAN050812.GFS255"},
      // True at 70 N in GRIB2; the GRIB1 coding is the same grid true at 60.
      {"polar stereographic true at 70", 13, 9, "polar_stereographic_sfc_grib1.tmpl",
       polar_rules(1, 13, 9, 50, 200, 210, 150000), "polar_stereographic_sfc_grib2.tmpl",
       polar_rules(2, 13, 9, 50, 200, 210, 150000, false, 70, length_at(70, 150000)), Holes::none, 1.3,
       "JAN050812.GFS255", "  ", 96, 0,
       " gdt2gds: polar stereographic grid true at   70.00000     carried as true at 60 with grid lengths      150000"
       "      150000"},
      // NCEP grid 45 with its own description (and re-ordered).
      {"global 1.25 degrees, grid 45", 288, 145, "GRIB1.tmpl",
       latlon_rules(288, 145, 90, 0, -90, 358.75, 1.25, 1.25) + "\nset gridDefinition = 45;", "GRIB2.tmpl",
       "set shapeOfTheEarth = 6;\n" + latlon_rules(288, 145, 90, 0, -90, 358.75, 1.25, 1.25), Holes::none, 1.25,
       "JAN050812.GFS045"},
      // Turned by 180 degrees (codes "^" and ">"), and a quarter turn ("X")
      // of a square grid: the geometry turns with the values.
      {"regional north to south, turned", 11, 7, "GRIB1.tmpl", latlon_rules(11, 7, 50, 350, 44, 0, 1, 1), "GRIB2.tmpl",
       "set shapeOfTheEarth = 6;\n" + latlon_rules(11, 7, 50, 350, 44, 0, 1, 1), Holes::scattered, 1,
       "JAN050812.GFS255", "^>"},
      {"square grid, quarter turn", 9, 9, "GRIB1.tmpl", latlon_rules(9, 9, 20, 30, 12, 38, 1, 1), "GRIB2.tmpl",
       "set shapeOfTheEarth = 6;\n" + latlon_rules(9, 9, 20, 30, 12, 38, 1, 1), Holes::scattered, 1,
       "JAN050812.GFS255", "X "},
      // 303 rows from process 115 are stored as 302.
      {"process 115, 303 rows", 5, 303, "GRIB1.tmpl", latlon_rules(5, 303, 75, 10, -76, 12, 0.5, 0.5), "GRIB2.tmpl",
       "set shapeOfTheEarth = 6;\n" + latlon_rules(5, 303, 75, 10, -76, 12, 0.5, 0.5), Holes::none, 0.5,
       "JAN050812.XYZ255", "  ", 115, 302},
      // Points running down the columns (scanning mode 32), rows from north
      // to south and from south to north, and on a Lambert grid (without a
      // bit map: grib_get_data leaves the missing marks of a projected grid
      // in message order while it reorders the values).
      {"regional north to south, by columns", 11, 8, "GRIB1.tmpl", latlon_rules(11, 8, 50, 350, 43, 0, 1, 1) + kColumns,
       "GRIB2.tmpl", "set shapeOfTheEarth = 6;\n" + latlon_rules(11, 8, 50, 350, 43, 0, 1, 1) + kColumns,
       Holes::scattered, 1, "JAN050812.GFS255"},
      {"regional south to north, by columns", 11, 8, "GRIB1.tmpl",
       latlon_rules(11, 8, -40, 100, -33, 110, 1, 1) + kColumns, "GRIB2.tmpl",
       "set shapeOfTheEarth = 6;\n" + latlon_rules(11, 8, -40, 100, -33, 110, 1, 1) + kColumns, Holes::none, 1,
       "JAN050812.GFS255"},
      {"Lambert conformal, by columns", 12, 10, "GRIB1.tmpl",
       lambert_rules(1, 12, 10, 20, 250, 265, 100000, 25, 25) + "\nset scanningMode = 96;", "GRIB2.tmpl",
       lambert_rules(2, 12, 10, 20, 250, 265, 100000, 25, 25) + "\nset scanningMode = 96;", Holes::none, 0.9,
       "JAN050812.GFS255"},
      // Adjacent rows in opposite directions (GRIB2 only; without a bit map,
      // for the reason above).
      {"Lambert conformal, alternating rows", 15, 11, "GRIB1.tmpl",
       lambert_rules(1, 15, 11, 20, 250, 265, 100000, 25, 25), "GRIB2.tmpl",
       lambert_rules(2, 15, 11, 20, 250, 265, 100000, 25, 25) + "\nset scanningMode = 80;", Holes::none, 0.9,
       "JAN050812.GFS255", "  ", 96, 0, "", true, true},
      {"polar stereographic, alternating rows", 13, 9, "polar_stereographic_sfc_grib1.tmpl",
       polar_rules(1, 13, 9, 30, 240, 255, 150000), "polar_stereographic_sfc_grib2.tmpl",
       polar_rules(2, 13, 9, 30, 240, 255, 150000) + "\nset scanningMode = 80;", Holes::none, 1.3,
       "JAN050812.GFS255", "  ", 96, 0, "", true, true},
  };
}

// Where two GridFiles differ: header words, then grids, for a failure message.
std::string difference(const std::string& a, const std::string& b) {
  const RefGridFile fa(a), fb(b);
  std::ostringstream out;
  for (int w = 0; w < 100; ++w)
    if (fa.header().kgds[w] != fb.header().kgds[w])
      out << " KGDS(" << w + 1 << ") " << fa.header().kgds[w] << " / " << fb.header().kgds[w] << ";";
  const auto ga = stored_grids(fa), gb = stored_grids(fb);
  for (std::size_t i = 0; i < std::min(ga.size(), gb.size()); ++i)
    if (ga[i].pname != gb[i].pname || ga[i].grid.words != gb[i].grid.words || ga[i].grid.afirst != gb[i].grid.afirst)
      out << " grid " << ga[i].pname << " / " << gb[i].pname << ";";
  if (ga.size() != gb.size()) out << " " << ga.size() << " / " << gb.size() << " grids;";
  return out.str();
}

struct Coded {
  std::vector<std::string> messages1, messages2;
};

Coded code(Installation& inst, const GridCase& c) {
  EcCodes& ec = inst.eccodes();
  const FieldCode t{.param1 = 11, .category = 0, .number = 0, .process = c.process, .values = temperature(c)};
  const FieldCode z{.param1 = 7, .category = 3, .number = 5, .process = c.process, .values = height(c)};
  Coded out;
  out.messages1 = split_messages(ec.make(c.sample1, grib1_rules(t, c.grid1) + grib1_rules(z, c.grid1)));
  FieldCode t2 = t, z2 = z;
  if (c.alternating2) {
    t2.values = alternate_rows(t.values, c.ni);
    z2.values = alternate_rows(z.values, c.ni);
  }
  out.messages2 = split_messages(ec.make(c.sample2, grib2_rules(t2, c.grid2) + grib2_rules(z2, c.grid2)));
  return out;
}

// The geometry grids other than ALAT and ALON, from the latitude and
// longitude each point has in ALAT and ALON, to within the packing steps.
// GRDX and GRDY are the stored column and row where neither a code nor the
// turn of a listed global grid moves the points (where one does, the
// geometry grids tests follow them).
void check_geometry(const RefGridFile& file, const std::vector<StoredGrid>& grids, bool moved) {
  auto grid = [&](const char* name) -> const RefGrid& { return find_grid(grids, name, "0000", 0).grid; };
  const RefGrid &alat = grid("ALAT"), &alon = grid("ALON"), &dmap = grid("DMAP"), &ffff = grid("FFFF"),
                &edir = grid("EDIR"), &grdx = grid("GRDX"), &grdy = grid("GRDY");
  const int* kgds = file.header().kgds;
  const int type = kgds[0];
  const double rad = std::numbers::pi / 180.0;
  const std::size_t nx = static_cast<std::size_t>(file.nx());
  for (std::size_t k = 0; k < alat.values.size(); ++k) {
    SCOPED_TRACE("point " + std::to_string(k));
    const double lat = alat.values[k], lat_err = half_step(alat) * rad;
    if (!moved) {
      EXPECT_NEAR(grdx.values[k], double(k % nx + 1), half_step(grdx) + 1e-4);
      EXPECT_NEAR(grdy.values[k], double(k / nx + 1), half_step(grdy) + 1e-4);
    }
    // Twice the earth's rotation rate times the sine of the latitude, kept
    // away from zero within 10 degrees of the equator.
    double f = 0.000145444 * std::sin(lat * rad);
    if (std::fabs(f) < 2.5256088e-05) f = f >= 0 ? (f + 2.5256088e-05) / 2 : (f - 2.5256088e-05) / 2;
    EXPECT_NEAR(ffff.values[k], f, half_step(ffff) + 0.000145444 * lat_err + 1e-9);
    if (type == 0) {
      EXPECT_NEAR(edir.values[k], 0.0, half_step(edir) + 1e-6);
      const double s = 111111.11 * 0.001 * kgds[8];
      EXPECT_NEAR(dmap.values[k], s * std::cos(lat * rad), half_step(dmap) + s * lat_err + 1.0);
    } else {
      // Conformal grids: h = 1 centred on the north pole, -1 on the south
      // pole; phi the latitude seen from that pole; n the cone constant.
      const double h = (kgds[9] & 128) != 0 ? -1.0 : 1.0;
      const double phi = h * lat * rad;
      double n = 1.0, k_map = 0.0;
      if (type == 5) {
        k_map = (1 + std::sin(60 * rad)) / (1 + std::sin(phi));
      } else {
        const double p1 = h * 0.001 * kgds[11] * rad, p2 = h * 0.001 * kgds[12] * rad;
        auto t = [](double p) { return std::tan(std::numbers::pi / 4 + p / 2); };
        n = p1 == p2 ? std::sin(p1) : std::log(std::cos(p1) / std::cos(p2)) / std::log(t(p2) / t(p1));
        k_map = std::cos(p1) * std::pow(t(p1), n) / (std::cos(phi) * std::pow(t(phi), n));
      }
      // EDIR: the orientation longitude minus the point's longitude, both
      // west-positive (the longitude east of the orientation meridian), with
      // the sign h, in (-180, 180]; the cone constant is left to the reader.
      auto half_turn = [](double a) {
        a = std::fmod(a, 360.0);
        if (a > 180) a -= 360;
        if (a <= -180) a += 360;
        return a;
      };
      const double dlon = half_turn(east(alon.values[k]) - 0.001 * kgds[6]);
      const double offset = half_turn(h * dlon);
      const double edir_tol = half_step(edir) + half_step(alon) + 1e-3;
      EXPECT_GT(edir.values[k], -180 - edir_tol);
      EXPECT_LE(edir.values[k], 180 + edir_tol);
      EXPECT_NEAR(std::fabs(half_turn(edir.values[k] - offset)), 0.0, edir_tol);
      // DMAP: the grid length over the map factor. Polar stereographic
      // computes it from the formula; the Lambert grids measure the distance
      // to the neighbours of the row, so to within a fraction of a percent.
      const double d = kgds[7];
      const double tol = type == 5 ? half_step(dmap) + d * lat_err + 1.0 : half_step(dmap) + 0.005 * d;
      EXPECT_NEAR(dmap.values[k], d / k_map, tol);
    }
  }
}

// The height table entry scales by 10: its values are stored times ten.
const std::vector<std::string> kParameters = {"011 TMPK        0", "007 HGHT        1"};

// Whether the program turns the grid of the case's file (the grid number
// ends the name) before it stores it.
bool listed_turn(const GridCase& c, Program program) {
  const int grid = std::stoi(c.file.substr(c.file.size() - 3));
  return grid == 2 || grid == 45 || grid == (program == Program::mos ? 3 : 4);
}

// One grid case run by one program on its GRIB1 and its GRIB2 coding.
void check_case(const GridCase& case_in, Program program) {
  GridCase c = case_in;
  // VESKORALINE32 names its files with "MOS" after the model.
  if (program == Program::mos) c.file.insert(13, "MOS");
  {
    Installation one(program), two(program);
    const Coded coded = code(one, c);
    ASSERT_EQ(coded.messages1.size(), 2u);
    ASSERT_EQ(coded.messages2.size(), 2u);
    for (Installation* inst : {&one, &two}) {
      inst->table(inst->parameter_table(), kParameters);
      inst->table("GRIBMODL.DAT", {"096 GFS", "115 XYZ"});
      inst->table("GRID.DAT", {"002 A  " + c.codes, "003 B  " + c.codes, "045 C  " + c.codes, "211 D  " + c.codes,
                               "221 E  " + c.codes, "255 Z  " + c.codes});
    }
    one.add_input("FIELDS.GRB1", coded.messages1[0] + coded.messages1[1]);
    // Both GRIB2 fields in one message.
    two.add_input("FIELDS.GRB2", grib2_multi_field(coded.messages2));
    ASSERT_EQ(one.run().exit_status, 0);
    ASSERT_EQ(two.run().exit_status, 0);
    ASSERT_EQ(one.outputs(), std::vector<std::string>{c.file}) << one.result().out;
    ASSERT_EQ(two.outputs(), std::vector<std::string>{c.file}) << two.result().out;
    const std::string bytes = one.output(c.file);
    // The two fields of the GRIB2 message go on in the file they opened: it
    // is finished once, at the end, and never re-opened.
    const auto con2 = two.console();
    EXPECT_EQ(std::count(con2.begin(), con2.end(), "  EXISTING OUTPUT FILE RE-OPENED"), 0);
    EXPECT_EQ(std::count(con2.begin(), con2.end(), " ---------------"), 1);

    if (!c.log_line.empty()) {
      const auto log2 = two.log();
      EXPECT_EQ(std::count(log2.begin(), log2.end(), c.log_line), 2) << "one line a field";
    }
    // Both codings give the same file.
    EXPECT_TRUE(bytes == two.output(c.file)) << "GRIB1 and GRIB2 codings stored differently:"
                                             << difference(bytes, two.output(c.file));

    RefGridFile file(bytes);
    const int nj = c.stored_nj ? c.stored_nj : c.nj;
    ASSERT_EQ(file.nx() * file.ny(), c.ni * nj);
    EXPECT_EQ(file.header().w4 - file.header().w3 + 1, c.codes == "X " ? c.ni : nj);
    const auto grids = stored_grids(file);
    const RefGrid& alat = find_grid(grids, "ALAT", "0000", 0).grid;
    const RefGrid& alon = find_grid(grids, "ALON", "0000", 0).grid;
    const RefGrid& msg0 = find_grid(grids, "MSG0", "0000", 0).grid;
    const RefGrid& msg1 = find_grid(grids, "MSG1", "0000", 0).grid;
    struct Stored {
      const char* name;
      int message;
      double scale;
    } fields[] = {{"TMPK", 0, 1.0}, {"HGHT", 1, 10.0}};
    for (const auto& f : fields) {
      if (!c.eccodes_positions) break;
      SCOPED_TRACE(f.name);
      const RefGrid& g = find_grid(grids, f.name, " 500", 6).grid;
      const auto oracle = one.eccodes().points(coded.messages2[static_cast<std::size_t>(f.message)]);
      ASSERT_EQ(oracle.size(), static_cast<std::size_t>(c.ni * c.nj));
      const PointsNear near(oracle);
      const double step = (double(g.grx) - double(g.grn)) / 178.0;
      const double tolerance = step / 2 + 1e-6 * std::fabs(double(g.grx));
      // ALAT and ALON are packed grids too: the position of a point is known
      // to half their packing step (on a global grid ALON's step is wide,
      // for its values jump at the seam of the longitude range).
      const double dlat = half_step(alat) + 0.05 * c.spacing_deg, dlon = half_step(alon) + 0.05 * c.spacing_deg;
      int unfilled = 0, checked = 0;
      std::vector<int> hits(oracle.size(), 0);
      for (std::size_t k = 0; k < g.values.size(); ++k) {
        const double lat = alat.values[k], lon = east(alon.values[k]);
        const auto candidates = near.find(lat, lon, dlat, dlon);
        ASSERT_FALSE(candidates.empty()) << "no source point at " << lat << " " << lon << " (point " << k << ")";
        if (f.message == 0) {
          // The masks of the file's first field: present, or filled from a
          // neighbour; only the designed point stays without a value.
          const bool expect_unfilled = c.holes == Holes::unfilled && k == static_cast<std::size_t>(c.ni / 2);
          EXPECT_NEAR(msg0.values[k], expect_unfilled ? 0.0 : 1.0, 0.01) << "point " << k;
          EXPECT_NEAR(msg1.values[k], expect_unfilled ? 1.0 : 0.0, 0.01) << "point " << k;
          unfilled += expect_unfilled ? 1 : 0;
        }
        // A point must hold the source value of its position. A point
        // without a source value holds one filled in from a neighbour: where
        // that may be the case, the point is passed over.
        if (std::any_of(candidates.begin(), candidates.end(), [&](std::size_t i) { return oracle[i].missing; }))
          continue;
        auto off = [&](std::size_t i) { return std::fabs(g.values[k] - oracle[i].value * f.scale); };
        auto match = std::min_element(candidates.begin(), candidates.end(),
                                      [&](std::size_t a, std::size_t b) { return off(a) < off(b); });
        ASSERT_LE(off(*match), tolerance) << "point " << k << " at " << lat << " " << lon << " holds " << g.values[k]
                                           << ", the source " << oracle[candidates.front()].value * f.scale;
        ++hits[*match];
        ++checked;
      }
      EXPECT_EQ(unfilled, c.holes == Holes::unfilled && f.message == 0 ? 1 : 0);
      // No source point is taken twice (for VESKORALINE32 only where ALON's
      // packing step leaves the box around a position a few points wide: not
      // on a grid whose west-positive longitudes jump at 180 degrees).
      if (program == Program::model_run || half_step(alon) < 0.1 * c.spacing_deg) {
        EXPECT_EQ(std::count(hits.begin(), hits.end(), 1), checked);
      }
      EXPECT_GT(checked, c.ni * c.nj / 2);
    }
    check_geometry(file, grids, c.codes.find_first_of(">^X") != std::string::npos || listed_turn(c, program));
  }
}

TEST(OutputOracleTest, Grib1AndGrib2CodingsStoredAtTheirPositions) {
  for (const GridCase& c : grid_cases()) {
    SCOPED_TRACE(c.name);
    check_case(c, Program::model_run);
  }
}

// VESKORALINE32 on the projected grids: its own Lambert longitudes, and the
// surface height among the geometry grids.
TEST(OutputOracleTest, MosProgramStoresProjectedGridsAtTheirPositions) {
  const std::vector<std::string> names = {"NCEP grid 211", "NCEP grid 221", "Lambert conformal",
                                          "Lambert conformal across the Greenwich meridian", "Lambert conformal, southern",
                                          "polar stereographic", "polar stereographic, southern",
                                          "polar stereographic true at 70"};
  int run = 0;
  for (const GridCase& c : grid_cases()) {
    if (std::find(names.begin(), names.end(), c.name) == names.end()) continue;
    SCOPED_TRACE(c.name);
    check_case(c, Program::mos);
    ++run;
  }
  EXPECT_EQ(run, static_cast<int>(names.size()));
}

// NCEP's regional wave grids 238 (0.25 degree, western North Atlantic) and
// 243 (0.4 degree, eastern North Pacific) coded as the wave model codes them
// in GRIB1: the grid number with a description whose rows run from south to
// north (scanning mode 64). The decoder turns the rows of these two grids
// whatever their description says; TEMBRIAL32 navigates them as turned (it
// sets KGDS(100) to the grid number), VESKORALINE32 by their description (it
// leaves KGDS(100) as decoded), so that its positions are turned to follow
// the values. The same with reorientation codes that move the points, whose
// positions are worked out on the grid as held before the codes. In all,
// every stored value must be the source value at the position ALAT and ALON
// give.
TEST(OutputOracleTest, WaveGridsCodedFromTheSouthStoredAtTheirPositions) {
  struct Case {
    int grid, process;
    std::string model;
    int ni, nj;
    double la1, lo1, la2, lo2, step;
    Holes holes;
    std::string codes = "  ";  // the grid's two reorientation codes in GRID.DAT
  };
  const Case cases[] = {
      {238, 121, "WNA", 275, 203, -0.25, 261.75, 50.25, 330.25, 0.25, Holes::none},
      {243, 124, "ENP", 126, 101, 10, 190, 50, 240, 0.4, Holes::scattered},
      {238, 121, "WNA", 275, 203, -0.25, 261.75, 50.25, 330.25, 0.25, Holes::none, "^ "},
      {243, 124, "ENP", 126, 101, 10, 190, 50, 240, 0.4, Holes::scattered, "> "},
      {243, 124, "ENP", 126, 101, 10, 190, 50, 240, 0.4, Holes::none, "^>"},
  };
  for (const Program program : {Program::mos, Program::model_run}) {
    for (const Case& c : cases) {
      SCOPED_TRACE("grid " + std::to_string(c.grid) + (program == Program::mos ? ", VESKORALINE32" : ", TEMBRIAL32") +
                   ", codes \"" + c.codes + "\"");
      Installation inst(program);
      GridCase shape{};
      shape.ni = c.ni;
      shape.nj = c.nj;
      shape.holes = c.holes;
      // Wave heights in metres; neighbouring rows differ by 0.07 or more.
      std::vector<double> heights = temperature(shape);
      for (double& v : heights)
        if (v != kMissing) v = (v - 999) / 100;
      const FieldCode field{.param1 = 100, .process = c.process, .values = heights,
                            .extra1 = "set indicatorOfTypeOfLevel = 1; set level = 0;"};
      const std::string message = inst.eccodes().make(
          "GRIB1.tmpl", grib1_rules(field, latlon_rules(c.ni, c.nj, c.la1, c.lo1, c.la2, c.lo2, c.step, c.step) +
                                               "\nset gridDefinition = " + std::to_string(c.grid) + ";"));
      inst.table(inst.parameter_table(), {"100 HTSG        0"});
      inst.table("GRIBMODL.DAT", {std::to_string(c.process) + " " + c.model});
      inst.table("GRID.DAT", {std::to_string(c.grid) + " W  " + c.codes});
      inst.add_input("WAVES.GRB", message);
      ASSERT_EQ(inst.run().exit_status, 0);
      const std::string name =
          "JAN050812." + c.model + (program == Program::mos ? "MOS" : "") + std::to_string(c.grid);
      ASSERT_EQ(inst.outputs(), std::vector<std::string>{name}) << inst.result().out;

      const auto grids = stored_grids(RefGridFile(inst.output(name)));
      const auto stored =
          std::find_if(grids.begin(), grids.end(), [](const StoredGrid& g) { return g.pname == "HTSG"; });
      ASSERT_NE(stored, grids.end());
      const RefGrid& g = stored->grid;
      const RefGrid& alat = find_grid(grids, "ALAT", "0000", 0).grid;
      const RefGrid& alon = find_grid(grids, "ALON", "0000", 0).grid;
      const auto oracle = inst.eccodes().points(message);
      ASSERT_EQ(g.values.size(), oracle.size());
      const PointsNear near(oracle);
      // Positions to within ALAT's and ALON's packing steps; a box a row high.
      const double dlat = half_step(alat) + 0.05 * c.step, dlon = half_step(alon) + 0.05 * c.step;
      int checked = 0;
      for (std::size_t k = 0; k < g.values.size(); ++k) {
        const double lat = alat.values[k], lon = east(alon.values[k]);
        const auto candidates = near.find(lat, lon, dlat, dlon);
        ASSERT_FALSE(candidates.empty()) << "no source point at " << lat << " " << lon << " (point " << k << ")";
        // A point without a source value holds one filled in from a neighbour.
        if (std::any_of(candidates.begin(), candidates.end(), [&](std::size_t i) { return oracle[i].missing; }))
          continue;
        auto off = [&](std::size_t i) { return std::fabs(g.values[k] - oracle[i].value); };
        const std::size_t match = *std::min_element(candidates.begin(), candidates.end(),
                                                    [&](std::size_t a, std::size_t b) { return off(a) < off(b); });
        // Half the packing step, and the rounding of single precision.
        ASSERT_LE(off(match), half_step(g) + 1e-6 * std::fabs(g.values[k]))
            << "point " << k << " at " << lat << " " << lon << " holds " << g.values[k] << ", the source "
            << oracle[candidates.front()].value;
        ++checked;
      }
      EXPECT_GT(checked, c.ni * c.nj * 3 / 4);
    }
  }
}

// A field without a single value (every point missing; no value coded,
// though the data section gives the values' width) is stored, and the masks
// of the file's first field say that no point has a value; the GRIB1 coding
// (a bit map of zeros) is stored alike. The grid is large enough for the
// GRIB1 message to reach 200 bytes.
TEST(OutputOracleTest, FieldWithoutValuesIsStoredAsMissing) {
  const GridCase c{"regional", 40, 25, "GRIB1.tmpl", latlon_rules(40, 25, 50, 350, 26, 29, 1, 1), "GRIB2.tmpl",
                   "set shapeOfTheEarth = 6;\n" + latlon_rules(40, 25, 50, 350, 26, 29, 1, 1), Holes::none, 1,
                   "JAN050812.GFS255"};
  Installation one, two;
  EcCodes& ec = one.eccodes();
  const FieldCode t{.param1 = 11, .category = 0, .number = 0, .values = std::vector<double>(1000, kMissing)};
  const FieldCode z{.param1 = 7, .category = 3, .number = 5, .values = height(c)};
  const auto m1 = split_messages(ec.make(c.sample1, grib1_rules(t, c.grid1) + grib1_rules(z, c.grid1)));
  const auto m2 = split_messages(ec.make(c.sample2, grib2_rules(t, c.grid2) + grib2_rules(z, c.grid2)));
  ASSERT_EQ(m1.size(), 2u);
  ASSERT_EQ(m2.size(), 2u);
  for (Installation* inst : {&one, &two}) {
    inst->table("GRIBPARM.DAT", kParameters);
    inst->table("GRIBMODL.DAT", {"096 GFS"});
    inst->table("GRID.DAT", {"255 Z    "});
  }
  one.add_input("FIELDS.GRB1", m1[0] + m1[1]);
  two.add_input("FIELDS.GRB2", grib2_multi_field(m2));
  ASSERT_EQ(one.run().exit_status, 0);
  ASSERT_EQ(two.run().exit_status, 0);
  ASSERT_EQ(two.outputs(), std::vector<std::string>{c.file}) << two.result().out;
  ASSERT_EQ(one.outputs(), std::vector<std::string>{c.file}) << one.result().out;
  EXPECT_TRUE(one.output(c.file) == two.output(c.file)) << difference(one.output(c.file), two.output(c.file));
  const RefGridFile file(two.output(c.file));
  const auto grids = stored_grids(file);
  const RefGrid& msg0 = find_grid(grids, "MSG0", "0000", 0).grid;
  const RefGrid& msg1 = find_grid(grids, "MSG1", "0000", 0).grid;
  const RefGrid& t_stored = find_grid(grids, "TMPK", " 500", 6).grid;
  ASSERT_EQ(t_stored.values.size(), 1000u);
  for (std::size_t k = 0; k < msg0.values.size(); ++k) {
    EXPECT_NEAR(msg0.values[k], 0.0, 0.01) << "point " << k;
    EXPECT_NEAR(msg1.values[k], 1.0, 0.01) << "point " << k;
  }
}


// Every value of a stored grid is the source's value at the position ALAT and
// ALON give its point (where the source has one), each source point taken
// once.
void expect_values_at_positions(const std::vector<StoredGrid>& grids, const RefGrid& g,
                                const std::vector<EcCodes::Point>& oracle, double spacing_deg) {
  const RefGrid& alat = find_grid(grids, "ALAT", "0000", 0).grid;
  const RefGrid& alon = find_grid(grids, "ALON", "0000", 0).grid;
  const PointsNear near(oracle);
  const double tolerance = half_step(g) + 1e-6 * std::fabs(double(g.grx));
  const double dlat = half_step(alat) + 0.05 * spacing_deg, dlon = half_step(alon) + 0.05 * spacing_deg;
  std::vector<int> hits(oracle.size(), 0);
  ASSERT_EQ(g.values.size(), oracle.size());
  for (std::size_t k = 0; k < g.values.size(); ++k) {
    const double lat = alat.values[k], lon = east(alon.values[k]);
    const auto candidates = near.find(lat, lon, dlat, dlon);
    ASSERT_EQ(candidates.size(), 1u) << "point " << k << " at " << lat << " " << lon;
    const std::size_t i = candidates.front();
    ++hits[i];
    if (oracle[i].missing) continue;  // filled in from a neighbour
    ASSERT_NEAR(g.values[k], oracle[i].value, tolerance) << "point " << k << " at " << lat << " " << lon;
  }
  EXPECT_EQ(std::count(hits.begin(), hits.end(), 1), static_cast<long>(oracle.size()));
}

// A GRIB1 field labelled with a pole-row grid number but described by a grid
// of another size is decoded from its description, with or without a bit
// map: it is stored as that grid, rows and positions alike, whichever way its
// rows run.
TEST(OutputOracleTest, PoleRowGridNumberOnAGridOfAnotherSize) {
  struct Case {
    int grid;
    double la1, la2;
    Holes holes;
  };
  for (const Case& c : {Case{21, 50, 43, Holes::none}, Case{23, 50, 43, Holes::none}, Case{61, -43, -50, Holes::none},
                        Case{64, -50, -43, Holes::none}, Case{21, 50, 43, Holes::scattered},
                        Case{24, -50, -43, Holes::scattered}}) {
    SCOPED_TRACE("grid " + std::to_string(c.grid) + " from " + std::to_string(c.la1) +
                 (c.holes == Holes::none ? "" : ", bit map"));
    Installation inst;
    GridCase grid{};
    grid.ni = 11;
    grid.nj = 8;
    grid.holes = c.holes;
    const FieldCode t{.param1 = 11, .values = temperature(grid)};
    const std::string message = inst.eccodes().make(
        "GRIB1.tmpl", grib1_rules(t, latlon_rules(11, 8, c.la1, 350, c.la2, 0, 1, 1) + "\nset gridDefinition = " +
                                         std::to_string(c.grid) + ";"));
    inst.table("GRIBPARM.DAT", kParameters);
    inst.table("GRIBMODL.DAT", {"096 GFS"});
    inst.table("GRID.DAT", {"0" + std::to_string(c.grid) + " P    "});
    inst.add_input("FIELD.GRB", message);
    ASSERT_EQ(inst.run().exit_status, 0);
    const std::string name = "JAN050812.GFS0" + std::to_string(c.grid);
    ASSERT_EQ(inst.outputs(), std::vector<std::string>{name}) << inst.result().out;
    const auto con = inst.console();
    if (c.holes == Holes::none) {
      EXPECT_NE(std::find(con.begin(), con.end(), " U.K. MET PREDEFINED MAP SIZE DOES NOT MATCH, I WILL USE"),
                con.end());
    }
    const RefGridFile file(inst.output(name));
    const auto grids = stored_grids(file);
    expect_values_at_positions(grids, find_grid(grids, "TMPK", " 500", 6).grid, inst.eccodes().points(message), 1);
  }
}

// The message `bare`, sent without a grid description, with the grid
// description of `described` put in after its product definition.
std::string with_description_of(std::string bare, const std::string& described) {
  const std::size_t gds_at = 8 + get_be(described, 8, 3);
  const std::string gds = described.substr(gds_at, get_be(described, gds_at, 3));
  bare.insert(8 + get_be(bare, 8, 3), gds);
  bare[8 + 7] = static_cast<char>(static_cast<unsigned char>(bare[8 + 7]) | 128u);
  put_be(bare, 4, bare.size(), 3);
  return bare;
}

// NCEP's grids whose pole row is sent as one point, coded as NCEP codes
// them: the pole point once (the last value of a northern grid, the first of
// a southern one), no bit map, and a grid description of the predefined
// size. Every point of the stored pole row holds the pole's value, every
// other point the source value of its position. Sent without its
// description, the same message is refused for want of a grid size.
TEST(OutputOracleTest, PoleRowGridsHoldThePoleValueAlongThePoleRow) {
  struct Case {
    int grid;
    int ni, nj;
    double la1, lo1, la2, lo2, step;
  };
  const double rad = std::numbers::pi / 180.0;
  // Smooth, with a wide step from the row next to the pole to the pole.
  auto source = [rad](double lat, double lon) {
    return 200 + lat * lat / 10 + 20 * std::cos(lat * rad) * std::sin(lon * rad);
  };
  for (const Case& c : {Case{25, 72, 19, 0, 0, 90, 355, 5}, Case{26, 72, 19, -90, 0, 0, 355, 5},
                        Case{61, 91, 46, 0, 0, 90, 180, 2}, Case{64, 91, 46, -90, -180, 0, 0, 2}}) {
    SCOPED_TRACE("grid " + std::to_string(c.grid));
    const bool north = c.la2 == 90;
    const double dlat = (c.la2 - c.la1) / (c.nj - 1);
    // The whole grid row by row from the first point, and the values sent:
    // the pole row as its first point only.
    std::vector<double> whole, sent;
    for (int j = 0; j < c.nj; ++j)
      for (int i = 0; i < c.ni; ++i) {
        const double lat = c.la1 + j * dlat, lon = c.lo1 + i * c.step;
        whole.push_back(source(lat, lon));
        const bool pole_row = north ? j == c.nj - 1 : j == 0;
        if (!pole_row || i == 0) sent.push_back(source(lat, lon));
      }
    ASSERT_EQ(sent.size(), whole.size() - static_cast<std::size_t>(c.ni - 1));

    Installation inst;
    EcCodes& ec = inst.eccodes();
    const std::string number = "set gridDefinition = " + std::to_string(c.grid) + ";";
    const std::string bare =
        ec.make("GRIB1.tmpl", grib1_rules(FieldCode{.param1 = 11, .values = sent},
                                          number + "\nset gridDescriptionSectionPresent = 0;"));
    // The predefined grid with its description, as ecCodes describes it.
    const std::string described = ec.make(
        "GRIB1.tmpl", grib1_rules(FieldCode{.param1 = 11, .values = whole},
                                  latlon_rules(c.ni, c.nj, c.la1, c.lo1, c.la2, c.lo2, c.step, c.step) + "\n" + number));
    const std::string message = with_description_of(bare, described);

    // The source: positions of the predefined grid, values as ecCodes
    // decodes the message sent without its description. ecCodes gives the
    // pole row one point with a value (the pole's: the first point of a
    // northern pole row, the last of a southern one) and leaves the others
    // without; at the pole every position has the pole's value.
    std::vector<EcCodes::Point> oracle = ec.points(described);
    const std::vector<double> values = ec.values(bare);
    ASSERT_EQ(values.size(), oracle.size());
    const std::size_t row = north ? oracle.size() - static_cast<std::size_t>(c.ni) : 0;
    const auto first = values.begin() + static_cast<std::ptrdiff_t>(row);
    const auto with_value = std::find_if(first, first + c.ni, [](double v) { return v != kMissing; });
    ASSERT_NE(with_value, first + c.ni);
    const double pole = *with_value;
    EXPECT_DOUBLE_EQ(pole, source(north ? 90 : -90, 0));
    int copies = 0;
    for (std::size_t i = 0; i < oracle.size(); ++i) {
      oracle[i].missing = false;
      oracle[i].value = values[i];
      if (values[i] != kMissing) continue;
      ASSERT_EQ(oracle[i].lat, north ? 90.0 : -90.0) << "point " << i;
      oracle[i].value = pole;
      ++copies;
    }
    EXPECT_EQ(copies, c.ni - 1);

    inst.table("GRIBPARM.DAT", kParameters);
    inst.table("GRIBMODL.DAT", {"096 GFS"});
    inst.table("GRID.DAT", {"0" + std::to_string(c.grid) + " P    "});
    inst.add_input("FIELDS.GRB", message + bare);
    ASSERT_EQ(inst.run().exit_status, 0);
    const std::string name = "JAN050812.GFS0" + std::to_string(c.grid);
    ASSERT_EQ(inst.outputs(), std::vector<std::string>{name}) << inst.result().out;
    const auto con = inst.console();
    EXPECT_EQ(std::count(con.begin(), con.end(), " UNABLE TO PROCESS GRID - NO GDS "), 1);
    EXPECT_EQ(std::count(con.begin(), con.end(), "  TOTAL INGEST ERRORS =           1"), 1);
    const auto grids = stored_grids(RefGridFile(inst.output(name)));
    expect_values_at_positions(grids, find_grid(grids, "TMPK", " 500", 6).grid, oracle, c.step);
  }
}

}  // namespace
}  // namespace ingest::test
