#include "platform/stop_signals.hpp"

#include <csignal>
#include <initializer_list>

namespace ingest {

namespace {

volatile std::sig_atomic_t recorded = 0;

extern "C" void record_stop_signal(int signo) { recorded = signo; }

}  // namespace

void catch_stop_signals() {
  struct sigaction action {};
  action.sa_handler = record_stop_signal;
  sigemptyset(&action.sa_mask);
  // System calls interrupted by the signal are restarted: the run looks for
  // the signal at its safe points, not in every read and write.
  action.sa_flags = SA_RESTART;
  for (int signo : {SIGTERM, SIGINT, SIGHUP}) sigaction(signo, &action, nullptr);
}

int stop_signal() { return recorded; }

void clear_stop_signal() { recorded = 0; }

const char* stop_signal_name(int signo) {
  switch (signo) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return "SIGNAL";
  }
}

}  // namespace ingest
