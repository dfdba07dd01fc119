#pragma once
// The realistic set of model output made by ecCodes at test time: seven
// grids, four models, two runs, GRIB1 and GRIB2 in several packings, in a
// handful of input files with other bytes between the messages. Shared by
// the realistic ingest test and the golden check.

#include <map>
#include <string>
#include <vector>

#include "ingest_run.hpp"

namespace ingest::test::realistic {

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

// ---------------------------------------------------------------- parameters

// A parameter: its numbers in each edition, its entry of the example
// GRIBPARM.DAT (name and scale exponent) and the shape of its values.
struct Param {
  const char* name;
  int param1, category, number;
  int scale;
  double amplitude, texture;
};

// ---------------------------------------------------------------- fields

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

struct MadeSet {
  std::vector<GridDef> grids;
  std::vector<Field> fields;
  std::map<std::string, std::string> inputs;  // name -> bytes
};

std::vector<GridDef> make_grids();
// The grids, the fields with ecCodes' points of each, and the input files.
MadeSet make_inputs(EcCodes& ec);

}  // namespace ingest::test::realistic
