#pragma once
// The steps of the GRIB1 decoder W3FI63, in the order it calls them. They
// share the DecodedField: FI631 sets the section lengths in KPTR, every later
// step finds its section from them, so the steps run in this order only.
// Console notices go to `con`.

#include <cstdint>

#include "console/sinks.hpp"
#include "grib1/bit_span.hpp"
#include "grib1/decoded_field.hpp"
#include "grib1/w3fi63_kret.hpp"

namespace ingest {

// The most packed values a field may hold.
inline constexpr std::int64_t kMaxPackedValues = 3000000;
// "GRIB" is looked for at byte positions 0 to this one.
inline constexpr std::size_t kLastGribPosition = 104;

// FI631: finds "GRIB" and the sections; sets KPTR(1) to (6) and (9), KPDS(4)
// and KPDS(18). 1: no "GRIB"; 2: the lengths and "7777" do not agree or a
// section is too short for its fixed octets; 3: a PDS longer than KPDS takes.
[[nodiscard]] Kret FI631(const BitSpan& msg, DecodedField& f);

// FI632: the product definition (KPDS) and the ensemble extension (KENS,
// KPROB, KCLUST, KMEMBR); writes the new-grid notice to `con`.
void FI632(const BitSpan& msg, DecodedField& f, RecordSink& con);

// FI633: the grid description (KGDS). 4: type not decoded; 2: the section
// is shorter than its type's octets or than its list of row lengths; 3: more
// row lengths than KGDS takes.
[[nodiscard]] Kret FI633(const BitSpan& msg, DecodedField& f);

// What FI634 tells FI635 besides KBMS and KPTR(10).
struct BitMapLayout {
  // The pole row of a pole-row grid is laid out as the pole and its
  // copies, flagged without a value while the data are unpacked; the layout
  // then gives them the pole's value and flag.
  bool pole_copies = false;
  // FI635 may place the rows south first as it unpacks, when that turn is all
  // the layout would do; it says so in `rows_placed`.
  bool place_rows_ahead = false;
  bool rows_placed = false;
};

// FI634: the bit map (KBMS, KPTR(10) to (12)), from the message or from the
// predefined grid. 5, 9, 10, 12 as their names say; 2: a bit map shorter than
// the grid; 3: more points than the caller's arrays hold.
[[nodiscard]] Kret FI634(const BitSpan& msg, DecodedField& f, BitMapLayout& layout, RecordSink& con);

// FI635: the data (DATA, KPTR(14), (15)), in the message's order of points.
// 3: too many packed values or points; 11: packing not handled (the lines
// say which); 2: fewer packed values than points with a value, or a section
// too short for its contents. DATA is not written when the result is not 0.
[[nodiscard]] Kret FI635(const BitSpan& msg, DecodedField& f, BitMapLayout& layout, RecordSink& con);

// Whether all the layout does to the decoded values is to turn the rows
// south first (a grid of rows described from north, rows along i).
bool layout_only_turns_rows(const DecodedField& f, const BitMapLayout& layout);

// The layout of decoded grid-point values, once every value is restored in
// the message's order: the copies of the pole point of a pole-row grid laid
// out from its predefined map take the pole's value and flag; otherwise rows of KGDS(2) points in one
// direction (to_row_major), then the row order of grids 238 and 243 and of
// latitude/longitude grids running north to south, reversed (values and
// flags together). Sets f.rows_reversed to what it did.
void fi635_layout(DecodedField& f, const BitMapLayout& layout);

// FI636: second-order grid-point unpacking, called by FI635 once the flags
// are known to be handled. 2: the section does not hold what its counts and
// pointers say; 11: no row structure for an implied secondary bit map.
[[nodiscard]] Kret FI636(const BitSpan& msg, DecodedField& f, RecordSink& con);

// FI637: the size check of a predefined grid of `npred` points against the
// grid description.
struct SizeCheck {
  int result = 0;           // 0: use npred; 1: use the grid description
  std::int32_t npred = 0;   // possibly changed
  Kret kret = Kret::Ok;     // 0, 5 or 9
};
SizeCheck FI637(std::int32_t npred, const DecodedField& f);

// Number of points the grid description describes: the sum of the row
// lengths for a thinned grid, else KGDS(2) x KGDS(3) (0 when negative).
std::int64_t gds_point_count(const DecodedField& f);

}  // namespace ingest
