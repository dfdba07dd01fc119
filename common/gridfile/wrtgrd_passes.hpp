#pragma once
// The inner loops of WRTGRD's two passes, several values at a time.
//
// Every value goes through the same double and single-precision operations
// in the same order as one value at a time would (no contraction, no
// reassociation), so the codes do not depend on the width the machine
// offers; the widest the processor supports is chosen once at run time.

#include <cstddef>
#include <cstdint>


namespace ingest::wrtgrd_passes {

// The forms of the passes: one value after the other, or four doubles (eight
// floats) at a time with AVX2. The widest the processor has is used unless
// another is chosen, as the tests do to compare them; an unavailable form
// falls back to the plain one.
enum class Width { plain, avx2, avx512 };
void choose_width(Width w);
Width width_in_use();

// Differences of neighbours below this in magnitude count as none (the
// first pass counts them for the range symmetric about zero).
inline constexpr float kZeroDifference = 1E-20f;

// What the first pass gathers over the differences of neighbours within
// rows: the least and the greatest (each starting from the given value and
// taken where it is strictly beyond), the number below kZeroDifference in
// magnitude; and the least value (starting from `amin`). Which of two equal
// zeros of opposite sign stands in `lo`, `hi` or `amin` is left open: the
// caller settles it in the order of the values.
struct RowStats {
  double lo;
  double hi;
  std::int64_t nzero = 0;
  float amin;
};

// Values read as they stand, or each times a factor as it is read (one
// single-precision product, as scaling them in place would give).
struct ReadScale {
  bool on = false;
  float by = 1.0f;
};

// Whether none of the n values is infinite or not a number.
bool all_finite(const float* a, std::size_t n);

// Gathers the statistics of `nrows` rows of `nx` values each, row after row
// from `a`, into `s`.
void scan_rows(const float* a, std::size_t nx, std::size_t nrows, RowStats& s);

// scan_rows on the values read with `scale`, telling whether every one is
// finite (in the same reading of them); `s` is of use only when they are.
bool scan_finite_rows(const float* a, std::size_t nx, std::size_t nrows, RowStats& s, ReadScale scale = {});

// The constants of the coding pass, in the precision the rule keeps them.
struct CodingSteps {
  double range;
  double rinv;    // 1/RANGE in single precision (reciprocal step)
  double grn;
  double thresh;  // |HALF| in single precision
  double fs;      // HALF - GRN in single precision
  bool reciprocal;
};

// Rows a block of the coding pass holds at most.
inline constexpr std::size_t kBlockRows = 32;

// Codes rows j0 .. j0+nrows-1 (nrows at most kBlockRows) of the grid `a` of
// NX columns, read with `scale`, into `strip` (nrows*NX bytes, storage
// order). The first points chain down the first column from `rowstart`,
// which moves on to the decoded first point of the last row.
void code_block(const CodingSteps& cs, const float* a, std::size_t nx, std::size_t j0, std::size_t nrows,
                double& rowstart, std::uint8_t* strip, ReadScale scale = {});

// One point of the coding pass: the code of the difference of `v` from the
// decoded previous value `prev`, which moves on by the step the code stands
// for (180: no change).
std::uint8_t code_point(const CodingSteps& cs, double v, double& prev);

}  // namespace ingest::wrtgrd_passes
