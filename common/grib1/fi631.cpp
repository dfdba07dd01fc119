// FI631: finds the message in the buffer and its sections.

#include <cstring>

#include "grib1/w3fi63_steps.hpp"
#include "platform/byte_order.hpp"

namespace ingest {

namespace {

// Fixed octets a section must hold before the decoder reads them: the PDS up
// to the century (octet 25), the BMS up to its table reference (octet 6),
// the BDS up to its bit count (octet 11); a GDS its type (octet 6).
constexpr std::uint32_t kMinPds = 25;
constexpr std::uint32_t kMinGds = 6;
constexpr std::uint32_t kMinBms = 6;
constexpr std::uint32_t kMinBds = 11;
// KPDS(36) to KPDS(100) take PDS octets 41 to 300.
constexpr std::uint32_t kMaxPds = 300;

bool is_7777(std::span<const std::uint8_t> b, std::size_t at) {
  return at + 4 <= b.size() && std::memcmp(b.data() + at, "7777", 4) == 0;
}

}  // namespace

Kret FI631(const BitSpan& msg, DecodedField& f) {
  const std::span<const std::uint8_t> b = msg.bytes();

  // "GRIB" at one of the byte positions 0 to 104.
  std::size_t p = 0;
  bool found = false;
  for (std::size_t i = 0; i <= kLastGribPosition && i + 4 <= b.size(); ++i) {
    if (std::memcmp(b.data() + i, "GRIB", 4) == 0) {
      p = i;
      found = true;
      break;
    }
  }
  if (!found) return Kret::GribNotFound;
  f.kptr(9) = static_cast<std::int32_t>(8 * p);

  // Total length and the closing "7777" where it says.
  if (p + 8 > b.size()) return Kret::BadStructure;
  const auto total = static_cast<std::uint32_t>(octets(b, p + 5, 3));
  if (total < 8 + kMinPds + kMinBds + 4 || p + total > b.size() || !is_7777(b, p + total - 4))
    return Kret::BadStructure;

  // Indicator section and the PDS.
  f.kptr(1) = static_cast<std::int32_t>(total);
  f.kptr(2) = 8;
  f.kpds(18) = static_cast<std::int32_t>(octet(b, p + 8));
  // Sections must end before the closing "7777".
  const std::uint64_t body_end = p + total - 4;
  std::uint64_t at = p + 8;
  auto length_at = [&](std::uint32_t minimum, std::uint32_t& length) {
    if (at + 3 > body_end) return false;
    length = static_cast<std::uint32_t>(octets(b, static_cast<std::size_t>(at) + 1, 3));
    if (length < minimum || at + length > body_end) return false;
    at += length;
    return true;
  };

  std::uint32_t pds = 0;
  if (!length_at(kMinPds, pds)) return Kret::BadStructure;
  f.kptr(3) = static_cast<std::int32_t>(pds);
  f.kpds(4) = static_cast<std::int32_t>(octet(b, p + 8 + 8));

  // The optional GDS and BMS, then the BDS, each after the one before.
  std::uint32_t gds = 0, bms = 0, bds = 0;
  const bool has_gds = (f.kpds(4) & 128) != 0;
  const bool has_bms = (f.kpds(4) & 64) != 0;
  f.kptr(4) = 0;
  f.kptr(5) = 0;
  if (has_gds) {
    if (!length_at(kMinGds, gds)) return Kret::BadStructure;
    f.kptr(4) = static_cast<std::int32_t>(gds);
  }
  if (has_bms) {
    if (!length_at(kMinBms, bms)) return Kret::BadStructure;
    f.kptr(5) = static_cast<std::int32_t>(bms);
  }
  if (!length_at(kMinBds, bds)) return Kret::BadStructure;
  f.kptr(6) = static_cast<std::int32_t>(bds);

  // The sections and "7777" make up the whole message.
  if (8ull + pds + gds + bms + bds + 4 != total || !is_7777(b, static_cast<std::size_t>(at)))
    return Kret::BadStructure;

  if (pds > kMaxPds) return Kret::TooLarge;
  return Kret::Ok;
}

}  // namespace ingest
