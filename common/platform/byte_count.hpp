#pragma once
// Counting the bytes of one value in a long run (presence flags), eight
// bytes at a time.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ingest {

// The number of bytes equal to `value` among the n bytes from p.
inline std::size_t count_byte(const std::uint8_t* p, std::size_t n, std::uint8_t value) {
  constexpr std::uint64_t kLow7 = 0x7f7f7f7f7f7f7f7fULL;
  const std::uint64_t pattern = 0x0101010101010101ULL * value;
  std::size_t count = 0, i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + i, 8);
    w ^= pattern;  // bytes equal to the value are now zero
    // The low bit of each byte is set when the byte is not zero; the
    // multiplication adds the eight bits up in the top byte.
    const std::uint64_t nonzero = ((((w & kLow7) + kLow7) | w) & ~kLow7) >> 7;
    count += 8 - static_cast<std::size_t>((nonzero * 0x0101010101010101ULL) >> 56);
  }
  for (; i < n; ++i) count += p[i] == value;
  return count;
}

}  // namespace ingest
