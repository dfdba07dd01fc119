// The peer of the whole-program benchmarks: ecCodes decoding every field of
// the given GRIB files, and nothing else. Each message is read from the file
// by ecCodes and its values are unpacked into one array reused from message
// to message. Prints the number of messages and values and their sum, so
// that the work cannot be left out. Usage: eccodes_decode FILE...

#include <eccodes.h>

#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: eccodes_decode FILE...\n");
    return 2;
  }
  long messages = 0;
  std::size_t points = 0;
  double sum = 0.0;
  std::vector<double> values;
  for (int a = 1; a < argc; ++a) {
    std::FILE* in = std::fopen(argv[a], "rb");
    if (!in) {
      std::perror(argv[a]);
      return 1;
    }
    int err = 0;
    while (codes_handle* h = codes_handle_new_from_file(nullptr, in, PRODUCT_GRIB, &err)) {
      size_t n = 0;
      if (codes_get_size(h, "values", &n) == 0) {
        if (values.size() < n) values.resize(n);
        err = codes_get_double_array(h, "values", values.data(), &n);
      }
      codes_handle_delete(h);
      if (err != 0) break;
      ++messages;
      points += n;
      for (std::size_t i = 0; i < n; i += 97) sum += values[i];
    }
    std::fclose(in);
    if (err != 0) {
      std::fprintf(stderr, "ecCodes: %s: %s\n", argv[a], codes_get_error_message(err));
      return 1;
    }
  }
  std::printf("%ld messages, %zu values, sum of every 97th %.6g\n", messages, points, sum);
  return 0;
}
