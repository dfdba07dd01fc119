// FI635: the binary data section: constant fields, simple packing of grid
// points and of spherical-harmonic coefficients, second-order packing through
// FI636; then the pole rows of pole-row grids and the row order of
// north-to-south latitude/longitude grids.

#include <algorithm>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <cmath>

#include "console/format.hpp"
#include "grib1/grib1_sections.hpp"
#include "grib1/predefined_grids.hpp"
#include "grib1/scan_order.hpp"
#include "grib1/w3fi63.hpp"
#include "grib1/w3fi63_steps.hpp"
#include "platform/byte_count.hpp"
#include "platform/processor.hpp"
#include "platform/workers.hpp"

namespace ingest {

namespace {

// BDS flag F (upper half of octet 4).
constexpr int kSpherical = 8;
constexpr int kComplex = 4;
constexpr int kAdditionalFlags = 1;
// Extended flags (octet 14).
constexpr int kMatrix = 64;
constexpr int kSecondaryMap = 32;
constexpr int kDifferentWidths = 16;
// General extended second order, boustrophedonic order, spatial differencing.
constexpr int kUnhandledExtensions = 8 | 4 | 2 | 1;

void not_processed(RecordSink& con) {
  con.write(FreeLine().text(" NOT PROCESSED - NOT PROCESSED - NOT PROCESSED"));
}

void second_order_line(RecordSink& con, int ext) {
  con.write(FreeLine()
                .text("            SECOND ORDER")
                .text((ext & kDifferentWidths) ? " VALUES DIFFERENT WIDTHS" : " VALUES CONSTANT WIDTH"));
}

void secondary_map_line(RecordSink& con, int ext) {
  con.write(FreeLine().text((ext & kSecondaryMap) ? "            SEC BIT MAP" : "            NO SEC BIT MAP"));
}

// The lines describing extended flags the decoder does not unpack.
void describe_unprocessed(RecordSink& con, int ext) {
  if (ext & kMatrix) {
    con.write(FreeLine().text("            MATRIX OF VALS EACH PT"));
  } else {
    con.write(FreeLine().text("            SINGLE DATUM EACH GRID PT"));
    secondary_map_line(con, ext);
    second_order_line(con, ext);
  }
  not_processed(con);
}

struct Scaling {
  double reference;  // R
  double binary;     // 2^E
  double decimal;    // 10^-D
  float value(std::uint32_t x) const {
    return static_cast<float>((reference + static_cast<double>(x) * binary) * decimal);
  }
};

// The unpacking's split: parts of at least 4096 points. Each part writes its
// own values in place, holding nothing more, so a field decoded ahead is
// split too.
constexpr PassSplit kUnpackSplit{4096, true};

// `count` values coded in 16 bits from byte p on, scaled into out, each
// with the same double operations in the same order as Scaling::value.
void scaled_16bit_plain(const std::uint8_t* p, std::size_t count, const Scaling& sc, float* out) {
  for (std::size_t k = 0; k < count; ++k)
    out[k] = sc.value(static_cast<std::uint32_t>((p[2 * k] << 8) | p[2 * k + 1]));
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Eight values a step, four doubles a vector; lanes never meet, and neither
// form fuses a multiplication with an addition.
__attribute__((target("avx2"))) void scaled_16bit_avx2(const std::uint8_t* p, std::size_t count, const Scaling& sc,
                                                       float* out) {
  const __m256d reference = _mm256_set1_pd(sc.reference);
  const __m256d binary = _mm256_set1_pd(sc.binary);
  const __m256d decimal = _mm256_set1_pd(sc.decimal);
  const __m128i to_native = _mm_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
  std::size_t k = 0;
  for (; k + 8 <= count; k += 8) {
    const __m128i words = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2 * k)), to_native);
    const __m256i x = _mm256_cvtepu16_epi32(words);
    __m256d lo = _mm256_cvtepi32_pd(_mm256_castsi256_si128(x));
    __m256d hi = _mm256_cvtepi32_pd(_mm256_extracti128_si256(x, 1));
    lo = _mm256_mul_pd(_mm256_add_pd(reference, _mm256_mul_pd(lo, binary)), decimal);
    hi = _mm256_mul_pd(_mm256_add_pd(reference, _mm256_mul_pd(hi, binary)), decimal);
    _mm256_storeu_ps(out + k, _mm256_set_m128(_mm256_cvtpd_ps(hi), _mm256_cvtpd_ps(lo)));
  }
  scaled_16bit_plain(p + 2 * k, count - k, sc, out + k);
}

void scaled_16bit(const std::uint8_t* p, std::size_t count, const Scaling& sc, float* out) {
  if (processor_has_avx2()) scaled_16bit_avx2(p, count, sc, out);
  else scaled_16bit_plain(p, count, sc, out);
}
#else
void scaled_16bit(const std::uint8_t* p, std::size_t count, const Scaling& sc, float* out) {
  scaled_16bit_plain(p, count, sc, out);
}
#endif

// Simple packing of grid-point values: the k-th packed value goes to the k-th
// point with a value. With every point present, the values are unpacked in
// parts on the workers, each value from its own bits.
Kret unpack_simple(const BitSpan& msg, DecodedField& f, const Grib1Section& bds, unsigned bits,
                   std::int64_t nval, const Scaling& sc, BitMapLayout& layout) {
  const auto npoints = static_cast<std::size_t>(f.kptr(10));
  float* data = f.data().data();
  const std::uint8_t* kbms = f.kbms().data();
  const auto present = count_byte(kbms, npoints, 1);
  if (static_cast<std::int64_t>(present) > nval) return Kret::BadStructure;
  const std::uint64_t start = bds.bit(12);
  if (!msg.holds(start, bits, present, bits)) return Kret::BadStructure;
  // With a value at every point every value is set below; otherwise those
  // not set are cleared first.
  if (present == npoints) f.values_set(npoints);
  else f.settle_values();

  if (present == npoints && layout.place_rows_ahead) {
    // Every point has a value: each row goes straight to its place south
    // first (the flags, all set, need no turn).
    const auto ni = static_cast<std::size_t>(f.kgds(2));
    const std::size_t nj = npoints / ni;
    const std::size_t parts = pass_parts(nj, npoints, kUnpackSplit);
    run_parts(parts, [&](std::size_t part) {
      for (std::size_t r = nj * part / parts; r < nj * (part + 1) / parts; ++r) {
        float* row = data + (nj - 1 - r) * ni;
        const std::uint64_t at = start + static_cast<std::uint64_t>(r) * ni * bits;
        if (bits == 16 && at % 8 == 0) {
          scaled_16bit(msg.bytes().data() + at / 8, ni, sc, row);
          continue;
        }
        msg.for_each_field(at, bits, ni, [&](std::size_t k, std::uint32_t x) { row[k] = sc.value(x); });
      }
    });
    layout.rows_placed = true;
  } else if (present == npoints) {
    const std::size_t parts = pass_parts(npoints, npoints, kUnpackSplit);
    run_parts(parts, [&](std::size_t part) {
      const std::size_t first = npoints * part / parts;
      float* out = data + first;
      msg.for_each_field(start + static_cast<std::uint64_t>(first) * bits, bits, npoints * (part + 1) / parts - first,
                         [&](std::size_t k, std::uint32_t x) { out[k] = sc.value(x); });
    });
  } else {
    std::size_t i = 0;
    msg.for_each_field(start, bits, present, [&](std::size_t, std::uint32_t x) {
      while (!kbms[i]) data[i++] = 0.0f;
      data[i++] = sc.value(x);
    });
    std::fill(data + i, data + npoints, 0.0f);
  }
  return Kret::Ok;
}

// Spherical-harmonic coefficients, simple packing: the (0,0) coefficient as
// an IBM float, then the packed coefficients, without decimal scaling.
Kret unpack_spherical(const BitSpan& msg, DecodedField& f, const Grib1Section& bds, unsigned bits,
                      const Scaling& sc) {
  const std::int64_t payload = 8 * static_cast<std::int64_t>(bds.length) - f.kptr(15) - 120;
  if (!bds.has(12, 4) || payload < 0) return Kret::BadStructure;
  const std::int64_t ncoef = payload / bits;
  if (static_cast<std::uint64_t>(ncoef) + 1 > f.capacity()) return Kret::TooLarge;
  f.hold_points(static_cast<std::size_t>(ncoef) + 1);
  const std::uint64_t start = bds.bit(16);
  if (!msg.holds(start, bits, static_cast<std::uint64_t>(ncoef), bits)) return Kret::BadStructure;
  float* data = f.data().data();
  data[0] = static_cast<float>(bds.ibm(12));
  const Scaling unscaled{sc.reference, sc.binary, 1.0};
  msg.for_each_field(start, bits, static_cast<std::size_t>(ncoef),
                     [&](std::size_t k, std::uint32_t x) { data[k + 1] = unscaled.value(x); });
  // The coefficients are the field's entries: each one flagged as present.
  const auto n = static_cast<std::size_t>(ncoef + 1);
  std::fill_n(f.kbms().begin(), n, std::uint8_t{1});
  f.kptr(10) = static_cast<std::int32_t>(n);
  return Kret::Ok;
}

}  // namespace

// Grids 238 and 243, and latitude/longitude grids running from north to
// south, come with their rows in reverse order (southernmost first). The rows
// are those of the message's own grid description (KGDS may hold another
// message's words otherwise), and only a regular grid whose rows make up the
// field is reversed.
bool rows_south_first(const DecodedField& f, std::int64_t npts) {
  const int grid = f.kpds(3);
  const bool wanted = grid == 238 || grid == 243 || (f.kgds(1) == 0 && f.kgds(4) > f.kgds(7));
  if (!wanted) return false;
  const std::int64_t ni = f.kgds(2);
  const std::int64_t nj = f.kgds(3);
  return ni > 0 && nj > 1 && ni != kMissing16 && nj != kMissing16 && ni * nj == npts;
}

bool layout_only_turns_rows(const DecodedField& f, const BitMapLayout& layout) {
  const auto pole = pole_row_grid(f.kpds(3));
  if (pole && layout.pole_copies) return false;
  if ((f.kpds(4) & 128) == 0) return false;
  if ((f.kgds(11) & (kScanColumnMajor | kScanAlternating)) != 0) return false;
  return rows_south_first(f, f.kptr(10));
}

void fi635_layout(DecodedField& f, const BitMapLayout& layout) {
  f.rows_reversed = false;
  if (layout.rows_placed) {
    f.rows_reversed = true;
    return;
  }
  const auto pole = pole_row_grid(f.kpds(3));
  if (pole && layout.pole_copies) {
    // The pole row laid out from the predefined grid: its copies, which the
    // message does not send, are the pole itself and take the pole's value
    // and flag; the rows stay in the message's order.
    float* data = f.data().data();
    std::uint8_t* kbms = f.kbms().data();
    const auto n = static_cast<std::size_t>(pole->n);
    const auto k = static_cast<std::size_t>(f.kptr(10));
    auto copy_pole = [&](std::size_t pole_at, std::size_t from, std::size_t to) {
      std::fill(data + from, data + to, data[pole_at]);
      std::fill(kbms + from, kbms + to, kbms[pole_at]);
    };
    if (!pole->north) {
      if (k >= n) copy_pole(0, 1, n);
    } else if (k > n) {
      copy_pole(k - n - 1, k - n, k);
    }
    return;
  }
  // Without a grid description there are no rows to reorder.
  if ((f.kpds(4) & 128) == 0) return;
  (void)to_row_major(f, f.kptr(10));
  if (rows_south_first(f, f.kptr(10))) {
    f.reverse_rows();
    f.rows_reversed = true;
  }
}

Kret FI635(const BitSpan& msg, DecodedField& f, BitMapLayout& layout, RecordSink& con) {
  layout.rows_placed = false;
  const Grib1Section bds = sections_from_kptr(msg, f).bds;

  // Flags, scaling and width.
  const int flag = static_cast<int>(bds.octets(4) >> 4);
  f.kptr(14) = flag;
  f.kptr(15) = static_cast<std::int32_t>(bds.octets(4) & 15u);
  const int e = bds.signed_octets(5, 2);
  const Scaling sc{bds.ibm(7), std::ldexp(1.0, e), std::pow(10.0, -static_cast<double>(f.kpds(22)))};
  const auto bits = static_cast<unsigned>(bds.octets(11));
  if ((flag & kAdditionalFlags) && !bds.has(12, 10)) return Kret::BadStructure;
  const int ext = (flag & kAdditionalFlags) ? static_cast<int>(bds.octets(14)) : 0;
  const auto npoints = static_cast<std::size_t>(f.kptr(10));
  float* data = f.data().data();
  const std::uint8_t* kbms = f.kbms().data();

  // A constant field: simple packing of grid points with no bits a
  // value. (Second-order packing may have first-order values of no bits.)
  const bool grid_simple = !(flag & kSpherical) && !(flag & kComplex);
  // Values held but not yet set are cleared before a packing that sets only
  // some of them; simple packing of grid points settles them itself.
  if (!(grid_simple && bits != 0 && !(flag & kAdditionalFlags))) f.settle_values();
  if (bits == 0 && grid_simple) {
    const auto value = static_cast<float>(sc.reference * sc.decimal);
    for (std::size_t i = 0; i < npoints; ++i) data[i] = kbms[i] ? value : 0.0f;
    return Kret::Ok;
  }

  // The packed values the section holds.
  const std::int64_t payload = 8 * static_cast<std::int64_t>(bds.length) - f.kptr(15) - 88;
  if (payload < 0) return Kret::BadStructure;
  const std::int64_t nval = bits == 0 ? 0 : payload / bits;
  if (nval > kMaxPackedValues) return Kret::TooLarge;
  if (bits > 32) {
    con.write(FreeLine().text("    BITS PER VALUE").i32(static_cast<std::int32_t>(bits)));
    not_processed(con);
    return Kret::PackingNotSupported;
  }

  // Spherical-harmonic coefficients.
  if (flag & kSpherical) {
    con.write(FreeLine().text("PROCESSING SPHERICAL HARMONIC COEFFICIENTS"));
    if (!(flag & kComplex) && !(flag & kAdditionalFlags) && bits != 0) {
      con.write(FreeLine().text("    WITH SIMPLE PACKING"));
      con.write(FreeLine().text("        WITH NO ADDITIONAL FLAGS"));
      return unpack_spherical(msg, f, bds, bits, sc);
    }
    con.write(FreeLine().text((flag & kAdditionalFlags) ? "        WITH ADDITIONAL FLAGS"
                                                        : "        WITH NO ADDITIONAL FLAGS"));
    not_processed(con);
    return Kret::PackingNotSupported;
  }

  // Grid-point values, simple packing.
  if (!(flag & kComplex)) {
    if (flag & kAdditionalFlags) {
      con.write(FreeLine().text("        WITH ADDITIONAL FLAGS").i32(ext));
      describe_unprocessed(con, ext);
      return Kret::PackingNotSupported;
    }
    return unpack_simple(msg, f, bds, bits, nval, sc, layout);
  }

  // Grid-point values, second-order packing.
  con.write(FreeLine().text("    WITH COMPLEX/SECOND ORDER PACKING"));
  if (!(flag & kAdditionalFlags)) {
    con.write(FreeLine().text("        WITH NO ADDITIONAL FLAGS"));
    not_processed(con);
    return Kret::PackingNotSupported;
  }
  con.write(FreeLine().text("        WITH ADDITIONAL FLAGS"));
  if ((ext & kMatrix) || (ext & kUnhandledExtensions)) {
    describe_unprocessed(con, ext);
    return Kret::PackingNotSupported;
  }
  con.write(FreeLine().text("            SINGLE DATUM AT EACH PT"));
  secondary_map_line(con, ext);
  second_order_line(con, ext);
  return FI636(msg, f, con);
}

}  // namespace ingest
