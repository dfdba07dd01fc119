#include "field_decode.hpp"

#include "grib1/w3fi63.hpp"
#include "grib1/w3fi63_steps.hpp"

namespace ingest {

FieldDecode decode_field(std::span<const std::uint8_t> message, int edition, const DecodeSettings& settings,
                         const DecodeCarry& carry) {
  FieldDecode r(settings.grid_point_limit);
  DecodedField& f = r.field;
  f.kpds_array() = carry.kpds;
  f.kgds_array() = carry.kgds;
  f.kptr_array() = carry.kptr;
  r.carry = carry;
  try {
    if (edition == 2) {
      const Cnv21Result c = CNV21(message, f, r.carry.onefld, r.carry.position, false, settings.lat_lon_rows, r.lines.io());
      r.oversized = c.oversized;
      if (c.iret != Cnv21Status::kNoField) {
        r.outcome = FieldDecode::Outcome::field;
        r.grid.decoder_rows_reversed = f.rows_reversed;
      }
    } else {
      // A grid larger than the arrays is refused before its values are
      // decoded, as a grid-area refusal, not as a decoder error.
      NullSink quiet;
      if (kret_value(W3FI63(message, f, Io{quiet, quiet}, true)) == 0 &&
          gds_point_count(f) > static_cast<std::int64_t>(settings.grid_point_limit)) {
        r.outcome = FieldDecode::Outcome::refused_for_size;
      } else {
        const Kret kret = W3FI63(message, f, r.lines.io());
        r.kret = kret_value(kret);
        r.outcome = r.kret == 0 ? FieldDecode::Outcome::field : FieldDecode::Outcome::decoder_error;
        r.grid.decoder_rows_reversed = kret == Kret::Ok && f.rows_reversed;
      }
    }
  } catch (...) {
    r.stop = std::current_exception();
  }
  r.carry.kpds = f.kpds_array();
  r.carry.kgds = f.kgds_array();
  r.carry.kptr = f.kptr_array();
  return r;
}

}  // namespace ingest
