#pragma once
// Grid navigation: conversion between grid coordinates and earth coordinates
// for the grids a KGDS array describes.
//
// A grid coordinate is a real column X and row Y, both 1-based: the point
// stored first in the field is (1, 1) and fractional values lie between
// points. An earth coordinate is a latitude and a longitude in degrees.
// Longitudes given for the earth-to-grid direction are east-positive degrees;
// longitudes returned by the grid-to-earth direction follow the longitude
// sense the navigation settings give the projection (see NavSettings).
//
// Rows of a latitude/longitude grid (type 0) are numbered in the order in
// which the GRIB1 decoder delivers the field: a grid described from north to
// south arrives southern row first, so its row 1 lies at KGDS(7); any other
// grid's row 1 lies at KGDS(4) (grids 238 and 243, which the decoder always
// reverses, at KGDS(7)). Every other type is navigated in the order of its
// description and scanning mode.
//
// Every routine takes the KGDS array, the option, the point count, the fill
// value, the four coordinate arrays and the count of converted points in the
// system's order, then the sinks for the progress lines and the navigation
// settings.

#include <array>
#include <cstdint>
#include <span>

#include "console/sinks.hpp"

namespace ingest {

// The grid description, 100 words; word i is kgds[i - 1]. A DecodedField
// hands it over as kgds_array().
using Kgds = std::array<std::int32_t, 100>;

// The value the programs pass for coordinates that cannot be computed.
inline constexpr float kNavFill = -9999.0f;

// Options of GDSWIZ.
inline constexpr int kGridPointsToEarth = 0;  // lay out every grid point, then grid to earth
inline constexpr int kGridToEarth = 1;        // XPTS, YPTS given: grid to earth
inline constexpr int kEarthToGrid = -1;       // RLAT, RLON given (east-positive): earth to grid

// Sense and range of the longitudes a grid-to-earth conversion returns.
enum class LonSense {
  west_positive,        // west-positive in [-180, 180): 10 E is -10, 180 E is -180
  west_360_minus_east,  // 360 minus the east longitude, in (0, 360]
  east_0_to_360,        // east-positive in [0, 360)
  east_positive,        // east-positive in (-180, 180]
};

// How a percentage of progress is worked out from the point number n and the
// total: trunc(100 n / total + 0.1) in single precision, or trunc(n (1/total)
// 100 + 0.1) with the reciprocal taken once.
enum class ProgressArithmetic { hundred_n_over_total, n_times_reciprocal };

// The navigation's behaviour, set by each program's profile: the sense of the
// longitudes it returns for each kind of grid, the grid types it navigates and
// the arithmetic of its progress percentage.
struct NavSettings {
  LonSense lon_sense = LonSense::west_positive;                // types 0, 1, 4 and 5
  LonSense lambert_lon_sense = LonSense::west_360_minus_east;  // type 3
  LonSense rotated_lon_sense = LonSense::east_0_to_360;        // types 201 and 202
  bool lat_lon_grids_only = false;  // any other type gives FILL and NRET 0
  ProgressArithmetic progress = ProgressArithmetic::hundred_n_over_total;  // latitude/longitude grids
};

// The longitude sense `behaviour` gives grids of type `grid_type` (KGDS(1)).
LonSense lon_sense(const NavSettings& behaviour, std::int32_t grid_type);

// Turns a longitude returned in `sense` back into east-positive degrees (the
// sense the earth-to-grid direction reads). The result lies in (-360, 360].
double east_longitude(double lon, LonSense sense);

// The dispatcher. IOPT 0 lays out the grid coordinates of every grid point
// (FILL beyond the grid's point count, and everywhere when NPTS is smaller
// than the grid) and converts them to earth coordinates; IOPT 1 converts the
// given grid coordinates; IOPT -1 converts the given earth coordinates to grid
// coordinates. NRET is the number of points converted; a point that cannot be
// converted gets FILL. A grid type the settings leave out, or a degenerate
// description, gives FILL and NRET 0. Grid-to-earth conversions write their
// progress lines to io.con. The arrays must hold at least NPTS values each.
void GDSWIZ(const Kgds& kgds, int iopt, std::int32_t npts, float fill, std::span<float> xpts, std::span<float> ypts,
            std::int32_t& nret, std::span<float> rlat, std::span<float> rlon, const Io& io, const NavSettings& behaviour);

// The projection routines behind the dispatcher, with its arguments. Each
// converts only grids of its own type (KGDS(1)); any other description gives
// FILL and NRET 0.
void GDSWIZ00(const Kgds& kgds, int iopt, std::int32_t npts, float fill, std::span<float> xpts, std::span<float> ypts,
              std::int32_t& nret, std::span<float> rlat, std::span<float> rlon, const Io& io,
              const NavSettings& behaviour);  // type 0, latitude/longitude
void GDSWIZ01(const Kgds& kgds, int iopt, std::int32_t npts, float fill, std::span<float> xpts, std::span<float> ypts,
              std::int32_t& nret, std::span<float> rlat, std::span<float> rlon, const Io& io,
              const NavSettings& behaviour);  // type 1, Mercator
void GDSWIZ03(const Kgds& kgds, int iopt, std::int32_t npts, float fill, std::span<float> xpts, std::span<float> ypts,
              std::int32_t& nret, std::span<float> rlat, std::span<float> rlon, const Io& io,
              const NavSettings& behaviour);  // type 3, Lambert conformal
void GDSWIZ04(const Kgds& kgds, int iopt, std::int32_t npts, float fill, std::span<float> xpts, std::span<float> ypts,
              std::int32_t& nret, std::span<float> rlat, std::span<float> rlon, const Io& io,
              const NavSettings& behaviour);  // type 4, Gaussian latitude/longitude
void GDSWIZ05(const Kgds& kgds, int iopt, std::int32_t npts, float fill, std::span<float> xpts, std::span<float> ypts,
              std::int32_t& nret, std::span<float> rlat, std::span<float> rlon, const Io& io,
              const NavSettings& behaviour);  // type 5, polar stereographic
void GDSWIZC9(const Kgds& kgds, int iopt, std::int32_t npts, float fill, std::span<float> xpts, std::span<float> ypts,
              std::int32_t& nret, std::span<float> rlat, std::span<float> rlon, const Io& io,
              const NavSettings& behaviour);  // type 201, staggered rotated latitude/longitude
void GDSWIZCA(const Kgds& kgds, int iopt, std::int32_t npts, float fill, std::span<float> xpts, std::span<float> ypts,
              std::int32_t& nret, std::span<float> rlat, std::span<float> rlon, const Io& io,
              const NavSettings& behaviour);  // type 202, rotated latitude/longitude

// The percentage of point n (from 1) of `total` points.
std::int64_t progress_percent(std::int64_t n, std::int64_t total, ProgressArithmetic arithmetic);

// Writes the progress lines of a pass over points 1..count of `total`: for
// each point with percentage P, when P mod 10 < 5 the line "P % COMPLETED" is
// written unless the flag is already set, and the flag is set; otherwise the
// flag is cleared. `flag` is the flag's starting value.
void write_progress_lines(RecordSink& con, std::int64_t count, std::int64_t total, bool flag,
                          ProgressArithmetic arithmetic);

}  // namespace ingest
