// The input stage: the file loop over the input list, each file's messages
// gathered and handed to the stages one by one.

#include <exception>
#include <memory>

#include "console/format.hpp"
#include "console/stop.hpp"
#include "driver.hpp"
#include "listing/file_names.hpp"
#include "platform/io_status.hpp"
#include "platform/paths.hpp"
#include "read_ahead.hpp"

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
  InputFile file{name};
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
    process_messages(file);
  }
  log_.write(FreeLine(name));
  log_.write(FreeLine(" - PROCESSING COMPLETED "));
  pass_on_lines();
  gatherer_.close();
}

void ModelRunDriver::process_messages(InputFile& file) {
  // The gatherer writes nothing and depends on nothing the stages do, so
  // reading ahead changes no line: each message's lines and counts are
  // taken in its turn, and so are those of the end of the file (or an
  // error of the gatherer's own).
  GatheredSource source(gatherer_);
  const DecodeSettings settings = ahead_settings();
  MessageReadAhead::Input input(read_ahead_, source, [settings](MessageAhead& m) { decode_ahead(m, settings); });
  while (const std::shared_ptr<MessageAhead> m = input.next()) {
    messages_in_run_ += m->counted;
    error_total_ += m->errors;
    m->lines.replay(io_);
    input.wait_decoded(*m);
    handle_message(*m, file);
    pass_on_lines();
    input.give_back(*m, retired_field_);
  }
  InputEnd end = input.end();
  messages_in_run_ += end.counted;
  error_total_ += end.errors;
  end.lines.replay(io_);
  if (end.error) std::rethrow_exception(end.error);
}

}  // namespace ingest
