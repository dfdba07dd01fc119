// Writes the input of the whole-program benchmarks with ecCodes:
//
//   make_bench_input model KIND FIRST COUNT FILE
//     fields FIRST .. FIRST+COUNT-1 of the model-run set, appended to FILE:
//     100 fields of one 6-hour forecast on the quarter-degree global grid
//     (1440 x 721 points from 90N 0E, NCEP grid 193), nine upper-air
//     parameters on eleven pressure levels and the mean-sea-level pressure.
//     KIND: simple16 (GRIB1, simple packing, 16 bits a value), complex (GRIB2,
//     complex packing with second-order spatial differencing) or jpeg (GRIB2,
//     JPEG 2000). The GRIB2 fields are packed simply with 16 bits first and
//     then repacked with the same scaling, so that all three kinds hold the
//     same values: JPEG 2000 by ecCodes, complex packing by the GRIB2
//     library's encoder, as ecCodes writes that template without spatial
//     differences.
//
//   make_bench_input small EDITION FOLDER FIRST HOURS
//     forecast hours FIRST .. FIRST+HOURS-1 of a model run of 200 forecast
//     hours on NCEP grid 211 (93 x 65 points, Lambert conformal, 81.271 km),
//     one file a forecast hour in FOLDER, as NCEP distributes them: ten
//     upper-air parameters on twenty pressure levels, 200 fields an hour,
//     each distinct in parameter, level and hour; EDITION 1 or 2, simple
//     packing with 8 bits a value, the grid coded as NCEP codes it.
//
//   make_bench_input octants FOLDER HOURS [OCTANT]
//     the WAFS octant set: in FOLDER/OctantI .. OctantP one file each of ten
//     parameters on ten pressure levels at HOURS forecast hours (6, 12, ...;
//     3, 6, ... where 6-hour steps would pass the 255 hours GRIB1's P1
//     holds) on the thinned 1.25-degree octant grids 37 to 44, 8 bits a value;
//     octants I to O in GRIB1, octant P in GRIB2, coded as
//     examples/make_wafs_sample.py codes them. With OCTANT (a letter I to P)
//     only that octant's file.
//
// The values are smooth fields of a few waves with a little noise, different
// for every parameter, level and hour, so that the packings reach the ratios
// they reach on model output.

#include <eccodes.h>

extern "C" {
#include <grib2.h>
}

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

void check(int err, const char* what) {
  if (err != 0) {
    std::fprintf(stderr, "ecCodes: %s: %s\n", what, codes_get_error_message(err));
    std::exit(1);
  }
}

void set_long(codes_handle* h, const char* key, long v) { check(codes_set_long(h, key, v), key); }
void set_double(codes_handle* h, const char* key, double v) { check(codes_set_double(h, key, v), key); }
void set_string(codes_handle* h, const char* key, const char* v) {
  size_t n = 0;
  check(codes_set_string(h, key, v, &n), key);
}
void set_missing(codes_handle* h, const char* key) { check(codes_set_missing(h, key), key); }

codes_handle* from_sample(const char* name) {
  codes_handle* h = codes_grib_handle_new_from_samples(nullptr, name);
  if (!h) {
    std::fprintf(stderr, "ecCodes: no sample %s\n", name);
    std::exit(1);
  }
  return h;
}

void append(codes_handle* h, std::FILE* out) {
  const void* msg = nullptr;
  size_t size = 0;
  check(codes_get_message(h, &msg, &size), "message");
  if (std::fwrite(msg, 1, size, out) != size) {
    std::perror("write");
    std::exit(1);
  }
}

// A parameter: its GRIB1 number (table 2), GRIB2 discipline-0 category and
// number, and the shape of its values.
struct Param {
  int param1, category, number;
  double base, per_hpa, amplitude, noise;
};

constexpr Param kHght{7, 3, 5, 0, 0, 120, 0.6};
constexpr Param kTmpk{11, 0, 0, 210, 0.075, 25, 0.05};
constexpr Param kUrel{33, 2, 2, 5, 0.01, 25, 0.08};
constexpr Param kVrel{34, 2, 3, 0, 0, 20, 0.08};
constexpr Param kRelh{52, 1, 1, 55, 0.01, 40, 0.4};
constexpr Param kOmeg{39, 2, 8, 0, 0, 1.5, 0.01};
constexpr Param kSpfh{51, 1, 0, 0.0005, 0.00001, 0.004, 0.00003};
constexpr Param kDwpk{17, 0, 6, 200, 0.07, 20, 0.05};
constexpr Param kAvor{41, 2, 10, 0, 0, 0.0002, 0.000002};
constexpr Param kThta{13, 0, 2, 330, -0.04, 20, 0.05};
constexpr Param kPmsl{2, 3, 1, 101300, 0, 2500, 3};

// Ten upper-air parameters, all in the example parameter table.
const Param* const kTenUpperAir[] = {&kHght, &kTmpk, &kUrel, &kVrel, &kRelh, &kOmeg, &kSpfh, &kDwpk, &kAvor, &kThta};

// Standard-atmosphere height of a pressure level, metres.
double height_of(int hpa) { return 44330.8 * (1.0 - std::pow(hpa / 1013.25, 0.190263)); }

// A small hash noise in [-0.5, 0.5].
double noise(std::uint32_t i, std::uint32_t seed) {
  std::uint32_t x = i * 2654435761u ^ (seed * 40503u + 0x9e3779b9u);
  x ^= x >> 15;
  x *= 2246822519u;
  x ^= x >> 13;
  x *= 3266489917u;
  x ^= x >> 16;
  return x / 4294967296.0 - 0.5;
}

// The value of a parameter at a point (degrees), level and hour.
double value_at(const Param& p, int hpa, int hour, double lat, double lon, std::uint32_t point, std::uint32_t seed) {
  const double d = M_PI / 180.0, phase = 0.37 * seed + 0.05 * hour;
  double base = p.base + p.per_hpa * hpa;
  if (&p == &kHght) base = height_of(hpa);
  const double waves = 0.6 * std::cos(lat * d) * std::sin(2 * lon * d + phase) +
                       0.3 * std::sin(5 * lon * d + 3 * lat * d + 1.7 * phase) +
                       0.1 * std::sin(11 * lon * d - 7 * lat * d + 0.3 * phase);
  double v = base + p.amplitude * waves + 0.1 * p.noise * noise(point, seed);
  if (&p == &kTmpk || &p == &kDwpk || &p == &kThta) v -= 0.4 * p.amplitude * std::fabs(lat) / 90.0;
  if (&p == &kRelh) v = std::fmin(100.0, std::fmax(0.0, v));
  if (&p == &kSpfh) v = std::fmax(0.0, v);
  return v;
}

// ------------------------------------------------------------ model-run set

constexpr long kNi = 1440, kNj = 721;
constexpr int kLevels[] = {1000, 925, 850, 700, 600, 500, 400, 300, 250, 200, 100};
const Param* const kUpperAir[] = {&kHght, &kTmpk, &kUrel, &kVrel, &kRelh, &kOmeg, &kSpfh, &kDwpk, &kAvor};

struct ModelField {
  const Param* param;
  int hpa;  // 0: mean sea level
};

std::vector<ModelField> model_fields() {
  std::vector<ModelField> f;
  for (const Param* p : kUpperAir)
    for (int hpa : kLevels) f.push_back({p, hpa});
  f.push_back({&kPmsl, 0});
  return f;
}

void model_grid(codes_handle* h) {
  set_long(h, "Ni", kNi);
  set_long(h, "Nj", kNj);
  set_double(h, "latitudeOfFirstGridPointInDegrees", 90.0);
  set_double(h, "longitudeOfFirstGridPointInDegrees", 0.0);
  set_double(h, "latitudeOfLastGridPointInDegrees", -90.0);
  set_double(h, "longitudeOfLastGridPointInDegrees", 359.75);
  set_double(h, "iDirectionIncrementInDegrees", 0.25);
  set_double(h, "jDirectionIncrementInDegrees", 0.25);
}

// The message of `h` (one field, simple packing) packed again by the GRIB2
// library in complex packing with second-order spatial differencing, with
// the binary and decimal scale of the simple packing.
std::vector<unsigned char> spatially_differenced(codes_handle* h) {
  const void* msg = nullptr;
  size_t size = 0;
  check(codes_get_message(h, &msg, &size), "message");
  long binary_scale = 0, decimal_scale = 0;
  check(codes_get_long(h, "binaryScaleFactor", &binary_scale), "binaryScaleFactor");
  check(codes_get_long(h, "decimalScaleFactor", &decimal_scale), "decimalScaleFactor");
  std::vector<unsigned char> in(static_cast<const unsigned char*>(msg), static_cast<const unsigned char*>(msg) + size);
  gribfield* g = nullptr;
  if (g2_getfld(in.data(), 1, 1, 1, &g) != 0 || g == nullptr) {
    std::fprintf(stderr, "g2_getfld failed\n");
    std::exit(1);
  }
  std::vector<unsigned char> out(size + 8 * static_cast<std::size_t>(g->ngrdpts) + 4096);
  g2int sec0[2] = {g->discipline, 2};
  g2int gds[5] = {g->griddef, g->ngrdpts, g->numoct_opt, g->interp_opt, g->igdtnum};
  // Reference value (computed), scales, bits (computed), original type
  // real, group splitting, no missing values, second order, extra
  // descriptors of 2 octets.
  g2int drt[18] = {0, binary_scale, decimal_scale, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2};
  const bool ok = g2_create(out.data(), sec0, g->idsect) > 0 &&
                  g2_addgrid(out.data(), gds, g->igdtmpl, g->list_opt, g->num_opt) > 0 &&
                  g2_addfield(out.data(), g->ipdtnum, g->ipdtmpl, g->coord_list, g->num_coord, 3, drt, g->fld,
                              g->ngrdpts, 255, nullptr) > 0;
  g2_free(g);
  const g2int length = ok ? g2_gribend(out.data()) : -1;
  if (length <= 0) {
    std::fprintf(stderr, "the GRIB2 library could not pack the field\n");
    std::exit(1);
  }
  out.resize(static_cast<std::size_t>(length));
  return out;
}

void write_model(const std::string& kind, int first, int count, const char* path) {
  const bool grib1 = kind == "simple16";
  const bool complex = kind == "complex", jpeg = kind == "jpeg";
  if (!grib1 && !complex && !jpeg) {
    std::fprintf(stderr, "unknown kind %s\n", kind.c_str());
    std::exit(2);
  }
  const std::vector<ModelField> fields = model_fields();
  std::FILE* out = std::fopen(path, "ab");
  if (!out) {
    std::perror(path);
    std::exit(1);
  }
  std::vector<double> values(static_cast<std::size_t>(kNi * kNj));
  for (int n = first; n < first + count && n < static_cast<int>(fields.size()); ++n) {
    const ModelField& f = fields[static_cast<std::size_t>(n)];
    for (long j = 0; j < kNj; ++j)
      for (long i = 0; i < kNi; ++i) {
        const std::size_t k = static_cast<std::size_t>(j * kNi + i);
        values[k] = value_at(*f.param, f.hpa, 6, 90.0 - 0.25 * j, 0.25 * i, static_cast<std::uint32_t>(k),
                             static_cast<std::uint32_t>(n));
      }
    codes_handle* h = from_sample(grib1 ? "GRIB1" : "GRIB2");
    set_long(h, "centre", 7);
    set_long(h, "subCentre", 0);
    set_long(h, "generatingProcessIdentifier", 96);
    set_long(h, "dataDate", 20261212);
    set_long(h, "dataTime", 0);
    if (grib1) {
      set_long(h, "table2Version", 2);
      set_long(h, "gridDefinition", 193);
      set_long(h, "indicatorOfParameter", f.param->param1);
      set_long(h, "indicatorOfTypeOfLevel", f.hpa ? 100 : 102);
      set_long(h, "level", f.hpa);
      set_long(h, "unitOfTimeRange", 1);
      set_long(h, "P1", 6);
      set_long(h, "P2", 0);
      set_long(h, "timeRangeIndicator", 0);
    } else {
      set_long(h, "discipline", 0);
      set_long(h, "shapeOfTheEarth", 6);
      set_long(h, "parameterCategory", f.param->category);
      set_long(h, "parameterNumber", f.param->number);
      set_long(h, "stepUnits", 1);
      set_long(h, "forecastTime", 6);
      if (f.hpa) {
        set_long(h, "typeOfFirstFixedSurface", 100);
        set_long(h, "scaleFactorOfFirstFixedSurface", 0);
        set_long(h, "scaledValueOfFirstFixedSurface", f.hpa * 100L);
      } else {
        set_long(h, "typeOfFirstFixedSurface", 101);
        set_missing(h, "scaleFactorOfFirstFixedSurface");
        set_missing(h, "scaledValueOfFirstFixedSurface");
      }
      set_long(h, "typeOfSecondFixedSurface", 255);
    }
    model_grid(h);
    set_long(h, "bitsPerValue", 16);
    set_long(h, "decimalScaleFactor", 0);
    check(codes_set_double_array(h, "values", values.data(), values.size()), "values");
    if (jpeg) set_string(h, "packingType", "grid_jpeg");
    if (complex) {
      const std::vector<unsigned char> bytes = spatially_differenced(h);
      if (std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) {
        std::perror("write");
        std::exit(1);
      }
    } else {
      append(h, out);
    }
    codes_handle_delete(h);
  }
  std::fclose(out);
}

// ------------------------------------------------------------ small-field set

// NCEP grid 211: 93 x 65 points from 12.19N 133.459W, 81.271 km, true at
// 25N, orientation 95W, winds grid-relative.
constexpr long kSmallNx = 93, kSmallNy = 65;
constexpr int kSmallLevels[] = {1000, 950, 925, 900, 850, 800, 750, 700, 650, 600,
                                550,  500, 450, 400, 350, 300, 250, 200, 150, 100};
constexpr int kSmallRunHours = 200;

// A handle with grid 211 set in the given edition, simple packing, 8 bits.
codes_handle* small_handle(int edition) {
  codes_handle* h = from_sample(edition == 1 ? "GRIB1" : "GRIB2");
  set_long(h, "centre", 7);
  set_long(h, "subCentre", 0);
  set_long(h, "generatingProcessIdentifier", 84);
  set_long(h, "dataDate", 20261212);
  set_long(h, "dataTime", 0);
  if (edition == 1) {
    set_long(h, "table2Version", 2);
    set_string(h, "gridType", "lambert");
    set_long(h, "Nx", kSmallNx);
    set_long(h, "Ny", kSmallNy);
    set_long(h, "scanningMode", 64);
    set_long(h, "projectionCentreFlag", 0);
    set_long(h, "resolutionAndComponentFlags", 8);
    set_double(h, "latitudeOfFirstGridPointInDegrees", 12.19);
    set_double(h, "longitudeOfFirstGridPointInDegrees", -133.459);
    set_double(h, "LoVInDegrees", -95.0);
    set_long(h, "DxInMetres", 81271);
    set_long(h, "DyInMetres", 81271);
    set_double(h, "Latin1InDegrees", 25.0);
    set_double(h, "Latin2InDegrees", 25.0);
    set_double(h, "latitudeOfSouthernPoleInDegrees", -90.0);
    set_double(h, "longitudeOfSouthernPoleInDegrees", 0.0);
    set_long(h, "gridDefinition", 211);
    set_long(h, "indicatorOfTypeOfLevel", 100);
    set_long(h, "unitOfTimeRange", 1);
    set_long(h, "P2", 0);
    set_long(h, "timeRangeIndicator", 0);
  } else {
    set_long(h, "discipline", 0);
    set_long(h, "shapeOfTheEarth", 6);
    set_long(h, "gridDefinitionTemplateNumber", 30);
    set_long(h, "Nx", kSmallNx);
    set_long(h, "Ny", kSmallNy);
    set_long(h, "scanningMode", 64);
    set_long(h, "projectionCentreFlag", 0);
    set_long(h, "resolutionAndComponentFlags", 8);
    set_long(h, "latitudeOfFirstGridPoint", 12190000);
    set_long(h, "longitudeOfFirstGridPoint", 226541000);
    set_long(h, "LaD", 25000000);
    set_long(h, "LoV", 265000000);
    set_long(h, "Dx", 81271000);
    set_long(h, "Dy", 81271000);
    set_long(h, "Latin1", 25000000);
    set_long(h, "Latin2", 25000000);
    set_long(h, "latitudeOfSouthernPole", 0);
    set_long(h, "longitudeOfSouthernPole", 0);
    set_long(h, "stepUnits", 1);
    set_long(h, "typeOfFirstFixedSurface", 100);
    set_long(h, "scaleFactorOfFirstFixedSurface", 0);
    set_long(h, "typeOfSecondFixedSurface", 255);
  }
  set_long(h, "bitsPerValue", 8);
  set_long(h, "decimalScaleFactor", 0);
  return h;
}

void write_small(int edition, const std::filesystem::path& folder, int first, int hours) {
  if (edition != 1 && edition != 2) {
    std::fprintf(stderr, "unknown edition %d\n", edition);
    std::exit(2);
  }
  std::filesystem::create_directories(folder);
  codes_handle* h = small_handle(edition);
  std::vector<double> values(static_cast<std::size_t>(kSmallNx * kSmallNy));
  for (int hour = first; hour < first + hours && hour <= kSmallRunHours; ++hour) {
    char name[64];
    std::snprintf(name, sizeof name, "nam_211_2026121200_f%03d.grb%d", hour, edition);
    std::FILE* out = std::fopen((folder / name).c_str(), "wb");
    if (!out) {
      std::perror(name);
      std::exit(1);
    }
    int n = 0;
    for (const Param* p : kTenUpperAir)
      for (int hpa : kSmallLevels) {
        const auto seed = static_cast<std::uint32_t>(hour * 1000 + n++);
        // The points on a latitude/longitude box about the grid's: the
        // shape of the field is what matters here, not its place.
        for (long j = 0; j < kSmallNy; ++j)
          for (long i = 0; i < kSmallNx; ++i) {
            const std::size_t k = static_cast<std::size_t>(j * kSmallNx + i);
            values[k] = value_at(*p, hpa, hour, 15.0 + 0.7 * j, 230.0 + 0.95 * i, static_cast<std::uint32_t>(k), seed);
          }
        if (edition == 1) {
          set_long(h, "indicatorOfParameter", p->param1);
          set_long(h, "level", hpa);
          set_long(h, "P1", hour);
        } else {
          set_long(h, "parameterCategory", p->category);
          set_long(h, "parameterNumber", p->number);
          set_long(h, "forecastTime", hour);
          set_long(h, "scaledValueOfFirstFixedSurface", hpa * 100L);
        }
        check(codes_set_double_array(h, "values", values.data(), values.size()), "values");
        append(h, out);
      }
    std::fclose(out);
  }
  codes_handle_delete(h);
}

// ------------------------------------------------------------ octant set

constexpr char kLetters[] = "IJKLMNOP";
constexpr int kOctantLon[4][2] = {{-30, 60}, {60, 150}, {150, 240}, {240, 330}};
constexpr int kOctantLevels[] = {850, 700, 600, 500, 400, 300, 250, 200, 150, 100};

// Points of the rows of an octant, from the equator (northern octants) or
// from the pole (southern octants).
std::vector<long> octant_rows(bool south) {
  std::vector<long> rows;
  for (int j = 0; j < 73; ++j) {
    const double phi = south ? 90.0 - 1.25 * j : 1.25 * j;
    rows.push_back(std::min(73L, static_cast<long>(std::cos(phi * 0.01745328) * 72 + 2.0)));
  }
  return rows;
}

// A handle with the grid of octant k set, in the edition of its file.
codes_handle* octant_handle(int k) {
  const bool south = k >= 4, grib2 = kLetters[k] == 'P';
  codes_handle* h = from_sample(grib2 ? "reduced_ll_sfc_grib2" : "reduced_ll_sfc_grib1");
  long lo1 = kOctantLon[k % 4][0], lo2 = kOctantLon[k % 4][1];
  if (grib2) {
    lo1 = (lo1 + 360) % 360;
    lo2 = (lo2 + 360) % 360;
  }
  set_long(h, "centre", 7);
  set_long(h, "subCentre", 0);
  set_long(h, "generatingProcessIdentifier", 96);
  if (grib2) {
    set_long(h, "discipline", 0);
    set_long(h, "typeOfGeneratingProcess", 2);
    set_long(h, "indicatorOfUnitOfTimeRange", 1);
    set_long(h, "typeOfFirstFixedSurface", 100);
    set_long(h, "scaleFactorOfFirstFixedSurface", 0);
    set_long(h, "numberOfDataPoints", 3447);
    set_long(h, "numberOfValues", 3447);
  } else {
    set_long(h, "table2Version", 2);
    set_long(h, "gridDefinition", 37 + k);
    set_long(h, "indicatorOfTypeOfLevel", 100);
    set_long(h, "unitOfTimeRange", 1);
    set_long(h, "P2", 0);
    set_long(h, "timeRangeIndicator", 0);
  }
  set_long(h, "dataDate", 20261212);
  set_long(h, "dataTime", 0);
  set_long(h, "Nj", 73);
  const std::vector<long> rows = octant_rows(south);
  check(codes_set_long_array(h, "pl", rows.data(), rows.size()), "pl");
  set_double(h, "latitudeOfFirstGridPointInDegrees", south ? -90 : 0);
  set_double(h, "longitudeOfFirstGridPointInDegrees", static_cast<double>(lo1));
  set_double(h, "latitudeOfLastGridPointInDegrees", south ? 0 : 90);
  set_double(h, "longitudeOfLastGridPointInDegrees", static_cast<double>(lo2));
  set_double(h, "jDirectionIncrementInDegrees", 1.25);
  set_long(h, "iScansNegatively", 0);
  set_long(h, "jScansPositively", 1);
  set_long(h, "bitsPerValue", 8);
  return h;
}

// Octant k's file, or all eight with k = -1.
void write_octants(const std::filesystem::path& folder, int hours, int only) {
  const int step = 6 * hours <= 255 ? 6 : 3;
  if (step * hours > 255) {
    std::fprintf(stderr, "%d forecast hours do not fit GRIB1's P1\n", hours);
    std::exit(2);
  }
  for (int k = 0; k < 8; ++k) {
    if (only >= 0 && k != only) continue;
    const bool south = k >= 4, grib2 = kLetters[k] == 'P';
    const std::filesystem::path dir = folder / (std::string("Octant") + kLetters[k]);
    std::filesystem::create_directories(dir);
    const std::string name = std::string("WAFS_") + kLetters[k] + "_20261212_00Z.GRB" + (grib2 ? "2" : "1");
    std::FILE* out = std::fopen((dir / name).c_str(), "wb");
    if (!out) {
      std::perror(name.c_str());
      std::exit(1);
    }
    codes_handle* h = octant_handle(k);
    const std::vector<long> rows = octant_rows(south);
    std::vector<double> values;
    std::uint32_t seed = 0;
    for (int t = 1; t <= hours; ++t) {
      const int hour = step * t;
      for (const Param* p : kTenUpperAir)
        for (int hpa : kOctantLevels) {
          ++seed;
          values.clear();
          for (int j = 0; j < 73; ++j) {
            const double lat = south ? -90.0 + 1.25 * j : 1.25 * j;
            const long n = rows[static_cast<std::size_t>(j)];
            for (long i = 0; i < n; ++i) {
              const double lon = kOctantLon[k % 4][0] + (n > 1 ? 90.0 * i / (n - 1) : 0.0);
              values.push_back(value_at(*p, hpa, hour, lat, lon, static_cast<std::uint32_t>(values.size() + 4000 * k),
                                        seed));
            }
          }
          if (grib2) {
            set_long(h, "parameterCategory", p->category);
            set_long(h, "parameterNumber", p->number);
            set_long(h, "forecastTime", hour);
            set_long(h, "scaledValueOfFirstFixedSurface", hpa * 100L);
          } else {
            set_long(h, "indicatorOfParameter", p->param1);
            set_long(h, "level", hpa);
            set_long(h, "P1", hour);
          }
          check(codes_set_double_array(h, "values", values.data(), values.size()), "values");
          append(h, out);
        }
    }
    codes_handle_delete(h);
    std::fclose(out);
  }
}

int usage() {
  std::fprintf(stderr,
               "usage: make_bench_input model simple16|complex|jpeg FIRST COUNT FILE\n"
               "       make_bench_input small 1|2 FOLDER FIRST HOURS\n"
               "       make_bench_input octants FOLDER HOURS [I..P]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 6 && std::string(argv[1]) == "model") {
    write_model(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), argv[5]);
    return 0;
  }
  if (argc == 6 && std::string(argv[1]) == "small") {
    write_small(std::atoi(argv[2]), argv[3], std::max(1, std::atoi(argv[4])), std::max(1, std::atoi(argv[5])));
    return 0;
  }
  if ((argc == 4 || argc == 5) && std::string(argv[1]) == "octants") {
    int only = -1;
    if (argc == 5) {
      const char* at = std::strchr(kLetters, argv[4][0]);
      if (argv[4][0] == '\0' || argv[4][1] != '\0' || at == nullptr) return usage();
      only = static_cast<int>(at - kLetters);
    }
    write_octants(argv[2], std::max(1, std::atoi(argv[3])), only);
    return 0;
  }
  return usage();
}
