#pragma once
// Gathering: the scan of one input file with a 200-byte window sliding over
// 100-byte records, each GRIB message gathered whole into the message
// buffer and its closing "7777" checked.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <string>
#include <vector>

#include "console/sinks.hpp"
#include "platform/direct_file.hpp"

namespace ingest {

// A message gathered whole: its bytes (valid until the next message is
// gathered), its edition, its place in the file, and the lines the search
// wrote up to it, for the driver to write in their turn.
struct GatheredMessage {
  std::span<const std::uint8_t> bytes;
  int edition = 0;
  std::int64_t record = 0;   // the 100-byte record of the window's first half when it was found
  std::size_t position = 0;  // its first byte in the window (1-based)
  DeferredLines lines;
};

class MessageGatherer {
 public:
  static constexpr std::size_t kRecord = 100;

  // `buffer_bytes`: the capacity of the message buffer, which holds the
  // largest message met; `edition_lines`: "GRIB EDITION n" log lines.
  // The gatherer writes nothing itself: its lines go with the message
  // gathered, or are taken with take_lines() when there is none.
  MessageGatherer(std::size_t buffer_bytes, bool edition_lines);

  // Opens a file of the input folder and reads its first two records;
  // returns the io status of the open.
  [[nodiscard]] int open(const std::string& path);
  // Whether the file could be read at all (an error, not the end of the
  // file, on its first record ends it).
  bool readable() const { return readable_; }
  // The next whole message of the file, with the lines written on the way;
  // none at its end.
  std::optional<GatheredMessage> next();
  // The lines written since the last message returned (those of a search
  // that found none).
  DeferredLines take_lines() { return std::exchange(lines_, DeferredLines{}); }
  void close() { input_.close(); }
  // Hands over the buffer holding the message returned last (its bytes stay
  // where they are) and takes `replacement` in its place, whatever it holds:
  // every byte the search reads afterwards is read again first.
  std::vector<std::uint8_t> exchange_buffer(std::vector<std::uint8_t> replacement);

  // Messages counted and messages refused for their closing bytes since the
  // last call, for the run's totals.
  std::int32_t take_counted() { return std::exchange(counted_, 0); }
  std::int32_t take_errors() { return std::exchange(errors_, 0); }

 private:
  int read_record(std::int64_t record, std::size_t chunk);
  // Records first..last into chunks from `chunk` on in one read; false
  // when any of them is not whole in the file.
  bool read_records(std::int64_t first, std::int64_t last, std::size_t chunk);
  void restore_window();

  bool edition_lines_;
  DeferredLines lines_;
  std::size_t capacity_;              // the largest message buffer, in bytes
  std::vector<std::uint8_t> buffer_;  // bytes 1-200 are the search window, viewed as 100-byte chunks
  std::array<std::uint8_t, kRecord> window1_{};
  std::array<std::uint8_t, kRecord> window2_{};
  DirectFile input_;
  bool readable_ = false;
  bool restart_ = true;             // the window is restored before the search goes on
  std::int64_t window_record_ = 1;  // r: the record in the first half of the window
  std::size_t scan_pos_ = 0;        // p: 0 before the first byte
  bool end_of_data_ = false;
  std::int32_t messages_in_file_ = 0;
  std::int64_t last_chunk_ = 1;     // k of the message gathered last
  std::int32_t counted_ = 0;
  std::int32_t errors_ = 0;
};

}  // namespace ingest
