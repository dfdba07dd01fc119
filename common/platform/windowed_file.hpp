#pragma once
// A regular file read through one window of bounded size, for a scan from
// its start to its end that never holds the whole file. Bytes are asked for
// by their place in the file (0-based); the window moves forward over the
// file as they are asked for, keeping the bytes it already holds from the
// new start on, and reads the rest of the window after them.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace ingest {

class WindowedFile {
 public:
  // `window`: the window's size in bytes (at least 16).
  explicit WindowedFile(std::size_t window);
  WindowedFile(const WindowedFile&) = delete;
  WindowedFile& operator=(const WindowedFile&) = delete;
  ~WindowedFile() { close(); }

  // Opens a regular file for reading; returns an io status (kNotFound,
  // kNotRegular for folders, FIFOs and devices, which are never opened,
  // kPermissionDenied, kOpenFailed). Its size is taken now.
  [[nodiscard]] int open(const std::filesystem::path& path);
  void close();

  // The bytes the file holds: its size when opened, cut where a read
  // failed (as a whole read ends at its first failure).
  std::int64_t size() const { return size_; }

  // The first place at or after `from` where `pattern` (at most 16 bytes)
  // starts, whether or not it lies across the ends of windows; none when no
  // later place holds it. Bytes before `from` may leave the window.
  std::optional<std::int64_t> find(std::string_view pattern, std::int64_t from);

  // Bytes from..from+count-1, as far as the file holds them (fewer, or none,
  // at its end). They stay valid until the next call. The window moves to
  // start at `from` when they are not all in it (bytes before `from` may
  // leave it); more than a window is read apart, the window left as it is.
  std::span<const std::uint8_t> bytes(std::int64_t from, std::int64_t count);

  // The same, read apart when they are not all in the window, which stays
  // where it is: a look ahead that does not lose the bytes between.
  std::span<const std::uint8_t> peek(std::int64_t from, std::int64_t count);

  // Bytes read from the file so far, for tests of the windows.
  std::int64_t bytes_read() const { return bytes_read_; }

 private:
  // Moves the window to start at `from` and fills it as far as the file goes.
  void load(std::int64_t from);
  // Reads file bytes from `offset` into `out`; the count read. A failed read
  // cuts the file's size where it failed.
  std::size_t read(std::int64_t offset, std::span<std::uint8_t> out);
  // Bytes from..from+count-1 clipped to the file, read into the side buffer.
  std::span<const std::uint8_t> apart(std::int64_t from, std::int64_t count);
  bool holds(std::int64_t from, std::int64_t count) const {
    return from >= base_ && from + count <= base_ + static_cast<std::int64_t>(have_);
  }

  std::size_t window_size_;
  int fd_ = -1;
  std::int64_t size_ = 0;
  std::vector<std::uint8_t> window_;  // a window at most
  std::int64_t base_ = 0;        // the file place of the window's first byte
  std::size_t have_ = 0;         // bytes the window holds
  std::vector<std::uint8_t> side_;  // bytes read apart
  std::int64_t bytes_read_ = 0;
};

}  // namespace ingest
