#include "grib1/scan_order.hpp"

#include <vector>

namespace ingest {

bool to_row_major(DecodedField& f, std::int64_t npts) {
  const std::int32_t mode = f.kgds(11);
  if ((mode & (kScanColumnMajor | kScanAlternating)) == 0) return false;
  // Grids of rows and columns: latitude/longitude, Mercator, Lambert,
  // Gaussian and polar stereographic. The staggered and other grids keep
  // their order, which their navigation follows.
  const std::int32_t type = f.kgds(1);
  if (type != 0 && type != 1 && type != 3 && type != 4 && type != 5) return false;
  const std::int64_t ni = f.kgds(2);
  const std::int64_t nj = f.kgds(3);
  if (ni <= 0 || nj <= 0 || ni == kMissing16 || nj == kMissing16 || ni * nj != npts ||
      static_cast<std::uint64_t>(npts) > f.capacity()) {
    return false;
  }
  const bool by_column = (mode & kScanColumnMajor) != 0;
  const bool alternating = (mode & kScanAlternating) != 0;
  // The message sends `lines` lines of `run` points each.
  const std::int64_t lines = by_column ? ni : nj;
  const std::int64_t run = by_column ? nj : ni;
  const auto n = static_cast<std::size_t>(npts);
  const std::vector<float> data(f.data().begin(), f.data().begin() + static_cast<std::ptrdiff_t>(n));
  const std::vector<std::uint8_t> kbms(f.kbms().begin(), f.kbms().begin() + static_cast<std::ptrdiff_t>(n));
  std::size_t k = 0;  // point number in the message
  for (std::int64_t line = 0; line < lines; ++line) {
    const bool turned = alternating && line % 2 == 1;
    for (std::int64_t p = 0; p < run; ++p, ++k) {
      const std::int64_t along = turned ? run - 1 - p : p;
      const std::int64_t x = by_column ? line : along;
      const std::int64_t y = by_column ? along : line;
      const auto at = static_cast<std::size_t>(y * ni + x);
      f.data()[at] = data[k];
      f.kbms()[at] = kbms[k];
    }
  }
  f.kgds(11) = mode & ~(kScanColumnMajor | kScanAlternating);
  return true;
}

}  // namespace ingest
