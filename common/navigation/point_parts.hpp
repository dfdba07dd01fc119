#pragma once
// Passes over the points of a grid split into parts for the workers. Each
// point is worked alone by the same operations whatever part holds it, so
// the results do not depend on the split nor on the number of workers.

#include <cstddef>
#include <functional>

namespace ingest {

// The least number of points in a part: below that, handing a part to
// another thread costs more than working it.
inline constexpr std::size_t kPointPartSize = 32768;

// The number of parts a pass over `points` points is split into: one with a
// single worker or fewer than two parts' worth of points, else a few per
// worker, each of at least kPointPartSize points.
std::size_t point_parts(std::size_t points);

// Runs body(part, first, last) over the consecutive ranges [first, last) of
// `parts` parts (point_parts(points) when not given) that cover
// 0 .. points-1, on the workers. The body must not throw.
using PointPartBody = std::function<void(std::size_t part, std::size_t first, std::size_t last)>;
void for_point_parts(std::size_t points, std::size_t parts, const PointPartBody& body);
void for_point_parts(std::size_t points, const PointPartBody& body);

// While one lives, every pass is split into `parts` parts (at most one per
// point) whatever the number of workers, so that tests can compare the
// results of several splits.
class ForcedPointParts {
 public:
  explicit ForcedPointParts(std::size_t parts);
  ~ForcedPointParts();
  ForcedPointParts(const ForcedPointParts&) = delete;
  ForcedPointParts& operator=(const ForcedPointParts&) = delete;

 private:
  std::size_t before_;
};

}  // namespace ingest
