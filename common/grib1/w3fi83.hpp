#pragma once
// W3FI83: restores, in place, a field that was sent as second-order
// differences (a product definition of 50 octets carries the first value, the
// first first-order difference and the power-of-two scale of the differences).
//
// The sender works on the field in its packed units (the values times
// 10^D), takes the first value V1 and the first difference V2 - V1 apart and
// packs the second differences V(k) - 2 V(k-1) + V(k-2), k >= 3, multiplied
// by 2^scale2. Restoring runs the other way over the points that have a value,
// in their order:
//   V1 = first value, V2 = V1 + first difference,
//   D(k) = D(k-1) + DATA(k) * 10^D * 2^-scale2, V(k) = V(k-1) + D(k),
// and DATA(k) := V(k) * 10^-D. The unpacked DATA of the first two points carry
// nothing and are replaced.

#include <cstdint>
#include <span>

namespace ingest {

// `data` and `present` describe the same points (present[i] non-zero: point i
// has a value); points without a value keep 0.0. Sums are kept in double.
void W3FI83(std::span<float> data, std::span<const std::uint8_t> present, double first_value,
            double first_difference, int scale2, int decimal_scale);

}  // namespace ingest
