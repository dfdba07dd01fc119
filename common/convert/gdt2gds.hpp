#pragma once
// GDT2GDS: a GRIB2 grid definition (section 3) as the GRIB1 grid description
// KGDS, and the number of the predefined GRIB1 grid it is, if any.

#include <array>
#include <cstdint>
#include <span>

#include "console/sinks.hpp"

namespace ingest {

enum Gdt2GdsStatus : int {
  kGdsOk = 0,
  kGdsUnknownTemplate = 1,  // not one of templates 3.0, 3.10, 3.20, 3.30, 3.40
  kGdsTooManyRows = 2,      // latitude/longitude points-per-row list longer than KGDS can hold
  kGdsNoSize = 3,           // Ni or Nj missing without a points-per-row list
  kGdsShortTemplate = 4,    // fewer template words than the template has
  kGdsBadTrueLatitude = 5,  // polar stereographic latitude of true scale off -90..90
};

// Section 3 summary, in this order: source of the grid definition, number of
// data points, octets per entry of the optional list, its interpretation,
// grid definition template number.
using GridHeader = std::array<std::int32_t, 5>;

// Converts template `gridhdr[4]` with values `gdtval` (word k at gdtval[k-1])
// and the optional points-per-row list `rowlist` into KGDS words 1-22 (and
// the list after them). `gridnum` receives the highest predefined grid number
// whose description is the same grid, 255 when none; it is left unchanged
// when the status is not kGdsOk. Refusals are logged; the unknown-template
// line reads "gdt2gds: Unrecognized GRIB2 GDT = 3." and the number.
// A thinned Gaussian grid whose list has more rows than KGDS holds is
// described without it (KGDS(20) 255, KGDS(21) its point count), with the
// log line of a list too long; a thinned latitude/longitude grid with such a
// list is refused.
// A polar stereographic grid true at a latitude other than 60 (either
// hemisphere) is the same grid as one true at 60 whose grid lengths are
// scaled by (1 + sin 60) / (1 + sin |LaD|): it is described that way, with a
// log line, since KGDS has no word for the latitude of true scale.
[[nodiscard]] Gdt2GdsStatus GDT2GDS(const GridHeader& gridhdr, std::span<const std::int32_t> gdtval,
                          std::span<const std::int32_t> rowlist, std::array<std::int32_t, 100>& kgds,
                          std::int32_t& gridnum, RecordSink& log);

// The predefined grid number of a converted KGDS (255 when none): the highest
// number whose predefined description equals it.
std::int32_t find_predefined_grid(const std::array<std::int32_t, 100>& kgds);

}  // namespace ingest
