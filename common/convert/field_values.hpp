#pragma once
// The values of a converted GRIB2 field: the size check before anything is
// copied, MAKEBMSFLD (presence flags and values) and SWAPBDS (the reordering
// of fields on predefined grids 2 and 3).

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "grib1/decoded_field.hpp"

namespace ingest {

enum FieldSizeStatus : int {
  kSizeOk = 0,
  kSizeEmpty = 1,      // no grid points
  kSizeTooLarge = 2,   // more points than the caller's arrays hold
  kSizeMismatch = 3,   // not the grid's Ni x Nj (or its row lengths' sum)
};

// Whether a field of `npts` points on the grid KGDS fits a DecodedField of
// `capacity` points and agrees with its grid: a regular grid has Ni x Nj
// points, a thinned one (KGDS(20) not 255) the sum of its row lengths, which
// KGDS(21) also gives; a thinned one described without its row lengths
// (Ni or Nj 65535, KGDS(20) 255) the count KGDS(21) gives.
[[nodiscard]] FieldSizeStatus check_field_size(const std::array<std::int32_t, 100>& kgds, std::int64_t npts,
                                   std::size_t capacity);

enum MakeBmsFldStatus : int {
  kBmsOk = 0,
  kBmsBadCount = 1,  // npts not positive, above the capacity, or more than the values given
};

// KBMS(1..npts) and DATA(1..npts) from the field's values `fld`. Without a
// bit map (`bmap` empty) every point is present. With one (at least npts
// flags, as the GRIB2 library returns it for bit-map indicator 0 or 254,
// values expanded to the grid) a point whose flag is 0 is absent: KBMS false
// and DATA 0.0. Nothing is written when the status is not kBmsOk.
[[nodiscard]] MakeBmsFldStatus MAKEBMSFLD(std::int64_t npts, std::span<const std::int64_t> bmap, std::span<const float> fld,
                             DecodedField& field);

// SWAPBDS: a field on predefined grid 2 (KPDS(3)) has each row reversed in
// place (east-west mirror); one on grid 3 has its rows in reverse order
// (north-south flip), each row unchanged; any other field, or a grid whose
// NX x NY (KGDS(2), KGDS(3)) is not positive or exceeds the values, is left
// as it is. KBMS is not changed.
void SWAPBDS(const std::array<std::int32_t, 100>& kpds, const std::array<std::int32_t, 100>& kgds,
             std::span<float> data);

inline void SWAPBDS(DecodedField& field) {
  SWAPBDS(field.kpds_array(), field.kgds_array(), field.data());
}

}  // namespace ingest
