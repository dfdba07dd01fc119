#pragma once
// The inventory files of CORMADEL32: GRIBDATATMP.INV, written by the
// inventory pass in the order the fields were found, and GRIBDATA.INV, the
// same records sorted into groups of eight (one slot per octant grid).
//
// Fixed 168-byte records, record n at byte (n-1)*168, no markers: an
// 80-character path followed by 22 little-endian 32-bit words. Both files end
// with the InventoryEndMarker: eight blank records and the end record.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "grib1/decoded_field.hpp"
#include "naming/field_naming.hpp"
#include "platform/direct_file.hpp"

namespace ingest {

inline constexpr std::string_view kWorkInventory = "GRIBDATATMP.INV";
inline constexpr std::string_view kSortedInventory = "GRIBDATA.INV";

struct InventoryRecord {
  static constexpr std::size_t kBytes = 168;
  static constexpr std::size_t kPathChars = 80;
  static constexpr int kWords = 22;

  // Characters 1-30 the octant folder, 31-80 the file name (GRIBNAMES.DAT).
  std::string path = std::string(kPathChars, ' ');
  std::array<std::int32_t, kWords> words{};

  // Word i, 1-based as the record layout counts.
  std::int32_t& word(int i) { return words.at(static_cast<std::size_t>(i - 1)); }
  std::int32_t word(int i) const { return words.at(static_cast<std::size_t>(i - 1)); }

  std::int32_t centre() const { return word(1); }            // KPDS(1)
  std::int32_t process() const { return word(2); }           // KPDS(2), the model number
  std::int32_t parameter() const { return word(3); }         // KPDS(5)
  std::int32_t level_type() const { return word(4); }        // KPDS(6)
  std::int32_t level() const { return word(5); }             // KPDS(7)
  std::int32_t year_of_century() const { return word(6); }   // KPDS(8)
  std::int32_t month() const { return word(7); }             // KPDS(9)
  std::int32_t day() const { return word(8); }               // KPDS(10)
  std::int32_t hour() const { return word(9); }              // KPDS(11)
  std::int32_t forecast_hour() const { return word(10); }    // KPDS(14), P1, in hours
  std::int32_t p2() const { return word(11); }               // KPDS(15), P2, in hours
  std::int32_t kens(int i) const { return word(11 + i); }    // KENS(1..5), words 12-16
  std::int32_t grid() const { return word(17); }             // KPDS(3): 37 to 44
  std::int32_t message_number() const { return word(18); }   // ISTREC: message within its file, from 1
  std::int32_t byte_offset() const { return word(19); }      // ISTBYT: the message's "G", from 1
  std::int32_t length() const { return word(20); }           // ILNGTH: message length in bytes
  std::int32_t fields_before() const { return word(21); }    // GRIB2 fields before this one (IFLD - 1)
  bool onefld() const { return word(22) != 0; }              // CNV21's continuation flag

  // Characters 31-80: the file name as listed.
  std::string file_name() const { return path.substr(30, 50); }
  // The path without trailing blanks, as the file is opened.
  std::string_view trimmed_path() const;
  // A MissingOctantRecord stands for an octant that no record holds.
  bool path_blank() const { return path.find_first_not_of(' ') == std::string::npos; }
};

// The record of one accepted field, from the decoded headers, its times in
// hours and the message's place: `path80` is the GRIBNAMES.DAT line, `ifld`
// the field's number within a GRIB2 message (as CNV21 left it; the pass
// keeps it for GRIB1 too).
InventoryRecord make_inventory_record(std::string_view path80, const DecodedField& field, const FieldHours& hours,
                                      std::int32_t message_number, std::int32_t byte_offset,
                                      std::int32_t length, std::int32_t ifld, bool onefld);

// The filler of an octant slot that no record holds: a blank path and the
// slot's grid number in the place of KENS(1), all other words 0.
InventoryRecord missing_octant_record(std::int32_t grid);

// Field-by-field encoding; decode(encode(r)) == r for every record.
std::array<std::uint8_t, InventoryRecord::kBytes> encode(const InventoryRecord& record);
InventoryRecord decode_inventory_record(std::span<const std::uint8_t, InventoryRecord::kBytes> bytes);

// What a record read from an inventory file is, by its first 20 characters.
enum class RecordKind {
  Field,   // an InventoryRecord
  Blank,   // 20 blanks: an empty slot (MissingOctantRecord or end-marker filler)
  End,     // "STOPHERESTOPHERESTOP": the end of the inventory
};
RecordKind record_kind(const InventoryRecord& record);

// One inventory file open on its fixed records.
class InventoryFile {
 public:
  // Opens (created when absent, never truncated); returns an io status.
  int open(std::string_view system_name);
  bool is_open() const { return file_.is_open(); }
  const std::string& name() const { return file_.name(); }
  // Reads record n; an io status (-1 when the record is not wholly in the file).
  [[nodiscard]] int read(std::int64_t n, InventoryRecord& record) const;
  // Reads records n, n+1, ... into `out` with one read, as many as are
  // wholly in the file (at most out.size()); the count read, 0 when the
  // read fails.
  [[nodiscard]] std::size_t read_run(std::int64_t n, std::span<InventoryRecord> out) const;
  // Writes record n; an io status.
  [[nodiscard]] int write(std::int64_t n, const InventoryRecord& record);
  // BLANKI: the InventoryEndMarker after record n (records n+1 to n+8 blank,
  // n+9 the end record); an io status.
  [[nodiscard]] int blanki(std::int64_t n);
  void close() { file_.close(); }

 private:
  DirectFile file_;
};

// The eight records of one group of the sorted inventory, from record
// `first` on, each read once when it is first asked for.
class InventoryGroup {
 public:
  InventoryGroup(const InventoryFile& file, std::int64_t first) : file_(file), first_(first) {}
  std::int64_t first() const { return first_; }
  // The record of slot s (1 for octant I to 8 for P); null when it cannot
  // be read.
  const InventoryRecord* slot(int s);

 private:
  const InventoryFile& file_;
  std::int64_t first_;
  std::array<std::optional<InventoryRecord>, 8> records_;
};

}  // namespace ingest
