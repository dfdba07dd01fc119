#include "console/program_end.hpp"

#include <exception>
#include <new>
#include <string>

#include "console/stop.hpp"

namespace ingest {

namespace {

// Finishes the open file, if any; a failure while doing so is named on the
// console and in the log, and the original end stands.
void finish_open_file(ConsoleSink& console, const RunEndHooks& hooks) {
  if (!hooks.finish_open_file) return;
  std::string failure;
  try {
    hooks.finish_open_file();
    return;
  } catch (const FatalIoError& e) {
    failure = e.what + ", UNIT " + std::to_string(e.unit) + ", FILE " + e.file;
  } catch (const std::exception& e) {
    failure = e.what();
  } catch (...) {
    failure = "unknown failure";
  }
  const std::string line = "OUTPUT FILE NOT FINISHED: " + failure;
  console.runtime_line(line);
  if (hooks.log) hooks.log(line);
}

void fatal_line(ConsoleSink& console, const RunEndHooks& hooks, const std::string& line) {
  console.runtime_line(line);
  if (hooks.log) hooks.log(line);
}

std::string signal_line(int signo) { return std::string("RUN STOPPED BY SIGNAL ") + stop_signal_name(signo); }

}  // namespace

int run_until_stop(ConsoleSink& console, bool runtime_stop_lines, const std::function<void()>& body,
                   const RunEndHooks& hooks) {
  catch_stop_signals();
  // Whatever the end, the console holds nothing back once it is decided.
  struct Flushed {
    ConsoleSink& console;
    ~Flushed() { console.flush(); }
  } flushed{console};
  try {
    body();
  } catch (const ProgramStop& stop) {
    finish_open_file(console, hooks);
    if (stop.text) console.write(*stop.text);
    else if (runtime_stop_lines) console.runtime_line("Stop - Program terminated.");
    return stop.exit_status;
  } catch (const SignalStop& stop) {
    finish_open_file(console, hooks);
    fatal_line(console, hooks, signal_line(stop.signo));
    return exit_status::for_signal(stop.signo);
  } catch (const ReturnCodeStop& stop) {
    finish_open_file(console, hooks);
    if (runtime_stop_lines) console.runtime_line("Return code " + std::to_string(stop.code));
    return exit_status::kReturnCode99;
  } catch (const FatalIoError& e) {
    finish_open_file(console, hooks);
    fatal_line(console, hooks,
               "FATAL INPUT/OUTPUT ERROR: " + e.what + ", UNIT " + std::to_string(e.unit) + ", FILE " + e.file);
    return exit_status::kIoError;
  } catch (const std::bad_alloc&) {
    finish_open_file(console, hooks);
    fatal_line(console, hooks, "FATAL ERROR: OUT OF MEMORY");
    return exit_status::kFatalStop;
  } catch (const std::exception& e) {
    finish_open_file(console, hooks);
    fatal_line(console, hooks, std::string("FATAL ERROR: ") + e.what());
    return exit_status::kUnexpected;
  } catch (...) {
    finish_open_file(console, hooks);
    fatal_line(console, hooks, "FATAL ERROR: UNKNOWN FAILURE");
    return exit_status::kUnexpected;
  }
  return exit_status::kNormal;
}

}  // namespace ingest
