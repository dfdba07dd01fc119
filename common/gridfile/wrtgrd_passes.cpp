#include "gridfile/wrtgrd_passes.hpp"
#include "platform/processor.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define INGEST_WRTGRD_AVX2 1
#include <immintrin.h>
#endif

namespace ingest::wrtgrd_passes {

namespace {

constexpr double kTopCode = 178.0;
constexpr double kNoChange = 180.0;

// One value after the other: the form for processors without AVX2.
void scan_rows_plain(const float* a, std::size_t nx, std::size_t nrows, RowStats& s) {
  for (std::size_t j = 0; j < nrows; ++j) {
    const float* row = a + j * nx;
    for (std::size_t i = 0; i < nx; ++i)
      if (row[i] < s.amin) s.amin = row[i];
    for (std::size_t i = 1; i < nx; ++i) {
      const double d = static_cast<double>(row[i]) - static_cast<double>(row[i - 1]);
      if (d < s.lo) s.lo = d;
      if (d > s.hi) s.hi = d;
      if (std::fabs(d) < static_cast<double>(kZeroDifference)) ++s.nzero;
    }
  }
}

float read(const float* a, std::size_t i, ReadScale scale) { return scale.on ? a[i] * scale.by : a[i]; }

void code_block_plain(const CodingSteps& cs, const float* a, std::size_t nx, std::size_t j0, std::size_t nrows,
                      double& rowstart, std::uint8_t* strip, ReadScale scale) {
  for (std::size_t r = 0; r < nrows; ++r) {
    const float* row = a + (j0 + r) * nx;
    std::uint8_t* out = strip + r * nx;
    double prev = rowstart;
    out[0] = code_point(cs, read(row, 0, scale), prev);
    rowstart = prev;
    for (std::size_t i = 1; i < nx; ++i) out[i] = code_point(cs, read(row, i, scale), prev);
  }
}

// The values of `nrows` rows read with `scale` (only when it applies).
template <class Body>
bool with_scaled_rows(const float* a, std::size_t nx, std::size_t nrows, ReadScale scale, Body&& body) {
  if (!scale.on) return body(a);
  std::vector<float> scaled(nx * nrows);
  for (std::size_t k = 0; k < scaled.size(); ++k) scaled[k] = a[k] * scale.by;
  return body(scaled.data());
}

#ifdef INGEST_WRTGRD_AVX2

// Four doubles (eight floats) a vector. Lanes meet only in comparisons and
// selections, never in arithmetic; neither form enables fused multiply-add,
// and contraction is off anyway.
#define INGEST_AVX2 __attribute__((target("avx2")))

// With `Check`, also whether every value is finite, from the loads of the
// least value's loop.
template <bool Check, bool Scaled = false>
INGEST_AVX2 bool scan_rows_avx2(const float* a, std::size_t nx, std::size_t nrows, RowStats& s, float by = 1.0f) {
  // Values as read: times the factor when scaled.
  const __m256 factor = _mm256_set1_ps(by);
  const __m128 factor4 = _mm_set1_ps(by);
  const auto value = [by](float v) { return Scaled ? v * by : v; };
  const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
  const __m256 inf = _mm256_set1_ps(__builtin_inff());
  __m256 finite = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
  bool tail_finite = true;
  __m256d lo = _mm256_set1_pd(s.lo), hi = _mm256_set1_pd(s.hi);
  const __m256d zlim = _mm256_set1_pd(static_cast<double>(kZeroDifference));
  const __m256d mzlim = _mm256_set1_pd(-static_cast<double>(kZeroDifference));
  __m256 amin = _mm256_set1_ps(s.amin);
  __m256i nzero = _mm256_setzero_si256();
  for (std::size_t j = 0; j < nrows; ++j) {
    const float* row = a + j * nx;
    std::size_t i = 0;
    for (; i + 8 <= nx; i += 8) {
      __m256 v = _mm256_loadu_ps(row + i);
      if constexpr (Scaled) v = _mm256_mul_ps(v, factor);
      amin = _mm256_min_ps(v, amin);  // v < amin ? v : amin
      if constexpr (Check) finite = _mm256_and_ps(finite, _mm256_cmp_ps(_mm256_and_ps(v, magnitude), inf, _CMP_LT_OQ));
    }
    for (; i < nx; ++i) {
      const float v = value(row[i]);
      if (v < s.amin) s.amin = v;
      if constexpr (Check) tail_finite = tail_finite && std::isfinite(v);
    }
    i = 1;
    for (; i + 4 <= nx; i += 4) {
      __m128 here = _mm_loadu_ps(row + i), before = _mm_loadu_ps(row + i - 1);
      if constexpr (Scaled) {
        here = _mm_mul_ps(here, factor4);
        before = _mm_mul_ps(before, factor4);
      }
      const __m256d d = _mm256_sub_pd(_mm256_cvtps_pd(here), _mm256_cvtps_pd(before));
      lo = _mm256_min_pd(d, lo);  // d < lo ? d : lo
      hi = _mm256_max_pd(d, hi);  // d > hi ? d : hi
      const __m256d small = _mm256_and_pd(_mm256_cmp_pd(d, zlim, _CMP_LT_OQ), _mm256_cmp_pd(d, mzlim, _CMP_GT_OQ));
      nzero = _mm256_sub_epi64(nzero, _mm256_castpd_si256(small));
    }
    for (; i < nx; ++i) {
      const double d = static_cast<double>(value(row[i])) - static_cast<double>(value(row[i - 1]));
      if (d < s.lo) s.lo = d;
      if (d > s.hi) s.hi = d;
      if (std::fabs(d) < static_cast<double>(kZeroDifference)) ++s.nzero;
    }
  }
  alignas(32) double l[4], h[4];
  alignas(32) float m[8];
  alignas(32) std::int64_t z[4];
  _mm256_store_pd(l, lo);
  _mm256_store_pd(h, hi);
  _mm256_store_ps(m, amin);
  _mm256_store_si256(reinterpret_cast<__m256i*>(z), nzero);
  for (int k = 0; k < 4; ++k) {
    if (l[k] < s.lo) s.lo = l[k];
    if (h[k] > s.hi) s.hi = h[k];
    s.nzero += z[k];
  }
  for (float v : m)
    if (v < s.amin) s.amin = v;
  return tail_finite && _mm256_movemask_ps(finite) == 0xFF;
}

// The coding pass works on tiles of kBlockRows rows by kTileColumns columns,
// turned so that the rows' values at one column lie side by side; each
// group of four rows is one chain of vectors.
constexpr std::size_t kGroups = kBlockRows / 4;
constexpr std::size_t kTileColumns = 64;

// tin[i*kBlockRows + r] := rows[r][i0 + i] for i < n, read with the factor
// when Scaled.
template <bool Scaled>
INGEST_AVX2 void turn_in(const float* const* rows, std::size_t i0, std::size_t n, float* tin, float by) {
  const __m256 factor = _mm256_set1_ps(by);
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    for (std::size_t r0 = 0; r0 < kBlockRows; r0 += 8) {
      __m256 v[8], t[8], u[8];
      for (int k = 0; k < 8; ++k) {
        v[k] = _mm256_loadu_ps(rows[r0 + static_cast<std::size_t>(k)] + i0 + i);
        if constexpr (Scaled) v[k] = _mm256_mul_ps(v[k], factor);
      }
      for (int k = 0; k < 8; k += 2) {
        t[k] = _mm256_unpacklo_ps(v[k], v[k + 1]);
        t[k + 1] = _mm256_unpackhi_ps(v[k], v[k + 1]);
      }
      for (int k = 0; k < 8; k += 4) {
        u[k] = _mm256_shuffle_ps(t[k], t[k + 2], _MM_SHUFFLE(1, 0, 1, 0));
        u[k + 1] = _mm256_shuffle_ps(t[k], t[k + 2], _MM_SHUFFLE(3, 2, 3, 2));
        u[k + 2] = _mm256_shuffle_ps(t[k + 1], t[k + 3], _MM_SHUFFLE(1, 0, 1, 0));
        u[k + 3] = _mm256_shuffle_ps(t[k + 1], t[k + 3], _MM_SHUFFLE(3, 2, 3, 2));
      }
      for (int k = 0; k < 4; ++k) {
        _mm256_store_ps(tin + (i + static_cast<std::size_t>(k)) * kBlockRows + r0,
                        _mm256_permute2f128_ps(u[k], u[k + 4], 0x20));
        _mm256_store_ps(tin + (i + static_cast<std::size_t>(k) + 4) * kBlockRows + r0,
                        _mm256_permute2f128_ps(u[k], u[k + 4], 0x31));
      }
    }
  }
  for (; i < n; ++i)
    for (std::size_t r = 0; r < kBlockRows; ++r)
      tin[i * kBlockRows + r] = Scaled ? rows[r][i0 + i] * by : rows[r][i0 + i];
}

// dst[r*nx + i] := tout[i*kBlockRows + r] for r < nrows, i < n.
INGEST_AVX2 void turn_out(const std::uint8_t* tout, std::size_t n, std::size_t nx, std::size_t nrows,
                          std::uint8_t* dst) {
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    for (std::size_t r0 = 0; r0 < nrows; r0 += 16) {
      // Four rounds of interleaving the first eight with the last eight
      // turn the 16 x 16 bytes.
      __m128i x[16], y[16];
      for (std::size_t k = 0; k < 16; ++k)
        x[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tout + (i + k) * kBlockRows + r0));
      for (int round = 0; round < 4; ++round) {
        for (int k = 0; k < 8; ++k) {
          y[2 * k] = _mm_unpacklo_epi8(x[k], x[k + 8]);
          y[2 * k + 1] = _mm_unpackhi_epi8(x[k], x[k + 8]);
        }
        std::memcpy(x, y, sizeof x);
      }
      const std::size_t rows = std::min<std::size_t>(16, nrows - r0);
      for (std::size_t k = 0; k < rows; ++k)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + (r0 + k) * nx + i), x[k]);
    }
  }
  for (; i < n; ++i)
    for (std::size_t r = 0; r < nrows; ++r) dst[r * nx + i] = tout[i * kBlockRows + r];
}

// GCC 12's AVX-512 intrinsics start some results from an undefined vector,
// which its own uninitialized-use check then reports.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
// The columns of a tile of the coding pass with AVX-512: eight doubles (the
// block's rows 8g .. 8g+7) a vector, each the same operations in the same
// order as the AVX2 form's lanes. `prev` holds the rows' decoded previous
// values, carried from tile to tile.
template <bool Reciprocal>
__attribute__((target("avx512f,avx512vl"))) void code_columns_avx512(const CodingSteps& cs, const float* tin,
                                                                     std::size_t n, double* prev_rows,
                                                                     std::uint8_t* tout) {
  constexpr int kWideGroups = static_cast<int>(kBlockRows / 8);
  __m512d prev[kWideGroups];
  for (int g = 0; g < kWideGroups; ++g) prev[g] = _mm512_load_pd(prev_rows + 8 * g);
  const __m512d range = _mm512_set1_pd(cs.range), rinv = _mm512_set1_pd(cs.rinv), grn = _mm512_set1_pd(cs.grn);
  const __m512d thresh = _mm512_set1_pd(cs.thresh);
  const __m512d fs = _mm512_set1_pd(cs.fs), top = _mm512_set1_pd(kTopCode), zero = _mm512_setzero_pd();
  const __m512d nochange = _mm512_set1_pd(kNoChange);
  for (std::size_t i = 0; i < n; ++i) {
#if defined(__clang__)
#pragma unroll
#else
#pragma GCC unroll 4
#endif
    for (int g = 0; g < kWideGroups; ++g) {
      const __m512d d = _mm512_sub_pd(_mm512_cvtps_pd(_mm256_load_ps(tin + i * kBlockRows + 8 * g)), prev[g]);
      const __m512d x = _mm512_add_pd(d, fs);
      const __m512d q = Reciprocal ? _mm512_mul_pd(x, rinv) : _mm512_div_pd(x, range);
      const __m512d qc = _mm512_min_pd(_mm512_max_pd(q, zero), top);
      const __m512d c = _mm512_roundscale_pd(qc, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
      const __m512d t = _mm512_add_pd(_mm512_add_pd(_mm512_mul_pd(c, range), prev[g]), grn);
      const __m512d next = _mm512_cvtps_pd(_mm512_cvtpd_ps(t));
      const __mmask8 same = _mm512_cmp_pd_mask(_mm512_abs_pd(d), thresh, _CMP_LT_OQ);
      prev[g] = _mm512_mask_blend_pd(same, next, prev[g]);  // same ? prev : next
      const __m256i code = _mm512_cvttpd_epi32(_mm512_mask_blend_pd(same, c, nochange));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(tout + i * kBlockRows + 8 * g), _mm256_cvtepi32_epi8(code));
    }
  }
  for (int g = 0; g < kWideGroups; ++g) _mm512_store_pd(prev_rows + 8 * g, prev[g]);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

template <bool Reciprocal, bool Scaled, bool Wide>
INGEST_AVX2 void code_block_avx2(const CodingSteps& cs, const float* a, std::size_t nx, std::size_t j0,
                                 std::size_t nrows, double& rowstart, std::uint8_t* strip, float by) {
  // The first column, one row after the other; lanes of missing rows code
  // zeros that are never stored.
  alignas(64) double start[kBlockRows] = {};
  for (std::size_t r = 0; r < nrows; ++r) {
    double p = rowstart;
    strip[r * nx] = code_point(cs, Scaled ? a[(j0 + r) * nx] * by : a[(j0 + r) * nx], p);
    rowstart = p;
    start[r] = p;
  }
  if (nx == 1) return;

  __m256d prev[kGroups];
  for (std::size_t g = 0; g < kGroups; ++g) prev[g] = _mm256_load_pd(start + 4 * g);
  alignas(64) double prev_rows[kBlockRows];
  std::memcpy(prev_rows, start, sizeof prev_rows);
  const __m256d range = _mm256_set1_pd(cs.range), rinv = _mm256_set1_pd(cs.rinv), grn = _mm256_set1_pd(cs.grn);
  const __m256d thresh = _mm256_set1_pd(cs.thresh);
  const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFF));
  const __m256d fs = _mm256_set1_pd(cs.fs), top = _mm256_set1_pd(kTopCode), zero = _mm256_setzero_pd();
  const __m256d nochange = _mm256_set1_pd(kNoChange);

  // Rows past the block's last code a copy of it, never stored.
  const float* rows[kBlockRows];
  for (std::size_t r = 0; r < kBlockRows; ++r) rows[r] = a + (j0 + std::min(r, nrows - 1)) * nx;

  alignas(32) float tin[kTileColumns * kBlockRows];
  alignas(32) std::uint8_t tout[kTileColumns * kBlockRows];
  for (std::size_t i0 = 1; i0 < nx; i0 += kTileColumns) {
    const std::size_t n = std::min(kTileColumns, nx - i0);
    turn_in<Scaled>(rows, i0, n, tin, by);
    if constexpr (Wide) {
      code_columns_avx512<Reciprocal>(cs, tin, n, prev_rows, tout);
      turn_out(tout, n, nx, nrows, strip + i0);
      continue;
    }
    for (std::size_t i = 0; i < n; ++i) {
#if defined(__clang__)
#pragma unroll
#else
#pragma GCC unroll 8
#endif
      for (std::size_t g = 0; g < kGroups; ++g) {
        // As code_point: d, q, c, the decoded next value and the no-change test.
        const __m256d d = _mm256_sub_pd(_mm256_cvtps_pd(_mm_load_ps(tin + i * kBlockRows + 4 * g)), prev[g]);
        const __m256d x = _mm256_add_pd(d, fs);
        const __m256d q = Reciprocal ? _mm256_mul_pd(x, rinv) : _mm256_div_pd(x, range);
        // q truncated, 0 below 1 and for NaN, 178 from 178 on: max(q, 0)
        // is q > 0 ? q : 0, min(x, 178) is x < 178 ? x : 178.
        const __m256d qc = _mm256_min_pd(_mm256_max_pd(q, zero), top);
        const __m256d c = _mm256_round_pd(qc, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
        const __m256d t = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(c, range), prev[g]), grn);
        const __m256d next = _mm256_cvtps_pd(_mm256_cvtpd_ps(t));
        const __m256d same = _mm256_cmp_pd(_mm256_and_pd(d, magnitude), thresh, _CMP_LT_OQ);  // |d| < thresh
        prev[g] = _mm256_blendv_pd(next, prev[g], same);
        const __m128i code = _mm256_cvttpd_epi32(_mm256_blendv_pd(c, nochange, same));
        const __m128i bytes = _mm_packus_epi16(_mm_packus_epi32(code, code), code);
        const std::int32_t four = _mm_cvtsi128_si32(bytes);
        std::memcpy(tout + i * kBlockRows + 4 * g, &four, 4);
      }
    }
    turn_out(tout, n, nx, nrows, strip + i0);
  }
}

INGEST_AVX2 bool all_finite_avx2(const float* a, std::size_t n) {
  const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
  const __m256 inf = _mm256_set1_ps(__builtin_inff());
  __m256 finite = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8)
    finite = _mm256_and_ps(finite, _mm256_cmp_ps(_mm256_and_ps(_mm256_loadu_ps(a + i), magnitude), inf, _CMP_LT_OQ));
  bool all = _mm256_movemask_ps(finite) == 0xFF;
  for (; i < n; ++i) all = all && std::isfinite(a[i]);
  return all;
}

#endif

// The widest of `w` the processor has.
Width available(Width w) {
#ifdef INGEST_WRTGRD_AVX2
  if (w == Width::avx512 && !processor_has_avx512()) w = Width::avx2;
  if (w == Width::avx2 && !processor_has_avx2()) w = Width::plain;
  return w;
#else
  (void)w;
  return Width::plain;
#endif
}

// Read by every pass, possibly on several threads at once.
std::atomic<Width>& chosen() {
  static std::atomic<Width> w{available(Width::avx512)};
  return w;
}

#ifdef INGEST_WRTGRD_AVX2
// The AVX-512 form has AVX2's for every pass but the coding's columns.
bool use_avx2() { return chosen().load(std::memory_order_relaxed) != Width::plain; }
bool use_avx512() { return chosen().load(std::memory_order_relaxed) == Width::avx512; }
#endif

}  // namespace

void choose_width(Width w) { chosen().store(available(w)); }

Width width_in_use() { return chosen().load(); }

std::uint8_t code_point(const CodingSteps& cs, double v, double& prev) {
  const double d = v - prev;
  const double q = cs.reciprocal ? (d + cs.fs) * cs.rinv : (d + cs.fs) / cs.range;
  const double c = q >= kTopCode ? kTopCode : (q >= 1.0 ? std::trunc(q) : 0.0);
  const double next = static_cast<float>((c * cs.range + prev) + cs.grn);
  const bool same = std::fabs(d) < cs.thresh;
  prev = same ? prev : next;
  return same ? static_cast<std::uint8_t>(kNoChange) : static_cast<std::uint8_t>(c);
}

bool all_finite(const float* a, std::size_t n) {
#ifdef INGEST_WRTGRD_AVX2
  if (use_avx2()) return all_finite_avx2(a, n);
#endif
  return std::all_of(a, a + n, [](float v) { return std::isfinite(v); });
}

void scan_rows(const float* a, std::size_t nx, std::size_t nrows, RowStats& s) {
#ifdef INGEST_WRTGRD_AVX2
  if (use_avx2()) {
    (void)scan_rows_avx2<false>(a, nx, nrows, s);
    return;
  }
#endif
  scan_rows_plain(a, nx, nrows, s);
}

bool scan_finite_rows(const float* a, std::size_t nx, std::size_t nrows, RowStats& s, ReadScale scale) {
#ifdef INGEST_WRTGRD_AVX2
  if (use_avx2())
    return scale.on ? scan_rows_avx2<true, true>(a, nx, nrows, s, scale.by) : scan_rows_avx2<true>(a, nx, nrows, s);
#endif
  return with_scaled_rows(a, nx, nrows, scale, [&](const float* v) {
    if (!all_finite(v, nx * nrows)) return false;
    scan_rows_plain(v, nx, nrows, s);
    return true;
  });
}

void code_block(const CodingSteps& cs, const float* a, std::size_t nx, std::size_t j0, std::size_t nrows,
                double& rowstart, std::uint8_t* strip, ReadScale scale) {
#ifdef INGEST_WRTGRD_AVX2
  if (use_avx2()) {
    const float by = scale.by;
    const auto code = [&]<bool Wide>() {
      if (cs.reciprocal) {
        return scale.on ? code_block_avx2<true, true, Wide>(cs, a, nx, j0, nrows, rowstart, strip, by)
                        : code_block_avx2<true, false, Wide>(cs, a, nx, j0, nrows, rowstart, strip, by);
      }
      return scale.on ? code_block_avx2<false, true, Wide>(cs, a, nx, j0, nrows, rowstart, strip, by)
                      : code_block_avx2<false, false, Wide>(cs, a, nx, j0, nrows, rowstart, strip, by);
    };
    if (use_avx512()) return code.template operator()<true>();
    return code.template operator()<false>();
  }
#endif
  code_block_plain(cs, a, nx, j0, nrows, rowstart, strip, scale);
}

}  // namespace ingest::wrtgrd_passes
