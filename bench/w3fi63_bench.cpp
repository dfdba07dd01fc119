// Decoding speed of W3FI63 on a 1440 x 721 latitude/longitude field packed
// with 16 bits a value, beside ecCodes decoding the same message. The message
// is made with ecCodes at start-up; both decoders run on it in turns and the
// values per second of each are reported. Usage: w3fi63_bench [rounds]

#include <eccodes.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench_line.hpp"
#include "console/sinks.hpp"
#include "grib1/w3fi63.hpp"

namespace {

constexpr long kNi = 1440;
constexpr long kNj = 721;

void check(int err, const char* what) {
  if (err != 0) {
    std::fprintf(stderr, "ecCodes: %s: %s\n", what, codes_get_error_message(err));
    std::exit(1);
  }
}

// A smooth field from 90N to 90S, simple packing, 16 bits a value.
std::vector<std::uint8_t> make_message() {
  codes_handle* h = codes_grib_handle_new_from_samples(nullptr, "GRIB1");
  if (!h) {
    std::fprintf(stderr, "ecCodes: no GRIB1 sample\n");
    std::exit(1);
  }
  check(codes_set_long(h, "centre", 7), "centre");
  check(codes_set_long(h, "Ni", kNi), "Ni");
  check(codes_set_long(h, "Nj", kNj), "Nj");
  check(codes_set_double(h, "latitudeOfFirstGridPointInDegrees", 90.0), "la1");
  check(codes_set_double(h, "longitudeOfFirstGridPointInDegrees", 0.0), "lo1");
  check(codes_set_double(h, "latitudeOfLastGridPointInDegrees", -90.0), "la2");
  check(codes_set_double(h, "longitudeOfLastGridPointInDegrees", 359.75), "lo2");
  check(codes_set_double(h, "iDirectionIncrementInDegrees", 0.25), "di");
  check(codes_set_double(h, "jDirectionIncrementInDegrees", 0.25), "dj");
  check(codes_set_long(h, "bitsPerValue", 16), "bitsPerValue");
  std::vector<double> values(static_cast<std::size_t>(kNi * kNj));
  for (long j = 0; j < kNj; ++j)
    for (long i = 0; i < kNi; ++i)
      values[static_cast<std::size_t>(j * kNi + i)] =
          250.0 + 40.0 * std::cos(j * 0.25 * M_PI / 180.0) + 5.0 * std::sin(i * 0.25 * M_PI / 45.0);
  check(codes_set_double_array(h, "values", values.data(), values.size()), "values");
  const void* msg = nullptr;
  size_t size = 0;
  check(codes_get_message(h, &msg, &size), "message");
  std::vector<std::uint8_t> out(static_cast<const std::uint8_t*>(msg), static_cast<const std::uint8_t*>(msg) + size);
  codes_handle_delete(h);
  return out;
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
  const std::vector<std::uint8_t> msg = make_message();
  const std::size_t npoints = static_cast<std::size_t>(kNi * kNj);

  ingest::DecodedField field(7'500'000);
  ingest::NullSink con, log;
  const ingest::Io io{con, log};
  std::vector<double> ec(npoints);

  // Warm up both and check that they agree (the decoder returns the rows of
  // a north-to-south grid from the south).
  if (ingest::W3FI63(msg, field, io) != ingest::Kret::Ok || field.kptr(10) != static_cast<int>(npoints)) {
    std::fprintf(stderr, "W3FI63 failed: KRET %d\n", field.ret);
    return 1;
  }
  {
    codes_handle* h = codes_handle_new_from_message(nullptr, msg.data(), msg.size());
    size_t n = ec.size();
    check(codes_get_double_array(h, "values", ec.data(), &n), "decode");
    codes_handle_delete(h);
    double worst = 0.0;
    for (long j = 0; j < kNj; ++j)
      for (long i = 0; i < kNi; ++i)
        worst = std::max(worst, std::fabs(field.data()[static_cast<std::size_t>((kNj - 1 - j) * kNi + i)] -
                                          ec[static_cast<std::size_t>(j * kNi + i)]));
    std::printf("message %zu bytes, %zu values; largest difference from ecCodes %.3g\n", msg.size(), npoints, worst);
  }

  double ours = 0.0, theirs = 0.0;
  for (int r = 0; r < rounds; ++r) {
    auto t0 = std::chrono::steady_clock::now();
    if (ingest::W3FI63(msg, field, io) != ingest::Kret::Ok) return 1;
    ours += seconds_since(t0);

    t0 = std::chrono::steady_clock::now();
    codes_handle* h = codes_handle_new_from_message(nullptr, msg.data(), msg.size());
    size_t n = ec.size();
    check(codes_get_double_array(h, "values", ec.data(), &n), "decode");
    codes_handle_delete(h);
    theirs += seconds_since(t0);
  }
  const double total = static_cast<double>(npoints) * rounds;
  std::printf("W3FI63  %8.1f million values/s (%.3f ms a field)\n", total / ours / 1e6, 1e3 * ours / rounds);
  std::printf("ecCodes %8.1f million values/s (%.3f ms a field)\n", total / theirs / 1e6, 1e3 * theirs / rounds);
  std::printf("ratio   %8.2f\n", theirs / ours);
  ingest::bench::rate_line("W3FI63, 1440 x 721, 16 bits", "Mvalues/s", total / ours / 1e6, "ecCodes",
                           total / theirs / 1e6);
  return 0;
}
