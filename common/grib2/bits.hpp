#pragma once
// Big-endian reading of GRIB2 bit fields, most significant bit first, always
// inside the byte range it is given (octets: platform/byte_order.hpp).

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "platform/byte_order.hpp"

namespace ingest {

using Bytes = std::span<const std::uint8_t>;

// An IEEE 32-bit real held in the low 32 bits of an integer.
inline float ieee_real(std::uint64_t bits) { return std::bit_cast<float>(static_cast<std::uint32_t>(bits)); }

// Reads consecutive bit fields. Every read is checked by the caller with
// has() first; the reader itself never touches a byte outside its range.
class BitReader {
 public:
  explicit BitReader(Bytes bytes, std::uint64_t bit_offset = 0) : bytes_(bytes), pos_(bit_offset) {}

  std::uint64_t position() const { return pos_; }
  std::uint64_t remaining() const {
    const std::uint64_t total = static_cast<std::uint64_t>(bytes_.size()) * 8;
    return pos_ >= total ? 0 : total - pos_;
  }
  bool has(std::uint64_t bits) const { return bits <= remaining(); }

  // The next `nbits` bits (0 to 32) as an unsigned value.
  std::uint32_t get(int nbits) {
    if (nbits == 0) return 0;
    const std::size_t byte = static_cast<std::size_t>(pos_ >> 3);
    const int shift = static_cast<int>(pos_ & 7);
    pos_ += static_cast<std::uint64_t>(nbits);
    std::uint64_t window;
    if (byte + 8 <= bytes_.size()) {
      std::memcpy(&window, bytes_.data() + byte, 8);
      if constexpr (std::endian::native == std::endian::little) window = __builtin_bswap64(window);
    } else {
      window = 0;
      for (std::size_t i = 0; i < 8; ++i) {
        window <<= 8;
        if (byte + i < bytes_.size()) window |= bytes_[byte + i];
      }
    }
    return static_cast<std::uint32_t>((window << shift) >> (64 - nbits));
  }

  // A sign bit followed by `nbits - 1` bits of magnitude.
  std::int64_t get_signed(int nbits) {
    if (nbits == 0) return 0;
    const bool negative = get(1) != 0;
    std::uint64_t magnitude = 0;
    for (int left = nbits - 1; left > 0;) {
      const int take = left > 32 ? 32 : left;
      magnitude = (magnitude << take) | get(take);
      left -= take;
    }
    const auto m = static_cast<std::int64_t>(magnitude & 0x7FFFFFFFFFFFFFFFull);
    return negative ? -m : m;
  }

  // Up to 64 bits as an unsigned value.
  std::uint64_t get_wide(int nbits) {
    std::uint64_t v = 0;
    for (int left = nbits; left > 0;) {
      const int take = left > 32 ? 32 : left;
      v = (v << take) | get(take);
      left -= take;
    }
    return v;
  }

  void skip(std::uint64_t bits) { pos_ += bits; }
  void align_to_octet() { pos_ = (pos_ + 7) & ~std::uint64_t{7}; }

 private:
  Bytes bytes_;
  std::uint64_t pos_;
};

}  // namespace ingest
