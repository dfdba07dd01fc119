#include "field_decode.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "grib1/w3fi63.hpp"
#include "gridfile/pack_ahead.hpp"
#include "grib1/w3fi63_steps.hpp"
#include "platform/byte_count.hpp"

namespace ingest {

FieldDecode decode_field(std::span<const std::uint8_t> message, int edition, const DecodeSettings& settings,
                         const DecodeCarry& carry, DecodedField* reused) {
  FieldDecode r = reused != nullptr && reused->capacity() == settings.grid_point_limit
                      ? FieldDecode(std::move(*reused))
                      : FieldDecode(settings.grid_point_limit);
  DecodedField& f = r.field;
  f.kpds_array() = carry.kpds;
  f.kgds_array() = carry.kgds;
  f.kptr_array() = carry.kptr;
  r.carry = carry;
  try {
    if (edition == 2) {
      const Cnv21Result c = CNV21(message, f, r.carry.onefld, r.carry.position, false, settings.lat_lon_rows, r.lines.io());
      r.oversized = c.oversized;
      r.working_bytes = c.working_bytes;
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
  if (r.outcome == FieldDecode::Outcome::field) {
    // Counted here, while the flags are fresh in this thread's cache.
    r.grid.absent_counted_over = f.kbms().size();
    r.grid.absent_points = static_cast<std::int64_t>(count_byte(f.kbms().data(), f.kbms().size(), 0));
  }
  r.carry.kpds = f.kpds_array();
  r.carry.kgds = f.kgds_array();
  r.carry.kptr = f.kptr_array();
  return r;
}

namespace {

// A field decoded ahead packed as it would be stored whole, as decoded.
void pack_decoded(DecodedField& f, const DecodeSettings::PackAhead& plan) {
  const std::int32_t nx = f.kgds(2), ny = f.kgds(3);
  const PointValues& values = std::as_const(f).data();
  if (nx < 1 || ny < 1 || static_cast<std::uint64_t>(nx) * static_cast<std::uint64_t>(ny) > values.size()) return;
  const std::int32_t recl = grid_geometry(static_cast<std::int64_t>(nx) * ny, *plan.form).recl;
  std::optional<PackedGrid> packed = pack_grid(values, nx, ny, plan.scale_of(f.kpds(5)), plan.form->packing_step, recl);
  if (packed) f.keep_packed(std::move(*packed));
}

}  // namespace

void decode_ahead(MessageAhead& message, const DecodeSettings& settings) {
  // A message of many fields does not hold them all decoded at once.
  DecodeCarry carry;
  std::size_t points = 0;
  do {
    DecodedField* reused = message.fields.empty() && message.spare ? &*message.spare : nullptr;
    FieldDecode d = decode_field(message.bytes, message.edition, settings, carry, reused);
    carry = d.carry;
    if (settings.pack_ahead && d.outcome == FieldDecode::Outcome::field && !d.stop)
      pack_decoded(d.field, *settings.pack_ahead);
    points += std::as_const(d.field).data().size();
    const bool stopped = static_cast<bool>(d.stop);
    message.fields.push_back(std::move(d));
    if (stopped) break;
  } while (carry.onefld && points < settings.points_ahead);
  message.spare.reset();
  message.bytes_needed = carry.onefld && !message.fields.back().stop;
  const std::size_t buffer = message.storage.capacity();
  std::size_t held = buffer, peak = held, largest = 0;
  for (const FieldDecode& d : message.fields) {
    // The budget is counted in fields' arrays (values and flags); the
    // records of a field packed ahead count among what the message holds.
    const std::size_t arrays = std::as_const(d.field).data().capacity() * sizeof(float) + d.field.kbms().capacity();
    const std::size_t records = d.field.packed() != nullptr ? d.field.packed()->records.capacity() : 0;
    peak = std::max(peak, held + arrays + records + d.working_bytes);
    held += arrays + records;
    largest = std::max(largest, arrays);
  }
  // A buffer the stages no longer need is given back before they take the message.
  message.held_bytes = message.bytes_needed ? held : held - buffer;
  message.peak_bytes = peak;
  message.field_bytes = largest;
}

}  // namespace ingest
