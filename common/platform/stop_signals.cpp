#include "platform/stop_signals.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <initializer_list>
#include <thread>

namespace ingest {

namespace {

// Written by the handler, read by the stages and the workers alike: a
// lock-free atomic is both safe in a handler and free of data races.
std::atomic<int> recorded{0};
static_assert(std::atomic<int>::is_always_lock_free);

// A pipe the handler writes one byte to, so that a pause sleeping on its
// read end wakes whichever thread took the signal. Made once, before the
// handler is first installed; -1 until then.
std::atomic<int> wake_read{-1};
std::atomic<int> wake_write{-1};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void record_stop_signal(int signo) {
  const int saved = errno;
  recorded.store(signo);
  if (const int fd = wake_write.load(); fd >= 0) {
    const char byte = 1;
    // A full pipe already wakes every sleeper.
    [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
  }
  errno = saved;
}

void make_wake_pipe() {
  static const bool made = [] {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    wake_read.store(fds[0]);
    wake_write.store(fds[1]);
    return true;
  }();
  (void)made;
}

void drain_wake_pipe() {
  const int fd = wake_read.load();
  if (fd < 0) return;
  char bytes[64];
  while (::read(fd, bytes, sizeof bytes) > 0) {
  }
}

}  // namespace

void catch_stop_signals() {
  make_wake_pipe();
  struct sigaction action {};
  action.sa_handler = record_stop_signal;
  sigemptyset(&action.sa_mask);
  // System calls interrupted by the signal are restarted: the run looks for
  // the signal at its safe points, not in every read and write.
  action.sa_flags = SA_RESTART;
  for (int signo : {SIGTERM, SIGINT, SIGHUP}) sigaction(signo, &action, nullptr);
}

int stop_signal() { return recorded.load(); }

void clear_stop_signal() {
  recorded.store(0);
  drain_wake_pipe();
}

void sleep_unless_stopped(std::chrono::milliseconds span) {
  using clock = std::chrono::steady_clock;
  const int fd = wake_read.load();
  if (fd < 0) {
    // No handler installed: no signal can be recorded.
    std::this_thread::sleep_for(span);
    return;
  }
  const clock::time_point end = clock::now() + span;
  for (;;) {
    if (stop_signal() != 0) return;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - clock::now()).count();
    if (left <= 0) return;
    // A byte in the pipe (a signal since the handler was installed, not
    // cleared since) ends the sleep; so does a signal taken by this thread.
    struct pollfd wake {fd, POLLIN, 0};
    if (::poll(&wake, 1, static_cast<int>(left)) > 0) return;
  }
}

const char* stop_signal_name(int signo) {
  switch (signo) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return "SIGNAL";
  }
}

}  // namespace ingest
