#pragma once
// Support for the tests that run TEMBRIAL32 as a process: an installation in
// a scratch folder, GRIB messages made at test time by ecCodes' grib_filter,
// ecCodes' grib_get_data as the oracle of decoded values and positions, and
// the GridFiles written, read back through the reference reader.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reference_reader.hpp"
#include "scratch.hpp"

namespace ingest::test {

// ecCodes' command-line tools, working in a folder of their own.
class EcCodes {
 public:
  explicit EcCodes(std::filesystem::path work);

  // One message (or several, one per "write;") made by grib_filter from a
  // sample of /usr/share/eccodes/samples and the filter rules. grib_filter
  // keeps what a message was set to for the messages after it.
  std::string make(const std::string& sample, const std::string& rules);

  struct Point {
    double lat = 0, lon = 0;  // degrees, longitude east in [0, 360)
    double value = 0;
    bool missing = false;
  };
  // The message as grib_set makes it with the given settings ("edition=1").
  std::string set(const std::string& message, const std::string& settings);
  // What grib_get -p `keys` prints for one message, with -s `settings` when
  // given; nullopt when grib_get fails.
  std::optional<std::string> get(const std::string& message, const std::string& keys, const std::string& settings = "");

  // The points of one message as grib_get_data gives them.
  std::vector<Point> points(const std::string& message);
  // The points of each of a string of whole messages, from one grib_get_data
  // run (a GRIB2 message of several fields gives one list a field).
  std::vector<std::vector<Point>> points_each(const std::string& messages);
  // The values of one message on a predefined grid sent without its grid
  // description, for which grib_get_data gives no positions: one a point in
  // message order, ecCodes' missing value 9999 where a point has none.
  std::vector<double> values(const std::string& message);

 private:
  static void run(const std::string& command);
  std::filesystem::path work_;
  int serial_ = 0;
};

// The program an installation runs: TEMBRIAL32, or the same driver with the
// MOS settings, VESKORALINE32.
enum class Program { model_run, mos };

// A working installation made from examples/: tables, the output folder
// GRIDDATA and the input folder of the drive.
class Installation {
 public:
  explicit Installation(Program program = Program::model_run);

  // "GRIBPARM.DAT", or "MOSGRIBPARM.DAT" for VESKORALINE32.
  std::string parameter_table() const;

  const std::filesystem::path& path() const { return dir_.path(); }
  std::filesystem::path input_folder() const;
  void add_input(const std::string& name, std::string_view bytes) const;
  void remove_inputs() const;
  // Replaces a table of GRIB\ (e.g. "GRIBPARM.DAT") by the given lines.
  void table(const std::string& name, const std::vector<std::string>& lines) const;

  // Runs the program; console() and log() hold the records of this run.
  const RunResult& run();
  // Runs another build of the program (a path in the build tree) with further
  // environment settings.
  const RunResult& run(const std::string& program, const std::vector<std::pair<std::string, std::string>>& env,
                       const std::function<void(int pid)>& while_running = {});
  const RunResult& result() const { return result_; }
  std::vector<std::string> console() const { return records(result_.out); }
  std::vector<std::string> log() const;

  // Names of the files in GRIDDATA, sorted, and the bytes of one of them.
  std::vector<std::string> outputs() const;
  std::string output(const std::string& name) const;
  // Every output file's bytes by name.
  std::map<std::string, std::string> snapshot() const;

  EcCodes& eccodes() { return eccodes_; }

 private:
  Program program_;
  ScratchDir dir_;
  EcCodes eccodes_;
  RunResult result_;
};

// The record of a GridFile slot's names and the grid itself.
struct StoredGrid {
  std::string pname, lname;
  int fhour = 0;
  RefGrid grid;
};
// Every grid slot in use, in slot order (index slots left out).
std::vector<StoredGrid> stored_grids(const RefGridFile& file);
// The grid named pname (level and hour as given); throws when absent.
const StoredGrid& find_grid(const std::vector<StoredGrid>& grids, const std::string& pname,
                            const std::string& lname, int fhour);

// The lines of `lines` from the one equal to `first` up to (not including)
// the next line that starts with `next_prefix` (or the end).
std::vector<std::string> segment(const std::vector<std::string>& lines, const std::string& first,
                                 const std::string& next_prefix);

// The values of an ni x nj field in message order: base + i + 10 j at
// column i and row j (from 0).
std::vector<double> ramp(int ni = 10, int nj = 6, double base = 250);

// One field to be coded by ecCodes, the same in GRIB1 and in GRIB2: 500 hPa
// (unless `level_rules` say otherwise), run of 5 January 2008 12 UTC.
inline constexpr double kMissing = 9999.0;
struct FieldCode {
  int param1 = 11;                 // GRIB1 parameter (table 2)
  int category = 0, number = 0;    // the GRIB2 discipline-0 parameter
  int fhour = 6;
  int process = 96;
  int bits = 16;
  std::vector<double> values;      // message order; kMissing where there is none
  std::string packing = "";        // a GRIB2 packing type other than simple packing
  std::string extra1 = "", extra2 = "";  // further rules of each edition
};
// Filter rules of one message (ending in "write;") on the grid the grid
// rules of that edition describe.
std::string grib1_rules(const FieldCode& field, const std::string& grid_rules);
std::string grib2_rules(const FieldCode& field, const std::string& grid_rules);
// Grid rules of a regular latitude/longitude grid (the same keys in both
// editions); rows run south to north when la1 < la2.
std::string latlon_rules(int ni, int nj, double la1, double lo1, double la2, double lo2, double di, double dj);
// Grid rules of a Lambert conformal grid whose first point is its south-west
// corner (rows from south to north), secant at latin1 and latin2 (tangent
// when they are equal); in GRIB2 on the sphere of radius 6,371,200 m.
// `south`: the projection centred on the south pole (flag 128).
std::string lambert_rules(int edition, int nx, int ny, double la1, double lo1, double lov, int dx_m, double latin1,
                          double latin2, bool south = false);
// Grid rules of a polar stereographic grid, true at 60, whose first
// point is its south-west corner; the GRIB1 rules are for the sample
// polar_stereographic_sfc_grib1.tmpl, the GRIB2 rules for
// polar_stereographic_sfc_grib2.tmpl, on the sphere of radius 6,371,200 m.
// `south`: centred on the south pole (true at 60 S). GRIB2 rules may give
// another latitude of true scale (`true_lat`, signed) with the grid length
// `dx_mm` in millimetres at that latitude (0: dx_m at 60).
std::string polar_rules(int edition, int nx, int ny, double la1, double lo1, double lov, int dx_m, bool south = false,
                        double true_lat = 0, long long dx_mm = 0);

// Grid rules of a Lambert grid coded as NCEP codes its predefined grid
// `grid`: GRIB1 with the longitudes west-negative, the table's southern pole
// and the grid number; GRIB2 with the longitudes east-positive, the southern
// pole 0/0 and shape 6; projection centre flag 0, flags 8, rows from south to
// north, tangent at `latin`. Longitudes given east in [0, 360).
std::string ncep_lambert_rules(int edition, int grid, int nx, int ny, double la1, double lo1, double lov, int dx_m,
                               double latin);

// The messages of a byte string made of whole GRIB messages one after the other.
std::vector<std::string> split_messages(const std::string& bytes);
// One GRIB2 message holding the fields of single-field messages on one grid:
// sections 0 to 3 of the first, then sections 4 to 7 of each.
std::string grib2_multi_field(const std::vector<std::string>& messages);

// The points of a set that lie within a box around a position: latitudes
// within dlat, longitudes within dlon degrees taken the short way round (not
// shrunk towards the poles, so that the points of a pole row stay apart).
class PointsNear {
 public:
  explicit PointsNear(const std::vector<EcCodes::Point>& pts);
  // Indexes of the points in the box, nearest first.
  std::vector<std::size_t> find(double lat, double lon, double dlat, double dlon) const;
  static double lon_apart(double a, double b);

 private:
  static int cell(double deg);
  static long key(int a, int b);
  const std::vector<EcCodes::Point>& pts_;
  std::map<long, std::vector<std::size_t>> cells_;
};

// Half the packing step of a stored grid.
double half_step(const RefGrid& g);
// A longitude of ALON (west-positive) as degrees east in [0, 360).
double east(double alon);

// Bytes helpers for patching messages.
void put_be(std::string& bytes, std::size_t offset, std::uint64_t value, int count);
std::uint64_t get_be(const std::string& bytes, std::size_t offset, int count);

}  // namespace ingest::test
