#pragma once
// W3FI63: decodes one GRIB edition-1 message held in memory into a
// DecodedField: product definition with its ensemble extension, grid
// description, bit map and data. Notices go to the console sink only.
//
// The message may start anywhere in the first 105 bytes of `msgbuf`; every
// read stays inside `msgbuf` and inside the message, and the field's arrays
// are never written past their capacity.

#include <cstdint>
#include <span>

#include "console/sinks.hpp"
#include "grib1/decoded_field.hpp"
#include "grib1/w3fi63_kret.hpp"

namespace ingest {

// Decodes the message. KENS, KPROB, KCLUST and KMEMBR are cleared first;
// other words not written by the message keep their values. With `hdronly`
// only the product definition and the grid description are decoded (KBMS and
// DATA keep what they held). The result is also left in f.ret.
// Whether a field of `npts` points described by KGDS is delivered with its
// rows in reverse order (southernmost first): grids 238 and 243, and regular
// latitude/longitude grids whose description runs from north to south, when
// the rows make up the field. What a decoder did is in f.rows_reversed.
bool rows_south_first(const DecodedField& f, std::int64_t npts);

[[nodiscard]] Kret W3FI63(std::span<const std::uint8_t> msgbuf, DecodedField& f, const Io& io,
                          bool hdronly = false);

}  // namespace ingest
