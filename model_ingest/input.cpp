// The input stage: the file loop over the input list, each file's messages
// gathered and handed to the stages one by one.

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>

#include "console/format.hpp"
#include "console/stop.hpp"
#include "driver.hpp"
#include "listing/file_names.hpp"
#include "platform/byte_order.hpp"
#include "platform/io_status.hpp"
#include "platform/paths.hpp"
#include "platform/workers.hpp"

namespace ingest {

void ModelRunDriver::input_stage() {
  // A list that cannot be written or read, or a folder that cannot be
  // listed, ends the run at once with the totals and status 1.
  if (GETFILENAMES(profile_.listing_pattern, io_) != ListingStatus::Written) end_run(exit_status::kFatalStop);
  TextReader list;
  if (list.open(kInputFileList) != ios::kOk) end_run(exit_status::kFatalStop);
  std::string name;
  while (list.read(name) == ios::kOk) process_file(pad_right(name, 80));
  if (keeper_.holds_unindexed()) finish_file(keeper_, profile_, io_, false);
  end_run();
}

void ModelRunDriver::process_file(const std::string& name) {
  stop_at_signal();
  input_name_ = name;
  const std::string file_line = " FILE: " + pad_right(name, 72);
  log_.write(file_line);
  con_.write(file_line);

  std::string path = std::string(profile_.input_folder) + std::string(trim_right(name));
  const int status = gatherer_.open(path);
  if (status != ios::kOk) {
    both(FreeLine(name));
    both(FreeLine("****ERROR GRIB DATA FILE NOT FOUND"));
    both(FreeLine("ERROR = ").i32(status));
  } else {
    log_.write(FreeLine("---NEW GRIB DATA FILE OPENED"));
    // The grid tables are loaded again in each file that needs them.
    spec_loaded_in_file_ = grid_loaded_in_file_ = false;
    process_messages();
  }
  log_.write(FreeLine(name));
  log_.write(FreeLine(" - PROCESSING COMPLETED "));
  gatherer_.close();
}

namespace {

// The gathering of one input file on a worker, ahead of the stages: the
// reader gathers messages in order while there is room for one more (fewer
// than `depth` wait, and what they hold stays within the memory budget),
// hands each one's decoding to the workers, and stops; the stages take the
// messages in order and start the reader again. Only the reader touches the
// gatherer while it runs.
//
// The budget is one field's arrays (values and flags) a worker, the field
// in the stages' hands among them, as large as those of the last message
// the stages took. A waiting message counts for
// what it holds once decoded, and for the most the last message held while
// decoded until then: an image packing's decode holds its image besides the
// field, so fewer of those are read ahead.
class ReadAhead {
 public:
  // Reads ahead `depth` messages at first, and up to `most`.
  ReadAhead(MessageGatherer& gatherer, const DecodeSettings& settings, std::size_t depth, std::size_t most,
            std::vector<DecodedField>& spare_fields, std::vector<std::vector<std::uint8_t>>& spare_bytes)
      : gatherer_(gatherer),
        settings_(settings),
        depth_(std::min(depth, most)),
        most_(most),
        spare_fields_(spare_fields),
        spare_bytes_(spare_bytes) {}
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;
  ~ReadAhead() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    reader_.cancel();
    for (const auto& m : ready_) m->work.cancel();
  }

  // The next message, its decoding handed on; none after the last.
  std::shared_ptr<MessageAhead> next() {
    for (;;) {
      std::unique_lock lock(mutex_);
      if (!ready_.empty()) {
        std::shared_ptr<MessageAhead> m = std::move(ready_.front());
        ready_.pop_front();
        lock.unlock();
        start_reader();
        return m;
      }
      if (ended_ && !reading_) return nullptr;
      lock.unlock();
      // Nothing gathered yet: the reader is started, or done here for one
      // message when no worker has begun it; else its first message is
      // waited for.
      start_reader();
      reader_.help();
      lock.lock();
      gathered_.wait(lock, [&] { return !ready_.empty() || !reading_; });
    }
  }

  // One message more is read ahead, up to the most given: the stages
  // found a message not yet decoded in its turn.
  void deepen() {
    std::lock_guard lock(mutex_);
    if (depth_ < most_) ++depth_;
  }

  // A message the stages are done with, its storage and that of a field
  // done with; what it held sets the budget and the count of the messages
  // not yet decoded. The field's storage is kept only for GRIB1 fields, the
  // ones that use it; two of each are kept, for the next messages read.
  void give_back(MessageAhead& m, std::optional<DecodedField>& field) {
    std::lock_guard lock(mutex_);
    estimate_ = m.peak_bytes;
    budget_ = (worker_count() - 1) * m.field_bytes;
    if (spare_bytes_.size() < kSpares) spare_bytes_.push_back(std::move(m.storage));
    if (field && m.edition == 1 && spare_fields_.size() < kSpares) spare_fields_.push_back(std::move(*field));
    field.reset();
  }

  // What the end of the file brought: the gatherer's counts and lines after
  // the last message, and an error it threw.
  std::int32_t end_counted = 0, end_errors = 0;
  DeferredLines end_lines;
  std::exception_ptr error;

 private:
  void start_reader() {
    {
      std::lock_guard lock(mutex_);
      if (reading_ || ended_ || stopping_ || !room()) return;
      reading_ = true;
    }
    reader_.wait();  // the reader before, if any, has finished
    reader_ = AheadWork([this] { read(); });
  }

  void read() {
    for (;;) {
      std::vector<std::uint8_t> replacement;
      {
        std::lock_guard lock(mutex_);
        if (stopping_ || !room()) {
          reading_ = false;
          gathered_.notify_all();
          return;
        }
        if (!spare_bytes_.empty()) {
          replacement = std::move(spare_bytes_.back());
          spare_bytes_.pop_back();
        }
      }
      std::shared_ptr<MessageAhead> m;
      bool end = false;
      try {
        std::optional<GatheredMessage> message = gatherer_.next();
        const std::int32_t counted = gatherer_.take_counted(), errors = gatherer_.take_errors();
        if (message) {
          m = std::make_shared<MessageAhead>();
          m->storage = gatherer_.exchange_buffer(std::move(replacement));
          m->bytes = message->bytes;
          m->edition = message->edition;
          m->lines = std::move(message->lines);
          m->counted = counted;
          m->errors = errors;
          // A GRIB1 field is decoded into storage of a field done with; a
          // GRIB2 field takes over the storage its values are unpacked into.
          if (m->edition == 1) {
            std::lock_guard lock(mutex_);
            if (!spare_fields_.empty()) {
              m->spare.emplace(std::move(spare_fields_.back()));
              spare_fields_.pop_back();
            }
          }
          m->work = AheadWork([m, settings = settings_] { decode_ahead(*m, settings); });
        } else {
          end = true;
          end_counted = counted;
          end_errors = errors;
          end_lines = gatherer_.take_lines();
        }
      } catch (...) {
        end = true;
        error = std::current_exception();
      }
      std::lock_guard lock(mutex_);
      gathered_.notify_all();
      if (end) {
        ended_ = true;
        reading_ = false;
        return;
      }
      ready_.push_back(std::move(m));
      // Done by the stages' own thread while they wait: one message, so
      // that they go on with it and the reading goes on on a worker.
      if (!on_worker_thread()) {
        reading_ = false;
        return;
      }
    }
  }

  // Whether one more message may be read (under mutex_). A decoded message
  // counts for what it holds, one still decoding (and the next) for the
  // most the last one held; one is always read when none waits.
  bool room() const {
    if (ready_.size() >= depth_) return false;
    if (ready_.empty() || budget_ == 0) return true;
    std::size_t held = estimate_;
    for (const auto& m : ready_) held += m->work.done() ? m->held_bytes : estimate_;
    return held <= budget_;
  }

  static constexpr std::size_t kSpares = 2;
  MessageGatherer& gatherer_;
  const DecodeSettings settings_;
  std::size_t depth_;  // messages read ahead at most (under mutex_)
  std::size_t estimate_ = 0, budget_ = 0;  // bytes (under mutex_); no budget before a message is taken
  const std::size_t most_;
  std::vector<DecodedField>& spare_fields_;
  std::vector<std::vector<std::uint8_t>>& spare_bytes_;
  std::mutex mutex_;
  std::condition_variable gathered_;  // a message gathered, or the reader stopped
  std::deque<std::shared_ptr<MessageAhead>> ready_;
  bool reading_ = false, ended_ = false, stopping_ = false;
  AheadWork reader_;
};

}  // namespace

void ModelRunDriver::process_messages() {
  // The gatherer writes nothing and depends on nothing the stages do, so
  // reading ahead changes no line: each message's lines and counts are
  // taken in its turn, and so are those of the end of the file (or an
  // error of the gatherer's own).
  // Two messages are read ahead at first, one more each time the stages
  // find one not yet decoded in its turn (its first excepted), up to one a
  // worker and within the memory budget: as far ahead as the decoding
  // needs, and no further.
  ReadAhead reader(gatherer_, ahead_settings(), 2, worker_count(), spare_fields_, spare_bytes_);
  bool first = true;
  while (const std::shared_ptr<MessageAhead> m = reader.next()) {
    messages_in_run_ += m->counted;
    error_total_ += m->errors;
    m->lines.replay(io_);
    if (!first && !m->work.done()) reader.deepen();
    first = false;
    m->work.wait();
    handle_message(*m);
    reader.give_back(*m, retired_field_);
  }
  messages_in_run_ += reader.end_counted;
  error_total_ += reader.end_errors;
  reader.end_lines.replay(io_);
  if (reader.error) std::rethrow_exception(reader.error);
}

}  // namespace ingest
