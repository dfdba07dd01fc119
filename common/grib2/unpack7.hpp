#pragma once
// GF_UNPACK7: the data section (section 7) of one GRIB2 field turned into
// values, by the unpacker of its data representation template, with the log
// line that names the packing being undone.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/point_values.hpp"

#include "console/sinks.hpp"
#include "grib2/bits.hpp"
#include "grib2/field.hpp"

namespace ingest {

enum class Unpack7Status : int {
  kOk = 0,
  kNotHandled = 4,    // data representation template not handled
  kSpectralGrid = 5,  // spectral complex packing on a grid template other than 3.50 to 3.53
  kNoData = 6,        // a data section without data for a field that needs some, or no memory for FLD
  kCorrupt = 7,       // the section does not decode: too short, inconsistent counts, a failing image stream
};

// CGRIB holds the data section from bit offset IOFST (a whole octet); on
// success IOFST is advanced by 40 + 8 times the section length. FLD gets
// NDPTS values. PRESENT: see COMUNPACK (empty unless some values are
// missing codes). Lines go to the log.
[[nodiscard]] Unpack7Status GF_UNPACK7(Bytes cgrib, std::int64_t& iofst, G2Int igdsnum, std::span<const G2Int> igdstmpl,
                                       G2Int idrsnum, std::span<const G2Int> idrstmpl, G2Int ndpts,
                                       PointValues& fld, std::vector<std::uint8_t>& present, const Io& io);

}  // namespace ingest
