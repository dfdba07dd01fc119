#include "gridfile/made_grids.hpp"

#include "gridfile/pack_ahead.hpp"

namespace ingest {

MadeGridQueue::MadeGridQueue() = default;
MadeGridQueue::~MadeGridQueue() = default;
MadeGridQueue::MadeGridQueue(MadeGridQueue&&) noexcept = default;
MadeGridQueue& MadeGridQueue::operator=(MadeGridQueue&&) noexcept = default;

std::optional<PackedGrid> MadeGridQueue::next() {
  if (!ahead_) return std::nullopt;
  return ahead_->take();
}

MadeGridQueue MadeGridPacking::start(std::initializer_list<const MadeValues*> grids, std::int32_t nx,
                                     std::int32_t ny, const ConstantGridSink& file) const {
  MadeGridQueue queue;
  if (way_ == Way::in_turn) return queue;
  queue.ahead_ = std::make_unique<GridsPackedAhead>(file.packing_step(), file.record_length());
  for (const MadeValues* values : grids) queue.ahead_->start(*values, nx, ny);
  return queue;
}

}  // namespace ingest
