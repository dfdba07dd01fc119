#pragma once
// How a run adds grids made from their values' functions (a new file's masks
// and geometry grids): packed side by side on the workers ahead of their
// turn, or each worked out whole in its turn. The way is chosen once, at
// start-up; the stages that add such grids are handed it.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>

#include "gridfile/constant_grids.hpp"
#include "gridfile/made_values.hpp"
#include "platform/packed_grid.hpp"

namespace ingest {

class GridsPackedAhead;

// The grids of one batch, in the order they are added.
class MadeGridQueue {
 public:
  MadeGridQueue();
  ~MadeGridQueue();
  MadeGridQueue(MadeGridQueue&&) noexcept;
  MadeGridQueue& operator=(MadeGridQueue&&) noexcept;

  // The packing of the next grid, made ahead; none when that grid is worked
  // out in its turn (the grids are worked out in turn, or one of its values
  // is not finite). What its packing threw is thrown here.
  std::optional<PackedGrid> next();

 private:
  friend class MadeGridPacking;
  std::unique_ptr<GridsPackedAhead> ahead_;
};

class MadeGridPacking {
 public:
  enum class Way { in_turn, side_by_side };
  explicit MadeGridPacking(Way way) : way_(way) {}
  // Side by side when there are workers to share them.
  static MadeGridPacking for_workers(std::size_t workers) {
    return MadeGridPacking(workers > 1 ? Way::side_by_side : Way::in_turn);
  }
  Way way() const { return way_; }

  // The queue of `grids`, each nx by ny, to be added to `file` in this
  // order: packed side by side from now on, or left to their turn. The
  // functions must outlive the queue; what it has not given is dropped, or
  // waited for when begun, when it ends.
  MadeGridQueue start(std::initializer_list<const MadeValues*> grids, std::int32_t nx, std::int32_t ny,
                      const ConstantGridSink& file) const;

 private:
  Way way_;
};

}  // namespace ingest
