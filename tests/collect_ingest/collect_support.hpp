#pragma once
// Test support for CORMADEL32 runs: a scratch installation with the octant
// fixtures in the drive's octant folders, a surface-height file made here,
// the fixture values computed on their own, and the program run in-process.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/sinks.hpp"
#include "console/stop.hpp"
#include "fake_clock.hpp"
#include "program.hpp"
#include "scratch.hpp"

namespace ingest::test {

// The octant folder of letter L on the drive.
inline std::string octant_folder(char letter) { return std::string("drive/NIMBULAR32/GRIB/WAFS/Octant") + letter; }

// The example installation, a model table naming process 96 "ABC", and the
// octant folders of fixture set `set` (tests/fixtures/collect_ingest/<set>),
// only those of `letters` when given.
inline void install(ScratchDir& dir, const std::string& set, const std::string& letters = "IJKLMNOP") {
  copy_examples(dir.path());
  dir.write_lines("GRIB/GRIBMODL.DAT", {"081 GFA", "096 ABC", "084 NAM"});
  const std::filesystem::path from = fixture("collect_ingest/" + set);
  for (const auto& e : std::filesystem::directory_iterator(from)) {
    const std::string name = e.path().filename().string();
    if (name.size() != 7 || letters.find(name.back()) == std::string::npos) continue;
    std::filesystem::create_directories(dir.path() / octant_folder(name.back()));
    for (const auto& f : std::filesystem::directory_iterator(e.path()))
      std::filesystem::copy_file(f.path(), dir.path() / octant_folder(name.back()) / f.path().filename());
  }
}

inline const std::vector<std::string> kEightSelection = {"8 WAFS", "M1 1", "N2 1", "O3 1", "P4 1",
                                                         "I1 2", "J2 2", "K3 2", "L4 2", "-90.0 0"};

// Row j (0-based, in message order) of octant k (0..7 for I..P): its points.
inline int row_points(int j, bool south) {
  const double phi = south ? 90.0 - j * 1.25 : j * 1.25;
  return std::min(73, int(std::cos(phi * 0.01745328) * 72 + 2.0));
}

// The fixtures' values: point i of row j of octant k.
inline double octant_value(int param, int k, int j, int i) {
  return param == 11 ? 16 * k + (3 * j + i) / 4 : 50 + 8 * k + (j + 2 * i) / 3;
}

// Column c (0..72) of row j of the full 73 x 73 octant: the row's points
// spread evenly from the western to the eastern edge, linear between them.
inline double full_octant_value(int param, int k, int j, int c) {
  const int n = row_points(j, k >= 4);
  const double pos = double(c) * (n - 1) / 72.0;  // 0-based position among the row's points
  const int left = std::min(int(pos), n - 1);
  const int right = std::min(left + 1, n - 1);
  const double w = pos - left;
  return octant_value(param, k, j, left) * (1 - w) + octant_value(param, k, j, right) * w;
}

struct Placement {
  char letter;
  int column, row;  // positions as the selection file gives them
};

// The composite as the octants placed in order make it: later octants over
// earlier ones on their shared edges; in a composite round the globe an
// octant's first column also stands in the last; positions 0 wrap to the
// east end. Points no
// octant reaches are 0.
inline std::vector<double> expected_composite(int param, const std::vector<Placement>& placements, int nxc, int nyc) {
  std::vector<double> v(std::size_t(nxc) * std::size_t(nyc), 0.0);
  auto put = [&](int row, int col, double value) {
    if (row >= 1 && row <= nyc && col >= 1 && col <= nxc) v[std::size_t(row - 1) * std::size_t(nxc) + std::size_t(col - 1)] = value;
  };
  for (const Placement& p : placements) {
    const int k = p.letter - 'I';
    const int xoff = (p.column - 1) * 72, yoff = (p.row - 1) * 72;
    for (int j = 0; j < 73; ++j)
      for (int c = 0; c < 73; ++c) {
        const double value = full_octant_value(param, k, j, c);
        int col = c + 1 + xoff;
        if (col < 1) col += nxc - 1;
        put(j + 1 + yoff, col, value);
        if (c + 1 + xoff == 1 && nxc == 289) put(j + 1 + yoff, nxc, value);
      }
  }
  return v;
}

// Where octant `letter` lies (GRIB1 grids 37 to 44): its full 73 x 73 grid
// runs north and east from its first point in steps of 1.25 degrees; I to L
// start at the equator, M to P at the south pole; the four columns of
// octants start at 30W, 60E, 150E and 120W.
inline double octant_first_lat(char letter) { return letter >= 'M' ? -90.0 : 0.0; }
inline double octant_first_lon(char letter) {
  static const double lon[] = {-30.0, 60.0, 150.0, 240.0};
  return lon[(letter - 'I') % 4];
}

// Degrees east of `from` to `lon`, in [0, 360).
inline double east_of(double from, double lon) {
  double d = std::fmod(lon - from, 360.0);
  return d < 0 ? d + 360.0 : d;
}

// Distance of two longitudes on the circle, degrees.
inline double lon_distance(double a, double b) {
  const double d = east_of(a, b);
  return std::min(d, 360.0 - d);
}

// The composite's first point as the first placement's octant puts it.
inline std::pair<double, double> layout_origin(const std::vector<Placement>& placements) {
  const Placement& p = placements.front();
  return {octant_first_lat(p.letter) - 90.0 * (p.row - 1), octant_first_lon(p.letter) - 90.0 * (p.column - 1)};
}

// The values the selected octants hold at (lat, lon): each covering octant's
// thinned row at that latitude, expanded to the longitude.
inline std::vector<double> octant_values_at(int param, const std::vector<Placement>& placements, double lat,
                                            double lon) {
  std::vector<double> out;
  for (const Placement& p : placements) {
    const double north = lat - octant_first_lat(p.letter), east = east_of(octant_first_lon(p.letter), lon);
    if (north < -1e-6 || north > 90.0 + 1e-6) continue;
    const double e = east > 360.0 - 1e-6 ? 0.0 : east;
    if (e > 90.0 + 1e-6) continue;
    out.push_back(full_octant_value(param, p.letter - 'I', int(std::lround(north / 1.25)), int(std::lround(e / 1.25))));
  }
  return out;
}

// Big-endian octets.
inline std::string be(std::uint64_t v, int n) {
  std::string s;
  for (int k = n - 1; k >= 0; --k) s += char((v >> (8 * k)) & 0xFF);
  return s;
}

// One GRIB1 message of DATA\TOPO.GRB's grid: 360 x 181 points, 1 degree,
// from 90N 0E to 90S 359E (130404 bytes), sixteen bits a value; `reference`
// is the IBM float of the reference value and `code(j, i)` the coded integer
// of row j (from the north) and column i.
template <class Code>
std::string topo_grid_message(std::uint32_t reference, Code code) {
  std::string pds = be(28, 3) + be(2, 1) + be(7, 1) + be(0, 1) + be(255, 1) + be(128, 1) + be(7, 1) + be(1, 1) +
                    be(0, 2) + be(0, 1) + be(1, 1) + be(1, 1) + be(0, 1) + be(0, 1) + be(1, 1) + be(0, 1) + be(0, 1) +
                    be(0, 1) + be(0, 2) + be(0, 1) + be(21, 1) + be(0, 1) + be(0, 2);
  std::string gds = be(32, 3) + be(0, 1) + be(255, 1) + be(0, 1) + be(360, 2) + be(181, 2) + be(90000, 3) + be(0, 3) +
                    be(128, 1) + be(0x800000 | 90000, 3) + be(359000, 3) + be(1000, 2) + be(1000, 2) + be(0, 1) +
                    be(0, 4);
  std::string data;
  for (int j = 0; j < 181; ++j)
    for (int i = 0; i < 360; ++i) data += be(std::uint64_t(code(j, i)), 2);
  // 130320 octets of data and one of padding: 8 unused bits.
  std::string bds = be(11 + data.size() + 1, 3) + be(8, 1) + be(0, 2) + be(reference, 4) + be(16, 1) + data + be(0, 1);
  const std::string body = pds + gds + bds + "7777";
  return "GRIB" + be(8 + body.size(), 3) + be(1, 1) + body;
}

// DATA\TOPO.GRB whose value at latitude y and east longitude x is
// 360 (y + 90) + x.
inline std::string topo_message() {
  return topo_grid_message(0, [](int j, int i) { return 360 * (180 - j) + i; });
}

// DATA\TOPO.GRB of the same grid whose value is the latitude: reference
// value -90 (IBM float C25A0000) plus y + 90.
inline std::string topo_latitude_message() {
  return topo_grid_message(0xC25A0000u, [](int j, int) { return 180 - j; });
}

// One in-process run of the whole program with a clock that never waits.
struct InProcessRun {
  CaptureSink con;
  std::optional<ProgramStop> stop;
  std::vector<std::string> log;
};

inline InProcessRun run_in_process(ScratchDir& dir, std::vector<std::string> args = {"CORMADEL32"}) {
  InProcessRun r;
  FakeClock clock;
  try {
    CollectProgram program(std::move(args), r.con, clock);
    program.run();
  } catch (const ProgramStop& stop) {
    r.stop = stop;
  }
  r.log = records(dir.read("CORMADEL32.OUT"));
  return r;
}

}  // namespace ingest::test
