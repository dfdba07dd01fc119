#include "platform/text_file.hpp"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/io_status.hpp"
#include "platform/paths.hpp"
#include "platform/write_faults.hpp"

namespace ingest {

namespace fs = std::filesystem;

std::vector<std::string> split_records(std::string_view content) {
  if (!content.empty() && content.back() == '\x1a') content.remove_suffix(1);
  std::vector<std::string> records;
  size_t pos = 0;
  while (pos < content.size()) {
    size_t nl = content.find('\n', pos);
    if (nl == std::string_view::npos) {
      records.emplace_back(content.substr(pos));
      break;
    }
    std::string_view rec = content.substr(pos, nl - pos);
    if (!rec.empty() && rec.back() == '\r') rec.remove_suffix(1);
    records.emplace_back(rec);
    pos = nl + 1;
  }
  return records;
}

int TextReader::open(std::string_view system_name) {
  name_ = std::string(trim_right(system_name));
  return open_host(host_path(system_name));
}

int TextReader::open_host(const fs::path& path) {
  close();
  if (name_.empty()) name_ = path.string();
  std::error_code ec;
  auto st = fs::status(path, ec);
  if (ec || st.type() == fs::file_type::not_found) return ios::kNotFound;
  if (st.type() != fs::file_type::regular) return ios::kNotRegular;
  std::ifstream in(path, std::ios::binary);
  if (!in) return ios::kPermissionDenied;
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return ios::kReadError;
  records_ = split_records(content);
  next_ = 0;
  open_ = true;
  return ios::kOk;
}

int TextReader::read(std::string& record) {
  if (!open_) return ios::kReadError;
  if (next_ >= records_.size()) return ios::kEndOfFile;
  record = records_[next_++];
  return ios::kOk;
}

int TextReader::skip() {
  if (!open_) return ios::kReadError;
  if (next_ >= records_.size()) return ios::kEndOfFile;
  ++next_;
  return ios::kOk;
}

int TextWriter::open(std::string_view system_name, OpenMode mode) {
  name_ = std::string(trim_right(system_name));
  return open_host(host_path(system_name), mode);
}

int TextWriter::open_host(const fs::path& path, OpenMode mode) {
  close();
  if (name_.empty()) name_ = path.string();
  std::error_code ec;
  auto st = fs::status(path, ec);
  bool exists = !ec && st.type() != fs::file_type::not_found;
  if (mode == OpenMode::MustExist && !exists) return ios::kNotFound;
  if (mode == OpenMode::CreateNew && exists) return ios::kExists;
  if (exists && st.type() != fs::file_type::regular) return ios::kNotRegular;
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) return errno == EACCES ? ios::kPermissionDenied : ios::kOpenFailed;
  return ios::kOk;
}

int TextWriter::write(std::string_view record, bool line_end) {
  if (file_ == nullptr) return ios::kWriteError;
  if (injected_write_failure(name_) != 0) return ios::kWriteError;
  if (!record.empty() && std::fwrite(record.data(), 1, record.size(), file_) != record.size())
    return ios::kWriteError;
  if (line_end && std::fwrite("\r\n", 1, 2, file_) != 2) return ios::kWriteError;
  if (std::fflush(file_) != 0) return ios::kWriteError;
  return ios::kOk;
}

void TextWriter::close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}

}  // namespace ingest
