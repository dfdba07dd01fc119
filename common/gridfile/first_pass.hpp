#pragma once
// The packing's first pass over a grid's values as they stand, gathered
// before the grid's turn: its row statistics (platform/row_stats.hpp),
// which stand for the packing's own scan of the same values.

#include <cstdint>
#include <optional>
#include <span>

#include "platform/row_stats.hpp"

namespace ingest {

// The row statistics of the first NX*NY values of `a`, without scaling;
// none when a value is not finite.
std::optional<GridRowStats> first_pass_stats(std::span<const float> a, std::int32_t nx, std::int32_t ny);

}  // namespace ingest
