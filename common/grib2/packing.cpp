#include "grib2/packing.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "platform/workers.hpp"

namespace ingest {
namespace {

// x to the power y by repeated squaring, in double precision.
double int_power(double x, G2Int y) {
  if (y < 0) {
    y = -y;
    x = 1.0 / x;
  }
  double value = 1.0;
  while (y != 0) {
    if ((y & 1) != 0) value *= x;
    x *= x;
    y >>= 1;
  }
  return value;
}

// Narrowing that saturates to infinity instead of leaving the float range.
float to_float(double v) {
  if (v > FLT_MAX) return std::numeric_limits<float>::infinity();
  if (v < -FLT_MAX) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(v);
}

// Template 5.2 and 5.3 values, 0-based.
enum Complex : std::size_t {
  kGroupRefBits = 3,
  kMissingManagement = 6,
  kGroups = 9,
  kWidthRef = 10,
  kWidthBits = 11,
  kLengthRef = 12,
  kLengthIncrement = 13,
  kLastLength = 14,
  kLengthBits = 15,
  kOrder = 16,
  kExtraOctets = 17,
};

constexpr int kMaxWidth = 32;

struct Group {
  std::uint32_t ref;
  int width;
  std::uint64_t length;
};

// The split of the complex unpacking: parts of at least 4096 points, cut
// between groups. The split form holds every coded value apart, so a field
// decoded ahead is unpacked in one part.
constexpr PassSplit kComplexSplit{4096, false};

// Complex unpacking without missing values on the workers: the groups' coded
// values are read in parts, each group from its own first bit; the
// differencing is undone in one run down the values, with the same unsigned
// arithmetic as one value at a time; the values are then scaled in parts.
void complex_in_parts(Bytes packed, std::uint64_t first_bit, const std::vector<Group>& g, int order,
                      const std::int64_t (&first)[2], std::int64_t minimum, const Scaling& s, std::span<float> fld,
                      std::size_t parts) {
  const std::size_t ng = g.size();
  const std::size_t n = fld.size();
  std::vector<std::uint64_t> group_bit(ng), group_point(ng);
  std::uint64_t bit = first_bit, point = 0;
  for (std::size_t i = 0; i < ng; ++i) {
    group_bit[i] = bit;
    group_point[i] = point;
    bit += g[i].length * static_cast<std::uint64_t>(g[i].width);
    point += g[i].length;
  }
  std::vector<std::uint64_t> x(n);
  run_parts(parts, [&](std::size_t part) {
    for (std::size_t i = ng * part / parts; i < ng * (part + 1) / parts; ++i) {
      BitReader in(packed, group_bit[i]);
      const Group& grp = g[i];
      std::uint64_t* out = x.data() + group_point[i];
      for (std::uint64_t k = 0; k < grp.length; ++k) out[k] = static_cast<std::uint64_t>(grp.ref) + in.get(grp.width);
    }
  });
  // The differencing undone as running sums, which modulo 2**64 do not
  // depend on how they are split: first order x(i) = x(i-1) + d(i); second
  // order the same over the first differences y(i) = y(i-1) + d(i), with
  // y(1) = x(1) - x(0), then x(i) = x(i-1) + y(i).
  std::vector<std::uint64_t> part_sum(parts);
  auto running_sum = [&](std::size_t from) {
    const std::size_t len = n - from;
    run_parts(parts, [&](std::size_t part) {
      std::uint64_t sum = 0;
      for (std::size_t i = from + len * part / parts; i < from + len * (part + 1) / parts; ++i) sum += x[i];
      part_sum[part] = sum;
    });
    std::uint64_t carry = 0;
    for (std::uint64_t& sum : part_sum) carry += std::exchange(sum, carry);
    run_parts(parts, [&](std::size_t part) {
      std::uint64_t sum = part_sum[part];
      for (std::size_t i = from + len * part / parts; i < from + len * (part + 1) / parts; ++i) x[i] = sum += x[i];
    });
  };
  const auto min = static_cast<std::uint64_t>(minimum);
  if (order > 0 && n > 0) {
    run_parts(parts, [&](std::size_t part) {
      for (std::size_t i = n * part / parts; i < n * (part + 1) / parts; ++i) x[i] += min;
    });
    x[0] = static_cast<std::uint64_t>(first[0]);
    if (order == 1) {
      running_sum(0);
    } else if (n > 1) {
      x[1] = static_cast<std::uint64_t>(first[1]) - static_cast<std::uint64_t>(first[0]);
      running_sum(1);
      running_sum(0);
    }
  }
  run_parts(parts, [&](std::size_t part) {
    for (std::size_t i = n * part / parts; i < n * (part + 1) / parts; ++i) fld[i] = s.value(static_cast<std::int64_t>(x[i]));
  });
}

}  // namespace

float RDIEEE(G2Int bits) { return ieee_real(static_cast<std::uint64_t>(bits)); }

Scaling scaling_of(std::span<const G2Int> t) {
  Scaling s;
  s.ref = RDIEEE(t[0]);
  s.bscale = to_float(int_power(2.0, t[1]));
  s.dscale = to_float(int_power(10.0, -t[2]));
  return s;
}

bool SIMUNPACK(Bytes packed, std::span<const G2Int> t, std::span<float> fld) {
  if (t.size() < 4) return false;
  const Scaling s = scaling_of(t);
  const G2Int nbits = t[3];
  if (nbits == 0) {
    std::fill(fld.begin(), fld.end(), s.ref);
    return true;
  }
  if (nbits < 0 || nbits > kMaxWidth) return false;
  BitReader in(packed);
  if (!in.has(static_cast<std::uint64_t>(nbits) * fld.size())) return false;
  const int w = static_cast<int>(nbits);
  for (float& v : fld) v = s.value(in.get(w));
  return true;
}

bool COMUNPACK(Bytes packed, G2Int idrsnum, std::span<const G2Int> t, std::span<float> fld,
               std::vector<std::uint8_t>& present) {
  present.clear();
  const bool differenced = idrsnum == 3;
  if (t.size() < (differenced ? 18u : 16u)) return false;
  const Scaling s = scaling_of(t);
  const G2Int groups = t[kGroups];
  const std::size_t n = fld.size();
  if (groups == 0) {  // constant field
    std::fill(fld.begin(), fld.end(), s.ref);
    return true;
  }
  const G2Int ref_bits = t[kGroupRefBits];
  const G2Int width_bits = t[kWidthBits];
  const G2Int length_bits = t[kLengthBits];
  const G2Int management = t[kMissingManagement];
  if (groups < 0 || static_cast<std::uint64_t>(groups) > n || ref_bits > kMaxWidth || width_bits > kMaxWidth ||
      length_bits > kMaxWidth || ref_bits < 0 || width_bits < 0 || length_bits < 0 || management < 0 ||
      management > 2) {
    return false;
  }
  const auto ng = static_cast<std::size_t>(groups);
  BitReader in(packed);

  // Spatial differencing: the first value(s) and the overall minimum of the
  // differences, each in `extra` octets.
  const G2Int order = differenced ? t[kOrder] : 0;
  const G2Int extra = differenced ? t[kExtraOctets] : 0;
  if (order < 0 || order > 2 || extra < 0 || extra > 4) return false;
  std::int64_t first[2] = {0, 0};
  std::int64_t minimum = 0;
  if (extra > 0) {
    const int bits = static_cast<int>(extra) * 8;
    const int firsts = order == 2 ? 2 : 1;
    if (!in.has(static_cast<std::uint64_t>(bits) * static_cast<std::uint64_t>(firsts + 1))) return false;
    for (int i = 0; i < firsts; ++i) first[i] = static_cast<std::int64_t>(in.get_wide(bits));
    minimum = in.get_signed(bits);
  }

  // Group reference values, widths and lengths, each list padded to an octet.
  std::vector<Group> g(ng);
  const auto list_bits = [&](G2Int bits) { return static_cast<std::uint64_t>(bits) * ng; };
  if (!in.has(list_bits(ref_bits))) return false;
  for (auto& x : g) x.ref = in.get(static_cast<int>(ref_bits));
  in.align_to_octet();
  if (!in.has(list_bits(width_bits))) return false;
  for (auto& x : g) {
    const G2Int width = t[kWidthRef] + in.get(static_cast<int>(width_bits));
    if (width > kMaxWidth) return false;
    x.width = static_cast<int>(width);
  }
  in.align_to_octet();
  if (!in.has(list_bits(length_bits))) return false;
  std::uint64_t total = 0;
  std::uint64_t value_bits = 0;
  for (std::size_t i = 0; i < ng; ++i) {
    const std::uint64_t scaled = in.get(static_cast<int>(length_bits));
    g[i].length = i + 1 == ng ? static_cast<std::uint64_t>(t[kLastLength])
                              : static_cast<std::uint64_t>(t[kLengthRef]) +
                                    static_cast<std::uint64_t>(t[kLengthIncrement]) * scaled;
    if (g[i].length > n) return false;
    total += g[i].length;
    value_bits += g[i].length * static_cast<std::uint64_t>(g[i].width);
  }
  in.align_to_octet();
  if (total != n || !in.has(value_bits)) return false;

  // Without missing-value management every point is coded: each value is
  // decoded, its differencing undone and scaled straight into the field.
  // Unsigned arithmetic: a corrupt message may overflow, which must stay
  // defined.
  if (const std::size_t parts = pass_parts(ng, n, kComplexSplit); management == 0 && parts > 1) {
    complex_in_parts(packed, in.position(), g, static_cast<int>(order), first, minimum, s, fld, parts);
    return true;
  }
  if (management == 0) {
    auto decode = [&]<int Order>() {
      std::uint64_t x1 = 0, x2 = 0;  // the undone values one and two points back
      std::size_t i = 0;
      for (const Group& grp : g) {
        for (std::uint64_t k = 0; k < grp.length; ++k, ++i) {
          const std::uint64_t coded = static_cast<std::uint64_t>(grp.ref) + in.get(grp.width);
          std::uint64_t x = coded;
          if constexpr (Order == 1) {
            x = i == 0 ? static_cast<std::uint64_t>(first[0]) : coded + static_cast<std::uint64_t>(minimum) + x1;
          } else if constexpr (Order == 2) {
            x = i == 0   ? static_cast<std::uint64_t>(first[0])
                : i == 1 ? static_cast<std::uint64_t>(first[1])
                         : coded + static_cast<std::uint64_t>(minimum) + 2 * x1 - x2;
          }
          x2 = x1;
          x1 = x;
          fld[i] = s.value(static_cast<std::int64_t>(x));
        }
      }
    };
    if (order == 1) decode.template operator()<1>();
    else if (order == 2) decode.template operator()<2>();
    else decode.template operator()<0>();
    return true;
  }

  // The coded values of the present points, in order; with missing-value
  // management the all-ones code of a group (and the one below it for
  // secondary missing values) marks a missing point.
  std::vector<std::int64_t> x(n);
  std::size_t count = 0;
  present.assign(n, 1);
  std::size_t point = 0;
  for (const Group& grp : g) {
    if (grp.width > 0) {
      const std::uint32_t primary = static_cast<std::uint32_t>((std::uint64_t{1} << grp.width) - 1);
      for (std::uint64_t k = 0; k < grp.length; ++k, ++point) {
        const std::uint32_t v = in.get(grp.width);
        if (v == primary || (management == 2 && v == primary - 1)) {
          present[point] = 0;
        } else {
          x[count++] = static_cast<std::int64_t>(grp.ref) + v;
        }
      }
    } else {
      const std::uint32_t primary = static_cast<std::uint32_t>((std::uint64_t{1} << ref_bits) - 1);
      const bool missing = grp.ref == primary || (management == 2 && grp.ref == primary - 1);
      for (std::uint64_t k = 0; k < grp.length; ++k, ++point) {
        if (missing) {
          present[point] = 0;
        } else {
          x[count++] = grp.ref;
        }
      }
    }
  }

  // Undo the differencing over the present values. Unsigned arithmetic: a
  // corrupt message may overflow, which must stay defined.
  if (order == 1 && count > 0) {
    x[0] = first[0];
    for (std::size_t i = 1; i < count; ++i) {
      x[i] = static_cast<std::int64_t>(static_cast<std::uint64_t>(x[i]) + static_cast<std::uint64_t>(minimum) +
                                       static_cast<std::uint64_t>(x[i - 1]));
    }
  } else if (order == 2 && count > 0) {
    x[0] = first[0];
    if (count > 1) x[1] = first[1];
    for (std::size_t i = 2; i < count; ++i) {
      x[i] = static_cast<std::int64_t>(static_cast<std::uint64_t>(x[i]) + static_cast<std::uint64_t>(minimum) +
                                       2 * static_cast<std::uint64_t>(x[i - 1]) - static_cast<std::uint64_t>(x[i - 2]));
    }
  }

  std::size_t next = 0;
  for (std::size_t i = 0; i < n; ++i) fld[i] = present[i] != 0 ? s.value(x[next++]) : 0.0f;
  if (count == n) present.clear();
  return true;
}

bool SPECUNPACK(Bytes packed, std::span<const G2Int> t, G2Int jj, G2Int kk, G2Int mm, std::span<float> fld) {
  if (t.size() < 10) return false;
  const Scaling s = scaling_of(t);
  const G2Int nbits = t[3];
  const G2Int js = t[5], ks = t[6], ms = t[7], ts = t[8];
  const std::uint64_t n = fld.size();
  // Only a subset of 32-bit reals is handled.
  if (t[9] != 1 || nbits < 0 || nbits > kMaxWidth || jj < 0 || kk < 0 || mm < 0 || js < 0 || ks < 0 || ms < 0 ||
      ts < 0) {
    return false;
  }
  // Coefficient (m, n) runs over n = m .. N(m): N(m) = J for triangular and
  // trapezoidal truncation, J + m for rhomboidal (K = J + M); likewise for
  // the unpacked subset with JS, KS and MS.
  if (static_cast<std::uint64_t>(mm) > n || static_cast<std::uint64_t>(jj) > n) return false;
  const bool rhomboidal = kk == jj + mm;
  const bool sub_rhomboidal = ks == js + ms;
  auto last_n = [&](G2Int m) { return rhomboidal ? jj + m : jj; };
  auto in_subset = [&](G2Int m, G2Int nn) { return m <= ms && nn <= (sub_rhomboidal ? js + m : js); };
  std::uint64_t pairs = 0;
  std::uint64_t subset_pairs = 0;
  G2Int top = 0;
  for (G2Int m = 0; m <= mm; ++m) {
    const G2Int nmax = last_n(m);
    if (nmax < m) continue;
    pairs += static_cast<std::uint64_t>(nmax - m + 1);
    top = std::max(top, nmax);
    const G2Int sub_max = std::min(nmax, sub_rhomboidal ? js + m : js);
    if (m <= ms && sub_max >= m) subset_pairs += static_cast<std::uint64_t>(sub_max - m + 1);
  }
  if (2 * pairs != n || 2 * subset_pairs != static_cast<std::uint64_t>(ts)) return false;

  BitReader in(packed);
  const std::uint64_t packed_values = n - static_cast<std::uint64_t>(ts);
  if (!in.has(32 * static_cast<std::uint64_t>(ts))) return false;
  std::vector<float> subset(static_cast<std::size_t>(ts));
  for (float& v : subset) v = ieee_real(in.get(32));
  if (!in.has(static_cast<std::uint64_t>(nbits) * packed_values)) return false;

  // The packed coefficients were multiplied by (n(n+1))^P before packing,
  // P the Laplacian scaling factor in millionths.
  const float tscale = to_float(static_cast<double>(static_cast<float>(t[4])) * 1.0e-6);
  std::vector<float> pscale(static_cast<std::size_t>(top) + 1, 1.0f);
  for (G2Int nn = 1; nn <= top; ++nn) {
    const auto nn1 = static_cast<double>(static_cast<float>(nn * (nn + 1)));
    pscale[static_cast<std::size_t>(nn)] = to_float(std::pow(nn1, -static_cast<double>(tscale)));
  }

  const int w = static_cast<int>(nbits);
  std::size_t out = 0;
  std::size_t from_subset = 0;
  for (G2Int m = 0; m <= mm; ++m) {
    for (G2Int nn = m; nn <= last_n(m); ++nn) {
      if (in_subset(m, nn)) {
        fld[out++] = subset[from_subset++];
        fld[out++] = subset[from_subset++];
      } else {
        const float scale = pscale[static_cast<std::size_t>(nn)];
        const float re = s.value(in.get(w));
        const float im = s.value(in.get(w));
        fld[out++] = re * scale;
        fld[out++] = im * scale;
      }
    }
  }
  return true;
}

}  // namespace ingest
