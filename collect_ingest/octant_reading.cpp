// Reading an octant's message again where the inventory pass found it: the
// file by its path (kept open from one message to the next), the message at
// its recorded offset, framed by its own length octets.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <span>
#include <utility>

#include "console/format.hpp"
#include "octant_stages.hpp"
#include "platform/byte_order.hpp"
#include "platform/direct_file.hpp"
#include "platform/folder_listing.hpp"
#include "platform/io_status.hpp"
#include "platform/paths.hpp"

namespace ingest {

namespace {

constexpr std::int32_t kShortMessage = 1000;
// The first read at the offset takes the whole of an octant's message of
// usual size; a longer message is read again whole once its length is known.
constexpr std::int64_t kFirstRead = 8192;

// Bytes from..from+count-1 (0-based) of `file`, which is `size` bytes long:
// those outside the file, and those a failed read leaves, are 0.
std::vector<std::uint8_t> file_bytes(const DirectFile& file, std::int64_t size, std::int64_t from, std::int64_t count) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max<std::int64_t>(count, 0)), 0);
  const std::int64_t first = std::max<std::int64_t>(from, 0);
  const std::int64_t end = std::min(from + count, size);
  if (first < end)
    (void)file.read_at(first, std::span<std::uint8_t>(bytes).subspan(static_cast<std::size_t>(first - from),
                                                                       static_cast<std::size_t>(end - first)));
  return bytes;
}

// The octant file `record` names: the one kept open since an earlier
// message of it while it keeps its name, else looked for and opened by its
// path (and kept when the listing finds it). Null when it cannot be opened.
struct OpenedFile {
  const DirectFile* file = nullptr;
  std::int64_t size = 0;
  DirectFile unkept;  // a file opened that the listing does not show
};
void open_octant_file(const InventoryRecord& record, OctantFiles& files, OpenedFile& opened, StageReport& report) {
  const std::string path(record.trimmed_path());
  opened.file = files.find(path, opened.size);
  if (opened.file != nullptr) {
    report.log.write("     " + record.path.substr(0, 60));
    return;
  }
  const std::filesystem::path host = host_path(path);
  FolderEntry entry;
  const bool listed = entry_of(host, entry);
  if (!listed) report.con.write(FreeLine("Invalid file or path name"));
  report.log.write("     " + record.path.substr(0, 60));
  DirectFile file;
  if (file.open_host(host, 1, OpenMode::MustExist, true) != ios::kOk) return;
  opened.size = file.size_bytes();
  if (listed) {
    opened.file = &files.keep(path, std::move(file));
  } else {
    opened.unkept = std::move(file);
    opened.file = &opened.unkept;
  }
}

bool grib_at(std::span<const std::uint8_t> head) {
  return octet(head, 1) == 'G' && octet(head, 2) == 'R' && octet(head, 3) == 'I' && octet(head, 4) == 'B';
}

}  // namespace

void refuse_as_read_error(StageReport& report) {
  ++report.errors;
  report.both(FreeLine("   *** ERROR READING GRIB MESSAGE - FIELD SKIPPED"));
}

std::optional<RecordedMessage> read_recorded_message(const InventoryRecord& record, OctantPlace place,
                                                     OctantFiles& files, LoopCounts& counts, StageReport& report) {
  const std::int32_t istrec = record.message_number();
  const std::int32_t istbyt = record.byte_offset();
  const std::int32_t ilngth = record.length() + 3;
  const std::int32_t start = istrec > 1 ? std::max(1, istbyt - 50) : istbyt;
  report.log.write(FreeLine());
  report.log.write(" OCTET LOOP" + fmt_int(place.group, 6) + fmt_int(place.slot, 6) + " " + record.path);
  report.log.write(FreeLine(" ISTREC,ISTBYT,ILNGTH=").i32(istrec).i32(start).i32(ilngth));

  const std::string name = record.file_name();
  OpenedFile opened;
  open_octant_file(record, files, opened, report);
  if (opened.file == nullptr) {
    ++counts.missing_files;
    report.log.write("     *** GRIB DATA NOT PROCESSED - MISSING: " + name.substr(0, 20));
    return std::nullopt;
  }
  report.log.write("     NEW GRIB DATA FILE OPENED: " + name.substr(0, 30));
  const DirectFile& file = *opened.file;
  const std::int64_t size = opened.size;

  // The message is the one recorded at its offset: a "GRIB" met before it
  // belongs to another message, and none is looked for past it.
  RecordedMessage m;
  const std::int64_t p = istbyt;  // its "G", from 1
  std::vector<std::uint8_t> head;
  if (p >= 1) head = file_bytes(file, size, p - 1, kFirstRead);
  if (p >= 1 && p + 3 <= size && grib_at(head)) {
    m.edition = p + 7 <= size ? static_cast<int>(octet(head, 8)) : 1;
    if (m.edition == 0) {
      report.both(FreeLine("GRIB INGESTOR DOES NOT SUPPORT GRIB EDITION 0"));
    } else {
      report.log.write(FreeLine());
      if (m.edition == 2) {
        const std::uint64_t total = octets(head, 9, 8);
        m.length = total < (1ull << 31) ? static_cast<std::int64_t>(total) : -1;
        report.log.write(FreeLine("===== BEGIN NEW GRIB EDITION 2 RECORD ====="));
      } else {
        m.edition = 1;
        m.length = static_cast<std::int64_t>(octets(head, 5, 3));
        report.log.write(FreeLine("===== BEGIN NEW GRIB EDITION 1 RECORD ====="));
      }
    }
  }
  if (m.edition != 0) {
    ++counts.messages_found;
    counts.label_counter += 2;
    report.log.write(FreeLine("REC#,SIZE = ").i32(counts.messages_found).i32(m.length));
    const std::int64_t held = std::clamp<std::int64_t>(m.length, 0, size - (p - 1));
    if (held <= kFirstRead) {
      head.resize(static_cast<std::size_t>(held));
      m.bytes = std::move(head);
    } else {
      m.bytes = file_bytes(file, size, p - 1, held);
    }
    // Its last four octets; those of a message shorter than four octets
    // lie partly before it.
    const std::int64_t end = p - 1 + std::max<std::int64_t>(m.length, 0);
    const std::uint64_t last4 = m.length >= 4 ? octets(m.bytes, static_cast<std::size_t>(m.length - 3), 4)
                                              : octets(file_bytes(file, size, end - 4, 4), 1, 4);
    if (last4 != 0x37373737u) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "%8X", static_cast<unsigned>(last4));
      report.log.write("     *** LAST 4 CHRS OF" + fmt_int(m.length, 5) + ", BYTE GRIB MESSAGE=" + hex);
    }
  } else {
    counts.label_counter += 1;
    m.length = 0;
  }
  if (m.length < kShortMessage) {
    report.both(FreeLine(" **** GRIB MESSAGE NOT PROCESSED  <1000 BYTES"));
    refuse_as_read_error(report);
    return std::nullopt;
  }
  // Anything but the message the inventory recorded is not this field.
  if (m.length != record.length()) {
    refuse_as_read_error(report);
    return std::nullopt;
  }
  return m;
}

}  // namespace ingest
