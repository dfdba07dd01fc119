#pragma once
// Decoding one field of a gathered message as a function of the message and
// of what the decode before it in the same message hands on. The result
// holds the field, how its values lie, the decoder's lines (to be written
// in the field's turn) and what the next decode of the message starts from.

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>

#include "console/sinks.hpp"
#include "convert/cnv21.hpp"
#include "grib1/decoded_field.hpp"
#include "gridfile/layout.hpp"
#include "stages.hpp"

namespace ingest {

class AheadWork;

// What a decode hands to the next one of the same message. Nothing goes
// from one message to the next: each message starts from a fresh value.
// Within a GRIB2 message: whether it has further fields, the field returned
// last, and the words of that field, from which the next one starts (the
// converters set the words they know; the rest stay).
struct DecodeCarry {
  bool onefld = false;
  std::int32_t position = 0;
  std::array<std::int32_t, DecodedField::kPdsWords> kpds{};
  std::array<std::int32_t, DecodedField::kGdsWords> kgds{};
  std::array<std::int32_t, DecodedField::kPtrWords> kptr{};
};

struct DecodeSettings {
  std::size_t grid_point_limit = 0;  // the arrays' capacity and the largest grid taken
  LatLonRows lat_lon_rows = LatLonRows::south_first;
  // Points decoded ahead of the stages from one message at most (a field
  // is begun below it); the rest of the message is decoded in its turn.
  std::size_t points_ahead = std::size_t{1} << 20;
  // The plan by which a field decoded ahead is also packed for the GridFile
  // as it would be stored whole, as decoded: the store's form (its step
  // and record-length rule) and the scale of a GRIB1 parameter. The packing
  // belongs to the field's values and is dropped by any change of them.
  struct PackAhead {
    const GridStoreForm* form = nullptr;
    std::function<float(std::int32_t)> scale_of;
  };
  std::optional<PackAhead> pack_ahead = std::nullopt;
};

struct FieldDecode {
  enum class Outcome {
    field,             // a field decoded
    refused_for_size,  // GRIB1: more points than the arrays hold, refused before its values are decoded
    decoder_error,     // GRIB1: a KRET other than 0
    no_field,          // GRIB2: no further field in the message
  };
  Outcome outcome = Outcome::no_field;
  DecodedField field;
  DecodedGrid grid;
  int kret = 0;         // GRIB1: the decoder's KRET
  int oversized = 0;    // GRIB2: fields passed over for their size on the way
  std::size_t working_bytes = 0;  // GRIB2: what the unpacker held besides the field
  DeferredLines lines;  // the decoder's console and log lines, in order
  DecodeCarry carry;    // for the next decode of the same message
  std::exception_ptr stop;  // a stop thrown by the decoder, to be thrown again after its lines

  explicit FieldDecode(std::size_t capacity) : field(capacity, DecodedField::Points::on_demand) {}
  explicit FieldDecode(DecodedField&& reused) : field(std::move(reused)) { field.recycle(); }
};

// Decodes the next field of `message` (GRIB edition `edition`), starting
// from `carry`. Writes nothing and touches nothing else. `reused`, when
// given, is a field whose arrays' storage the result takes over (its content
// is not read): the result is the same as without it.
FieldDecode decode_field(std::span<const std::uint8_t> message, int edition, const DecodeSettings& settings,
                         const DecodeCarry& carry, DecodedField* reused = nullptr);

// A gathered message handed to the workers to be decoded while the fields
// before it go through the stages: its own copy of the bytes, what the
// gatherer wrote and counted up to it, and the fields decoded ahead.
struct MessageAhead {
  std::vector<std::uint8_t> storage;      // the gatherer's buffer the message lies in
  std::span<const std::uint8_t> bytes;    // the message
  int edition = 0;
  // Set by the decoding: whether the stages still need the bytes (fields of
  // the message are left to decode in their turn). Once they do not, the
  // buffer goes to the messages read next and the bytes are gone.
  bool bytes_needed = true;
  DeferredLines lines;       // the gatherer's lines up to the message
  std::int32_t counted = 0;  // messages the gatherer counted up to it
  std::int32_t errors = 0;   // and refused for their closing bytes
  std::optional<DecodedField> spare;  // storage for the first field, when there is some to spare
  std::vector<FieldDecode> fields;    // decoded ahead, in order
  // Set by the decoding, for the reader's count of the memory read ahead:
  // what the message holds decoded (its bytes and its fields' arrays), the
  // most it held while decoded (the unpackers' own arrays besides), and the
  // arrays of its largest field.
  std::size_t held_bytes = 0, peak_bytes = 0, field_bytes = 0;
  // The decoding, which writes the members above: the last member, so that
  // when the message goes its decoding ends (waited for, or dropped if not
  // begun) before anything it writes. Set by the reader that hands it on.
  std::unique_ptr<AheadWork> work;

  MessageAhead();
  ~MessageAhead();
  MessageAhead(const MessageAhead&) = delete;
  MessageAhead& operator=(const MessageAhead&) = delete;
};

// Decodes the fields of `message` in order, as far as settings.points_ahead
// (the rest is decoded in its turn, from the last field's carry). Stops after
// a field whose decoding threw a stop.
void decode_ahead(MessageAhead& message, const DecodeSettings& settings);

}  // namespace ingest
