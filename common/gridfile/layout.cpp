#include "gridfile/layout.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/byte_order.hpp"

namespace ingest {

Name4 make_name4(std::string_view text) {
  Name4 n = kBlankName;
  std::copy_n(text.begin(), std::min<std::size_t>(text.size(), n.size()), n.begin());
  return n;
}

// The constants of the rule are single-precision values; each sum and
// quotient is taken in double and truncated, as every writer and reader of
// the format does it.
std::int32_t records_per_grid(std::int64_t np) {
  const double q = (static_cast<double>(np) + static_cast<double>(12.0f) - static_cast<double>(0.99f)) /
                   static_cast<double>(4000.0f);
  return static_cast<std::int32_t>(std::trunc(q)) + 1;
}

std::int32_t record_length(std::int64_t np, std::int32_t k) {
  if (np < 1 || k < 1) return 0;
  const double a = std::trunc((static_cast<double>(np) + 1.0) * static_cast<double>(0.5f) +
                              static_cast<double>(0.01f));
  const double b = std::trunc((2.0 * a + 12.0 + k - 1.0) / k + static_cast<double>(0.01f));
  if (b > 2147483646.0) return 0;  // no such record length: a caller's sign of a bad header
  auto recl = static_cast<std::int32_t>(b);
  return recl % 2 == 0 ? recl : recl + 1;
}

std::int32_t slots_per_block(std::int32_t recl, const GridStoreForm& form) {
  return recl / form.nperblk_divisor - form.nperblk_offset;
}

GridGeometry grid_geometry(std::int64_t points, const GridStoreForm& form) {
  GridGeometry g;
  g.np = static_cast<std::int32_t>(std::max<std::int64_t>(points, form.min_points));
  g.k = records_per_grid(g.np);
  g.recl = record_length(g.np, g.k);
  g.nperblk = slots_per_block(g.recl, form);
  g.grw = (g.k == 1 && form.grw_points_when_one_record) ? g.np : g.k;
  return g;
}

std::int32_t records_from_grw(std::int32_t grw, std::int64_t np) {
  return std::fabs(static_cast<double>(grw) - static_cast<double>(np)) <= static_cast<double>(0.1f) ? 1 : grw;
}

std::int64_t records_for_points(std::int64_t points, std::int32_t recl) {
  return (points + 12 + recl - 1) / recl;
}

std::int64_t first_record_of_slot(std::int64_t slot, std::int32_t nperblk, std::int32_t k) {
  const std::int64_t b = block_of_slot(slot, nperblk);
  const std::int64_t j = slot - (b - 1) * nperblk;  // 1 for the index slot, 2..NPERBLK for grids
  const std::int64_t r = index_record(b, nperblk, k);
  return j == 1 ? r : r + 1 + (j - 2) * k;
}

std::int64_t last_record_of_slot(std::int64_t slot, std::int32_t nperblk, std::int32_t k) {
  return is_index_slot(slot, nperblk) ? first_record_of_slot(slot, nperblk, k)
                                      : first_record_of_slot(slot, nperblk, k) + k - 1;
}

std::int64_t slot_of_record(std::int64_t record, std::int32_t nperblk, std::int32_t k) {
  const std::int64_t per_block = 1 + static_cast<std::int64_t>(nperblk - 1) * k;
  const std::int64_t b = (record - 1) / per_block + 1;
  const std::int64_t offset = (record - 1) % per_block;  // 0 is the index record
  const std::int64_t first = (b - 1) * nperblk + 1;
  return offset == 0 ? first : first + 1 + (offset - 1) / k;
}

void GridFileHeader::encode(std::span<std::uint8_t> out) const {
  LeWriter w(out.first(kBytes));
  w.chars(view(tag), 4);
  w.i32(grw);
  w.i16(first_column);
  w.i16(last_column);
  w.i16(first_row);
  w.i16(last_row);
  w.i32(nperblk);
  w.i32(last_record);
  w.i16(year);
  w.i16(month);
  w.i16(day);
  w.i16(hour);
  for (std::int32_t v : kgds) w.i32(v);
}

GridFileHeader GridFileHeader::decode(std::span<const std::uint8_t> in) {
  LeReader r(in.first(kBytes));
  GridFileHeader h;
  h.tag = make_name4(r.chars(4));
  h.grw = r.i32();
  h.first_column = r.i16();
  h.last_column = r.i16();
  h.first_row = r.i16();
  h.last_row = r.i16();
  h.nperblk = r.i32();
  h.last_record = r.i32();
  h.year = r.i16();
  h.month = r.i16();
  h.day = r.i16();
  h.hour = r.i16();
  for (std::int32_t& v : h.kgds) v = r.i32();
  return h;
}

bool exchange_latitudes(Kgds& kgds) {
  if (kgds[0] == 0 && kgds[3] < kgds[6]) {
    std::swap(kgds[3], kgds[6]);
    return true;
  }
  return false;
}

void canonical_projection_words(Kgds& kgds) {
  const std::int32_t type = kgds[0];
  if (type != 3 && type != 5) return;
  for (std::size_t w : {std::size_t{4}, std::size_t{6}}) {
    std::int32_t& lon = kgds[w];
    lon %= 360000;
    if (lon < 0) lon += 360000;
  }
  constexpr std::int32_t kBipolar = 64;
  if (type == 3 && (kgds[9] & kBipolar) == 0) {
    kgds[13] = 0;
    kgds[14] = 0;
  }
}

}  // namespace ingest
