#pragma once
// The one place where a program's run ends: the stops of console/stop.hpp
// become console text and an exit status.

#include <functional>
#include <optional>
#include <string_view>

#include "console/sinks.hpp"

namespace ingest {

// What a program gives the last handler: how to finish the GridFile in use
// (nothing when none is), and where its log is. Either may be empty, for a
// program that has not got that far.
struct RunEndHooks {
  std::function<void()> finish_open_file;
  std::function<void(std::string_view)> log;
};

// Runs `body` and turns the way it ends into the exit status. With
// `runtime_stop_lines` a stop without text shows "Stop - Program terminated."
// and the return-code stop "Return code 99", as the run-time of the model-run
// and MOS programs does; the collected program shows neither.
//
// Every end finishes the open file first. An input/output error the program
// does not check itself shows "FATAL INPUT/OUTPUT ERROR: ..." naming the unit
// and the file (status 2); any other failure that reaches this handler shows
// "FATAL ERROR: ..." naming it (status 3). Both lines go to the console and
// the log. SIGTERM, SIGINT and SIGHUP are caught while `body` runs: a run
// that stops at a safe point for one of them shows "RUN STOPPED BY SIGNAL"
// and its name, and ends with 128 and the signal's number.
int run_until_stop(ConsoleSink& console, bool runtime_stop_lines, const std::function<void()>& body,
                   const RunEndHooks& hooks = {});

// The whole of a program: its run-wide object made by `make` (which emplaces
// it) and run, the open file finished and the log told at every end.
// `Program` has run(), finish_open_file() and log_line().
template <typename Program>
int run_program_until_stop(ConsoleSink& console, bool runtime_stop_lines,
                           const std::function<void(std::optional<Program>&)>& make) {
  std::optional<Program> program;
  const RunEndHooks hooks{[&] {
                            if (program) program->finish_open_file();
                          },
                          [&](std::string_view line) {
                            if (program) program->log_line(line);
                          }};
  return run_until_stop(
      console, runtime_stop_lines,
      [&] {
        make(program);
        program->run();
      },
      hooks);
}

}  // namespace ingest
