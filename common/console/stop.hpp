#pragma once
// The ways a run ends before its normal end. Library routines that must end
// the program throw one of these; each program's main catches them and
// decides the console text and the exit status in one place.

#include <optional>
#include <stdexcept>
#include <string>

#include "platform/stop_signals.hpp"

namespace ingest {

// A stop the program takes itself: with a stop text (printed as one console
// line) or without (the run-time's termination line).
struct ProgramStop {
  std::optional<std::string> text;
  int exit_status = 1;
};

// The stop with the number 99 of the GRIB2 index routine.
struct ReturnCodeStop {
  int code = 99;
};

// An input/output error on a statement the system does not check: the run
// ends naming the unit and the file.
struct FatalIoError {
  int unit = 0;
  std::string file;
  std::string what;
};

// A run stopped at a safe point by SIGTERM, SIGINT or SIGHUP.
struct SignalStop {
  int signo = 0;
};

// A safe point: a run that has received a stop signal ends here.
inline void stop_at_signal() {
  if (const int signo = stop_signal(); signo != 0) throw SignalStop{signo};
}

namespace exit_status {
inline constexpr int kNormal = 0;
inline constexpr int kFatalStop = 1;
inline constexpr int kIoError = 2;
// A failure no part of the program expects (an exception of the C++ library).
inline constexpr int kUnexpected = 3;
inline constexpr int kReturnCode99 = 99;
// A run stopped by a signal: 128 and the signal's number (SIGHUP 129,
// SIGINT 130, SIGTERM 143).
inline constexpr int for_signal(int signo) { return 128 + signo; }
}  // namespace exit_status

}  // namespace ingest
