// The realistic set of model output, made by ecCodes at test time.

#include "realistic_set.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "grib2/g2c_api.hpp"

namespace ingest::test::realistic {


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


const char* const kComplex = "grid_complex_spatial_differencing";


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

}  // namespace ingest::test::realistic
