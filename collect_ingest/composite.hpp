#pragma once
// The octant composite. A WAFS octant (GRIB1 grids 37 to 44) arrives thinned:
// 73 rows of 73 down to 2 points, 3447 values. THICKN expands it to a full
// 73 x 73 grid, G2P_STUF places that at its offsets into the composite of the
// selected octants, and the composite is described by a latitude/longitude
// grid description built from the octants' own grid words.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "console/sinks.hpp"
#include "gridfile/wrtgrd.hpp"

namespace ingest {

inline constexpr int kThinnedPoints = 3447;     // values of one thinned octant
inline constexpr int kSegments = 3;
// Four octants side by side: 288 intervals of 1.25 degrees, so the first and
// the last column of a composite this wide are one meridian.
inline constexpr int kGlobeColumns = 289;

// Points in row j (0-based) of a thinned octant with nx points on a full row:
// phi = j * d, or 90 - j * d for the southern grids (iflag < 0), d = 90/(nx-1).
int thinned_row_points(int j, int nx, int iflag);

enum class ThicknStatus {
  Expanded = 0,
  OutOfValues = 1,   // the thinned values ran out: rows before the failing one are filled
};

// THICKN: expands the thinned values `a` (all of them may be used) into `b`,
// nx * ny values row by row; iflag < 0 for grids 41 to 44, otherwise the
// northern row order of grids 37 to 40. Within a row the points are
// interpolated linearly between the row's values, the first and last point
// taken as they are.
[[nodiscard]] ThicknStatus THICKN(std::span<const float> a, std::span<float> b, int nx, int ny, int iflag);

// The run's form: on exhaustion writes "     ERROR EXPANDING GRID DATA" to
// the console and the log and ends the program (ProgramStop).
void THICKN(std::span<const float> a, std::span<float> b, int nx, int ny, int iflag, Io io);

// The composite of NXC x NYC points, row by row, held as three segments of
// 16000 points: point p (1-based) is element p - 16000*(s-1) of segment
// s = (p-1)/16000 + 1.
class OctantComposite {
 public:
  // nxc * nyc must not exceed the 48,000 points of the three segments.
  OctantComposite(int nxc, int nyc, float nxc_real);

  int nxc() const { return nxc_; }
  int nyc() const { return nyc_; }
  std::int64_t points() const { return static_cast<std::int64_t>(nxc_) * nyc_; }
  // The width G2P_STUF computes with (XMAX + 73; NXC when the offsets are whole).
  float nxc_real() const { return nxc_real_; }

  float& at(std::int64_t p);  // 1-based; p in 1..points()
  float at(std::int64_t p) const;
  // Point (row, column), both 1-based.
  float& at(int row, int column) { return at(static_cast<std::int64_t>(row - 1) * nxc_ + column); }
  std::span<float> segment(int s);
  std::span<const float> segment(int s) const;
  // The three segments, as ADDGR3 takes them.
  GridSegments segments() { return {segment(1), segment(2), segment(3)}; }
  // The first and the last column are one meridian.
  bool round_globe() const { return nxc_ == kGlobeColumns; }
  // Sets every point (before a new field, so no point keeps an earlier grid's value).
  void fill(float value);

 private:
  int nxc_, nyc_;
  float nxc_real_;
  std::vector<float> storage_;  // the three segments one after the other
};

// G2P_STUF: places the full octant `a` (nxi x nyi, row by row) at column
// offset xoff and row offset yoff. A column below 1 wraps to the east end
// (col + NXC - 1); in a composite round the globe a point on column 1 is also
// stored in the last column of its row (the same meridian). Targets outside
// the composite are dropped.
void G2P_STUF(std::span<const float> a, int nxi, int nyi, OctantComposite& composite, float xoff, float yoff);

// A longitude in millidegrees above 180000 given as its western equivalent.
constexpr std::int32_t reduce_longitude(std::int32_t v) { return v > 180000 ? v - 360000 : v; }

// Words 4, 5, 6, 7, 8 and 11 of each octant's last decoded grid description,
// by letter I to P.
struct OctantGridWords {
  std::array<std::int32_t, 6> words{};  // KGDS 4, 5, 6, 7, 8, 11
};
using KeptGridWords = std::array<OctantGridWords, 8>;

// Keeps the octant's words under its letter: longitudes (words 5 and 8) above
// 180000 are reduced by 360000, and octants K and O keep -210000 as word 5.
void keep_octant_grid_words(KeptGridWords& kept, char letter, std::span<const std::int32_t, 100> kgds);

// The composite grid description (KGDS, updated in place): words 4-8 and 11
// from the octants that the SectorLetters select, then words 1-3, 9, 10 and
// 100, longitudes reduced; logs "OCTANTLNGTH" (one octant), "GDS(5) = ",
// "GDS(8) = " and "GDS = " with all 100 words. Returns false when no row of
// the selection table matches: words 4-8 and 11 are then left as they were.
[[nodiscard]] bool composite_grid_description(std::string_view sector_letters, const KeptGridWords& kept, int nxc,
                                              int nyc, std::array<std::int32_t, 100>& kgds, RecordSink& log);

}  // namespace ingest
