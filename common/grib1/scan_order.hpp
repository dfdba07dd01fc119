#pragma once
// Puts the points of a decoded field into rows of KGDS(2) points, every row
// running in the direction the i-scan bit of KGDS(11) gives, whatever order
// the message sent them in:
// - adjacent points in the j direction consecutive (scanning mode 32): the
//   message runs down the columns; the field is transposed;
// - adjacent rows in opposite directions (scanning mode 16): every second
//   line of the message (row, or column with 32) runs the other way; those
//   lines are turned round.
// Values and presence flags move together. The two bits are then cleared, so
// that the description, the navigation and every reader see a plain raster;
// the order of the rows (the j-scan bit 64) is kept.

#include <cstdint>

#include "grib1/decoded_field.hpp"

namespace ingest {

inline constexpr std::int32_t kScanColumnMajor = 32;   // adjacent points in j direction consecutive
inline constexpr std::int32_t kScanAlternating = 16;   // adjacent rows scan in opposite directions

// Reorders DATA and KBMS of a regular grid of `npts` points (KGDS(2) x
// KGDS(3)) of type 0, 1, 3, 4 or 5 as above and clears the two bits. A field
// of another size (a thinned grid) or type is left as it is. Returns whether
// the points were reordered.
bool to_row_major(DecodedField& f, std::int64_t npts);

}  // namespace ingest
