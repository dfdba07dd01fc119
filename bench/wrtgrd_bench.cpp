// Times WRTGRD on a 7,500,000-point field (3000 x 2500): the packing passes
// alone and the whole routine writing to a scratch file, best of several runs.
// Beside it, ecCodes codes the same field as a GRIB2 message in simple packing
// at 8 bits a value (WRTGRD stores a byte a point): setting the values and
// taking the message, then also writing it to a scratch file.
//
//   wrtgrd_bench [runs]

#include <eccodes.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench_line.hpp"
#include "console/sinks.hpp"
#include "gridfile/layout.hpp"
#include "gridfile/wrtgrd.hpp"
#include "platform/direct_file.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// A smooth field with small noise, like a temperature analysis in kelvin.
std::vector<float> make_field(int nx, int ny) {
  std::vector<float> f(static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny));
  std::mt19937 rng(12345);
  std::normal_distribution<float> noise(0.0f, 0.3f);
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i)
      f[static_cast<std::size_t>(j) * nx + i] =
          280.0f + 25.0f * std::sin(0.004f * static_cast<float>(i)) * std::cos(0.003f * static_cast<float>(j)) +
          noise(rng);
  return f;
}

double seconds_since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

bool ok(int err, const char* what) {
  if (err != 0) std::fprintf(stderr, "ecCodes: %s: %s\n", what, codes_get_error_message(err));
  return err == 0;
}

struct PeerTimes {
  double pack = 1e30;   // values set and message taken
  double write = 1e30;  // the same and the message written to a file
  std::size_t bytes = 0;
};

// ecCodes coding the field, best of `runs`; negative times when it fails.
PeerTimes eccodes_times(const std::vector<float>& field, int nx, int ny, int runs, const std::string& path) {
  PeerTimes t;
  const std::vector<double> values(field.begin(), field.end());
  codes_handle* h = codes_grib_handle_new_from_samples(nullptr, "GRIB2");
  if (h == nullptr || !ok(codes_set_long(h, "Ni", nx), "Ni") || !ok(codes_set_long(h, "Nj", ny), "Nj") ||
      !ok(codes_set_long(h, "bitsPerValue", 8), "bitsPerValue")) {
    if (h != nullptr) codes_handle_delete(h);
    return {-1.0, -1.0, 0};
  }
  for (int pass = 0; pass < 2; ++pass) {
    for (int r = 0; r < runs; ++r) {
      std::FILE* out = pass == 1 ? std::fopen(path.c_str(), "wb") : nullptr;
      auto t0 = Clock::now();
      const void* msg = nullptr;
      std::size_t size = 0;
      if (!ok(codes_set_double_array(h, "values", values.data(), values.size()), "values") ||
          !ok(codes_get_message(h, &msg, &size), "message")) {
        if (out != nullptr) std::fclose(out);
        codes_handle_delete(h);
        return {-1.0, -1.0, 0};
      }
      t.bytes = size;
      if (out != nullptr) {
        std::fwrite(msg, 1, size, out);
        std::fclose(out);
      }
      (pass == 0 ? t.pack : t.write) = std::min(pass == 0 ? t.pack : t.write, seconds_since(t0));
    }
  }
  codes_handle_delete(h);
  std::remove(path.c_str());
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const int nx = 3000;
  const int ny = 2500;
  const double npts = static_cast<double>(nx) * ny;
  const ingest::GridGeometry g = ingest::grid_geometry(static_cast<std::int64_t>(nx) * ny);
  const std::vector<float> field = make_field(nx, ny);
  std::vector<float> a(field.size());
  std::vector<std::uint8_t> words(ingest::coding_work_bytes(nx, ny, g.recl));

  double best_pack = 1e30;
  for (int r = 0; r < runs; ++r) {
    a = field;
    std::int32_t records = 0;
    auto t0 = Clock::now();
    const ingest::PackingValues pv = ingest::choose_packing(a, nx, ny, 1.0f);
    records = ingest::code_grid(a, nx, ny, pv, g.recl, words);
    best_pack = std::min(best_pack, seconds_since(t0));
    if (records != g.k) std::fprintf(stderr, "records %d, expected K %d\n", records, g.k);
  }

  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("wrtgrd-bench-" + std::to_string(::getpid()) + ".dat");
  ingest::DirectFile unit;
  if (unit.open_host(path, g.recl, ingest::OpenMode::CreateNew) != 0) {
    std::fprintf(stderr, "cannot create %s\n", path.c_str());
    return 1;
  }
  ingest::NullSink con;
  ingest::NullSink log;
  ingest::Io io{con, log};
  double best_write = 1e30;
  for (int r = 0; r < runs; ++r) {
    a = field;
    std::int32_t irec = 2;
    auto t0 = Clock::now();
    (void)ingest::WRTGRD(a, nx, ny, 1.0f, unit, irec, g.recl, words, io);
    best_write = std::min(best_write, seconds_since(t0));
  }
  unit.close();
  std::error_code ec;
  std::filesystem::remove(path, ec);

  const PeerTimes peer = eccodes_times(field, nx, ny, runs, path.string() + ".grib2");

  std::printf("grid %d x %d (%.0f points), RECL %d, K %d\n", nx, ny, npts, g.recl, g.k);
  std::printf("packing only : %8.2f ms  %7.1f million points/s\n", best_pack * 1e3, npts / best_pack / 1e6);
  std::printf("WRTGRD + file: %8.2f ms  %7.1f million points/s\n", best_write * 1e3, npts / best_write / 1e6);
  if (peer.pack <= 0.0) {
    std::printf("ecCodes could not code the field\n");
    return 1;
  }
  std::printf("ecCodes, GRIB2 simple packing at 8 bits (%zu bytes): %8.2f ms  %7.1f million points/s; with the file "
              "%8.2f ms\n", peer.bytes, peer.pack * 1e3, npts / peer.pack / 1e6, peer.write * 1e3);
  ingest::bench::rate_line("WRTGRD packing, 3000 x 2500", "Mpoints/s", npts / best_pack / 1e6, "ecCodes",
                           npts / peer.pack / 1e6);
  ingest::bench::rate_line("WRTGRD with the file, 3000 x 2500", "Mpoints/s", npts / best_write / 1e6, "ecCodes",
                           npts / peer.write / 1e6);
  return 0;
}
