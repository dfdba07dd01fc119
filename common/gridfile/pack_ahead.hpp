#pragma once
// A grid's values packed for the GridFile before the grid's turn, on
// another thread, without changing them (platform/packed_grid.hpp).

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "gridfile/layout.hpp"
#include "gridfile/made_values.hpp"
#include "platform/packed_grid.hpp"

namespace ingest {

// The records WRTGRD writes for the first NX*NY values of `a` with this
// scale, step and record length, and the packing's values; `a` is read
// only (the scaling applies to the values as they are read). None when a
// value, scaled, is not finite: such a grid is packed in its turn.
std::optional<PackedGrid> pack_grid(std::span<const float> a, std::int32_t nx, std::int32_t ny, float scale,
                                    PackingStep step, std::int32_t recl);

// pack_grid, unscaled, on NX*NY values made by `values` as the passes read
// them, a block of rows at a time: no grid of values is held.
std::optional<PackedGrid> pack_made_grid(const MadeValues& values, std::int32_t nx, std::int32_t ny,
                                         PackingStep step, std::int32_t recl);

// Grids made from their values' functions (the constant grids of a new
// file), packed side by side on the workers ahead of their turn and taken
// in the order they were started. Whatever was not taken is dropped, or
// waited for when begun, when this ends; the functions must outlive it.
class GridsPackedAhead {
 public:
  GridsPackedAhead(PackingStep step, std::int32_t recl);
  ~GridsPackedAhead();
  GridsPackedAhead(const GridsPackedAhead&) = delete;
  GridsPackedAhead& operator=(const GridsPackedAhead&) = delete;

  void start(const MadeValues& values, std::int32_t nx, std::int32_t ny);
  // The packing of the first grid not yet taken, waited for; none when one
  // of its values is not finite. What its packing threw is thrown here.
  std::optional<PackedGrid> take();

 private:
  struct Grid;
  PackingStep step_;
  std::int32_t recl_;
  std::deque<std::unique_ptr<Grid>> grids_;
};

}  // namespace ingest
