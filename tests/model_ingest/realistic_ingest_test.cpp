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
#include "ingest_run.hpp"

namespace ingest::test {
namespace {

// ---------------------------------------------------------------- grids

enum GridId { kGlobal, kNorthSouth, kSouthNorth, kLambert, kPolar, kNcep211, kGaussian, kAlternating, kGridCount };

struct GridDef {
  const char* name;
  int ni, nj;
  std::string sample1, rules1;  // GRIB1 sample and grid rules
  std::string sample2, rules2;  // GRIB2
  int process;                  // the model's generating process
  std::string model;            // its code in GRIBMODL.DAT
  int number;                   // the grid number of the file name
  std::string tag;              // the model code and GRID.DAT's letter
  int projection;               // KGDS(1)
  double spacing_deg;           // about the distance of neighbouring points
  std::vector<int> levels;      // isobaric levels (hPa) of its model
  bool alternating = false;     // GRIB2: adjacent rows in opposite directions (scanning mode 16)
};

std::vector<GridDef> make_grids() {
  const std::string g2 = latlon_rules(144, 73, 90, 0, -90, 357.5, 2.5, 2.5);
  const std::string ns = latlon_rules(16, 10, 55, 350, 46, 5, 1, 1);
  const std::string sn = latlon_rules(12, 9, -40, 100, -32, 111, 1, 1);
  std::vector<GridDef> g(kGridCount);
  g[kGlobal] = {"global 2.5 degrees, grid 2", 144, 73, "GRIB1.tmpl", g2 + "\nset gridDefinition = 2;",
                "GRIB2.tmpl", "set shapeOfTheEarth = 6;\n" + g2, 96, "GFS", 2, "GFSA", 0, 2.5,
                {1000, 850, 500, 250}};
  g[kNorthSouth] = {"regional north to south", 16, 10, "GRIB1.tmpl", ns, "GRIB2.tmpl",
                    "set shapeOfTheEarth = 6;\n" + ns, 96, "GFS", 255, "GFSZ", 0, 1, {850, 500}};
  g[kSouthNorth] = {"regional south to north", 12, 9, "GRIB1.tmpl", sn, "GRIB2.tmpl",
                    "set shapeOfTheEarth = 6;\n" + sn, 96, "GFS", 255, "GFSZ", 0, 1, {850, 500}};
  g[kLambert] = {"Lambert conformal", 15, 11, "GRIB1.tmpl", lambert_rules(1, 15, 11, 20, 250, 265, 100000, 25, 25),
                 "GRIB2.tmpl", lambert_rules(2, 15, 11, 20, 250, 265, 100000, 25, 25), 84, "NAM", 255, "NAMZ", 3, 0.9,
                 {850, 500}};
  g[kPolar] = {"polar stereographic", 13, 9, "polar_stereographic_sfc_grib1.tmpl",
               polar_rules(1, 13, 9, 30, 240, 255, 150000), "polar_stereographic_sfc_grib2.tmpl",
               polar_rules(2, 13, 9, 30, 240, 255, 150000), 105, "RUC", 255, "RUCZ", 5, 1.3, {850, 500}};
  // NCEP's grid 211, coded as NCEP codes it in either edition: both codings
  // must find grid 211 and go to one file. (ecCodes places GRIB1 points on
  // its own GRIB1 earth, some kilometres from the program's positions on this
  // large grid: the spacing is taken wider for the position tolerance.)
  g[kNcep211] = {"NCEP grid 211", 93, 65, "GRIB1.tmpl", ncep_lambert_rules(1, 211, 93, 65, 12.19, 226.541, 265, 81271, 25),
                 "GRIB2.tmpl", ncep_lambert_rules(2, 211, 93, 65, 12.19, 226.541, 265, 81271, 25), 84, "NAM", 211,
                 "NAMD", 3, 1.5, {850, 500}};
  // A projection the program does not store (the ecCodes sample's grid).
  g[kGaussian] = {"regular Gaussian", 128, 64, "regular_gg_sfc_grib1.tmpl", "", "regular_gg_sfc_grib2.tmpl", "",
                  96, "GFS", 255, "GFSZ", 4, 2.8, {}};
  // Without a bit map: grib_get_data leaves the missing marks of such a
  // grid in message order while it reorders the values.
  g[kAlternating] = {"Lambert conformal, alternating rows", 17, 13, "", "", "GRIB2.tmpl",
                     lambert_rules(2, 17, 13, 22, 255, 265, 90000, 25, 25) + "\nset scanningMode = 80;", 89, "NMM",
                     255, "NMMZ", 3, 0.8, {850, 500}, true};
  return g;
}

// ---------------------------------------------------------------- levels

// A level: its rules in each edition and the name stored for it, worked out
// by hand from the level-name rules (pressure right-aligned in 4 columns,
// heights above ground as ten times the metres with "M" in column 4, "0000"
// at the surface, " MSL" at mean sea level, a pressure-difference layer as
// "B" and (top + bottom + 1) / 2 in 3 digits).
struct Level {
  std::string name;
  std::string rules1, rules2;
  int hpa = 0;  // isobaric levels only
};

std::string second_surface_none() {
  return "set typeOfSecondFixedSurface = 255;\n"
         "set scaleFactorOfSecondFixedSurface = missing(); set scaledValueOfSecondFixedSurface = missing();\n";
}

Level isobaric(int hpa) {
  char name[8];
  std::snprintf(name, sizeof name, "%4d", hpa);
  return {name, "set indicatorOfTypeOfLevel = 100; set level = " + std::to_string(hpa) + ";",
          "set typeOfFirstFixedSurface = 100;\n" + second_surface_none() +
              "set scaleFactorOfFirstFixedSurface = 0; set scaledValueOfFirstFixedSurface = " +
              std::to_string(hpa * 100) + ";",
          hpa};
}
Level above_ground(int metres) {
  return {metres == 2 ? "  2M" : " 10M",
          "set indicatorOfTypeOfLevel = 105; set level = " + std::to_string(metres) + ";",
          "set typeOfFirstFixedSurface = 103;\n" + second_surface_none() +
              "set scaleFactorOfFirstFixedSurface = 0; set scaledValueOfFirstFixedSurface = " +
              std::to_string(metres) + ";"};
}
Level surface() {
  return {"0000", "set indicatorOfTypeOfLevel = 1; set level = 0;",
          "set typeOfFirstFixedSurface = 1;\n" + second_surface_none() +
              "set scaleFactorOfFirstFixedSurface = missing(); set scaledValueOfFirstFixedSurface = missing();"};
}
Level mean_sea_level() {
  return {" MSL", "set indicatorOfTypeOfLevel = 102; set level = 0;",
          "set typeOfFirstFixedSurface = 101;\n" + second_surface_none() +
              "set scaleFactorOfFirstFixedSurface = missing(); set scaledValueOfFirstFixedSurface = missing();"};
}
// The layer from 30 hPa above the ground down to the ground.
Level layer_30_0() {
  return {"B015", "set indicatorOfTypeOfLevel = 116; set topLevel = 30; set bottomLevel = 0;",
          "set typeOfFirstFixedSurface = 108; set typeOfSecondFixedSurface = 108;\n"
          "set scaleFactorOfFirstFixedSurface = 0; set scaledValueOfFirstFixedSurface = 3000;\n"
          "set scaleFactorOfSecondFixedSurface = 0; set scaledValueOfSecondFixedSurface = 0;"};
}
// A hybrid level: a level type without a name.
Level hybrid_level() { return {"####", "set indicatorOfTypeOfLevel = 109; set level = 1;", ""}; }

// ---------------------------------------------------------------- parameters

// A parameter: its numbers in each edition, its entry of the example
// GRIBPARM.DAT (name and scale exponent) and the shape of its values.
struct Param {
  const char* name;
  int param1, category, number;
  int scale;
  double amplitude, texture;
};

const Param kHght{"HGHT", 7, 3, 5, 0, 60, 3};
const Param kTmpk{"TMPK", 11, 0, 0, 0, 12, 0.4};
const Param kUrel{"UREL", 33, 2, 2, 0, 18, 0.8};
const Param kVrel{"VREL", 34, 2, 3, 0, 15, 0.8};
const Param kRelh{"RELH", 52, 1, 1, 0, 30, 2};
const Param kOmeg{"OMEG", 39, 2, 8, 3, 1.2, 0.05};
const Param kDwpk{"DWPK", 17, 0, 6, 0, 10, 0.3};
const Param kPres{"PRES", 1, 3, 0, 0, 2500, 20};
const Param kPmsl{"PMSL", 2, 3, 1, 0, 1200, 10};
const Param kPrec{"P06M", 61, 1, 8, 0, 12, 0.5};
// Parameters the example table lacks.
const Param kUnknown135{"####", 135, 0, 0, 0, 5, 0.2};
const Param kUnknown136{"####", 136, 0, 0, 0, 3, 0.2};

double base_value(const Param& p, const Level& level) {
  static const std::map<int, double> height = {{1000, 110}, {850, 1460}, {500, 5570}, {250, 10360}};
  static const std::map<int, double> temperature = {{1000, 288}, {850, 281}, {500, 253}, {250, 222}};
  if (&p == &kHght) return height.at(level.hpa);
  if (&p == &kTmpk) return level.hpa ? temperature.at(level.hpa) : 284;
  if (&p == &kUrel) return 6 + level.hpa / 100.0;
  if (&p == &kVrel) return -1;
  if (&p == &kRelh) return 60;
  if (&p == &kDwpk) return 276;
  if (&p == &kPres) return 96500;
  if (&p == &kPmsl) return 101300;
  if (&p == &kPrec) return -4;  // negative values become 0: dry areas
  return 0;
}

// ---------------------------------------------------------------- fields

const char* const kComplex = "grid_complex_spatial_differencing";

enum class Outcome { stored, refused, duplicate };

struct Field {
  int run = 0;  // 0 or 12 UTC
  GridId grid = kGlobal;
  int edition = 1;
  const Param* param = nullptr;
  Level level;
  int hour = 0;      // forecast hour; the end of an accumulation
  int from = -1;     // the start of an accumulation (time range 4), or -1
  bool holes = false;  // a bit map: points under the ground have no value
  std::string packing = "grid_simple";  // GRIB2
  int order = 0;     // GRIB2 complex packing: the order of spatial differencing
  int bits = 16;
  int process = 0;   // 0: the grid's model
  std::string extra1, extra2;  // further rules of each edition
  int group = -1;    // GRIB2 fields of one group number share one message
  int file = 0;      // the input file
  int seed = 0;
  Outcome outcome = Outcome::stored;
  std::vector<EcCodes::Point> oracle;  // ecCodes' points of the field

  std::string pname() const {
    std::string name = param->name;
    if (from >= 0 && hour - from < 10) name[3] = static_cast<char>('0' + hour - from);
    return name;
  }
  // The key of a stored grid: parameter, level and forecast hour.
  std::string key() const { return pname() + level.name + std::to_string(hour); }
};

std::vector<double> values_of(const Field& f, const GridDef& g) {
  std::vector<double> v;
  v.reserve(static_cast<std::size_t>(g.ni * g.nj));
  const double base = base_value(*f.param, f.level), pi = std::numbers::pi;
  const double phase = 0.7 * (f.seed % 13);
  for (int j = 0; j < g.nj; ++j)
    for (int i = 0; i < g.ni; ++i) {
      if (f.holes) {
        // Points under a mountain range in the middle of the grid.
        const double di = (i - 0.5 * g.ni) / (0.22 * g.ni), dj = (j - 0.45 * g.nj) / (0.3 * g.nj);
        if (di * di + dj * dj < 1) {
          v.push_back(kMissing);
          continue;
        }
      }
      const double x = double(i) / g.ni, y = double(j) / g.nj;
      const double shape =
          std::sin(2 * pi * (1.3 * x + 0.4 * y) + phase) * std::cos(2 * pi * (0.6 * y - 0.2 * x) + 0.5 * phase);
      double value = base + f.param->amplitude * shape + f.param->texture * ((i * 7 + j * 13 + f.seed) % 11) / 10.0;
      if (f.param == &kRelh) value = std::clamp(value, 0.0, 100.0);
      if (f.param == &kPrec) value = std::max(value, 0.0);
      v.push_back(std::round(value * 1000) / 1000);
    }
  return v;
}

// The rules of one field, made with the shared field rules; the rules given
// here come after theirs and set everything that differs from one message
// to the next, for grib_filter keeps what the message before was set to.
std::string field_rules(const Field& f, const GridDef& g) {
  const int process = f.process ? f.process : g.process;
  FieldCode code{.param1 = f.param->param1, .category = f.param->category, .number = f.param->number,
                 .fhour = f.from >= 0 ? f.from : f.hour, .process = process, .bits = f.bits,
                 .values = values_of(f, g), .packing = f.edition == 2 && f.order == 0 ? f.packing : ""};
  if (g.alternating) {
    // The message runs every second row from east to west.
    for (int row = 1; row < g.nj; row += 2)
      std::reverse(code.values.begin() + row * g.ni, code.values.begin() + (row + 1) * g.ni);
  }
  const std::string run = "set dataTime = " + std::to_string(f.run * 100) + ";\n";
  const std::string bitmap = f.holes ? "" : "set bitmapPresent = 0;\n";
  if (f.edition == 1) {
    code.extra1 = run + f.level.rules1 + "\n" + bitmap;
    if (f.from >= 0) code.extra1 += "set P2 = " + std::to_string(f.hour) + "; set timeRangeIndicator = 4;\n";
    code.extra1 += f.extra1;
    return grib1_rules(code, g.rules1);
  }
  // The values are packed simply first and then in the packing wanted.
  std::string r = run + "set packingType = \"grid_simple\";\n" + bitmap;
  if (f.from >= 0) {
    r += "set productDefinitionTemplateNumber = 8; set stepType = \"accum\";\n"
         "set stepRange = \"" + std::to_string(f.from) + "-" + std::to_string(f.hour) + "\";\n";
  } else {
    r += "set stepType = \"instant\"; set productDefinitionTemplateNumber = 0;\n"
         "set forecastTime = " + std::to_string(f.hour) + ";\n";
  }
  r += "set generatingProcessIdentifier = " + std::to_string(process) + ";\n"
       "set parameterCategory = " + std::to_string(f.param->category) +
       "; set parameterNumber = " + std::to_string(f.param->number) + ";\n" +
       f.level.rules2 + "\n" + f.extra2;
  code.extra2 = r;
  return grib2_rules(code, g.rules2);
}

// ---------------------------------------------------------------- the set

const char* const kInputNames[] = {"gfs_00z_2p5.grb1",  "gfs_12z_2p5.grb2", "nam_lambert.grb", "regional_00z.grb",
                                   "regional_12z.grb", "ruc_polar.grb",    "zz_late_and_odd.grb"};

class SetBuilder {
 public:
  explicit SetBuilder(const std::vector<GridDef>& grids) : grids_(grids) {}

  Field& add(Field f) {
    f.seed = static_cast<int>(fields_.size());
    fields_.push_back(std::move(f));
    return fields_.back();
  }

  // The fields of one model run at one forecast hour on one grid, in the
  // order a model writes them: the upper air by parameter and level, then
  // the levels near the ground and the accumulations. In GRIB2 the levels
  // of one upper-air parameter share a message and the packing changes from
  // field to field. The lowest level of each grid (1000 hPa on the global
  // grid, 850 hPa on the others) lies below the ground in places: its
  // fields have a bit map in both editions.
  void model_hour(int file, int run, GridId g, int edition, int hour) {
    const GridDef& grid = grids_[static_cast<std::size_t>(g)];
    auto next = [&](const Param& p, const Level& level) -> Field& {
      Field f;
      f.run = run;
      f.grid = g;
      f.edition = edition;
      f.param = &p;
      f.level = level;
      f.hour = hour;
      f.file = file;
      f.holes = !grid.alternating && (level.hpa == 1000 || (level.hpa == 850 && g != kGlobal));
      if (edition == 2) {
        // PNG only on the large grid: ecCodes cannot write PNG for a few
        // hundred points.
        struct Packing {
          const char* type;
          int order;
        };
        static const Packing large[] = {{"grid_simple", 0}, {kComplex, 2}, {"grid_jpeg", 0},
                                        {"grid_png", 0},    {kComplex, 1}, {kComplex, 0}};
        static const Packing small[] = {{kComplex, 2}, {"grid_jpeg", 0}, {"grid_simple", 0}, {kComplex, 1},
                                        {kComplex, 0}};
        // Grid 211: ecCodes cannot read back some of its own complex packings
        // of a field of that size; it decodes complex packing of a grid with
        // alternating rows only in part. Each takes its own turns, so that
        // the other grids keep theirs.
        static const Packing plain211[] = {{"grid_jpeg", 0}, {"grid_simple", 0}};
        static const Packing plain[] = {{"grid_simple", 0}, {"grid_jpeg", 0}};
        const Packing& packing = g == kGlobal       ? large[packing_turn_++ % std::size(large)]
                                 : g == kNcep211    ? plain211[ncep211_turn_++ % std::size(plain211)]
                                 : grid.alternating ? plain[plain_turn_++ % std::size(plain)]
                                                    : small[packing_turn_++ % std::size(small)];
        f.packing = packing.type;
        f.order = packing.order;
        if (f.packing == "grid_png") f.bits = 12;
      }
      return add(std::move(f));
    };
    for (const Param* p : {&kHght, &kTmpk, &kUrel, &kVrel, &kRelh, &kOmeg}) {
      const int group = next_group_++;
      for (int hpa : grid.levels) next(*p, isobaric(hpa)).group = group;
    }
    next(kTmpk, above_ground(2));
    next(kDwpk, above_ground(2));
    next(kRelh, above_ground(2));
    const int wind = next_group_++;
    next(kUrel, above_ground(10)).group = wind;
    next(kVrel, above_ground(10)).group = wind;
    next(kPres, surface());
    next(kPmsl, mean_sea_level());
    next(kRelh, layer_30_0());
    // Accumulations since the start and over the last 6 hours.
    if (hour > 0) next(kPrec, surface()).from = 0;
    if (hour > 6) next(kPrec, surface()).from = hour - 6;
  }

  void model_run(int file, int run, GridId g, int edition, std::initializer_list<int> hours) {
    for (int h : hours) model_hour(file, run, g, edition, h);
  }

  std::vector<Field>& fields() { return fields_; }

 private:
  const std::vector<GridDef>& grids_;
  std::vector<Field> fields_;
  int next_group_ = 0;
  int packing_turn_ = 0;
  int plain_turn_ = 0;
  int ncep211_turn_ = 0;
};

// Fields of the last input file that the example tables refuse or that the
// program skips, around late fields of runs already stored.
void odd_fields(SetBuilder& set) {
  auto field = [&](int run, GridId g, int edition, const Param& p, const Level& level, int hour) -> Field& {
    Field f;
    f.run = run;
    f.grid = g;
    f.edition = edition;
    f.param = &p;
    f.level = level;
    f.hour = hour;
    f.file = 6;
    f.packing = kComplex;
    return set.add(std::move(f));
  };
  // A field on a Gaussian grid: refused as an irregular grid (its words 8
  // and 9 are its last longitude and its increment), counted.
  field(0, kGaussian, 1, kTmpk, above_ground(2), 12).outcome = Outcome::refused;
  // A GRIB2 message of a model not in GRIBMODL.DAT, on another grid than
  // the file in use: refused, counted.
  Field& unknown_model = field(0, kLambert, 2, kTmpk, isobaric(500), 6);
  unknown_model.process = 200;
  unknown_model.outcome = Outcome::refused;
  // A late field of the north-to-south grid's 00 UTC run in GRIB2.
  field(0, kNorthSouth, 2, kTmpk, isobaric(850), 18);
  // A message of another discipline (wave height): no field, not counted.
  Field& waves = field(0, kNorthSouth, 2, kTmpk, surface(), 18);
  waves.extra2 = "set discipline = 10; set parameterCategory = 0; set parameterNumber = 3;\n";
  waves.outcome = Outcome::refused;
  // Parameters not in GRIBPARM.DAT: counted, stored under "####"; the second
  // is then already in the file (not counted again).
  field(0, kNorthSouth, 1, kUnknown135, isobaric(500), 6);
  field(0, kNorthSouth, 1, kUnknown136, isobaric(500), 6).outcome = Outcome::duplicate;
  // A level type without a name: counted, stored under "####".
  field(0, kNorthSouth, 1, kTmpk, hybrid_level(), 6);
  // A grid number GRID.DAT lacks: refused, counted.
  Field& grid201 = field(0, kNorthSouth, 1, kTmpk, isobaric(500), 6);
  grid201.extra1 = "set gridDefinition = 201;\n";
  grid201.outcome = Outcome::refused;
  // Unequal increments: refused, counted.
  Field& irregular = field(0, kNorthSouth, 1, kTmpk, isobaric(500), 6);
  irregular.extra1 = "set jDirectionIncrementInDegrees = 0.5; set latitudeOfLastGridPointInDegrees = 50.5;\n";
  irregular.outcome = Outcome::refused;
  // A field sent again: already in the file, not counted.
  field(0, kGlobal, 1, kTmpk, isobaric(500), 0).outcome = Outcome::duplicate;
  // Late fields of 00 UTC runs in the other edition than the rest of the
  // run: they go to the same files.
  field(0, kSouthNorth, 1, kDwpk, above_ground(2), 18);
  field(0, kLambert, 1, kTmpk, above_ground(2), 18);
  field(0, kPolar, 2, kTmpk, above_ground(2), 18);
  field(0, kNcep211, 2, kTmpk, above_ground(2), 18).packing = "grid_simple";
}

// The set, file by file.
std::vector<Field> make_set(const std::vector<GridDef>& grids) {
  SetBuilder set(grids);
  set.model_run(0, 0, kGlobal, 1, {0, 6});
  set.model_run(1, 12, kGlobal, 2, {0, 6, 12});
  set.model_run(2, 12, kLambert, 1, {0, 6, 12});
  set.model_run(2, 0, kLambert, 2, {0, 6, 12});
  set.model_run(2, 0, kAlternating, 2, {0, 6});
  set.model_run(2, 12, kAlternating, 2, {0});
  // The two regional grids of one run take turns, hour by hour: both are
  // files of the same name (grid 255), so one of them gets a retry letter.
  for (int hour : {0, 6, 12}) {
    set.model_hour(3, 0, kNorthSouth, 1, hour);
    set.model_hour(3, 0, kSouthNorth, 2, hour);
  }
  set.model_run(4, 12, kNorthSouth, 2, {0, 6, 12});
  set.model_run(4, 12, kSouthNorth, 1, {0, 6, 12});
  set.model_run(5, 0, kPolar, 1, {0, 6, 12});
  set.model_run(5, 12, kPolar, 2, {0, 6, 12});
  set.model_run(5, 0, kNcep211, 1, {0, 6});
  set.model_run(5, 12, kNcep211, 2, {0, 6});
  // The 12-hour forecast of the global 00 UTC run comes late, in GRIB2.
  set.model_hour(6, 0, kGlobal, 2, 12);
  odd_fields(set);
  return std::move(set.fields());
}

// ---------------------------------------------------------------- input files

// Bytes between messages: bulletin headings and trailers, and other bytes
// in which "GRIB" never occurs.
class Junk {
 public:
  std::string between() {
    std::string out;
    const int kind = static_cast<int>(next() % 4);
    if (kind == 0) return out;
    if (kind == 1 || kind == 3) {
      char heading[64];
      std::snprintf(heading, sizeof heading, "\x01\r\r\n%03u\r\r\nYTPA%02u KWBC 050000\r\r\n", next() % 1000,
                    next() % 100);
      out += heading;
    }
    if (kind >= 2) {
      const std::uint32_t n = next() % 300;
      for (std::uint32_t i = 0; i < n; ++i) {
        char c = static_cast<char>(next() % 256);
        if (c == 'G') c = 'g';
        out += c;
      }
    }
    return out;
  }
  std::string trailer() { return "\r\r\n\x03"; }

 private:
  std::uint32_t next() {
    state_ = state_ * 1664525u + 1013904223u;
    return state_ >> 8;
  }
  std::uint32_t state_ = 12345;
};

// "GRIB" starts that are no message: edition 0, a length under 200 bytes
// (both skipped) and a length whose end holds no "7777" (counted).
std::string false_start(int edition, int length) {
  std::string s = "GRIB";
  s += static_cast<char>(length >> 16);
  s += static_cast<char>(length >> 8);
  s += static_cast<char>(length);
  s += static_cast<char>(edition);
  s += std::string(static_cast<std::size_t>(std::max(length, 8) + 40), 'x');
  return s;
}

// A message of one field packed again by the GRIB2 library's encoder, in
// complex packing with spatial differencing of the given order (1 or 2):
// ecCodes writes that template with order 0 only, that is without
// differences.
std::string spatially_differenced(const std::string& message, int order) {
  std::vector<unsigned char> in(message.begin(), message.end());
  gribfield* g = nullptr;
  if (g2_getfld(in.data(), 1, 1, 1, &g) != 0 || g == nullptr) throw std::runtime_error("g2_getfld failed");
  std::vector<unsigned char> out(message.size() + 8 * static_cast<std::size_t>(g->ngrdpts) + 4096);
  g2int sec0[2] = {g->discipline, 2};
  g2int gds[5] = {g->griddef, g->ngrdpts, g->numoct_opt, g->interp_opt, g->igdtnum};
  // Decimal scale 2, group splitting, no missing values in the data, the
  // order asked for, extra descriptors of 2 octets.
  g2int drt[18] = {0, 0, 2, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, order, 2};
  const bool ok = g2_create(out.data(), sec0, g->idsect) > 0 &&
                  g2_addgrid(out.data(), gds, g->igdtmpl, g->list_opt, g->num_opt) > 0 &&
                  g2_addfield(out.data(), g->ipdtnum, g->ipdtmpl, g->coord_list, g->num_coord, 3, drt, g->fld,
                              g->ngrdpts, g->ibmap == 0 ? 0 : 255, g->bmap) > 0;
  g2_free(g);
  const g2int length = ok ? g2_gribend(out.data()) : -1;
  if (length <= 0) throw std::runtime_error("the GRIB2 library could not pack the field");
  return std::string(out.begin(), out.begin() + length);
}

struct MadeSet {
  std::vector<GridDef> grids;
  std::vector<Field> fields;
  std::map<std::string, std::string> inputs;  // name -> bytes
};

MadeSet make_inputs(EcCodes& ec) {
  MadeSet made;
  made.grids = make_grids();
  made.fields = make_set(made.grids);
  std::vector<Field>& fields = made.fields;

  // One grib_filter run for each grid and edition; the messages keep the
  // order of the set. Then ecCodes' points of every field, from one
  // grib_get_data run over the same messages.
  std::map<std::pair<int, int>, std::vector<std::size_t>> blocks;
  for (std::size_t i = 0; i < fields.size(); ++i) blocks[{fields[i].grid, fields[i].edition}].push_back(i);
  std::vector<std::string> message(fields.size());
  for (const auto& [block, members] : blocks) {
    const GridDef& g = made.grids[static_cast<std::size_t>(block.first)];
    std::string rules;
    for (std::size_t i : members) rules += field_rules(fields[i], g);
    auto messages = split_messages(ec.make(block.second == 1 ? g.sample1 : g.sample2, rules));
    if (messages.size() != members.size()) throw std::runtime_error("ecCodes made too few messages");
    std::string bytes;
    for (std::size_t m = 0; m < members.size(); ++m) {
      if (fields[members[m]].order > 0) messages[m] = spatially_differenced(messages[m], fields[members[m]].order);
      bytes += messages[m];
    }
    auto points = ec.points_each(bytes);
    if (points.size() != members.size()) throw std::runtime_error("grib_get_data gave too few fields");
    for (std::size_t m = 0; m < members.size(); ++m) {
      message[members[m]] = messages[m];
      fields[members[m]].oracle = std::move(points[m]);
    }
  }

  // The input files: messages in the order of the set, the fields of one
  // GRIB2 group in one message, other bytes between them.
  Junk junk;
  for (int file = 0; file < static_cast<int>(std::size(kInputNames)); ++file) {
    // The first file holds nothing but its messages.
    const bool bare = file == 0;
    std::string bytes = bare ? "" : junk.between();
    int count = 0;
    for (std::size_t i = 0; i < fields.size();) {
      if (fields[i].file != file) {
        ++i;
        continue;
      }
      std::vector<std::string> parts{message[i]};
      std::size_t j = i + 1;
      while (fields[i].edition == 2 && fields[i].group >= 0 && j < fields.size() && fields[j].group == fields[i].group)
        parts.push_back(message[j++]);
      bytes += parts.size() == 1 ? parts.front() : grib2_multi_field(parts);
      if (!bare) bytes += junk.trailer() + junk.between();
      ++count;
      if (file == 3 && count == 5) bytes += false_start(0, 5000) + junk.between();
      if (file == 3 && count == 9) bytes += false_start(1, 150) + junk.between();
      if (file == 6 && count == 20) bytes += false_start(1, 400) + junk.between();
      i = j;
    }
    made.inputs[kInputNames[file]] = bytes;
  }
  return made;
}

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
