#pragma once
// CNV21: one field of a GRIB2 message held in memory, converted into a
// DecodedField in GRIB1 terms, per call. The caller sets ONEFLD false for a
// new message; a call returns 0 with one field in the arrays (ONEFLD true
// while further fields may follow) or 99 when no further field came.

#include <cstddef>
#include <cstdint>
#include <span>

#include "console/sinks.hpp"
#include "grib1/decoded_field.hpp"

namespace ingest {

// Row order of a latitude/longitude grid whose rows run north to south.
enum class LatLonRows {
  south_first,  // the order the GRIB1 decoder gives them, so a field is stored alike from either edition
  as_coded,     // the message's order
};

enum class Cnv21Status : int {
  kField = 0,     // one field converted
  kNoField = 99,  // no further field in the message
};

// Whether the rows were put south first is in the field (rows_reversed).
struct Cnv21Result {
  Cnv21Status iret = Cnv21Status::kNoField;
  int oversized = 0;  // fields passed over on the way: more points than the arrays hold
  // What the field's unpacker held of its own besides the values (an image
  // packing's decoded image): what decoding it cost beyond the field.
  std::size_t working_bytes = 0;
};

// `position` is the number of the field returned last (0 before the first);
// a call with `onefld` false starts again at 0. The model-run and MOS
// programs keep it privately from call to call; the collected program keeps
// it with each field of its inventory (IFLD). With `hdronly` only the grid,
// product and ensemble words are converted: KBMS and DATA are not touched.
[[nodiscard]] Cnv21Result CNV21(std::span<const std::uint8_t> cgrib, DecodedField& field, bool& onefld,
                                std::int32_t& position, bool hdronly, LatLonRows rows, const Io& io);

}  // namespace ingest
