// The input stage: the file loop over the input list, each file's messages
// gathered and handed to the stages one by one.

#include <algorithm>
#include <cstring>

#include "console/format.hpp"
#include "console/stop.hpp"
#include "driver.hpp"
#include "listing/file_names.hpp"
#include "platform/byte_order.hpp"
#include "platform/io_status.hpp"
#include "platform/paths.hpp"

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
    for (;;) {
      std::optional<GatheredMessage> message = gatherer_.next();
      messages_in_run_ += gatherer_.take_counted();
      error_total_ += gatherer_.take_errors();
      if (!message) {
        gatherer_.take_lines().replay(io_);
        break;
      }
      message->lines.replay(io_);
      handle_message(*message);
    }
  }
  log_.write(FreeLine(name));
  log_.write(FreeLine(" - PROCESSING COMPLETED "));
  gatherer_.close();
}

}  // namespace ingest
