#include "navigation/point_parts.hpp"

#include <algorithm>
#include <atomic>

#include "platform/workers.hpp"

namespace ingest {

namespace {
std::atomic<std::size_t> forced_parts{0};
}  // namespace

std::size_t point_parts(std::size_t points) {
  if (const std::size_t forced = forced_parts.load(std::memory_order_relaxed); forced != 0)
    return std::max<std::size_t>(1, std::min(forced, points));
  return pass_parts(points, points, PassSplit{kPointPartSize, false});
}

void for_point_parts(std::size_t points, std::size_t parts, const PointPartBody& body) {
  if (points == 0 || parts == 0) return;
  if (parts == 1) {
    body(0, 0, points);
    return;
  }
  run_parts(parts, [&](std::size_t part) { body(part, points * part / parts, points * (part + 1) / parts); });
}

void for_point_parts(std::size_t points, const PointPartBody& body) {
  for_point_parts(points, point_parts(points), body);
}

ForcedPointParts::ForcedPointParts(std::size_t parts) : before_(forced_parts.exchange(parts)) {}
ForcedPointParts::~ForcedPointParts() { forced_parts.store(before_); }

}  // namespace ingest
