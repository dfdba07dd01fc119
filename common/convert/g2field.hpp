#pragma once
// The narrowing of the 64-bit words of a GRIB2 field to the 32-bit values the
// conversion works with.
//
// The unpacking turns every octet group into a 64-bit integer; an unsigned
// 4-octet group with all bits set (the GRIB2 "missing" value) therefore
// arrives as 4294967295. The conversion tests the 32-bit meaning of such a
// word (-1), so each word is reduced to its low 32 bits, two's complement.

#include <cstdint>

namespace ingest {

// The low 32 bits of a 64-bit word, as a signed 32-bit value.
constexpr std::int32_t narrow_word(std::int64_t v) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}

}  // namespace ingest
