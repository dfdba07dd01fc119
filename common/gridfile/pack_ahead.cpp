#include "gridfile/pack_ahead.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

#include "gridfile/wrtgrd.hpp"
#include "gridfile/wrtgrd_passes.hpp"
#include "gridfile/wrtgrd_rows.hpp"
#include "platform/workers.hpp"

namespace ingest {

using wrtgrd_rows::check_grid;
using wrtgrd_rows::code_rows;
using wrtgrd_rows::coding_steps;
using wrtgrd_rows::fresh_stats;
using wrtgrd_rows::HeldRows;
using wrtgrd_rows::kPackingSplit;
using wrtgrd_rows::MadeRows;
using wrtgrd_rows::merge_parts;
using wrtgrd_rows::put_head;
using wrtgrd_rows::RowBlock;
using wrtgrd_rows::RowBuffer;
using wrtgrd_rows::ScaledRows;
using wrtgrd_rows::scaling_applies;
using wrtgrd_rows::settle_packing;

namespace {

// pack_grid on the values as packed, read through `g`: both passes block
// by block, in parts on several workers, each with its own reading buffer;
// the parts' statistics merge as those of WRTGRD's first pass do.
template <class Rows>
std::optional<PackedGrid> pack_rows(const Rows& g, std::size_t nx, std::size_t ny, float rowref, PackingStep step,
                                    std::int32_t recl) {
  constexpr std::size_t kRows = wrtgrd_passes::kBlockRows;
  const std::size_t blocks = (ny + kRows - 1) / kRows;
  const std::size_t parts = pass_parts(blocks, nx * ny, kPackingSplit);
  std::vector<wrtgrd_passes::RowStats> got(parts, fresh_stats());
  std::vector<std::uint8_t> finite(parts, 1);
  run_parts(parts, [&](std::size_t k) {
    RowBuffer rows_buf;  // made values only: a block at a time
    for (std::size_t b = blocks * k / parts; b < blocks * (k + 1) / parts; ++b) {
      const std::size_t j = b * kRows, rows = std::min(kRows, ny - j);
      const RowBlock block = g.block(j, rows, rows_buf);
      if (!wrtgrd_passes::scan_finite_rows(block.values, nx, rows, got[k], block.scale)) {
        finite[k] = 0;
        return;
      }
    }
  });
  if (std::find(finite.begin(), finite.end(), std::uint8_t{0}) != finite.end()) return std::nullopt;
  wrtgrd_passes::RowStats s = fresh_stats();
  merge_parts(s, got);
  const PackingValues pv = settle_packing(g, nx, ny, rowref, s, step);
  PackedGrid p;
  p.nx = static_cast<std::int32_t>(nx);
  p.ny = static_cast<std::int32_t>(ny);
  p.reciprocal_step = step == PackingStep::reciprocal;
  p.recl = recl;
  p.afirst = pv.afirst;
  p.grn = pv.grn;
  p.grx = pv.grx;
  p.range = pv.range;
  const std::size_t bytes = coding_work_bytes(p.nx, p.ny, recl);
  p.records.resize(bytes);
  put_head(p.records.data(), pv);
  code_rows(coding_steps(pv), pv.afirst, g, nx, ny, p.records.data(), bytes);
  return p;
}

}  // namespace

std::optional<PackedGrid> pack_grid(std::span<const float> a, std::int32_t nx, std::int32_t ny, float scale,
                                    PackingStep step, std::int32_t recl) {
  check_grid(a.size(), nx, ny);
  if (recl < 14 || recl % 2 != 0) return std::nullopt;
  const std::size_t unx = static_cast<std::size_t>(nx), uny = static_cast<std::size_t>(ny);
  const float rowref = a[0] * scale;
  std::optional<PackedGrid> p = scaling_applies(scale)
                                    ? pack_rows(ScaledRows{a.data(), unx, scale}, unx, uny, rowref, step, recl)
                                    : pack_rows(HeldRows{a.data(), unx}, unx, uny, rowref, step, recl);
  if (p) {
    p->scale = scale;
    p->first = a[0];
  }
  return p;
}

std::optional<PackedGrid> pack_made_grid(const MadeValues& values, std::int32_t nx, std::int32_t ny,
                                         PackingStep step, std::int32_t recl) {
  if (nx < 1 || ny < 1) check_grid(0, nx, ny);
  if (recl < 14 || recl % 2 != 0) return std::nullopt;
  const MadeRows g{values, static_cast<std::size_t>(nx)};
  const float first = g.at(0, 0);
  std::optional<PackedGrid> p =
      pack_rows(g, static_cast<std::size_t>(nx), static_cast<std::size_t>(ny), first, step, recl);
  if (p) p->first = first;
  return p;
}

// One grid packed ahead: its packing work is the last member, so that the
// work ends before the packing it writes goes.
struct GridsPackedAhead::Grid {
  std::optional<PackedGrid> packed;
  AheadWork work;
};

GridsPackedAhead::GridsPackedAhead(PackingStep step, std::int32_t recl) : step_(step), recl_(recl) {}

GridsPackedAhead::~GridsPackedAhead() {
  for (const std::unique_ptr<Grid>& g : grids_) g->work.cancel();
}

void GridsPackedAhead::start(const MadeValues& values, std::int32_t nx, std::int32_t ny) {
  auto g = std::make_unique<Grid>();
  Grid* const at = g.get();
  grids_.push_back(std::move(g));
  at->work = AheadWork([at, &values, nx, ny, step = step_, recl = recl_] {
    at->packed = pack_made_grid(values, nx, ny, step, recl);
  });
}

std::optional<PackedGrid> GridsPackedAhead::take() {
  if (grids_.empty()) throw std::logic_error("no grid packed ahead to take");
  const std::unique_ptr<Grid> g = std::move(grids_.front());
  grids_.pop_front();
  g->work.wait();
  return std::move(g->packed);
}


}  // namespace ingest
