#pragma once
// Where console and log records go. Library code writes records to sinks it
// is handed; only a program's main decides what the sinks are.

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/text_file.hpp"

namespace ingest {

class FreeLine;

class RecordSink {
 public:
  virtual ~RecordSink() = default;
  // One record; line_end false leaves it unfinished (the next record goes on
  // from where it stopped).
  virtual void write(std::string_view record, bool line_end = true) = 0;
  void write(const FreeLine& line);
  // Passes on every record the sink holds back (most sinks hold none).
  virtual void flush() {}
};

// Standard output. On a terminal, when `carriage_control` is set, the first
// character of each record is the run-time's carriage control and is not
// shown (" " new line, "0" blank line first, "1" new page, "+" overwrite).
// Redirected output, and a console without carriage control, keep every
// character and end records in CR LF.
//
// By default each record is passed on at once. With hold_records() they stay
// in the stream's buffer until flush(): the program flushes wherever the
// console must be up to date (after each field, before it pauses or waits,
// at its end). Lines of the run-time itself are passed on at once.
class ConsoleSink : public RecordSink {
 public:
  ConsoleSink(std::FILE* out, bool carriage_control);
  void write(std::string_view record, bool line_end = true) override;
  using RecordSink::write;
  // Raw text of the run-time itself (stop messages), followed by a line end.
  void runtime_line(std::string_view text);
  void hold_records() { hold_ = true; }
  void flush() override { std::fflush(out_); }

 private:
  std::FILE* out_;
  bool interpret_;
  bool hold_ = false;
  bool at_line_start_ = true;
};

// The program log: a text file written from its start. A log that cannot be
// opened swallows its records (the run goes on).
//
// By default each record is written to the file at once. With hold_up_to(n)
// records are kept and written together once n bytes are held, and by
// flush(): the program flushes wherever the file must be complete (before
// it pauses or waits, before it stops). Closing and destruction flush too.
class LogSink : public RecordSink {
 public:
  LogSink() = default;
  LogSink(const LogSink&) = delete;
  LogSink& operator=(const LogSink&) = delete;
  ~LogSink() override { flush(); }

  int open(std::string_view system_name);
  void hold_up_to(std::size_t bytes) { hold_ = bytes; }
  void write(std::string_view record, bool line_end = true) override;
  using RecordSink::write;
  void flush() override;
  void close() {
    flush();
    file_.close();
  }

 private:
  TextWriter file_;
  std::size_t hold_ = 0;
  std::string held_;
};

// A sink that keeps what it was given, as redirected output would hold it.
class CaptureSink : public RecordSink {
 public:
  void write(std::string_view record, bool line_end = true) override;
  using RecordSink::write;
  // The bytes, records ending in CR LF.
  const std::string& bytes() const { return bytes_; }
  // Finished records, without line ends; an unfinished record is joined with
  // what follows it.
  std::vector<std::string> lines() const;
  void clear() { bytes_.clear(); }

 private:
  std::string bytes_;
};

// A sink that hands every record to two others, first to `first`.
class TeeSink : public RecordSink {
 public:
  TeeSink(RecordSink& first, RecordSink& second) : first_(first), second_(second) {}
  void write(std::string_view record, bool line_end = true) override {
    first_.write(record, line_end);
    second_.write(record, line_end);
  }
  using RecordSink::write;
  void flush() override {
    first_.flush();
    second_.flush();
  }

 private:
  RecordSink& first_;
  RecordSink& second_;
};

// A sink that drops everything.
class NullSink : public RecordSink {
 public:
  void write(std::string_view, bool = true) override {}
  using RecordSink::write;
};

// The two sinks a routine reports to.
struct Io {
  RecordSink& con;
  RecordSink& log;
};

// The console and log records of a stage kept in their order, to be written
// later: a stage can run ahead of the output and its lines still come in the
// order of the fields.
class DeferredLines {
 public:
  DeferredLines() = default;
  DeferredLines(const DeferredLines&) = delete;
  DeferredLines& operator=(const DeferredLines&) = delete;
  // The records move; each object's sides write into its own records.
  DeferredLines(DeferredLines&& other) noexcept : records_(std::exchange(other.records_, {})) {}
  DeferredLines& operator=(DeferredLines&& other) noexcept {
    records_ = std::exchange(other.records_, {});
    return *this;
  }

  Io io() { return Io{con_, log_}; }
  // Writes the records kept, in order, and forgets them.
  void replay(Io to);

 private:
  struct Record {
    bool to_log;
    std::string text;
    bool line_end;
  };
  class Side : public RecordSink {
   public:
    Side(std::vector<Record>& records, bool to_log) : records_(records), to_log_(to_log) {}
    void write(std::string_view record, bool line_end = true) override {
      records_.push_back({to_log_, std::string(record), line_end});
    }
    using RecordSink::write;

   private:
    std::vector<Record>& records_;
    bool to_log_;
  };
  std::vector<Record> records_;
  Side con_{records_, false};
  Side log_{records_, true};
};

}  // namespace ingest
