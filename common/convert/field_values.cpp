#include "convert/field_values.hpp"

#include <algorithm>

namespace ingest {

namespace {
constexpr int kMaxRows = 79;
}  // namespace

FieldSizeStatus check_field_size(const std::array<std::int32_t, 100>& kgds, std::int64_t npts, std::size_t capacity) {
  if (npts <= 0) return kSizeEmpty;
  if (static_cast<std::uint64_t>(npts) > capacity) return kSizeTooLarge;
  const std::int64_t ni = kgds[1];
  const std::int64_t nj = kgds[2];
  const bool marked = ni == kMissing16 || nj == kMissing16;
  // A thinned grid described without its row lengths: its point count.
  if (marked && kgds[19] == kNoRowList && kgds[20] > 0) return kgds[20] == npts ? kSizeOk : kSizeMismatch;
  const bool thinned = kgds[19] != kNoRowList && marked;
  if (!thinned) return ni * nj == npts ? kSizeOk : kSizeMismatch;
  const std::int64_t rows = std::clamp<std::int64_t>(ni == kMissing16 ? nj : ni, 0, kMaxRows);
  std::int64_t sum = 0;
  for (std::int64_t r = 0; r < rows; ++r) sum += kgds[static_cast<std::size_t>(21 + r)];
  return sum == npts && kgds[20] == npts ? kSizeOk : kSizeMismatch;
}

MakeBmsFldStatus MAKEBMSFLD(std::int64_t npts, std::span<const std::int64_t> bmap, std::span<const float> fld,
               DecodedField& field) {
  if (npts <= 0 || static_cast<std::uint64_t>(npts) > field.capacity() ||
      static_cast<std::uint64_t>(npts) > fld.size()) {
    return kBmsBadCount;
  }
  const auto n = static_cast<std::size_t>(npts);
  field.hold_points(n);
  auto& kbms = field.kbms();
  auto& data = field.data();
  if (bmap.size() < n) {
    std::fill_n(kbms.begin(), n, std::uint8_t{1});
    std::copy_n(fld.begin(), n, data.begin());
    return kBmsOk;
  }
  for (std::size_t i = 0; i < n; ++i) {
    const bool present = bmap[i] != 0;
    kbms[i] = present ? 1 : 0;
    data[i] = present ? fld[i] : 0.0f;
  }
  return kBmsOk;
}

void SWAPBDS(const std::array<std::int32_t, 100>& kpds, const std::array<std::int32_t, 100>& kgds,
             std::span<float> data) {
  const std::int32_t grid = kpds[2];
  if (grid != 2 && grid != 3) return;
  const std::int64_t nx = kgds[1];
  const std::int64_t ny = kgds[2];
  if (nx <= 0 || ny <= 0 || static_cast<std::uint64_t>(nx * ny) > data.size()) return;
  const auto w = static_cast<std::size_t>(nx);
  const auto h = static_cast<std::size_t>(ny);
  if (grid == 3) {
    for (std::size_t r = 0; r < h / 2; ++r) {
      std::swap_ranges(data.begin() + r * w, data.begin() + (r + 1) * w, data.begin() + (h - 1 - r) * w);
    }
  } else {
    for (std::size_t r = 0; r < h; ++r) std::reverse(data.begin() + r * w, data.begin() + (r + 1) * w);
  }
}

}  // namespace ingest
