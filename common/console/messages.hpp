#pragma once
// Console services shared by the programs: line blanking, catalogue messages
// with a pause or a prompt, read-error reports, the key wait and the timed
// wait on the wall clock. Everything here writes to the console only.

#include <string>
#include <string_view>

#include "console/sinks.hpp"
#include "platform/clock.hpp"
#include "platform/direct_file.hpp"

namespace ingest {

class MessageServices {
 public:
  static constexpr int kRecordLength = 78;
  static constexpr int kCloseCatalogue = 999;

  MessageServices(RecordSink& console, Clock& clock) : con_(console), clock_(clock) {}

  // A sink (the log) whose held records are passed on before every pause
  // and key wait, so that it is complete while the program waits; the
  // console's are passed on then too.
  void flush_before_waits(RecordSink& sink) { flushed_before_waits_ = &sink; }

  // Fills `text` (its size is the caller's buffer length) with catalogue
  // message `msgno`; 999 closes the catalogue and leaves `text` unchanged.
  void getmsg(int msgno, std::string& text);
  // Shows message `msgno` (none when 0 or less) followed by `text`, then
  // pauses, prompts or returns as `mode` says.
  void wtnmbmsg(int msgno, std::string_view text, int line, int mode);
  // Reports a read error of a data file; ios -1 means the file ended.
  void rderr(std::string_view caller, std::string_view fname, int ios);
  // Blanks console line `line` (79 blanks, no line end).
  void blnmbln(int line);
  // The console row hook: no effect on any output.
  void cunmbln(int row) { (void)row; }
  // The key wait: returns at once, leaving `key` unchanged.
  void getchara(std::string& key) {
    (void)key;
    flush_waiting_sink();
  }
  // Waits |n| seconds on the wall clock; n >= 0 shows a countdown line at
  // each tick. A stop signal recorded before or during the wait ends it at
  // once with SignalStop (console/stop.hpp).
  void twait(int n);

 private:
  void flush_waiting_sink() {
    if (flushed_before_waits_ != nullptr) flushed_before_waits_->flush();
    con_.flush();
  }

  RecordSink& con_;
  Clock& clock_;
  RecordSink* flushed_before_waits_ = nullptr;
  DirectFile catalogue_;
  bool open_ = false;
  std::string buffer_ = std::string(kRecordLength, ' ');
  std::string prompt_ = std::string(35, ' ');
  int prompt_length_ = 0;
  int last_second_ = 0;
};

}  // namespace ingest
