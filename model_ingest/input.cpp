// The input stage: the file loop over the input list, each file's messages
// gathered and handed to the stages one by one.

#include <algorithm>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>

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
  if (keeper_.file().unit.is_open() && keeper_.file().nrec > 2) finish_file(false);
  end_run();
}

void ModelRunDriver::process_file(const std::string& name) {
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

void ModelRunDriver::process_messages() {
  // The gatherer writes nothing and depends on nothing the stages do, so
  // reading ahead changes no line: each message's lines and counts are
  // taken in its turn, and so are those of the end of the file (or an
  // error of the gatherer's own).
  const std::size_t depth = worker_count();
  const DecodeSettings settings = decode_settings();
  std::deque<std::shared_ptr<MessageAhead>> ahead;
  struct Cancel {
    std::deque<std::shared_ptr<MessageAhead>>& ahead;
    ~Cancel() {
      for (const auto& m : ahead) m->work.cancel();
    }
  } cancel_on_exit{ahead};
  bool gathered_all = false;
  std::int32_t end_counted = 0, end_errors = 0;
  DeferredLines end_lines;
  std::exception_ptr gather_error;
  for (;;) {
    while (!gathered_all && ahead.size() < depth) {
      try {
        std::optional<GatheredMessage> message = gatherer_.next();
        const std::int32_t counted = gatherer_.take_counted(), errors = gatherer_.take_errors();
        if (!message) {
          gathered_all = true;
          end_counted = counted;
          end_errors = errors;
          end_lines = gatherer_.take_lines();
          break;
        }
        auto m = std::make_shared<MessageAhead>();
        std::vector<std::uint8_t> replacement;
        if (!spare_bytes_.empty()) {
          replacement = std::move(spare_bytes_.back());
          spare_bytes_.pop_back();
        }
        m->storage = gatherer_.exchange_buffer(std::move(replacement));
        m->bytes = message->bytes;
        m->edition = message->edition;
        m->lines = std::move(message->lines);
        m->counted = counted;
        m->errors = errors;
        if (!spare_fields_.empty()) {
          m->spare.emplace(std::move(spare_fields_.back()));
          spare_fields_.pop_back();
        }
        m->work = AheadWork([m, settings] { decode_ahead(*m, settings); });
        ahead.push_back(std::move(m));
      } catch (...) {
        gathered_all = true;
        gather_error = std::current_exception();
      }
    }
    if (ahead.empty()) break;
    const std::shared_ptr<MessageAhead> m = ahead.front();
    messages_in_run_ += m->counted;
    error_total_ += m->errors;
    m->lines.replay(io_);
    m->work.wait();
    ahead.pop_front();
    handle_message(*m);
    if (spare_bytes_.size() < depth) spare_bytes_.push_back(std::move(m->storage));
  }
  messages_in_run_ += end_counted;
  error_total_ += end_errors;
  end_lines.replay(io_);
  if (gather_error) std::rethrow_exception(gather_error);
}

}  // namespace ingest
