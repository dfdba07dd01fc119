#include "composite_layout.hpp"

#include <cmath>
#include <vector>

namespace ingest {

namespace {

constexpr std::int32_t kInterval = 1250;  // millidegrees between rows and between columns
constexpr std::int32_t kTurn = 360000;

// First point of octant grids 37 to 44 (NCEP Office Note 388, GRIB1 grids
// 37-44): I to L from the equator, M to P from the south pole; longitudes
// 30W, 60E, 150E, 120W, the third kept as -210000.
constexpr std::int32_t kFirstLongitude[4] = {-30000, 60000, -210000, -120000};

std::int32_t first_latitude(char letter) { return letter >= 'M' ? -90000 : 0; }
std::int32_t first_longitude(char letter) { return kFirstLongitude[(letter - 'I') % 4]; }

// A longitude into (-180000, 180000].
std::int32_t one_turn(std::int64_t v) {
  v %= kTurn;
  if (v > 180000) v -= kTurn;
  if (v <= -180000) v += kTurn;
  return static_cast<std::int32_t>(v);
}

bool whole(float offset) { return std::floor(offset) == offset; }

// The composite points that no octant of `selection` writes, found by
// placing an octant of ones at each octant's offsets as the field loop
// places the data; the reason naming how many there are and the first of
// them (row and column from 1), or none when every point is written.
std::optional<std::string> uncovered_points(const OctantSelection& selection) {
  OctantComposite covered(selection.nxc(), selection.nyc(), selection.nxc_real());
  covered.fill(0.0f);
  const std::vector<float> ones(static_cast<std::size_t>(kOctantSide) * kOctantSide, 1.0f);
  for (const OctantPlacement& o : selection.octants)
    G2P_STUF(ones, kOctantSide, kOctantSide, covered, o.x_offset, o.y_offset);
  std::int64_t count = 0, first = 0;
  for (std::int64_t p = 1; p <= covered.points(); ++p) {
    if (covered.at(p) != 0.0f) continue;
    if (count++ == 0) first = p;
  }
  if (count == 0) return std::nullopt;
  const std::int64_t row = (first - 1) / covered.nxc() + 1, column = (first - 1) % covered.nxc() + 1;
  return std::to_string(count) + " POINTS IN NO OCTANT, THE FIRST AT ROW " + std::to_string(row) + " COLUMN " +
         std::to_string(column);
}

}  // namespace

std::optional<std::string> composite_layout(const OctantSelection& selection, CompositeLayout& layout) {
  layout = CompositeLayout{};
  if (selection.octants.empty()) return std::nullopt;
  const int nxc = selection.nxc();
  const int nyc = selection.nyc();

  // The octant in the composite's first column (the first listed among
  // several) gives the first point.
  const OctantPlacement* first = nullptr;
  for (const OctantPlacement& o : selection.octants) {
    if (!whole(o.x_offset) || !whole(o.y_offset))
      return std::string("OCTANT ") + o.letter + " NOT AT A WHOLE GRID POSITION";
    if (first == nullptr || o.x_offset < first->x_offset) first = &o;
  }
  auto la1_of = [](const OctantPlacement& o) {
    return first_latitude(o.letter) - static_cast<std::int64_t>(o.y_offset) * kInterval;
  };
  auto lo1_of = [](const OctantPlacement& o) {
    return first_longitude(o.letter) - static_cast<std::int64_t>(o.x_offset) * kInterval;
  };
  const std::int64_t la1 = la1_of(*first);
  const std::int64_t lo1 = lo1_of(*first);
  for (const OctantPlacement& o : selection.octants) {
    if (la1_of(o) != la1 || (lo1_of(o) - lo1) % kTurn != 0)
      return std::string("OCTANT ") + o.letter + " DOES NOT ADJOIN OCTANT " + first->letter + " AS PLACED";
  }
  const std::int64_t la2 = la1 + static_cast<std::int64_t>(nyc - 1) * kInterval;
  if (la1 < -90000 || la2 > 90000) return std::string("ROWS BEYOND THE POLES");
  if (nxc > kGlobeColumns) return std::string("COMPOSITE WIDER THAN 360 DEGREES");
  for (const OctantPlacement& o : selection.octants)
    if (o.x_offset < 0.0f && nxc != kGlobeColumns)
      return std::string("OCTANT ") + o.letter + " WRAPPED TO THE EAST END OF A COMPOSITE NOT ROUND THE GLOBE";
  if (static_cast<std::int64_t>(nxc) * nyc > kCompositeLimit) return std::string("COMPOSITE LARGER THAN 48000 POINTS");
  // A point no octant writes would be stored as a value of 0.
  if (std::optional<std::string> holes = uncovered_points(selection)) return holes;

  layout.la1 = static_cast<std::int32_t>(la1);
  layout.lo1 = first->x_offset == 0.0f ? static_cast<std::int32_t>(lo1) : one_turn(lo1);
  layout.la2 = static_cast<std::int32_t>(la2);
  layout.lo2 = one_turn(static_cast<std::int64_t>(layout.lo1) + static_cast<std::int64_t>(nxc - 1) * kInterval);
  layout.round_globe = nxc == kGlobeColumns;
  return std::nullopt;
}

bool describes_layout(const std::int32_t (&words)[4], const CompositeLayout& layout) {
  auto same_meridian = [](std::int64_t a, std::int64_t b) { return (a - b) % kTurn == 0; };
  return words[0] == layout.la1 && same_meridian(words[1], layout.lo1) && words[2] == layout.la2 &&
         (layout.round_globe || same_meridian(words[3], layout.lo2));
}

}  // namespace ingest
