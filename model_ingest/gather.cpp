#include "gather.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "console/format.hpp"
#include "platform/byte_order.hpp"
#include "platform/io_status.hpp"

namespace ingest {

MessageGatherer::MessageGatherer(std::size_t buffer_bytes, bool edition_lines)
    : edition_lines_(edition_lines),
      capacity_(std::max(buffer_bytes, 2 * kRecord)),
      buffer_(2 * kRecord, ' ') {}

int MessageGatherer::read_record(std::int64_t record, std::size_t chunk) {
  // Bytes a short last record does not cover are blank, never left over
  // from an earlier record or file.
  std::uint8_t* dst = buffer_.data() + (chunk - 1) * kRecord;
  std::fill(dst, dst + kRecord, ' ');
  return input_.read(record, std::span<std::uint8_t>(dst, kRecord));
}

bool MessageGatherer::read_records(std::int64_t first, std::int64_t last, std::size_t chunk) {
  const auto count = static_cast<std::size_t>(last - first + 1);
  std::uint8_t* dst = buffer_.data() + (chunk - 1) * kRecord;
  return input_.read_at((first - 1) * static_cast<std::int64_t>(kRecord),
                        std::span<std::uint8_t>(dst, count * kRecord)) == ios::kOk;
}

void MessageGatherer::restore_window() {
  std::copy(window1_.begin(), window1_.end(), buffer_.begin());
  std::copy(window2_.begin(), window2_.end(), buffer_.begin() + kRecord);
}

std::vector<std::uint8_t> MessageGatherer::exchange_buffer(std::vector<std::uint8_t> replacement) {
  if (replacement.size() < buffer_.size()) {
    replacement.reserve(buffer_.size());
    replacement.resize(buffer_.size(), ' ');
  }
  replacement.swap(buffer_);
  // The search goes on from the copy kept of its window (restart_ is set
  // once a message is returned).
  return replacement;
}

int MessageGatherer::open(const std::string& path) {
  readable_ = false;
  const int status = input_.open(path, kRecord, OpenMode::MustExist, true);
  if (status != ios::kOk) return status;
  window_record_ = 1;
  messages_in_file_ = 0;
  end_of_data_ = false;
  restart_ = true;
  scan_pos_ = 0;
  last_chunk_ = 1;
  std::fill(buffer_.begin(), buffer_.begin() + 2 * kRecord, ' ');
  const int first = read_record(1, 1);
  readable_ = first <= ios::kOk;  // an error, not the end of the file, ends it
  if (first != ios::kOk) end_of_data_ = true;
  if (readable_ && !end_of_data_ && read_record(2, 2) != ios::kOk) end_of_data_ = true;
  std::copy_n(buffer_.begin(), kRecord, window1_.begin());
  std::copy_n(buffer_.begin() + kRecord, kRecord, window2_.begin());
  return status;
}

std::optional<GatheredMessage> MessageGatherer::next() {
  const std::size_t chunks = capacity_ / kRecord;
  if (!readable_) return std::nullopt;
  {
    // Restore the window.
    if (restart_) {
      restore_window();
      lines_.io().log.write(FreeLine());
      lines_.io().log.write(FreeLine("===== BEGIN READ ===== IGB100(").i32(last_chunk_).text(" &").i32(last_chunk_ + 1).text(
          ") COPIED TO 1 & 2"));
      restart_ = false;
    }
    for (;;) {
      // Slide the window by one record when the scan reaches its middle.
      if (scan_pos_ >= kRecord) {
        if (end_of_data_) return std::nullopt;
        ++window_record_;
        std::copy(buffer_.begin() + kRecord, buffer_.begin() + 2 * kRecord, buffer_.begin());
        lines_.io().log.write(FreeLine(" READING NEW GRIB RECORD =").i32(window_record_ + 1));
        if (read_record(window_record_ + 1, 2) != ios::kOk) end_of_data_ = true;
        std::copy_n(buffer_.begin(), kRecord, window1_.begin());
        std::copy_n(buffer_.begin() + kRecord, kRecord, window2_.begin());
        scan_pos_ -= kRecord;
      }
      // "GRIB" at p.
      ++scan_pos_;
      const std::uint8_t* at = buffer_.data() + scan_pos_ - 1;
      if (std::memcmp(at, "GRIB", 4) != 0) continue;
      const std::span<const std::uint8_t> msg(at, buffer_.data() + buffer_.size());
      // The edition.
      const int edition = static_cast<int>(octet(msg, 8));
      if (edition == 0) {
        lines_.io().con.write(FreeLine("GRIB INGESTOR DOES NOT SUPPORT GRIB EDITION 0"));
        lines_.io().log.write(FreeLine("GRIB INGESTOR DOES NOT SUPPORT GRIB EDITION 0"));
        continue;
      }
      if (edition_lines_ && (edition == 1 || edition == 2))
        lines_.io().log.write(FreeLine(edition == 1 ? "GRIB EDITION 1" : "GRIB EDITION 2"));
      // Count the message and take its length.
      ++messages_in_file_;
      const std::size_t n = edition == 2 ? octets(msg, 13, 4) : octets(msg, 5, 3);
      lines_.io().log.write(FreeLine(edition == 2 ? "===== BEGIN NEW GRIB EDITION 2 RECORD ====="
                                       : "===== BEGIN NEW GRIB EDITION 1 RECORD ====="));
      lines_.io().log.write(FreeLine("REC#,SIZE = ").i32(messages_in_file_).u32(static_cast<std::uint32_t>(n)));
      // The message counts in the run.
      ++counted_;
      // Short messages are skipped; the scan goes on inside them.
      if (n < 200) {
        lines_.io().log.write(FreeLine().u32(static_cast<std::uint32_t>(n)).text(" GRIB FIELD < 200 BYTES-NOT PROCESSED"));
        continue;
      }
      // A message whose last chunks would lie beyond the buffer cannot be held.
      const std::uint64_t e_end = static_cast<std::uint64_t>(scan_pos_) + n - 1;
      const std::uint64_t k = e_end / kRecord;
      if (k + 1 > chunks) {
        lines_.io().log.write(FreeLine().u32(static_cast<std::uint32_t>(n)).text(" GRIB FIELD LARGER THAN MESSAGE BUFFER-NOT PROCESSED"));
        continue;
      }
      // Gather the message's last two chunks.
      const std::int64_t q = window_record_ + static_cast<std::int64_t>(k) - 1;
      lines_.io().log.write(FreeLine(" NBYTES,IRDRC7,IRDREC=").u32(static_cast<std::uint32_t>(n)).i32(static_cast<std::int64_t>(k)).i32(q));
      const bool flag_before = end_of_data_;
      // The buffer grows to the largest message met, within its capacity,
      // and no further: every message read ahead holds one.
      if (buffer_.size() < (k + 1) * kRecord) {
        buffer_.reserve((k + 1) * kRecord);
        buffer_.resize((k + 1) * kRecord, ' ');
      }
      if (read_record(q, k) != ios::kOk) {
        end_of_data_ = true;
        std::fill(buffer_.begin() + static_cast<std::ptrdiff_t>(k * kRecord),
                  buffer_.begin() + static_cast<std::ptrdiff_t>((k + 1) * kRecord), ' ');
      } else if (read_record(q + 1, k + 1) != ios::kOk) {
        end_of_data_ = true;
      }
      // The end check.
      const std::uint8_t* last = buffer_.data() + e_end - 4;
      if (std::memcmp(last, "7777", 4) != 0) {
        lines_.io().log.write(FreeLine(" ****ERROR LAST CHARACTERS OF MESSAGE NOT  7777"));
        ++errors_;
        // The window is scanned on from the "G"; the end of the file is only
        // taken from reads of the window itself, so the messages after a
        // message with a false length are still found.
        end_of_data_ = flag_before;
        restore_window();
        continue;
      }
      // Complete the message; its last two chunks are the next window.
      const std::int64_t r_old = window_record_;
      std::copy_n(buffer_.begin() + static_cast<std::ptrdiff_t>((k - 1) * kRecord), kRecord, window1_.begin());
      std::copy_n(buffer_.begin() + static_cast<std::ptrdiff_t>(k * kRecord), kRecord, window2_.begin());
      window_record_ = q;
      const std::size_t p = scan_pos_;
      scan_pos_ = 0;
      last_chunk_ = static_cast<std::int64_t>(k);
      lines_.io().log.write(FreeLine(" IRDST/IRDEND/IGRBZZ=").i32(r_old + 2).i32(q - 1).i32(3));
      end_of_data_ = false;
      // The body is read in one read; record by record only when that read
      // fails, so that the record at fault is named.
      if (q - 1 >= r_old + 2 && read_records(r_old + 2, q - 1, 3)) {
        restart_ = true;
        return GatheredMessage{std::span<const std::uint8_t>(buffer_.data() + p - 1, n), edition, r_old, p, take_lines()};
      }
      for (std::int64_t rec = r_old + 2, chunk = 3; rec <= q - 1; ++rec, ++chunk) {
        if (read_record(rec, static_cast<std::size_t>(chunk)) != ios::kOk) {
          lines_.io().log.write(FreeLine(" ****ERROR READING RECORD").i32(rec).text(" INTO").i32(chunk));
          end_of_data_ = true;
          lines_.io().con.write(FreeLine(" GRIB FILE TOO SHORT - STARTING NEW DATA FILE"));
          lines_.io().log.write(FreeLine(" GRIB FILE TOO SHORT - STARTING NEW DATA FILE"));
          return std::nullopt;
        }
      }
      // The message lies whole in bytes p to e_end; the search
      // starts again from the restored window.
      restart_ = true;
      return GatheredMessage{std::span<const std::uint8_t>(buffer_.data() + p - 1, n), edition, r_old, p, take_lines()};
    }
  }
}

}  // namespace ingest
