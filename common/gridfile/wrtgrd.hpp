#pragma once
// Packing of one grid into the records of a GridFile (WRTGRD).
//
// Every point is coded as one of 179 steps between GRN and GRX away from the
// decoded value of its reference point (its left neighbour; for the first
// point of a row, the first point of the row above), or 180 for "no change".
// Two codes make a 16-bit word c1*181 + c2. The grid's first record starts
// with AFIRST, GRX and GRN as 32-bit reals; the last record is zero padded,
// and the grid's records are written together.
//
// A reader decodes with RANGE := (GRX - GRN)/178 in single precision,
// V := c*RANGE + V + GRN in double rounded to single once, starting each row
// from the decoded first point of the row above (AFIRST for row 1).
//
// GRX - GRN is never zero: a grid without differences (one point) is packed
// as a constant field, and a grid whose differences are all equal and above
// about 2E-18 gets GRN = GRX*(1 - 2**-15) in place of GRX - 1E-25, which
// would round to GRX. Differences beyond the single-precision range count as
// +-3.4028235E38. Values that are not finite are packed as the field's
// finite extremes (+inf as its largest finite value, -inf and NaN as its
// smallest), so every stored value decodes finite. The decoding rule is the
// same for every grid.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "console/sinks.hpp"
#include "gridfile/layout.hpp"
#include "platform/direct_file.hpp"
#include "platform/packed_grid.hpp"

namespace ingest {

// The values that head a grid, and the step a reader derives from them.
struct PackingValues {
  float afirst = 0.0f;
  float grn = 0.0f;
  float grx = 0.0f;
  float range = 0.0f;  // the step, never zero, never infinite
  float rinv = 0.0f;   // 1/range in single precision (PackingStep::reciprocal)
  PackingStep step = PackingStep::divide;
};

// First pass: scales `a` in place when `scale` is not 1 (outside
// 0.99999..1.00001) and chooses GRX, GRN, RANGE and AFIRST.
PackingValues choose_packing(std::span<float> a, std::int32_t nx, std::int32_t ny, float scale,
                             PackingStep step = PackingStep::divide);

// Bytes of work space the coding pass needs: the grid's records.
std::size_t coding_work_bytes(std::int32_t nx, std::int32_t ny, std::int32_t recl);

// Second pass: codes the (scaled) grid into its records (RECL bytes each),
// one after the other from the start of `work`, which holds at least
// coding_work_bytes(nx, ny, recl) bytes. Returns the number of records.
std::int32_t code_grid(std::span<const float> a, std::int32_t nx, std::int32_t ny, const PackingValues& pv,
                       std::int32_t recl, std::span<std::uint8_t> work);

struct WrtgrdResult {
  float afirst = 0.0f;
  float grn = 0.0f;
  float grx = 0.0f;
  std::int32_t next = 0;  // IREC after the grid plus the records it took
};

// WRTGRD: packs the NX*NY values of `a` (row 1 first; scaled in place) and
// writes them as records irec, irec+1, ... of `unit` (open with RECL-byte
// records); `irec` is advanced past the grid. `words` is the caller's word
// buffer, kept from grid to grid and grown to coding_work_bytes() when
// smaller. The lines "A,NX,NY=" and "GRN,GRX,RANGE=" go to the log when
// form.packing_log_lines is set; form.packing_step chooses the step.
// The records go out in one write; a failed write throws FatalIoError
// (unit 4) naming the first record that could not be written, the records
// before it written and none after it. NX or NY below 1, or fewer
// than NX*NY values, throw std::invalid_argument.
WrtgrdResult WRTGRD(std::span<float> a, std::int32_t nx, std::int32_t ny, float scale, DirectFile& unit,
                    std::int32_t& irec, std::int32_t recl, std::vector<std::uint8_t>& words, Io io,
                    const GridStoreForm& form = kDefaultStore);

// Whether `packed` stands for a grid of NX x NY values packed with this
// scale (to the bit), step and record length: its records, written alone
// (the WRTGRD below), are those WRTGRD writes for those values.
bool packed_for(const PackedGrid& packed, std::int32_t nx, std::int32_t ny, float scale, PackingStep step,
                std::int32_t recl);

// WRTGRD of a grid packed ahead (pack_grid, pack_made_grid): writes the
// records of `packed`, with the log lines packing its values here writes;
// values held elsewhere are neither read nor scaled. It must have been made
// with this record length and form.packing_step, else std::invalid_argument.
WrtgrdResult WRTGRD(const PackedGrid& packed, DirectFile& unit, std::int32_t& irec, std::int32_t recl, Io io,
                    const GridStoreForm& form = kDefaultStore);

// The collected program's composite, held as three segments of 16000 points:
// point p (1-based) is element p - 16000*(s-1) of segment s = (p-1)/16000 + 1.
inline constexpr std::int32_t kSegmentPoints = 16'000;
using GridSegments = std::array<std::span<float>, 3>;

// WRTGR3: WRTGRD with `form`'s packing on a grid of NX*NY points held in
// segments (scaled in place there). Segments shorter than their share of the
// points throw std::invalid_argument.
WrtgrdResult WRTGR3(const GridSegments& segments, std::int32_t nx, std::int32_t ny, float scale, DirectFile& unit,
                    std::int32_t& irec, std::int32_t recl, std::vector<std::uint8_t>& words, Io io,
                    const GridStoreForm& form);

// The points 1..n of segmented storage as one array, and back.
std::vector<float> gather_segments(const GridSegments& segments, std::int64_t n);
void scatter_segments(std::span<const float> values, const GridSegments& segments);

}  // namespace ingest
