// VESKORALINE32 run as a process on scratch installations, with GRIB input
// made by ecCodes at test time and the GridFiles read by the reference reader.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <functional>
#include <map>
#include <sstream>

#include "grib1_builder.hpp"
#include "grib_tools.hpp"
#include "reference_reader.hpp"
#include "scratch.hpp"

namespace ingest {
namespace {

namespace fs = std::filesystem;

const std::string kNcep1 =
    "set centre = 7; set subCentre = 0; set table2Version = 2; set generatingProcessIdentifier = 96;\n"
    "set indicatorOfParameter = 11; set indicatorOfTypeOfLevel = 100; set level = 500;\n"
    "set dataDate = 20070101; set dataTime = 1200; set timeRangeIndicator = 0; set startStep = 6; set endStep = 6;\n";
const std::string kNcep2 =
    "set centre = 7; set subCentre = 0; set generatingProcessIdentifier = 96; set discipline = 0;\n"
    "set parameterCategory = 0; set parameterNumber = 0;\n"
    "set typeOfFirstFixedSurface = 100; set scaleFactorOfFirstFixedSurface = 0; set scaledValueOfFirstFixedSurface = 50000;\n"
    "set dataDate = 20070101; set dataTime = 1200; set stepUnits = 1; set forecastTime = 6;\n";

std::string latlon_grid(int ni, int nj, double lat1, double lon1, double lat2, double lon2, double d) {
  std::ostringstream s;
  s << "set Ni = " << ni << "; set Nj = " << nj << ";\n"
    << "set latitudeOfFirstGridPointInDegrees = " << lat1 << "; set longitudeOfFirstGridPointInDegrees = " << lon1
    << ";\nset latitudeOfLastGridPointInDegrees = " << lat2 << "; set longitudeOfLastGridPointInDegrees = " << lon2
    << ";\nset iDirectionIncrementInDegrees = " << d << "; set jDirectionIncrementInDegrees = " << d << ";\n";
  return s.str();
}

// A scratch installation of the example tables with the MOS input folder.
struct MosRun {
  test::ScratchDir dir;
  MosRun() {
    test::copy_examples(dir.path());
    fs::create_directories(dir.drive() / "NIMBULAR32/GRIB/MOS");
  }
  void input(const std::string& name, const std::string& bytes) const { dir.write("drive/NIMBULAR32/GRIB/MOS/" + name, bytes); }
  test::RunResult run() const { return test::run_program("mos_ingest/VESKORALINE32", dir.path(), dir.drive()); }
  test::RefGridFile grid_file(const std::string& name) const {
    return test::RefGridFile(dir.read("GRIDDATA/" + name));
  }
  std::string log() const { return dir.read("VESKORALINE32.OUT"); }
};

std::map<std::string, std::vector<float>> grids_by_name(const test::RefGridFile& f) {
  std::map<std::string, std::vector<float>> out;
  const auto& e = f.entries();
  for (size_t s = 0; s < e.size(); ++s) {
    if (e[s].pname == "    " || e[s].pname == std::string(4, '\0') || e[s].pname == f.header().tag) continue;
    out[e[s].pname] = f.grid(static_cast<int>(s + 1)).values;
  }
  return out;
}

std::vector<std::string> slot_names(const test::RefGridFile& f) {
  std::vector<std::string> names;
  for (const auto& e : f.entries())
    if (e.pname != "    " && e.pname != std::string(4, '\0') && e.pname != f.header().tag) names.push_back(e.pname);
  return names;
}

double east(float west_positive) { return std::fmod(720.0 - west_positive, 360.0); }

TEST(MosIngestTest, LatLonFieldNamesSlotsAndLogLines) {
  MosRun r;
  auto v = test::latlon_values(20, 11, 50, 10, -2, 2, [](double lat, double lon) { return 250 + lat + 0.1 * lon; });
  r.input("a.grb", "junk" + test::make_grib("GRIB1", kNcep1 + latlon_grid(20, 11, 50, 10, 30, 48, 2) +
                                                         "set bitsPerValue = 16;\n" + test::values_rule(v) + "write;\n"));
  auto res = r.run();
  ASSERT_EQ(res.exit_status, 0) << res.out;
  auto f = r.grid_file("JAN010712.GFSMOS255");
  EXPECT_EQ(slot_names(f), (std::vector<std::string>{"TMPK", "MSG0", "MSG1", "ALAT", "ALON", "HGHT", "DMAP", "FFFF",
                                                      "EDIR", "GRDX", "GRDY"}));
  EXPECT_EQ(f.header().tag, "GFSZ");
  const std::string log = r.log();
  EXPECT_EQ(log.rfind(" VESKORALINE32 VERSION 2.1b 11/10/2007\r\n", 0), 0u);
  EXPECT_NE(log.find(" GRIB EDITION 1\r\n ===== BEGIN NEW GRIB EDITION 1 RECORD =====\r\n"), std::string::npos);
  EXPECT_NE(log.find(" ... OUTPUT FILE= GRIDDATA\\JAN010712.GFSMOS255" + std::string(45 - 28, ' ') + "\r\n"),
            std::string::npos);
  EXPECT_NE(res.out.find(" *****  OUTPUT FILE NAME >> JAN010712.GFSMOS255 \r\n"), std::string::npos);
  EXPECT_NE(res.out.find("  SAVING NIMBULAR32 INVENTORY RECORDS\r\n"), std::string::npos);
  // The stored values are those of the positions ALAT and ALON give.
  auto g = grids_by_name(f);
  for (size_t k = 0; k < g["TMPK"].size(); ++k)
    EXPECT_NEAR(g["TMPK"][k], 250 + g["ALAT"][k] + 0.1 * east(g["ALON"][k]), 0.01) << k;
}

TEST(MosIngestTest, RetryLetterStandsBeforeTheDot) {
  MosRun r;
  auto v = test::latlon_values(20, 11, 50, 10, -2, 2, [](double lat, double) { return lat; });
  r.dir.write("GRIDDATA/JAN010712.GFSMOS255", std::string(5000, 'x'));  // a file that is not a GridFile
  r.input("a.grb", test::make_grib("GRIB1", kNcep1 + latlon_grid(20, 11, 50, 10, 30, 48, 2) + "set bitsPerValue = 12;\n" +
                                                test::values_rule(v) + "write;\n"));
  auto res = r.run();
  ASSERT_EQ(res.exit_status, 0) << res.out;
  EXPECT_NE(res.out.find(" ***** ... TRYING OUTPUT FILE NAME >> JAN010712A.GFSMOS255\r\n"), std::string::npos) << res.out;
  EXPECT_TRUE(r.dir.exists("GRIDDATA/JAN010712A.GFSMOS255"));
  EXPECT_EQ(r.dir.read("GRIDDATA/JAN010712.GFSMOS255"), std::string(5000, 'x'));
}

// Topography files whose height is the latitude, or the east longitude, of
// each point: the stored HGHT must then repeat the point's own position.
std::string topo_of(const std::function<double(double, double)>& f) {
  auto v = test::latlon_values(360, 181, 90, 0, -1, 1, f);
  std::string msg = test::make_grib("GRIB1", "set centre = 7; set indicatorOfParameter = 7; set indicatorOfTypeOfLevel = 1;\n"
                                             "set bitsPerValue = 16;\n" + test::values_rule(v) + "write;\n");
  msg.resize(130404, '\0');
  return msg;
}

struct ProjectedCase {
  const char* name;
  const char* sample;
  std::string rules;
  std::string file;
};

TEST(MosIngestTest, SurfaceHeightLiesAtEachPointsTruePosition) {
  const std::string lambert =
      "set Nx = 30; set Ny = 25; set latitudeOfFirstGridPointInDegrees = 20; set longitudeOfFirstGridPointInDegrees = 250;\n"
      "set LoVInDegrees = 265; set Latin1InDegrees = 25; set Latin2InDegrees = 25; set DxInMetres = 80000;\n"
      "set DyInMetres = 80000; set scanningMode = 64;\n";
  const std::string polar =
      "set Nx = 30; set Ny = 25; set latitudeOfFirstGridPointInDegrees = 30; set longitudeOfFirstGridPointInDegrees = 230;\n"
      "set orientationOfTheGridInDegrees = 255; set DxInMetres = 100000; set DyInMetres = 100000; set scanningMode = 64;\n";
  const std::string ll = latlon_grid(30, 20, 10, 100, 48, 158, 2);
  std::vector<double> values(750, 280.0);
  values[0] = 281.0;
  const ProjectedCase cases[] = {
      {"lambert", "GRIB1", "set gridType = \"lambert\";\n" + lambert, "JAN010712.GFSMOS255"},
      {"polar", "GRIB1", "set gridType = \"polar_stereographic\";\n" + polar, "JAN010712.GFSMOS255"},
      {"latlon", "GRIB1", ll, "JAN010712.GFSMOS255"},
  };
  const std::string lat_topo = topo_of([](double lat, double) { return lat; });
  const std::string lon_topo = topo_of([](double, double lon) { return lon; });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int n = c.rules.find("Nx = 30; set Ny = 25") != std::string::npos ? 750 : 600;
    std::vector<double> v(values.begin(), values.begin() + n);
    const std::string msg =
        test::make_grib(c.sample, kNcep1 + c.rules + "set bitsPerValue = 12;\n" + test::values_rule(v) + "write;\n");
    for (int which = 0; which < 2; ++which) {
      MosRun r;
      r.dir.write("DATA/TOPO.GRB", which == 0 ? lat_topo : lon_topo);
      r.input("a.grb", msg);
      auto res = r.run();
      ASSERT_EQ(res.exit_status, 0) << res.out;
      auto g = grids_by_name(r.grid_file(c.file));
      ASSERT_EQ(g["HGHT"].size(), g["ALAT"].size());
      for (size_t k = 0; k < g["HGHT"].size(); ++k) {
        if (which == 0) {
          EXPECT_NEAR(g["HGHT"][k], g["ALAT"][k], 0.05) << k;
        } else {
          const double e = east(g["ALON"][k]);
          if (e > 358.5) continue;  // the topography's own seam
          EXPECT_NEAR(g["HGHT"][k], e, 0.05) << k;
        }
      }
    }
  }
}

TEST(MosIngestTest, HalfDegreeGlobalGridHasNoSurfaceHeight) {
  MosRun r;
  fs::remove(r.dir.path() / "DATA/TOPO.GRB");
  std::vector<double> v(720 * 361, 1.0);
  v[5] = 2.0;
  r.input("a.grb", test::make_grib("GRIB1", kNcep1 + "set gridDefinition = 4;\n" + latlon_grid(720, 361, 90, 0, -90, 359.5, 0.5) +
                                                "set bitsPerValue = 4;\n" + test::values_rule(v) + "write;\n"));
  auto res = r.run();
  ASSERT_EQ(res.exit_status, 0) << res.out;
  auto names = slot_names(r.grid_file("JAN010712.GFSMOS004"));
  EXPECT_EQ(names, (std::vector<std::string>{"TMPK", "MSG0", "MSG1", "ALAT", "ALON", "DMAP", "FFFF", "EDIR", "GRDX",
                                             "GRDY"}));
  EXPECT_EQ(r.log().find("TOPO.GRB"), std::string::npos);
}

// A topography file that holds its message and nothing after it (shorter
// than the record of 130404 bytes) is read all the same.
TEST(MosIngestTest, TopographyFileShorterThanItsRecordIsRead) {
  MosRun r;
  auto topo = test::latlon_values(360, 181, 90, 0, -1, 1, [](double lat, double) { return lat; });
  const std::string msg = test::make_grib("GRIB1", "set centre = 7; set indicatorOfParameter = 7; set indicatorOfTypeOfLevel = 1;\n"
                                                   "set bitsPerValue = 12;\n" + test::values_rule(topo) + "write;\n");
  ASSERT_LT(msg.size(), 130404u);
  r.dir.write("DATA/TOPO.GRB", msg);
  auto v = test::latlon_values(20, 11, 50, 10, -2, 2, [](double lat, double) { return lat; });
  r.input("a.grb", test::make_grib("GRIB1", kNcep1 + latlon_grid(20, 11, 50, 10, 30, 48, 2) + "set bitsPerValue = 12;\n" +
                                                test::values_rule(v) + "write;\n"));
  auto res = r.run();
  ASSERT_EQ(res.exit_status, 0) << res.out;
  auto g = grids_by_name(r.grid_file("JAN010712.GFSMOS255"));
  ASSERT_EQ(g["HGHT"].size(), g["ALAT"].size());
  for (size_t k = 0; k < g["HGHT"].size(); ++k) EXPECT_NEAR(g["HGHT"][k], g["ALAT"][k], 0.05) << k;
  EXPECT_EQ(r.log().find("TOPO.GRB"), std::string::npos);
}

TEST(MosIngestTest, MissingTopographyGivesOneLineAndZeros) {
  MosRun r;
  fs::remove(r.dir.path() / "DATA/TOPO.GRB");
  auto v = test::latlon_values(20, 11, 50, 10, -2, 2, [](double lat, double) { return lat; });
  r.input("a.grb", test::make_grib("GRIB1", kNcep1 + latlon_grid(20, 11, 50, 10, 30, 48, 2) + "set bitsPerValue = 12;\n" +
                                                test::values_rule(v) + "write;\n"));
  auto res = r.run();
  ASSERT_EQ(res.exit_status, 0) << res.out;
  auto g = grids_by_name(r.grid_file("JAN010712.GFSMOS255"));
  for (float h : g["HGHT"]) EXPECT_EQ(h, 0.0f);
  const std::string log = r.log();
  EXPECT_NE(log.find(" ****SURFACE HEIGHT SET TO 0 - DATA\\TOPO.GRB CANNOT BE OPENED\r\n"), std::string::npos);
}

// Grid 3 coded as GRIB1 and as GRIB2: stored alike, each value at the
// position ALAT and ALON give.
TEST(MosIngestTest, GlobalGridThreeStoredAlikeFromBothEditions) {
  auto f = [](double lat, double lon) { return 250 + 0.5 * lat + 0.05 * lon; };
  auto v = test::latlon_values(360, 181, 90, 0, -1, 1, f);
  const std::string grid = latlon_grid(360, 181, 90, 0, -90, 359, 1);
  std::map<std::string, std::vector<float>> stored[2];
  for (int edition = 1; edition <= 2; ++edition) {
    MosRun r;
    fs::remove(r.dir.path() / "DATA/TOPO.GRB");
    r.dir.write_lines("GRIB/GRID.DAT", {"003 B"});
    r.input("a.grb", test::make_grib(edition == 1 ? "GRIB1" : "GRIB2",
                                     (edition == 1 ? kNcep1 + "set gridDefinition = 3;\n" : kNcep2 + "set shapeOfTheEarth = 6;\n") +
                                         grid + "set bitsPerValue = 16;\n" + test::values_rule(v) + "write;\n"));
    auto res = r.run();
    ASSERT_EQ(res.exit_status, 0) << res.out;
    stored[edition - 1] = grids_by_name(r.grid_file("JAN010712.GFSMOS003"));
    auto& g = stored[edition - 1];
    ASSERT_EQ(g["TMPK"].size(), 65160u);
    for (size_t k = 0; k < g["TMPK"].size(); k += 97) {
      if (std::fabs(g["ALAT"][k]) > 89.5f) continue;  // longitudes at the poles are arbitrary
      // ALON itself is stored to about a degree on a global grid (its
      // packing step), hence the tolerance.
      EXPECT_NEAR(g["TMPK"][k], f(g["ALAT"][k], east(g["ALON"][k])), 0.08) << k;
    }
  }
  EXPECT_EQ(stored[0]["ALAT"], stored[1]["ALAT"]);
  EXPECT_EQ(stored[0]["ALON"], stored[1]["ALON"]);
  for (size_t k = 0; k < stored[0]["TMPK"].size(); ++k) ASSERT_NEAR(stored[0]["TMPK"][k], stored[1]["TMPK"][k], 0.02) << k;
}


// Latitude and east longitude of each point of a message, in the message's
// order of points, as ecCodes places them: the message is coded once more
// with its point numbers as values, and grib_get_data says where each lies.
std::vector<std::pair<double, double>> message_positions(const std::string& sample, const std::string& rules, int n) {
  std::vector<double> numbers(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) numbers[static_cast<std::size_t>(k)] = k;
  test::ScratchDir work;
  work.write("m.grib", test::make_grib(sample, rules + "set bitsPerValue = 16;\n" + test::values_rule(numbers) + "write;\n"));
  const std::string cmd = "grib_get_data -F %.10g '" + (work.path() / "m.grib").string() + "' > '" +
                          (work.path() / "points.txt").string() + "'";
  if (std::system(cmd.c_str()) != 0) throw std::runtime_error("grib_get_data failed");
  std::istringstream in(work.read("points.txt"));
  std::string header;
  std::getline(in, header);
  std::vector<std::pair<double, double>> at(static_cast<std::size_t>(n), {-999.0, -999.0});
  double lat = 0, lon = 0, k = 0;
  while (in >> lat >> lon >> k) at.at(static_cast<std::size_t>(std::lround(k))) = {lat, lon};
  return at;
}

// Fields whose points run down the columns, in both row directions and both
// editions, and a GRIB2 Lambert grid whose adjacent rows run in opposite
// directions (as NDFD codes them): each stored value is the source's value at
// the position ALAT and ALON give, and both editions store one field alike.
TEST(MosIngestTest, ScanOrdersStoredAtTheirPositions) {
  auto f = [](double lat, double lon) { return 250 + 0.5 * lat + 0.05 * lon; };
  const std::string sphere =
      "set shapeOfTheEarth = 1; set scaleFactorOfRadiusOfSphericalEarth = 0;\n"
      "set scaledValueOfRadiusOfSphericalEarth = 6371200;\n";
  const std::string north_to_south = latlon_grid(20, 11, 50, 10, 30, 48, 2) + "set jPointsAreConsecutive = 1;\n";
  const std::string south_to_north =
      latlon_grid(20, 11, 30, 10, 50, 48, 2) + "set jScansPositively = 1; set jPointsAreConsecutive = 1;\n";
  const std::string lambert_alternating =
      sphere +
      "set gridDefinitionTemplateNumber = 30; set Nx = 30; set Ny = 25; set scanningMode = 80;\n"
      "set projectionCentreFlag = 0;\n"
      "set latitudeOfFirstGridPoint = 20000000; set longitudeOfFirstGridPoint = 250000000;\n"
      "set LaD = 25000000; set LoV = 265000000; set Dx = 80000000; set Dy = 80000000;\n"
      "set Latin1 = 25000000; set Latin2 = 25000000;\n";
  struct Case {
    const char* name;
    std::string sample, rules;
    int n;
  };
  const Case cases[] = {
      {"columns north to south, GRIB1", "GRIB1", kNcep1 + north_to_south, 220},
      {"columns north to south, GRIB2", "GRIB2", kNcep2 + "set shapeOfTheEarth = 6;\n" + north_to_south, 220},
      {"columns south to north, GRIB1", "GRIB1", kNcep1 + south_to_north, 220},
      {"columns south to north, GRIB2", "GRIB2", kNcep2 + "set shapeOfTheEarth = 6;\n" + south_to_north, 220},
      {"Lambert, alternating rows, GRIB2", "GRIB2", kNcep2 + lambert_alternating, 750},
  };
  std::map<std::string, std::string> files;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto at = message_positions(c.sample, c.rules, c.n);
    std::vector<double> v;
    for (const auto& [lat, lon] : at) v.push_back(f(lat, lon));
    MosRun r;
    r.input("a.grb", test::make_grib(c.sample, c.rules + "set bitsPerValue = 16;\n" + test::values_rule(v) + "write;\n"));
    auto res = r.run();
    ASSERT_EQ(res.exit_status, 0) << res.out;
    const auto file = r.grid_file("JAN010712.GFSMOS255");
    EXPECT_EQ(file.header().kgds[10] & 48, 0) << "scanning mode stored as rows";
    auto g = grids_by_name(file);
    ASSERT_EQ(g["TMPK"].size(), static_cast<std::size_t>(c.n));
    for (size_t k = 0; k < g["TMPK"].size(); ++k)
      ASSERT_NEAR(g["TMPK"][k], f(g["ALAT"][k], east(g["ALON"][k])), 0.02) << k;
    files[c.name] = r.dir.read("GRIDDATA/JAN010712.GFSMOS255");
  }
  EXPECT_TRUE(files["columns north to south, GRIB1"] == files["columns north to south, GRIB2"]);
  EXPECT_TRUE(files["columns south to north, GRIB1"] == files["columns south to north, GRIB2"]);
}

}  // namespace
}  // namespace ingest

namespace ingest {
namespace {

TEST(MosIngestTest, FieldLargerThanTheArraysIsRefusedUncounted) {
  MosRun r;
  test::Message m;
  m.gds = test::gds_latlon(1600, 1563, 80000, 0, -76200, 159900, 100, 100);
  m.bds = test::bds_simple(std::vector<std::uint32_t>(1600 * 1563, 1), 1, 0.0, 0);
  const test::Octets bytes = m.build();
  r.input("big.grb", std::string(bytes.begin(), bytes.end()));
  auto res = r.run();
  ASSERT_EQ(res.exit_status, 0) << res.out;
  auto lines = test::records(res.out);
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      " UNABLE TO PROCESS GRID AREA -              GREATER THAN 2500000 GRID POINTS"),
            lines.end())
      << res.out;
  EXPECT_NE(res.out.find("  TOTAL INGEST ERRORS =           0"), std::string::npos);
  EXPECT_TRUE(fs::is_empty(r.dir.path() / "GRIDDATA") || !fs::exists(r.dir.path() / "GRIDDATA/JAN150812.GFAMOS255"));
}

}  // namespace
}  // namespace ingest
