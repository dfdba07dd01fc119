#pragma once
// Service stops and shutdowns: SIGTERM, SIGINT and SIGHUP end a run at its
// next safe point rather than at once. The handler only records the signal
// (and wakes a sleeping pause); the programs look for it between fields and
// in every pause, so that a stopped run finishes its open GridFile (index
// records included) like every other end. SIGKILL cannot be caught: a file
// left without its index is then a misfit for the next run, which tries the
// next retry letter.

#include <chrono>

namespace ingest {

// Installs the handler of the three signals (again harmlessly).
void catch_stop_signals();

// The signal recorded since the handler was installed, or 0. Any thread may
// ask.
int stop_signal();

// Forgets a recorded signal (for tests that run several programs in one process).
void clear_stop_signal();

// Sleeps for `span`, or less: returns as soon as a stop signal is recorded
// (at once when one is already), whichever thread the signal was delivered to.
void sleep_unless_stopped(std::chrono::milliseconds span);

// "SIGTERM", "SIGINT", "SIGHUP", or "SIGNAL <n>".
const char* stop_signal_name(int signo);

}  // namespace ingest
