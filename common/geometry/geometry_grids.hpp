#pragma once
// The geometry grids of a new GridFile as functions of the points they are
// worked out on. Each writes values first .. first+count-1 of its grid, row
// after row over a window, into `out`; it may be called for any span of the
// points, from any thread, any number of times, and gives the same values
// each time.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "navigation/gdswiz.hpp"

namespace ingest {

// The geometry grid added last to a new file, by MKLTLN and by the
// composites' geometry alike: a file without it never got all of them.
inline constexpr std::string_view kLastGeometryGrid = "GRDY";

// The value of a point the navigation cannot place, and of what follows from it.
inline constexpr float kGeometryFill = -9999.0f;

// The sub-window the file keeps: columns i1..i2 and rows j1..j2 of the grid.
struct SubWindow {
  std::int32_t i1 = 1, i2 = 1, j1 = 1, j2 = 1;
  std::int64_t points() const { return static_cast<std::int64_t>(i2 - i1 + 1) * (j2 - j1 + 1); }
};

// The points of a window, row after row: point k lies at navigation point
// via[k], or at navigation point k when `via` is empty; a point past the
// navigation's points, or past `via`, lies nowhere and its latitude and
// longitude are FILL.
class WindowPoints {
 public:
  WindowPoints(SubWindow window, std::span<const float> lat, std::span<const float> lon,
               std::span<const std::int32_t> via)
      : window_(window), lat_(lat), lon_(lon), via_(via) {}

  const SubWindow& window() const { return window_; }
  std::size_t size() const { return static_cast<std::size_t>(window_.points()); }
  std::size_t columns() const { return static_cast<std::size_t>(window_.i2 - window_.i1 + 1); }
  // The navigation point of point k; the navigation's point count when it has none.
  std::size_t nav_point(std::size_t k) const {
    if (!via_.empty()) return k < via_.size() ? static_cast<std::size_t>(via_[k]) : lat_.size();
    return k;
  }
  float lat(std::size_t k) const {
    const std::size_t i = nav_point(k);
    return i < lat_.size() ? lat_[i] : kGeometryFill;
  }
  float lon(std::size_t k) const {
    const std::size_t i = nav_point(k);
    return i < lon_.size() ? lon_[i] : kGeometryFill;
  }
  // The latitudes and longitudes of points first .. first+count-1: read in
  // place where they are the navigation's own, else gathered into `buf`.
  struct Positions {
    const float* lat;
    const float* lon;
  };
  Positions positions(std::size_t first, std::size_t count, std::vector<float>& buf) const;

 private:
  SubWindow window_;
  std::span<const float> lat_, lon_;
  std::span<const std::int32_t> via_;
};

// What the grids take from the projection, worked out once from its code
// ("LTLN", "MERC", "NLCC", "NPST"; any other gives FILL for DMAP and EDIR),
// the grid description and the five projection values (value 4, the
// spacing, in kilometres).
struct GeometryProjection {
  enum class Form { latlon, mercator, lambert, polar, other };
  Form form = Form::other;
  float spacing = 0.0f;       // metres
  float sin_true = 0.0f;      // sine of the latitude a polar stereographic grid is true at
  float true_lat_cos = 1.0f;  // Mercator: cosine of the latitude the grid is true at
  float hemisphere = 0.0f;    // of a conformal grid's centre pole: 1 north, -1 south, 0 none
  float orient_west = 0.0f;   // projection value 1, west-positive

  static GeometryProjection of(const Kgds& kgds, const std::array<float, 5>& values, std::string_view code);
};

// The place of `grid` whose column and row GRDX and GRDY give point k: place
// source[k] of `grid` (row after row); the point's own when `source` is
// empty or names no place of that grid for it.
struct NamedPlaces {
  std::span<const std::int32_t> source;
  SubWindow grid;
};

// ALAT: latitude of each point, degrees.
void latitudes(const WindowPoints& points, std::size_t first, std::size_t count, float* out);
// ALON: longitude of each point as the navigation gives it, degrees.
void longitudes(const WindowPoints& points, std::size_t first, std::size_t count, float* out);
// DMAP: the grid length at each point, metres. Polar stereographic: the map
// factor from the centre pole; latitude/longitude and Mercator: the spacing
// times the cosine of the latitude (over that of the true latitude); Lambert:
// the distance to the neighbours in the row, one step at the row's ends and
// two steps around the other points.
void grid_lengths(const WindowPoints& points, const GeometryProjection& projection, std::size_t first,
                  std::size_t count, float* out);
// FFFF: the Coriolis parameter at each point's latitude.
void coriolis_parameters(const WindowPoints& points, std::size_t first, std::size_t count, float* out);
// EDIR: the north-direction offset of each point: 0 on latitude/longitude and
// Mercator grids, north_direction_offset on polar stereographic and Lambert grids.
void north_offsets(const WindowPoints& points, const GeometryProjection& projection, std::size_t first,
                   std::size_t count, float* out);
// GRDX and GRDY: the column and row of each point of `window` (from i1 and
// j1), or of the place `named` names for it.
void grid_columns(const SubWindow& window, const NamedPlaces& named, std::size_t first, std::size_t count,
                  float* out);
void grid_rows(const SubWindow& window, const NamedPlaces& named, std::size_t first, std::size_t count,
               float* out);
// HGHT: the surface height of each point, from the heights at the
// navigation points; 0 where the point has none.
void surface_heights(const WindowPoints& points, std::span<const float> heights, std::size_t first,
                     std::size_t count, float* out);

// EDIR of a point of a polar stereographic or Lambert grid: the orientation
// longitude minus the point's ALON (both west-positive; any whole turns
// between them do not count), that is the point's longitude east of the
// orientation meridian, with the sign of the hemisphere h of the centre pole
// (1 north, -1 south), in (-180, 180]. Times the cone constant of a Lambert
// grid (1 for polar stereographic) it is the bearing of the grid's +y axis
// in degrees clockwise from north.
float north_direction_offset(float orient_west, float alon, float h);

// Coriolis parameter at `lat` degrees, kept away from zero near the equator.
float coriolis(float lat);

}  // namespace ingest
