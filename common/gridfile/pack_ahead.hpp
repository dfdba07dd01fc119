#pragma once
// A grid's values packed for the GridFile before the grid's turn, on
// another thread, without changing them (platform/packed_grid.hpp).

#include <cstdint>
#include <optional>
#include <span>

#include "gridfile/layout.hpp"
#include "platform/packed_grid.hpp"

namespace ingest {

// The records WRTGRD writes for the first NX*NY values of `a` with this
// scale, step and record length, and the packing's values; `a` is read
// only (the scaling applies to the values as they are read). None when a
// value, scaled, is not finite: such a grid is packed in its turn.
std::optional<PackedGrid> pack_grid(std::span<const float> a, std::int32_t nx, std::int32_t ny, float scale,
                                    PackingStep step, std::int32_t recl);

}  // namespace ingest
