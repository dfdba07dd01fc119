#include "inventory_record.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/byte_order.hpp"
#include "platform/io_status.hpp"
#include "platform/paths.hpp"

namespace ingest {

namespace {

constexpr std::size_t kMarkerChars = 48;
constexpr std::string_view kEndText = "STOPHERESTOPHERESTOPHERESTOPHERESTOPHERESTOPHERE";
constexpr std::string_view kEndKey = "STOPHERESTOPHERESTOP";
constexpr std::size_t kKeyChars = 20;

std::array<std::uint8_t, InventoryRecord::kBytes> marker_record(std::string_view text) {
  std::array<std::uint8_t, InventoryRecord::kBytes> bytes{};
  LeWriter w(bytes);
  w.chars(text, kMarkerChars);
  return bytes;
}

}  // namespace

std::string_view InventoryRecord::trimmed_path() const { return trim_right(path); }

InventoryRecord make_inventory_record(std::string_view path80, const DecodedField& field, const FieldHours& hours,
                                      std::int32_t message_number, std::int32_t byte_offset,
                                      std::int32_t length, std::int32_t ifld, bool onefld) {
  InventoryRecord r;
  r.path = std::string(path80.substr(0, InventoryRecord::kPathChars));
  r.path.resize(InventoryRecord::kPathChars, ' ');
  constexpr int kPdsWords[] = {1, 2, 5, 6, 7, 8, 9, 10, 11};
  int w = 1;
  for (int k : kPdsWords) r.word(w++) = field.kpds(k);
  r.word(w++) = hours.p1;
  r.word(w++) = hours.p2;
  for (int i = 1; i <= 5; ++i) r.word(w++) = field.kens(i);
  r.word(17) = field.kpds(3);
  r.word(18) = message_number;
  r.word(19) = byte_offset;
  r.word(20) = length;
  r.word(21) = ifld - 1;
  r.word(22) = onefld ? -1 : 0;
  return r;
}

InventoryRecord missing_octant_record(std::int32_t grid) {
  InventoryRecord r;
  r.word(12) = grid;
  return r;
}

std::array<std::uint8_t, InventoryRecord::kBytes> encode(const InventoryRecord& record) {
  std::array<std::uint8_t, InventoryRecord::kBytes> bytes{};
  LeWriter w(bytes);
  w.chars(record.path, InventoryRecord::kPathChars);
  for (std::int32_t v : record.words) w.i32(v);
  return bytes;
}

InventoryRecord decode_inventory_record(std::span<const std::uint8_t, InventoryRecord::kBytes> bytes) {
  InventoryRecord r;
  LeReader rd(bytes);
  r.path = rd.chars(InventoryRecord::kPathChars);
  for (std::int32_t& v : r.words) v = rd.i32();
  return r;
}

RecordKind record_kind(const InventoryRecord& record) {
  std::string_view key = std::string_view(record.path).substr(0, kKeyChars);
  if (key == kEndKey) return RecordKind::End;
  if (key.find_first_not_of(' ') == std::string_view::npos) return RecordKind::Blank;
  return RecordKind::Field;
}

int InventoryFile::open(std::string_view system_name) {
  return file_.open(system_name, static_cast<std::int64_t>(InventoryRecord::kBytes), OpenMode::OpenOrCreate);
}

int InventoryFile::read(std::int64_t n, InventoryRecord& record) const {
  std::array<std::uint8_t, InventoryRecord::kBytes> bytes{};
  int st = file_.read(n, bytes);
  if (st != ios::kOk) return st;
  record = decode_inventory_record(bytes);
  return ios::kOk;
}

std::size_t InventoryFile::read_run(std::int64_t n, std::span<InventoryRecord> out) const {
  constexpr auto kRecl = static_cast<std::int64_t>(InventoryRecord::kBytes);
  if (n < 1 || !file_.is_open()) return 0;
  const std::int64_t whole = (file_.size_bytes() - (n - 1) * kRecl) / kRecl;
  const std::size_t count = static_cast<std::size_t>(std::clamp<std::int64_t>(whole, 0, static_cast<std::int64_t>(out.size())));
  if (count == 0) return 0;
  std::vector<std::uint8_t> bytes(count * InventoryRecord::kBytes);
  if (file_.read_at((n - 1) * kRecl, bytes) != ios::kOk) return 0;
  for (std::size_t i = 0; i < count; ++i)
    out[i] = decode_inventory_record(
        std::span<const std::uint8_t, InventoryRecord::kBytes>(bytes.data() + i * InventoryRecord::kBytes, InventoryRecord::kBytes));
  return count;
}

int InventoryFile::write(std::int64_t n, const InventoryRecord& record) {
  return file_.write(n, encode(record));
}

int InventoryFile::blanki(std::int64_t n) {
  const auto blank = marker_record("");
  for (std::int64_t k = 1; k <= 8; ++k) {
    int st = file_.write(n + k, blank);
    if (st != ios::kOk) return st;
  }
  return file_.write(n + 9, marker_record(kEndText));
}

const InventoryRecord* InventoryGroup::slot(int s) {
  if (s < 1 || s > static_cast<int>(records_.size())) return nullptr;
  std::optional<InventoryRecord>& held = records_[static_cast<std::size_t>(s - 1)];
  if (!held) {
    InventoryRecord r;
    if (file_.read(first_ + s - 1, r) != ios::kOk) return nullptr;
    held = std::move(r);
  }
  return &*held;
}

}  // namespace ingest
