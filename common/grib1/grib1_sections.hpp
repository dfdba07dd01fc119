#pragma once
// The sections of a GRIB1 message as the decoder's steps see them: each one a
// start (a bit position in the message buffer) and a length in octets, read
// octet by octet with the octet numbers of the WMO tables (octet 1 = the
// first octet of the section).

#include <cstdint>

#include "grib1/bit_span.hpp"
#include "grib1/decoded_field.hpp"
#include "grib1/grib1_numbers.hpp"
#include "platform/byte_order.hpp"

namespace ingest {

struct Grib1Section {
  const BitSpan* msg = nullptr;
  std::uint64_t start = 0;    // bit position of octet 1 in the buffer
  std::uint32_t length = 0;   // octets; 0 when the section is absent

  // Bit position of octet n.
  std::uint64_t bit(std::uint32_t n) const { return start + 8u * (static_cast<std::uint64_t>(n) - 1u); }
  // The section's bytes from its octet 1 to the end of the buffer.
  std::span<const std::uint8_t> bytes() const {
    const std::span<const std::uint8_t> all = msg->bytes();
    const std::uint64_t first = start / 8u;
    return first <= all.size() ? all.subspan(static_cast<std::size_t>(first)) : std::span<const std::uint8_t>{};
  }
  // Octets n to n+count-1 (count 1 to 4) as one unsigned number, an octet
  // beyond the buffer read as 0.
  std::uint32_t octets(std::uint32_t n, unsigned count = 1) const {
    return static_cast<std::uint32_t>(ingest::octets(bytes(), n, static_cast<int>(count)));
  }
  // The same as a sign-and-magnitude number.
  std::int32_t signed_octets(std::uint32_t n, unsigned count) const {
    return sign_magnitude(octets(n, count), 8u * count);
  }
  // Octets n to n+3 as an IBM single-precision float.
  double ibm(std::uint32_t n) const { return ibm_to_double(octets(n, 4)); }
  // True when octets n to n+count-1 belong to the section.
  bool has(std::uint32_t n, std::uint32_t count = 1) const {
    return n >= 1 && static_cast<std::uint64_t>(n) + count - 1u <= length;
  }
};

struct Grib1Sections {
  Grib1Section pds;
  Grib1Section gds;
  Grib1Section bms;
  Grib1Section bds;
};

// The sections located from the lengths and the start KPTR holds after FI631
// (KPTR(9) the start of "GRIB", KPTR(2) to KPTR(6) the section lengths).
inline Grib1Sections sections_from_kptr(const BitSpan& msg, const DecodedField& f) {
  Grib1Sections s;
  std::uint64_t pos = static_cast<std::uint64_t>(static_cast<std::uint32_t>(f.kptr(9))) +
                      8u * static_cast<std::uint64_t>(static_cast<std::uint32_t>(f.kptr(2)));
  auto next = [&](Grib1Section& sec, std::int32_t length) {
    sec.msg = &msg;
    sec.start = pos;
    sec.length = static_cast<std::uint32_t>(length);
    pos += 8u * static_cast<std::uint64_t>(sec.length);
  };
  next(s.pds, f.kptr(3));
  next(s.gds, f.kptr(4));
  next(s.bms, f.kptr(5));
  next(s.bds, f.kptr(6));
  return s;
}

}  // namespace ingest
