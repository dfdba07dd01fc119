#include "platform/direct_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <system_error>
#include <vector>

#include "platform/io_status.hpp"
#include "platform/paths.hpp"
#include "platform/write_faults.hpp"

namespace ingest {

namespace fs = std::filesystem;

namespace {
std::function<void(const std::string&)>& record_write_hook() {
  static std::function<void(const std::string&)> hook;
  return hook;
}
}  // namespace

void set_record_write_hook(std::function<void(const std::string& name)> hook) {
  record_write_hook() = std::move(hook);
}

DirectFile::DirectFile(DirectFile&& other) noexcept
    : fd_(other.fd_), recl_(other.recl_), write_calls_(other.write_calls_), name_(std::move(other.name_)) {
  other.fd_ = -1;
}

DirectFile& DirectFile::operator=(DirectFile&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.fd_;
    recl_ = other.recl_;
    write_calls_ = other.write_calls_;
    name_ = std::move(other.name_);
    other.fd_ = -1;
  }
  return *this;
}

int DirectFile::open(std::string_view system_name, std::int64_t recl, OpenMode mode,
                     bool read_only) {
  int st = open_host(host_path(system_name), recl, mode, read_only);
  name_ = std::string(trim_right(system_name));
  return st;
}

int DirectFile::open_host(const fs::path& path, std::int64_t recl, OpenMode mode,
                          bool read_only) {
  close();
  name_ = path.string();
  recl_ = recl;
  std::error_code ec;
  auto st = fs::status(path, ec);
  bool exists = !ec && st.type() != fs::file_type::not_found;
  if (mode == OpenMode::MustExist && !exists) return ios::kNotFound;
  if (mode == OpenMode::CreateNew && exists) return ios::kExists;
  if (exists && st.type() != fs::file_type::regular) return ios::kNotRegular;
  int flags = read_only ? O_RDONLY : O_RDWR;
  if (!read_only && mode != OpenMode::MustExist) flags |= O_CREAT;
  if (mode == OpenMode::CreateNew) flags |= O_EXCL;
  fd_ = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    if (errno == EACCES) return ios::kPermissionDenied;
    if (errno == EEXIST) return ios::kExists;
    if (errno == ENOENT) return ios::kNotFound;
    return ios::kOpenFailed;
  }
  return ios::kOk;
}

int DirectFile::read_at(std::int64_t offset, std::span<std::uint8_t> out) const {
  if (fd_ < 0 || offset < 0) return ios::kReadError;
  size_t done = 0;
  while (done < out.size()) {
    ssize_t got = ::pread(fd_, out.data() + done, out.size() - done,
                          static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
    if (got < 0) {
      if (errno == EINTR) continue;
      return ios::kReadError;
    }
    if (got == 0) return ios::kEndOfFile;
    done += static_cast<size_t>(got);
  }
  return ios::kOk;
}

int DirectFile::read(std::int64_t n, std::span<std::uint8_t> out) const {
  if (n < 1 || recl_ <= 0) return ios::kReadError;
  if (static_cast<std::int64_t>(out.size()) > recl_) out = out.first(static_cast<size_t>(recl_));
  return read_at((n - 1) * recl_, out);
}

std::size_t DirectFile::put(std::int64_t offset, std::span<const std::uint8_t> in) {
  size_t done = 0;
  while (done < in.size()) {
    if (const int injected = injected_write_failure(name_); injected != 0) {
      errno = injected;
      break;
    }
    ++write_calls_;
    ssize_t put = ::pwrite(fd_, in.data() + done, in.size() - done,
                           static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
    if (put < 0) {
      if (errno == EINTR) continue;
      break;
    }
    done += static_cast<size_t>(put);
  }
  return done;
}

int DirectFile::put_record(std::int64_t n, std::span<const std::uint8_t> in) {
  const std::int64_t offset = (n - 1) * recl_;
  if (put(offset, in) == in.size()) return ios::kOk;
  // A record that extended the file only in part is taken back, so the
  // file stays a whole number of records (a full file system).
  struct stat sb {};
  if (::fstat(fd_, &sb) == 0 && sb.st_size > offset && sb.st_size < offset + recl_)
    (void)::ftruncate(fd_, static_cast<off_t>(offset));
  return ios::kWriteError;
}

int DirectFile::write(std::int64_t n, std::span<const std::uint8_t> in) {
  if (fd_ < 0 || n < 1 || recl_ <= 0) return ios::kWriteError;
  if (record_write_hook()) record_write_hook()(name_);
  std::vector<std::uint8_t> padded;
  if (static_cast<std::int64_t>(in.size()) != recl_) {
    padded.assign(static_cast<size_t>(recl_), 0);
    size_t take = std::min(in.size(), padded.size());
    std::copy_n(in.begin(), take, padded.begin());
    in = padded;
  }
  return put_record(n, in);
}

int DirectFile::write_records(std::int64_t n, std::span<const std::uint8_t> in, std::int64_t& failed) {
  failed = n;
  if (fd_ < 0 || n < 1 || recl_ <= 0 || static_cast<std::int64_t>(in.size()) % recl_ != 0) return ios::kWriteError;
  const std::size_t recl = static_cast<std::size_t>(recl_);
  std::size_t count = in.size() / recl;
  // The hook sees every record; when it throws at one, the records before
  // it are written first, as record by record they would have been.
  std::exception_ptr thrown;
  if (record_write_hook()) {
    for (std::size_t i = 0; i < count; ++i) {
      try {
        record_write_hook()(name_);
      } catch (...) {
        thrown = std::current_exception();
        count = i;
        break;
      }
    }
  }
  const std::size_t done = put((n - 1) * recl_, in.first(count * recl));
  // After a failure, from the first record not written whole on, one record
  // at a time: the first that cannot be written is the one named, and is
  // left out as a single record write leaves it.
  for (std::size_t i = done / recl; i < count && done < count * recl; ++i) {
    const std::int64_t r = n + static_cast<std::int64_t>(i);
    if (put_record(r, in.subspan(i * recl, recl)) != ios::kOk) {
      failed = r;
      return ios::kWriteError;
    }
  }
  if (thrown) std::rethrow_exception(thrown);
  return ios::kOk;
}

std::int64_t DirectFile::size_bytes() const {
  if (fd_ < 0) return 0;
  struct stat sb {};
  if (::fstat(fd_, &sb) != 0) return 0;
  return static_cast<std::int64_t>(sb.st_size);
}

DirectFile::State DirectFile::state() const {
  struct stat sb {};
  if (fd_ < 0 || ::fstat(fd_, &sb) != 0) return {};
  return {static_cast<std::int64_t>(sb.st_size), sb.st_nlink > 0};
}

void DirectFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace ingest
