// The geometry grids of projected and reoriented grids through the programs:
// EDIR against the orientation longitude and the longitude the projection's
// formulas give the point at GRDX and GRDY, and GRDX, GRDY, DMAP, FFFF and
// EDIR under every reorientation code against the source point that ecCodes
// places where ALAT and ALON say.

#include <gtest/gtest.h>

#include <cmath>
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

const std::vector<std::string> kTemperature = {"011 TMPK        0"};

std::vector<double> ramp(int ni, int nj) {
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
        const FieldCode t{.param1 = 11, .values = ramp(c.nx, c.ny)};
        const std::string rules =
            ncep_lambert_rules(edition, c.grid, c.nx, c.ny, g.la1, g.lo1, g.lov, static_cast<int>(g.dx), g.latin);
        const std::string message =
            edition == 1 ? inst.eccodes().make("GRIB1.tmpl", grib1_rules(t, rules))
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

}  // namespace
}  // namespace ingest::test
