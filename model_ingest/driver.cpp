#include "driver.hpp"

#include <unistd.h>

#include <cstdio>
#include <exception>
#include <new>
#include <optional>

#include "console/format.hpp"
#include "console/program_end.hpp"
#include "console/stop.hpp"
#include "listing/file_names.hpp"
#include "platform/clock.hpp"
#include "platform/io_status.hpp"
#include "platform/memory.hpp"
#include "platform/text_file.hpp"

namespace ingest {

void ModelRunDriver::run() {
  open_log_and_announce();
  take_output_directory();
  load_parameter_table();
  load_model_table();
  messages_in_run_ = 0;
  input_stage();
}

void ModelRunDriver::finish_open_file() {
  if (keeper_.holds_unindexed()) finish_file(keeper_, profile_, io_, false);
}

void ModelRunDriver::pass_on_lines() {
  con_.flush();
  log_.flush();
}

void ModelRunDriver::level_table_unreadable() {
  finish_open_file();
  end_run(exit_status::kFatalStop);
}

void ModelRunDriver::fatal_stop(std::optional<std::string> text) {
  finish_open_file();
  throw ProgramStop{std::move(text), exit_status::kFatalStop};
}

void ModelRunDriver::end_run(int status) {
  con_.write(FreeLine(" TOTAL INGEST ERRORS =").i32(error_total_));
  log_.write(FreeLine(" **** TOTAL INGEST ERRORS =").i32(error_total_));
  if (error_total_ != 0)
    con_.write(FreeLine(" FURTHER ERROR MESSAGES ARE IN THE LOG FILE ").text(profile_.log_file));
  throw ProgramStop{std::nullopt, status};
}

int run_ingest_program(const IngestProfile& profile) {
  keep_freed_memory();
  // Console records are passed on together, once a field; see ConsoleSink.
  std::setvbuf(stdout, nullptr, _IOFBF, ModelRunDriver::kLinesHeld);
  ConsoleSink console(stdout, ::isatty(STDOUT_FILENO) != 0);
  console.hold_records();
  return run_program_until_stop<ModelRunDriver>(
      console, true, [&](std::optional<ModelRunDriver>& driver) { driver.emplace(profile, console, process_clock()); });
}

}  // namespace ingest
