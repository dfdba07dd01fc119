// W3FI63 on arbitrary bytes, as the model-run program calls it: one field
// of the program's capacity for the whole run, its definition words cleared
// before every message; then again into a field of a few hundred points,
// whose capacity the test messages exceed, so that the capacity checks are
// met often. Built twice: the whole decode, and with
// INGEST_FUZZ_HEADER_ONLY the product definition and grid description only.

#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz_support.hpp"
#include "grib1/w3fi63.hpp"

#ifndef INGEST_FUZZ_HEADER_ONLY
#define INGEST_FUZZ_HEADER_ONLY 0
#endif

namespace {

void decode(std::span<const std::uint8_t> message, ingest::DecodedField& field, const ingest::Io& io) {
  field.kpds_array().fill(0);
  field.kgds_array().fill(0);
  field.kptr_array().fill(0);
  (void)ingest::W3FI63(message, field, io, INGEST_FUZZ_HEADER_ONLY != 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static ingest::DecodedField field(7'500'000);
  static ingest::DecodedField small(600);
  static ingest::fuzz::QuietIo quiet;
  const std::span<const std::uint8_t> message(data, size);
  decode(message, field, quiet.io());
  decode(message, small, quiet.io());
  return 0;
}
