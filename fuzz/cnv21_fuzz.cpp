// CNV21 on arbitrary bytes: the GRIB2 index, the search and the unpacking
// behind it, every field of the message in each row order, as each
// program calls it (a new message starts with ONEFLD false; the calls go on
// while ONEFLD stays true), and once more into a field of a few hundred
// points, whose capacity the test messages exceed. Built twice: fields with
// their data, and with INGEST_FUZZ_HEADER_ONLY the collected program's header
// pass.

#include <cstddef>
#include <cstdint>
#include <span>

#include "convert/cnv21.hpp"
#include "fuzz_support.hpp"

#ifndef INGEST_FUZZ_HEADER_ONLY
#define INGEST_FUZZ_HEADER_ONLY 0
#endif

namespace {

void every_field(std::span<const std::uint8_t> message, ingest::DecodedField& field, ingest::LatLonRows rows,
                 const ingest::Io& io) {
  bool onefld = false;
  std::int32_t position = 0;
  do {
    field.kpds_array().fill(0);
    field.kgds_array().fill(0);
    const ingest::Cnv21Result r =
        ingest::CNV21(message, field, onefld, position, INGEST_FUZZ_HEADER_ONLY != 0, rows, io);
    if (r.iret == ingest::Cnv21Status::kNoField) break;
  } while (onefld);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The model-run and collected programs hold 7,500,000 points, the MOS program 2,500,000.
  static ingest::DecodedField large(7'500'000);
  static ingest::DecodedField mos(2'500'000);
  static ingest::DecodedField small(600);
  static ingest::fuzz::QuietIo quiet;
  const std::span<const std::uint8_t> message(data, size);
  every_field(message, large, ingest::LatLonRows::south_first, quiet.io());
  every_field(message, mos, ingest::LatLonRows::south_first, quiet.io());
  every_field(message, large, ingest::LatLonRows::as_coded, quiet.io());
  every_field(message, small, ingest::LatLonRows::south_first, quiet.io());
  return 0;
}
