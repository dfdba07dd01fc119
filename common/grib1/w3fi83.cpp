#include "grib1/w3fi83.hpp"

#include <algorithm>
#include <cmath>

namespace ingest {

void W3FI83(std::span<float> data, std::span<const std::uint8_t> present, double first_value,
            double first_difference, int scale2, int decimal_scale) {
  const std::size_t n = std::min(data.size(), present.size());
  const double to_packed = std::pow(10.0, decimal_scale);
  const double from_packed = std::pow(10.0, -decimal_scale);
  const double unscale2 = std::ldexp(1.0, -scale2);

  std::size_t seen = 0;  // points with a value met so far
  double value = 0.0;
  double difference = first_difference;
  for (std::size_t i = 0; i < n; ++i) {
    if (!present[i]) continue;
    if (seen == 0) {
      value = first_value;
    } else if (seen == 1) {
      value = first_value + first_difference;
    } else {
      difference += static_cast<double>(data[i]) * to_packed * unscale2;
      value += difference;
    }
    data[i] = static_cast<float>(value * from_packed);
    ++seen;
  }
}

}  // namespace ingest
