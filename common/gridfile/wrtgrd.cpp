#include "gridfile/wrtgrd.hpp"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/format.hpp"
#include "console/stop.hpp"
#include "gridfile/wrtgrd_passes.hpp"
#include "gridfile/wrtgrd_rows.hpp"
#include "platform/workers.hpp"

namespace ingest {

using wrtgrd_rows::check_grid;
using wrtgrd_rows::HeldRows;
using wrtgrd_rows::kPackingSplit;
using wrtgrd_rows::merge_parts;
using wrtgrd_rows::RowBlock;
using wrtgrd_rows::RowBuffer;
using wrtgrd_rows::scaling_applies;

namespace {

constexpr float kGrxStart = -9.9E20f;
constexpr float kGrnStart = 9.9E20f;
constexpr float kAminStart = 9.9E31f;
constexpr float kMinimumRange = 1E-25f;
constexpr float kHalfStep = 0.4999999f;
constexpr float kOneIn178 = 0.0056179776f;
constexpr std::uint8_t kGrxTag = 0x41;
constexpr std::uint8_t kGrnTag = 0x61;

float with_low_byte(float v, std::uint8_t b) {
  return std::bit_cast<float>((std::bit_cast<std::uint32_t>(v) & 0xFFFFFF00u) | b);
}

// Values that are not finite are packed as the field's finite extremes: +inf
// as its largest finite value, -inf and NaN as its smallest (0 when it has
// none), so that every stored value decodes finite.
void clamp_non_finite(std::span<float> a) {
  float lo = 0.0f, hi = 0.0f;
  bool any = false;
  for (float v : a) {
    if (!std::isfinite(v)) continue;
    lo = any ? std::min(lo, v) : v;
    hi = any ? std::max(hi, v) : v;
    any = true;
  }
  for (float& v : a)
    if (!std::isfinite(v)) v = v == std::numeric_limits<float>::infinity() ? hi : lo;
}

// The first zero value in storage order (+0 when there is none).
template <class Rows>
float first_zero(const Rows& g, std::size_t nx, std::size_t ny) {
  RowBuffer buf;
  for (std::size_t j = 0; j < ny; ++j) {
    const float* row = g.row(j, buf);
    const float* at = std::find(row, row + nx, 0.0f);
    if (at != row + nx) return *at;
  }
  return 0.0f;
}

// The first zero difference in the first pass's order: row by row, the
// first point's from the first point of the row above (`rowstart` for row
// 2), then the points' from their left neighbours.
template <class Rows>
double first_zero_difference(const Rows& g, std::size_t nx, std::size_t ny, float rowstart) {
  RowBuffer buf;
  double rowref = rowstart;
  for (std::size_t j = 0; j < ny; ++j) {
    const float* row = g.row(j, buf);
    if (j > 0) {
      const double d = static_cast<double>(row[0]) - rowref;
      if (d == 0.0) return d;
      rowref = row[0];
    }
    for (std::size_t i = 1; i < nx; ++i) {
      const double d = static_cast<double>(row[i]) - static_cast<double>(row[i - 1]);
      if (d == 0.0) return d;
    }
  }
  return 0.0;
}

void put_f32(std::uint8_t* p, float v) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(v);
  p[0] = static_cast<std::uint8_t>(bits);
  p[1] = static_cast<std::uint8_t>(bits >> 8);
  p[2] = static_cast<std::uint8_t>(bits >> 16);
  p[3] = static_cast<std::uint8_t>(bits >> 24);
}

}  // namespace

namespace wrtgrd_rows {

void check_grid(std::size_t values, std::int32_t nx, std::int32_t ny) {
  if (nx < 1 || ny < 1 || static_cast<std::uint64_t>(nx) * static_cast<std::uint64_t>(ny) > values)
    throw std::invalid_argument("grid of " + std::to_string(nx) + " x " + std::to_string(ny) +
                                " points with " + std::to_string(values) + " values");
}

bool scaling_applies(float scale) { return scale < 0.99999f || scale > 1.00001f; }

wrtgrd_passes::RowStats fresh_stats() {
  return {static_cast<double>(kGrnStart), static_cast<double>(kGrxStart), 0, kAminStart};
}

void merge_parts(wrtgrd_passes::RowStats& s, const std::vector<wrtgrd_passes::RowStats>& got) {
  for (const wrtgrd_passes::RowStats& g : got) {
    if (g.lo < s.lo) s.lo = g.lo;
    if (g.hi > s.hi) s.hi = g.hi;
    s.nzero += g.nzero;
    if (g.amin < s.amin) s.amin = g.amin;
  }
}

}  // namespace wrtgrd_rows

namespace {

// The first pass over rows in parts, each part's statistics gathered alone
// from the same start and merged with the same comparisons. The least and
// greatest values do not depend on the order; which of two equal zeros of
// opposite sign stands is settled by the caller in any case.
void scan_rows_in_parts(const float* a, std::size_t nx, std::size_t ny, wrtgrd_passes::RowStats& s) {
  const std::size_t parts = pass_parts(ny, nx * ny, kPackingSplit);
  if (parts <= 1) {
    wrtgrd_passes::scan_rows(a, nx, ny, s);
    return;
  }
  std::vector<wrtgrd_passes::RowStats> got(parts, s);
  run_parts(parts, [&](std::size_t k) {
    const std::size_t j0 = ny * k / parts, j1 = ny * (k + 1) / parts;
    wrtgrd_passes::scan_rows(a + j0 * nx, nx, j1 - j0, got[k]);
  });
  merge_parts(s, got);
}

// Turns each pair of codes c1, c2 at p into its little-endian word
// c1*181 + c2, sixteen bytes at a time through a local copy the compiler
// can keep in registers.
void words_from_codes(std::uint8_t* p, std::size_t pairs) {
  std::size_t i = 0;
  for (; i + 8 <= pairs; i += 8) {
    std::uint8_t in[16];
    std::uint16_t out[8];
    std::memcpy(in, p + 2 * i, 16);
    for (int k = 0; k < 8; ++k) out[k] = static_cast<std::uint16_t>(in[2 * k] * 181u + in[2 * k + 1]);
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(p + 2 * i, out, 16);
    } else {
      for (int k = 0; k < 8; ++k) {
        p[2 * i + 2 * k] = static_cast<std::uint8_t>(out[k]);
        p[2 * i + 2 * k + 1] = static_cast<std::uint8_t>(out[k] >> 8);
      }
    }
  }
  for (; i < pairs; ++i) {
    const unsigned w = p[2 * i] * 181u + p[2 * i + 1];
    p[2 * i] = static_cast<std::uint8_t>(w);
    p[2 * i + 1] = static_cast<std::uint8_t>(w >> 8);
  }
}

// Scales the values (when `scaling`), tells whether every one is finite
// and, when they are, gathers the first pass's statistics of the rows into
// `s`, in parts of whole rows: each value is scaled alone, and the rows'
// statistics merge as scan_rows_in_parts merges them. With a value that is
// not finite, `s` is left as it was.
bool scale_and_scan_rows(std::span<float> grid, std::size_t nx, std::size_t ny, bool scaling, float scale,
                         wrtgrd_passes::RowStats& s) {
  const std::size_t parts = pass_parts(ny, nx * ny, kPackingSplit);
  std::vector<wrtgrd_passes::RowStats> got(parts, s);
  std::vector<std::uint8_t> finite(parts, 1);
  run_parts(parts, [&](std::size_t k) {
    const std::size_t j0 = ny * k / parts, j1 = ny * (k + 1) / parts;
    const std::span<float> rows = grid.subspan(j0 * nx, (j1 - j0) * nx);
    if (scaling) {
      for (float& v : rows) v *= scale;
    }
    if (!wrtgrd_passes::scan_finite_rows(rows.data(), nx, j1 - j0, got[k])) finite[k] = 0;
  });
  if (std::find(finite.begin(), finite.end(), std::uint8_t{0}) != finite.end()) return false;
  if (parts == 1) {
    s = got[0];
    return true;
  }
  merge_parts(s, got);
  return true;
}

}  // namespace

namespace wrtgrd_rows {

// Beyond the plain rule, three cases of degenerate input are settled here so
// that RANGE is always positive and finite (a reader's decoding is unchanged):
// - a grid without any difference (a single point) is coded as a constant
//   field: GRX and GRN start from 0 before the tags;
// - differences beyond the single-precision range count as +-3.4028235E38;
// - when all differences are equal and so large (above about 2E-18) that
//   GRX - 1E-25 rounds to GRX, GRN := GRX - |GRX| * 2**-15 instead.
template <class Rows>
PackingValues settle_packing(const Rows& g, std::size_t nx, std::size_t ny, float rowref, wrtgrd_passes::RowStats s,
                             PackingStep step) {
  if (!std::isfinite(rowref)) rowref = g.at(0, 0);
  const float rowstart = rowref;
  double grx = s.hi;
  double grn = s.lo;
  float amin = s.amin;
  std::int64_t nzero = s.nzero;
  for (std::size_t j = 1; j < ny; ++j) {
    const float first = g.at(j, 0);
    const double d = static_cast<double>(first) - static_cast<double>(rowref);
    if (d < grn) grn = d;
    if (d > grx) grx = d;
    if (std::fabs(d) < static_cast<double>(wrtgrd_passes::kZeroDifference)) ++nzero;
    rowref = first;
  }
  if (grn == 0.0 || grx == 0.0) {
    const double zero = first_zero_difference(g, nx, ny, rowstart);
    if (grn == 0.0) grn = zero;
    if (grx == 0.0) grx = zero;
  }
  if (amin == 0.0f) amin = first_zero(g, nx, ny);
  const std::int64_t npts = static_cast<std::int64_t>(nx * ny);
  // Every value is finite here: every difference is a number.
  const std::int64_t ndiff = npts - 1;

  if (ndiff == 0) grx = grn = 0.0;
  grx = std::fmin(grx, static_cast<double>(FLT_MAX));
  grn = std::fmax(grn, -static_cast<double>(FLT_MAX));
  float fgrx = static_cast<float>(grx);
  float fgrn = static_cast<float>(grn);

  // Mostly flat fields with both signs: a range symmetric about zero.
  if (nzero > npts / 5 && static_cast<double>(fgrx) * static_cast<double>(fgrn) < 0.0) {
    if (std::fabs(fgrx) > std::fabs(fgrn)) fgrn = -fgrx;
    else if (std::fabs(fgrn) > std::fabs(fgrx)) fgrx = -fgrn;
  }

  fgrx = with_low_byte(fgrx, kGrxTag);
  fgrn = with_low_byte(fgrn, kGrnTag);

  if (static_cast<double>(fgrx) - static_cast<double>(fgrn) < static_cast<double>(kMinimumRange))
    fgrn = static_cast<float>(static_cast<double>(fgrx) - static_cast<double>(kMinimumRange));
  auto range_of = [step](float x, float n) {
    const double spread = static_cast<double>(x) - static_cast<double>(n);
    return static_cast<float>(step == PackingStep::reciprocal ? spread * static_cast<double>(kOneIn178)
                                                               : spread / 178.0);
  };
  float range = range_of(fgrx, fgrn);
  if (!(range > 0.0f)) {
    const double widened = static_cast<double>(fgrx) - std::fabs(static_cast<double>(fgrx)) * 0x1p-15;
    fgrn = static_cast<float>(std::fmax(widened, -static_cast<double>(FLT_MAX)));
    range = range_of(fgrx, fgrn);
  }

  const float rinv = static_cast<float>(1.0 / static_cast<double>(range));
  const double half = static_cast<double>(range) * static_cast<double>(kHalfStep);
  const float a0 = g.at(0, 0);
  const double lift = half + static_cast<double>(a0) - static_cast<double>(amin);
  const double steps = std::trunc(step == PackingStep::reciprocal ? lift * static_cast<double>(rinv)
                                                                  : lift / static_cast<double>(range));
  float afirst = static_cast<float>(static_cast<double>(amin) + static_cast<double>(range) * steps);
  // Only a first value or minimum that is not a number gets here.
  if (!std::isfinite(afirst)) afirst = std::isfinite(amin) ? amin : 0.0f;

  return PackingValues{afirst, fgrn, fgrx, range, rinv, step};
}

template PackingValues settle_packing(const HeldRows&, std::size_t, std::size_t, float, wrtgrd_passes::RowStats,
                                      PackingStep);
template PackingValues settle_packing(const ScaledRows&, std::size_t, std::size_t, float, wrtgrd_passes::RowStats,
                                      PackingStep);
template PackingValues settle_packing(const MadeRows&, std::size_t, std::size_t, float, wrtgrd_passes::RowStats,
                                      PackingStep);

}  // namespace wrtgrd_rows

PackingValues choose_packing(std::span<float> a, std::int32_t nx, std::int32_t ny, float scale, PackingStep step) {
  check_grid(a.size(), nx, ny);
  const std::size_t unx = static_cast<std::size_t>(nx), uny = static_cast<std::size_t>(ny);
  const float rowref = a[0] * scale;
  const std::span<float> grid = a.first(unx * uny);
  // The least value and the least and greatest differences of neighbours
  // (first points of rows from the first point of the row above), each taken
  // where strictly beyond: of two equal zeros of opposite sign the first in
  // this order stands, which is settled after the scan in lanes. Values
  // that are not finite are first brought to the field's finite extremes.
  wrtgrd_passes::RowStats s = wrtgrd_rows::fresh_stats();
  if (!scale_and_scan_rows(grid, unx, uny, scaling_applies(scale), scale, s)) {
    clamp_non_finite(grid);
    scan_rows_in_parts(a.data(), unx, uny, s);
  }
  return wrtgrd_rows::settle_packing(HeldRows{a.data(), unx}, unx, uny, rowref, s, step);
}

std::size_t coding_work_bytes(std::int32_t nx, std::int32_t ny, std::int32_t recl) {
  const std::int64_t points = static_cast<std::int64_t>(std::max(nx, 1)) * std::max(ny, 1);
  return static_cast<std::size_t>(records_for_points(points, std::max(recl, 1))) *
         static_cast<std::size_t>(std::max(recl, 1));
}

namespace wrtgrd_rows {

wrtgrd_passes::CodingSteps coding_steps(const PackingValues& pv) {
  wrtgrd_passes::CodingSteps cs{};
  cs.range = pv.range;
  cs.rinv = pv.rinv;
  cs.grn = pv.grn;
  const double half = cs.range * static_cast<double>(kHalfStep);
  cs.thresh = static_cast<float>(std::fabs(half));
  cs.fs = static_cast<float>(half - cs.grn);
  cs.reciprocal = pv.step == PackingStep::reciprocal;
  return cs;
}

void put_head(std::uint8_t* buf, const PackingValues& pv) {
  put_f32(buf, pv.afirst);
  put_f32(buf + 4, pv.grx);
  put_f32(buf + 8, pv.grn);
}

// Each block's first points chain down the first column, then its rows are
// coded side by side; each pair of codes then turns into its word, and an
// odd last code is paired with 0. On several workers the first column's
// chain gives each block its start and the blocks are coded side by side in
// parts (each with its own reading buffer); each part turns the pairs wholly
// its own, the pairs across parts and the odd last code are turned after.
template <class Rows>
void code_rows(const wrtgrd_passes::CodingSteps& cs, double rowstart, const Rows& g, std::size_t nx, std::size_t ny,
               std::uint8_t* buf, std::size_t bytes) {
  constexpr std::size_t kRows = wrtgrd_passes::kBlockRows;
  std::uint8_t* const codes = buf + 12;
  const std::size_t points = nx * ny;
  const std::size_t blocks = (ny + kRows - 1) / kRows;
  const std::size_t parts = pass_parts(blocks, points, kPackingSplit);
  std::size_t end = 12 + points;
  if (parts <= 1) {
    RowBuffer rows_buf;  // made values only: a block at a time
    for (std::size_t j = 0; j < ny; j += kRows) {
      const std::size_t rows = std::min(kRows, ny - j);
      const RowBlock b = g.block(j, rows, rows_buf);
      wrtgrd_passes::code_block(cs, b.values, nx, 0, rows, rowstart, codes + j * nx, b.scale);
    }
    if (points % 2 != 0) buf[end++] = 0;
    words_from_codes(codes, (end - 12) / 2);
    std::fill(buf + end, buf + bytes, std::uint8_t{0});
    return;
  }
  std::vector<double> starts(blocks);
  for (std::size_t j = 0; j < ny; ++j) {
    if (j % kRows == 0) starts[j / kRows] = rowstart;
    double prev = rowstart;
    (void)wrtgrd_passes::code_point(cs, g.at(j, 0), prev);
    rowstart = prev;
  }
  auto first_point = [&](std::size_t k) { return std::min(ny, blocks * k / parts * kRows) * nx; };
  run_parts(parts, [&](std::size_t k) {
    RowBuffer rows_buf;  // made values only: a block at a time
    for (std::size_t b = blocks * k / parts; b < blocks * (k + 1) / parts; ++b) {
      const std::size_t j = b * kRows, rows = std::min(kRows, ny - j);
      double start = starts[b];
      const RowBlock block = g.block(j, rows, rows_buf);
      wrtgrd_passes::code_block(cs, block.values, nx, 0, rows, start, codes + j * nx, block.scale);
    }
    const std::size_t p0 = first_point(k), p1 = first_point(k + 1);
    const std::size_t first_pair = (p0 + 1) / 2, last_pair = p1 / 2;  // pairs 2p, 2p+1 within [p0, p1)
    if (last_pair > first_pair) words_from_codes(codes + 2 * first_pair, last_pair - first_pair);
  });
  for (std::size_t k = 1; k < parts; ++k) {
    const std::size_t p0 = first_point(k);
    if (p0 % 2 != 0 && p0 < points) words_from_codes(codes + p0 - 1, 1);
  }
  if (points % 2 != 0) {
    buf[end++] = 0;
    words_from_codes(codes + points - 1, 1);
  }
  std::fill(buf + end, buf + bytes, std::uint8_t{0});
}

template void code_rows(const wrtgrd_passes::CodingSteps&, double, const HeldRows&, std::size_t, std::size_t,
                        std::uint8_t*, std::size_t);
template void code_rows(const wrtgrd_passes::CodingSteps&, double, const ScaledRows&, std::size_t, std::size_t,
                        std::uint8_t*, std::size_t);
template void code_rows(const wrtgrd_passes::CodingSteps&, double, const MadeRows&, std::size_t, std::size_t,
                        std::uint8_t*, std::size_t);

}  // namespace wrtgrd_rows

std::int32_t code_grid(std::span<const float> a, std::int32_t nx, std::int32_t ny, const PackingValues& pv,
                       std::int32_t recl, std::span<std::uint8_t> work) {
  check_grid(a.size(), nx, ny);
  if (recl < 14 || recl % 2 != 0 || work.size() < coding_work_bytes(nx, ny, recl))
    throw std::invalid_argument("record length " + std::to_string(recl) + " or work buffer for a grid");
  // The records follow one another, so the codes of the grid's points stand
  // one byte each in storage order after the three reals, and every pair of
  // them turns into its word c1*181 + c2 in place: records are an even
  // number of bytes long, so no word straddles two.
  const std::size_t unx = static_cast<std::size_t>(nx), uny = static_cast<std::size_t>(ny);
  wrtgrd_rows::put_head(work.data(), pv);
  wrtgrd_rows::code_rows(wrtgrd_rows::coding_steps(pv), pv.afirst, HeldRows{a.data(), unx}, unx, uny, work.data(),
            coding_work_bytes(nx, ny, recl));
  return static_cast<std::int32_t>(coding_work_bytes(nx, ny, recl) / static_cast<std::size_t>(recl));
}

namespace {

// The grid's records, `count` of them from record irec, in one write;
// irec moves on past them.
void write_grid_records(DirectFile& unit, std::int32_t& irec, std::span<const std::uint8_t> records,
                        std::int32_t count) {
  std::int64_t failed = irec;
  if (unit.write_records(irec, records, failed) != 0) {
    irec = static_cast<std::int32_t>(failed);
    throw FatalIoError{4, unit.name(), "write of record " + std::to_string(failed) + " failed"};
  }
  irec += count;
}

}  // namespace

// The scale is compared to the bit: the first value times the scale starts
// the first column's chain even where no scaling applies.
bool packed_for(const PackedGrid& packed, std::int32_t nx, std::int32_t ny, float scale, PackingStep step,
                std::int32_t recl) {
  return packed.nx == nx && packed.ny == ny && packed.recl == recl &&
         packed.reciprocal_step == (step == PackingStep::reciprocal) &&
         std::bit_cast<std::uint32_t>(packed.scale) == std::bit_cast<std::uint32_t>(scale) &&
         packed.records.size() == coding_work_bytes(nx, ny, recl);
}

WrtgrdResult WRTGRD(std::span<float> a, std::int32_t nx, std::int32_t ny, float scale, DirectFile& unit,
                    std::int32_t& irec, std::int32_t recl, std::vector<std::uint8_t>& words, Io io,
                    const GridStoreForm& form) {
  check_grid(a.size(), nx, ny);
  if (form.packing_log_lines) io.log.write(FreeLine("A,NX,NY=").real(a[0]).i16(nx).i16(ny));
  const PackingValues pv = choose_packing(a, nx, ny, scale, form.packing_step);
  if (form.packing_log_lines) io.log.write(FreeLine("GRN,GRX,RANGE=").real(pv.grn).real(pv.grx).real(pv.range));
  const std::size_t bytes = coding_work_bytes(nx, ny, recl);
  if (words.size() < bytes) words.resize(bytes);
  const std::int32_t count = code_grid(a, nx, ny, pv, recl, words);
  write_grid_records(unit, irec, std::span<const std::uint8_t>(words).first(bytes), count);
  return WrtgrdResult{pv.afirst, pv.grn, pv.grx, irec + count};
}

WrtgrdResult WRTGRD(const PackedGrid& packed, DirectFile& unit, std::int32_t& irec, std::int32_t recl, Io io,
                    const GridStoreForm& form) {
  if (!packed_for(packed, packed.nx, packed.ny, packed.scale, form.packing_step, recl))
    throw std::invalid_argument("grid packed for another record length or step");
  if (form.packing_log_lines) io.log.write(FreeLine("A,NX,NY=").real(packed.first).i16(packed.nx).i16(packed.ny));
  if (form.packing_log_lines)
    io.log.write(FreeLine("GRN,GRX,RANGE=").real(packed.grn).real(packed.grx).real(packed.range));
  const auto count = static_cast<std::int32_t>(packed.records.size() / static_cast<std::size_t>(recl));
  write_grid_records(unit, irec, packed.records, count);
  return WrtgrdResult{packed.afirst, packed.grn, packed.grx, irec + count};
}

namespace {

// Points of segment s (0-based) among the first n points.
std::size_t segment_share(std::int64_t n, std::size_t s) {
  const std::int64_t before = static_cast<std::int64_t>(s) * kSegmentPoints;
  return static_cast<std::size_t>(std::clamp<std::int64_t>(n - before, 0, kSegmentPoints));
}

void check_segments(const GridSegments& segments, std::int64_t n) {
  bool fits = n >= 0 && n <= static_cast<std::int64_t>(segments.size()) * kSegmentPoints;
  for (std::size_t s = 0; fits && s < segments.size(); ++s) fits = segments[s].size() >= segment_share(n, s);
  if (!fits) throw std::invalid_argument("segments cannot hold " + std::to_string(n) + " points");
}

}  // namespace

std::vector<float> gather_segments(const GridSegments& segments, std::int64_t n) {
  check_segments(segments, n);
  std::vector<float> out;
  out.reserve(static_cast<std::size_t>(n));
  for (std::size_t s = 0; s < segments.size(); ++s)
    out.insert(out.end(), segments[s].begin(),
               segments[s].begin() + static_cast<std::ptrdiff_t>(segment_share(n, s)));
  return out;
}

void scatter_segments(std::span<const float> values, const GridSegments& segments) {
  const auto n = static_cast<std::int64_t>(values.size());
  check_segments(segments, n);
  for (std::size_t s = 0; s < segments.size(); ++s)
    std::copy_n(values.begin() + static_cast<std::ptrdiff_t>(s) * kSegmentPoints, segment_share(n, s),
                segments[s].begin());
}

WrtgrdResult WRTGR3(const GridSegments& segments, std::int32_t nx, std::int32_t ny, float scale, DirectFile& unit,
                    std::int32_t& irec, std::int32_t recl, std::vector<std::uint8_t>& words, Io io,
                    const GridStoreForm& form) {
  if (nx < 1 || ny < 1) check_grid(0, nx, ny);
  std::vector<float> a = gather_segments(segments, static_cast<std::int64_t>(nx) * ny);
  const WrtgrdResult r = WRTGRD(a, nx, ny, scale, unit, irec, recl, words, io, form);
  scatter_segments(a, segments);
  return r;
}

}  // namespace ingest
