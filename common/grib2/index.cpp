#include "grib2/index.hpp"

#include <cstring>
#include <new>

namespace ingest {
namespace {

bool is_text(Bytes b, std::size_t at, const char* text) {
  return at + 4 <= b.size() && std::memcmp(b.data() + at, text, 4) == 0;
}

std::vector<std::uint8_t> copy_of(Bytes b, std::size_t at, std::size_t count) {
  return {b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + count)};
}

// Section 0 (16 octets), section 1 at its shortest (21) and "7777".
constexpr std::size_t kSection0 = 16;
constexpr std::size_t kShortestSection1 = 21;
// Start positions are examined in groups of this many.
constexpr std::size_t kSearchGroup = 121;

// Where the walk stands between two sections.
enum class Walk { kBetweenFields, kAfterProduct, kAfterRepresentation, kAfterBitMap };

}  // namespace

void SKGB(Bytes buffer, std::size_t iseek, std::size_t mseek, std::size_t& lskip, std::size_t& lgrib) {
  lgrib = 0;
  const std::size_t limit = iseek + mseek;
  for (std::size_t group = iseek; limit >= group + 8; group += kSearchGroup) {
    for (std::size_t p = group; p < group + kSearchGroup; ++p) {
      if (p + kSection0 > buffer.size()) return;  // no room for section 0 from here on
      if (!is_text(buffer, p, "GRIB") || octet(buffer, p + 8) != 2) continue;
      const std::uint64_t length = octets(buffer, p + 13, 4);
      if (length < kSection0 + 4 || length > buffer.size() - p) continue;
      if (is_text(buffer, p + static_cast<std::size_t>(length) - 4, "7777")) {
        lskip = p;
        lgrib = static_cast<std::size_t>(length);
        return;
      }
    }
  }
}

Ixgb2Status IXGB2(Bytes buffer, std::size_t lskip, std::size_t lgrib, std::vector<G2IndexRecord>& records,
                  bool& onefld) {
  const bool several_asked = !onefld;
  int product_sections = 0;
  auto finish = [&](Ixgb2Status status) {
    if (several_asked && product_sections > 1) onefld = true;
    return status;
  };

  if (lskip > buffer.size() || lgrib > buffer.size() - lskip) return finish(Ixgb2Status::kBroken);
  const Bytes msg = buffer.subspan(lskip, lgrib);
  if (msg.size() < 8) return finish(Ixgb2Status::kBroken);
  if (octet(msg, 8) != 2) return finish(Ixgb2Status::kNotEdition2);
  const int discipline = static_cast<int>(octet(msg, 7));
  if (msg.size() < kSection0 + kShortestSection1 + 4) return finish(Ixgb2Status::kBroken);
  // The walk never enters the closing "7777".
  const std::size_t end = msg.size() - 4;
  const std::uint64_t length1 = octets(msg, kSection0 + 1, 4);
  if (octet(msg, kSection0 + 5) != 1 || length1 < kShortestSection1 || length1 > end - kSection0) {
    return finish(Ixgb2Status::kBroken);
  }

  try {
    const std::vector<std::uint8_t> section1 = copy_of(msg, kSection0, static_cast<std::size_t>(length1));
    std::vector<std::uint8_t> section3;
    std::uint64_t local = 0;
    std::uint64_t grid = 0;
    std::uint64_t bitmap = 0;  // the last section 6 that holds a bit map
    G2IndexRecord record;
    Walk state = Walk::kBetweenFields;
    int fields = 0;

    for (std::size_t at = kSection0 + static_cast<std::size_t>(length1);;) {
      if (is_text(msg, at, "7777")) {
        return finish(state == Walk::kBetweenFields ? Ixgb2Status::kEnd : Ixgb2Status::kBroken);
      }
      if (at + 5 > end) return finish(Ixgb2Status::kBroken);
      const std::uint64_t length = octets(msg, at + 1, 4);
      if (length < 5 || length > end - at) return finish(Ixgb2Status::kBroken);
      const auto size = static_cast<std::size_t>(length);
      switch (octet(msg, at + 5)) {
        case 2:
          if (state != Walk::kBetweenFields) return finish(Ixgb2Status::kBroken);
          local = at;
          break;
        case 3:
          if (state != Walk::kBetweenFields) return finish(Ixgb2Status::kBroken);
          grid = at;
          section3 = copy_of(msg, at, size);
          break;
        case 4:
          if (state != Walk::kBetweenFields || grid == 0) return finish(Ixgb2Status::kBroken);
          if (several_asked) ++product_sections;
          record = G2IndexRecord{};
          record.message_offset = lskip;
          record.local_offset = local;
          record.grid_offset = grid;
          record.product_offset = at;
          record.message_length = lgrib;
          record.edition = 2;
          record.discipline = discipline;
          record.field_number = fields + 1;
          record.section1 = section1;
          record.section3 = section3;
          record.section4 = copy_of(msg, at, size);
          state = Walk::kAfterProduct;
          break;
        case 5:
          if (state != Walk::kAfterProduct) return finish(Ixgb2Status::kBroken);
          record.drs_offset = at;
          record.section5 = copy_of(msg, at, size);
          state = Walk::kAfterRepresentation;
          break;
        case 6: {
          if (state != Walk::kAfterRepresentation || size < 6) return finish(Ixgb2Status::kBroken);
          const int indicator = static_cast<int>(octet(msg, at + 6));
          if (indicator < 254) {
            bitmap = at;
            record.bitmap_offset = at;
          } else {
            record.bitmap_offset = indicator == 254 ? bitmap : at;
          }
          record.section6_head = copy_of(msg, at, 6);
          state = Walk::kAfterBitMap;
          break;
        }
        case 7:
          if (state != Walk::kAfterBitMap) return finish(Ixgb2Status::kBroken);
          record.data_offset = at;
          try {
            records.push_back(std::move(record));
          } catch (const std::bad_alloc&) {
            return finish(Ixgb2Status::kCannotEnlarge);
          }
          ++fields;
          state = Walk::kBetweenFields;
          break;
        default:
          return finish(state == Walk::kBetweenFields ? Ixgb2Status::kEnd : Ixgb2Status::kBroken);
      }
      at += size;
    }
  } catch (const std::bad_alloc&) {
    return finish(Ixgb2Status::kNoMemory);
  }
}

G2irStatus GETG2IR(Bytes buffer, std::size_t msk1, std::size_t msk2, int mnum, G2Index& index, int& nmess,
                   bool& onefld) {
  index.records.clear();
  index.nlen = 0;
  nmess = mnum;
  std::size_t lskip = 0;
  std::size_t lgrib = 0;
  SKGB(buffer, 0, msk1, lskip, lgrib);
  for (int i = 0; i < mnum && lgrib > 0; ++i) SKGB(buffer, lskip + lgrib, msk2, lskip, lgrib);
  if (lgrib == 0) return G2irStatus::kNotIndexed;

  std::vector<G2IndexRecord> records;
  const Ixgb2Status walk = IXGB2(buffer, lskip, lgrib, records, onefld);
  if (walk == Ixgb2Status::kNoMemory) return G2irStatus::kNoMemory;
  index.records = std::move(records);
  for (const auto& r : index.records) index.nlen += r.length();
  nmess += 1;
  return walk == Ixgb2Status::kEnd ? G2irStatus::kIndexed : G2irStatus::kNotIndexed;
}

}  // namespace ingest
