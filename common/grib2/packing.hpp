#pragma once
// The GRIB2 data-section unpackers, one per packing. Each takes the packed
// octets of section 7 (from octet 6 on) and the data representation template
// values, fills every entry of `fld`, and returns false when the octets do
// not hold what the template describes: nothing is read outside them.
//
// A coded value X becomes (X * 2^E + R) * 10^-D, computed in single
// precision as the GRIB2 library does it: R the reference value, E the
// binary and D the decimal scale factor. A field coded with no bits per
// value is constant: every value is R itself, as GRIB2 writers mean it.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "grib2/bits.hpp"
#include "grib2/field.hpp"

namespace ingest {

// An IEEE 32-bit real held in a template value.
float RDIEEE(G2Int bits);

// Simple packing (5.0; also the packed part of 5.50).
[[nodiscard]] bool SIMUNPACK(Bytes packed, std::span<const G2Int> idrstmpl, std::span<float> fld);

// Complex packing (5.2) and complex packing with spatial differencing (5.3).
// With missing-value management, the missing codes become value 0.0 and
// flag 0 in `present`, which then holds one flag per value (1 = present);
// `present` is left empty when every value is present.
[[nodiscard]] bool COMUNPACK(Bytes packed, G2Int idrsnum, std::span<const G2Int> idrstmpl, std::span<float> fld,
                             std::vector<std::uint8_t>& present);

// Spectral complex packing (5.51) of a field truncated with the pentagonal
// resolution parameters J, K and M (grid templates 3.50 to 3.53).
[[nodiscard]] bool SPECUNPACK(Bytes packed, std::span<const G2Int> idrstmpl, G2Int jj, G2Int kk, G2Int mm,
                              std::span<float> fld);

// JPEG 2000 code stream (5.40, 5.40000), decoded with OpenJPEG.
[[nodiscard]] bool JPCUNPACK(Bytes packed, std::span<const G2Int> idrstmpl, std::span<float> fld);

// PNG image (5.41, 5.40010), decoded with libpng: each pixel, all its
// channels together, is one coded value.
[[nodiscard]] bool PNGUNPACK(Bytes packed, std::span<const G2Int> idrstmpl, std::span<float> fld);

// About the bytes an unpacker holds of its own while it unpacks `ndpts`
// values with template 5.`idrsnum`, besides the values: the decoded image
// and the decoder's buffers of the image packings; nothing worth counting
// for the others.
std::size_t unpack_working_bytes(G2Int idrsnum, std::int64_t ndpts);

// The scaling shared by the packings.
struct Scaling {
  float ref = 0.0f;
  float bscale = 1.0f;
  float dscale = 1.0f;
  float value(std::int64_t x) const { return (static_cast<float>(x) * bscale + ref) * dscale; }
};
// R, E and D from template values 1 to 3.
Scaling scaling_of(std::span<const G2Int> idrstmpl);

}  // namespace ingest
