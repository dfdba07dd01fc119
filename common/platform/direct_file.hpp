#pragma once
// Direct-access files of fixed-length records counted in bytes: record n
// (1-based) lies at byte (n-1)*RECL, with 64-bit offsets and no markers.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "platform/text_file.hpp"

namespace ingest {

class DirectFile {
 public:
  DirectFile() = default;
  DirectFile(const DirectFile&) = delete;
  DirectFile& operator=(const DirectFile&) = delete;
  DirectFile(DirectFile&& other) noexcept;
  DirectFile& operator=(DirectFile&& other) noexcept;
  ~DirectFile() { close(); }

  // Opens by system name with the given record length; returns an io status.
  int open(std::string_view system_name, std::int64_t recl, OpenMode mode, bool read_only = false);
  int open_host(const std::filesystem::path& path, std::int64_t recl, OpenMode mode,
                bool read_only = false);

  // Reads record n into `out` (at most RECL bytes); a record past the end of
  // the file, or only partly in it, gives -1.
  int read(std::int64_t n, std::span<std::uint8_t> out) const;
  // Writes record n from `in` (at most RECL bytes; a shorter record is padded
  // with zero bytes up to RECL).
  int write(std::int64_t n, std::span<const std::uint8_t> in);
  // Writes the consecutive records n, n+1, ... held in `in` (a whole number
  // of RECL-byte records) with one positioned write. When that write fails,
  // the rest go record by record: `failed` gets the first record that cannot
  // be written, which is left out as write() leaves it, and no record after
  // it is written.
  int write_records(std::int64_t n, std::span<const std::uint8_t> in, std::int64_t& failed);
  // Raw reads at a byte offset, for files read as bytes.
  int read_at(std::int64_t offset, std::span<std::uint8_t> out) const;

  std::int64_t size_bytes() const;
  // The positioned writes made so far (system calls, not records).
  std::int64_t write_calls() const { return write_calls_; }
  // The open file's size and whether it still has a name in a folder (not
  // when it was removed since it was opened), from one look at the file.
  struct State {
    std::int64_t size = 0;
    bool named = false;
  };
  State state() const;
  std::int64_t recl() const { return recl_; }
  void set_recl(std::int64_t recl) { recl_ = recl; }
  bool is_open() const { return fd_ >= 0; }
  const std::string& name() const { return name_; }
  void close();

 private:
  // Writes `in` at `offset`; returns the bytes written before a failure.
  std::size_t put(std::int64_t offset, std::span<const std::uint8_t> in);
  // Writes one whole record; one that extends the file only in part is taken back.
  int put_record(std::int64_t n, std::span<const std::uint8_t> in);

  int fd_ = -1;
  std::int64_t recl_ = 0;
  std::int64_t write_calls_ = 0;
  std::string name_;
};

// A seam for the tests of the programs' ends: when set, the hook is called
// with the file's name before every record write (once for each record of
// write_records) and may throw, standing for a failure the platform does not
// expect. Unset in the programs.
void set_record_write_hook(std::function<void(const std::string& name)> hook);

}  // namespace ingest
