#include "console/sinks.hpp"

#include "console/format.hpp"

namespace ingest {

void RecordSink::write(const FreeLine& line) { write(line.str(), true); }

ConsoleSink::ConsoleSink(std::FILE* out, bool carriage_control)
    : out_(out), interpret_(carriage_control) {}

void ConsoleSink::write(std::string_view record, bool line_end) {
  if (!interpret_) {
    std::fwrite(record.data(), 1, record.size(), out_);
    if (line_end) std::fputs("\r\n", out_);
    if (!hold_) std::fflush(out_);
    return;
  }
  char control = record.empty() ? ' ' : record.front();
  std::string_view body = record.empty() ? record : record.substr(1);
  switch (control) {
    case '+':
      std::fputc('\r', out_);
      break;
    case '0':
      if (!at_line_start_) std::fputc('\n', out_);
      std::fputc('\n', out_);
      break;
    case '1':
      if (!at_line_start_) std::fputc('\n', out_);
      std::fputc('\f', out_);
      break;
    default:
      if (!at_line_start_) std::fputc('\n', out_);
      break;
  }
  std::fwrite(body.data(), 1, body.size(), out_);
  if (line_end) std::fputc('\n', out_);
  at_line_start_ = line_end;
  if (!hold_) std::fflush(out_);
}

void ConsoleSink::runtime_line(std::string_view text) {
  if (interpret_ && !at_line_start_) std::fputc('\n', out_);
  std::fwrite(text.data(), 1, text.size(), out_);
  std::fputs(interpret_ ? "\n" : "\r\n", out_);
  at_line_start_ = true;
  std::fflush(out_);
}

int LogSink::open(std::string_view system_name) {
  flush();
  return file_.open(system_name, OpenMode::OpenOrCreate);
}

void LogSink::write(std::string_view record, bool line_end) {
  if (!file_.is_open()) return;
  if (hold_ == 0) {
    (void)file_.write(record, line_end);
    return;
  }
  held_.append(record);
  if (line_end) held_ += "\r\n";
  if (held_.size() >= hold_) flush();
}

void LogSink::flush() {
  if (held_.empty()) return;
  if (file_.is_open()) (void)file_.write(held_, false);
  held_.clear();
}

void CaptureSink::write(std::string_view record, bool line_end) {
  bytes_.append(record);
  if (line_end) bytes_ += "\r\n";
}

std::vector<std::string> CaptureSink::lines() const {
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos < bytes_.size()) {
    size_t end = bytes_.find("\r\n", pos);
    if (end == std::string::npos) {
      out.push_back(bytes_.substr(pos));
      break;
    }
    out.push_back(bytes_.substr(pos, end - pos));
    pos = end + 2;
  }
  return out;
}

void DeferredLines::replay(Io to) {
  for (const Record& r : records_) (r.to_log ? to.log : to.con).write(r.text, r.line_end);
  records_.clear();
}

}  // namespace ingest
