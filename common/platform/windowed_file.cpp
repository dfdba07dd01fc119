#include "platform/windowed_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/io_status.hpp"

namespace ingest {

namespace fs = std::filesystem;

namespace {
constexpr std::size_t kLeastWindow = 16;
}  // namespace

WindowedFile::WindowedFile(std::size_t window) : window_size_(std::max(window, kLeastWindow)) {}

int WindowedFile::open(const fs::path& path) {
  close();
  std::error_code ec;
  const auto st = fs::status(path, ec);
  if (ec || st.type() == fs::file_type::not_found) return ios::kNotFound;
  if (st.type() != fs::file_type::regular) return ios::kNotRegular;
  // Not blocking: a name that became a FIFO since it was looked at is not waited on.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno == EACCES ? ios::kPermissionDenied : ios::kOpenFailed;
  struct stat sb {};
  if (::fstat(fd, &sb) != 0 || !S_ISREG(sb.st_mode)) {
    ::close(fd);
    return ios::kNotRegular;
  }
  fd_ = fd;
  size_ = static_cast<std::int64_t>(sb.st_size);
  // The window grows to its full size, no further than the files need.
  const auto need = static_cast<std::size_t>(
      std::clamp<std::int64_t>(size_, kLeastWindow, static_cast<std::int64_t>(window_size_)));
  if (window_.size() < need) window_.resize(need);
  return ios::kOk;
}

void WindowedFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  size_ = 0;
  base_ = 0;
  have_ = 0;
}

std::size_t WindowedFile::read(std::int64_t offset, std::span<std::uint8_t> out) {
  std::size_t done = 0;
  while (fd_ >= 0 && done < out.size()) {
    const ssize_t got = ::pread(fd_, out.data() + done, out.size() - done,
                                static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  bytes_read_ += static_cast<std::int64_t>(done);
  // The file ends where a read stops short, as a whole read would end there.
  if (done < out.size()) size_ = std::min(size_, offset + static_cast<std::int64_t>(done));
  return done;
}

void WindowedFile::load(std::int64_t from) {
  if (from >= base_ && from < base_ + static_cast<std::int64_t>(have_)) {
    const auto kept_from = static_cast<std::size_t>(from - base_);
    std::memmove(window_.data(), window_.data() + kept_from, have_ - kept_from);
    have_ -= kept_from;
  } else {
    have_ = 0;
  }
  base_ = from;
  const std::int64_t next = base_ + static_cast<std::int64_t>(have_);
  if (next >= size_) return;
  const auto want = static_cast<std::size_t>(
      std::min<std::int64_t>(static_cast<std::int64_t>(window_.size() - have_), size_ - next));
  have_ += read(next, std::span<std::uint8_t>(window_).subspan(have_, want));
}

std::optional<std::int64_t> WindowedFile::find(std::string_view pattern, std::int64_t from) {
  const auto m = static_cast<std::int64_t>(pattern.size());
  if (m == 0 || pattern.size() > kLeastWindow) return std::nullopt;
  std::int64_t pos = std::max<std::int64_t>(from, 0);
  for (;;) {
    if (pos + m > size_) return std::nullopt;
    if (!holds(pos, m)) {
      load(pos);
      if (!holds(pos, m)) return std::nullopt;  // the file was cut short
    }
    const std::string_view text(reinterpret_cast<const char*>(window_.data()), have_);
    const std::size_t k = text.find(pattern, static_cast<std::size_t>(pos - base_));
    if (k != std::string_view::npos) return base_ + static_cast<std::int64_t>(k);
    // None starts before the window's last m-1 bytes; a start among them
    // runs on into the next window.
    pos = base_ + static_cast<std::int64_t>(have_) - (m - 1);
    load(pos);
  }
}

std::span<const std::uint8_t> WindowedFile::bytes(std::int64_t from, std::int64_t count) {
  if (from < 0 || from >= size_ || count <= 0) return {};
  count = std::min(count, size_ - from);
  if (holds(from, count)) return std::span<const std::uint8_t>(window_).subspan(static_cast<std::size_t>(from - base_),
                                                                                static_cast<std::size_t>(count));
  if (count > static_cast<std::int64_t>(window_.size())) return apart(from, count);
  load(from);
  return std::span<const std::uint8_t>(window_).first(std::min(static_cast<std::size_t>(count), have_));
}

std::span<const std::uint8_t> WindowedFile::peek(std::int64_t from, std::int64_t count) {
  if (from < 0 || from >= size_ || count <= 0) return {};
  count = std::min(count, size_ - from);
  if (holds(from, count)) return std::span<const std::uint8_t>(window_).subspan(static_cast<std::size_t>(from - base_),
                                                                                static_cast<std::size_t>(count));
  return apart(from, count);
}

std::span<const std::uint8_t> WindowedFile::apart(std::int64_t from, std::int64_t count) {
  side_.resize(static_cast<std::size_t>(count));
  return std::span<const std::uint8_t>(side_).first(read(from, side_));
}

}  // namespace ingest
