#include "grib1/xmovex.hpp"

#include <cstring>

namespace ingest {

bool XMOVEX(std::span<std::uint8_t> out, std::span<const std::uint8_t> in, std::size_t n) {
  if (n > out.size() || n > in.size()) return false;
  // memmove: the caller may pass overlapping views of one buffer.
  if (n != 0) std::memmove(out.data(), in.data(), n);
  return true;
}

}  // namespace ingest
