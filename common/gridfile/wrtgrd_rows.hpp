#pragma once
// WRTGRD's passes over a grid read a block of rows at a time, whether its
// values are held, scaled as they are read or made as they are read: the
// part of the packing that WRTGRD (wrtgrd.cpp) and the packing ahead
// (pack_ahead.cpp) share. For the gridfile library's own sources.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gridfile/pack_ahead.hpp"
#include "gridfile/wrtgrd.hpp"
#include "gridfile/wrtgrd_passes.hpp"
#include "platform/point_values.hpp"
#include "platform/workers.hpp"

namespace ingest::wrtgrd_rows {

// How the packing's passes are split: parts of at least 32768 points (below
// that, handing a part to another thread costs more than coding it). The
// passes hold no more in parts than whole, so a grid packed ahead on a
// worker is split too.
inline constexpr PassSplit kPackingSplit{32768, true};

// Throws std::invalid_argument unless NX and NY are at least 1 and `values`
// holds NX*NY of them.
void check_grid(std::size_t values, std::int32_t nx, std::int32_t ny);

// Whether a scale changes the values (outside 0.99999..1.00001).
bool scaling_applies(float scale);

// Where made values are read into: sized without being set, as the values
// are written whole each time.
using RowBuffer = PointValues;

// Rows of a grid as the passes read them: `values`, one row after the
// other, each read with `scale`.
struct RowBlock {
  const float* values;
  wrtgrd_passes::ReadScale scale;
};

// The grid's values as packed: held as they stand, scaled as they are read,
// or made as they are read. block(j, count, buf) gives rows j .. j+count-1
// to the passes (made ones in the reader's buffer); row(j, buf) gives row j
// as packed.
struct HeldRows {
  const float* a;
  std::size_t nx;
  float at(std::size_t j, std::size_t i) const { return a[j * nx + i]; }
  RowBlock block(std::size_t j, std::size_t, RowBuffer&) const { return {a + j * nx, {}}; }
  const float* row(std::size_t j, RowBuffer&) const { return a + j * nx; }
};

struct ScaledRows {
  const float* a;
  std::size_t nx;
  float scale;
  float at(std::size_t j, std::size_t i) const { return a[j * nx + i] * scale; }
  RowBlock block(std::size_t j, std::size_t, RowBuffer&) const { return {a + j * nx, {true, scale}}; }
  const float* row(std::size_t j, RowBuffer& buf) const {
    buf.resize(nx);
    for (std::size_t i = 0; i < nx; ++i) buf[i] = a[j * nx + i] * scale;
    return buf.data();
  }
};

struct MadeRows {
  const MadeValues& values;
  std::size_t nx;
  float at(std::size_t j, std::size_t i) const {
    float v = 0.0f;
    values(j * nx + i, 1, &v);
    return v;
  }
  RowBlock block(std::size_t j, std::size_t count, RowBuffer& buf) const {
    buf.resize(count * nx);
    values(j * nx, count * nx, buf.data());
    return {buf.data(), {}};
  }
  const float* row(std::size_t j, RowBuffer& buf) const { return block(j, 1, buf).values; }
};

// The first pass's statistics before any value is seen.
wrtgrd_passes::RowStats fresh_stats();

// Merges into `s` the statistics parts of one pass gathered alone from the
// same start, with the scan's own comparisons.
void merge_parts(wrtgrd_passes::RowStats& s, const std::vector<wrtgrd_passes::RowStats>& got);

// The rest of the first pass, once the rows' statistics `s` of the values
// as packed are gathered: the first points' differences down the first
// column, the zeros settled in the order of the values, and GRX, GRN, RANGE
// and AFIRST. `rowref` is the first value times the scale (the values as
// packed are every one finite). For HeldRows, ScaledRows and MadeRows.
template <class Rows>
PackingValues settle_packing(const Rows& g, std::size_t nx, std::size_t ny, float rowref, wrtgrd_passes::RowStats s,
                             PackingStep step);

// The head of a grid's first record: AFIRST, GRX and GRN.
void put_head(std::uint8_t* buf, const PackingValues& pv);

// The constants of the coding pass for these packing values.
wrtgrd_passes::CodingSteps coding_steps(const PackingValues& pv);

// Codes the grid into the records at `buf` (`bytes` long, the head put
// before), the values as packed read through `g` a block of rows at a time,
// the first point's chain starting from `rowstart`. For HeldRows,
// ScaledRows and MadeRows.
template <class Rows>
void code_rows(const wrtgrd_passes::CodingSteps& cs, double rowstart, const Rows& g, std::size_t nx, std::size_t ny,
               std::uint8_t* buf, std::size_t bytes);

}  // namespace ingest::wrtgrd_rows
