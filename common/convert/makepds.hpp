#pragma once
// MAKEPDS with LEVELCNV, and MAKEPDSENS: a GRIB2 product definition (with
// the identification section and the data representation template) as the
// GRIB1 product definition KPDS and the ensemble arrays.

#include <array>
#include <cstdint>
#include <span>

#include "console/sinks.hpp"

namespace ingest {

enum MakePdsStatus : int {
  kPdsOk = 0,
  kPdsPredefinedBitmap = 1,  // bit-map indicator 1 to 253
  kPdsUnknownTemplate = 2,   // product template outside 4.0 to 4.14
  kPdsBadTimeRange = 4,      // a period whose start and length no one time unit holds (hours and months)
  kPdsShortTemplate = 5,     // fewer template words than the template has
};

enum MakePdsEnsStatus : int {
  kEnsOk = 0,
  kEnsUnknownTemplate = 2,
};

// Level type and value of the first and second fixed surfaces (template
// words 10 to 15, at pdtval[9] to pdtval[14]). A pair of surface types it
// cannot convert gives type 255 and value 0 and the log line
// "levelcnv: GRIB2 Levels " t1 t2 " not recognized.": an unknown pair, or a
// known one whose level has a missing scale factor or scaled value or a
// value that does not fit.
void LEVELCNV(std::span<const std::int32_t> pdtval, std::int32_t& levtype, std::int32_t& levval, RecordSink& log);

// KPDS(1) to KPDS(24) from the discipline, the identification section
// (`ident`, word k at ident[k-1]), the product template, the bit-map
// indicator and the data representation template. The parameter-table
// notice goes to io.con, every other line to io.log. KPDS(3) is left 255:
// the caller puts the predefined grid number there.
[[nodiscard]] MakePdsStatus MAKEPDS(std::int32_t discipline, std::span<const std::int32_t> ident, std::int32_t pdtnum,
                          std::span<const std::int32_t> pdtval, std::int32_t bmapind, std::int32_t drtnum,
                          std::span<const std::int32_t> drtval, std::array<std::int32_t, 100>& kpds, Io io);

// Ensemble words for product templates 4.1, 4.2, 4.5, 4.9, 4.11 and 4.12:
// sets KPDS(23) to 2, clears and fills KENS, KPROB, KCLUST and KMEMBR, and
// puts the probability limits in `xprob`. Any other template gives the
// console line "makepdsens: Don:t know GRIB2 PDT 4." and the number.
[[nodiscard]] MakePdsEnsStatus MAKEPDSENS(std::int32_t pdtnum, std::span<const std::int32_t> pdtval,
                             std::array<std::int32_t, 100>& kpds, std::array<std::int32_t, 5>& kens,
                             std::array<std::int32_t, 2>& kprob, std::array<float, 2>& xprob,
                             std::array<std::int32_t, 16>& kclust, std::array<std::int32_t, 80>& kmembr,
                             RecordSink& con);

// True for the product templates whose fields carry ensemble words (4.1 to
// 4.6 and 4.9 to 4.14): the ones the conversion hands to MAKEPDSENS.
constexpr bool has_ensemble_words(std::int32_t pdtnum) {
  return (pdtnum >= 1 && pdtnum <= 6) || (pdtnum >= 9 && pdtnum <= 14);
}

}  // namespace ingest
