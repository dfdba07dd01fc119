// Loaded into a program under test (LD_PRELOAD) by the whole-program
// benchmarks: adds up the wall time the program spends asleep in nanosleep,
// clock_nanosleep and poll (a pause sleeps in poll on the stop signals'
// wake-up pipe, so that a signal ends it at once), which is where its
// prescribed pauses wait on the clock, and keeps the total in seconds in the file that PAUSE_METER_FILE
// names, rewritten after every sleep so that any way out of the program
// leaves it complete.

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

double total_seconds = 0.0;

double now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

void record(double seconds) {
  total_seconds += seconds;
  const char* name = std::getenv("PAUSE_METER_FILE");
  if (!name) return;
  const int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  char text[64];
  const int n = std::snprintf(text, sizeof text, "%.6f\n", total_seconds);
  if (n > 0) (void)!write(fd, text, static_cast<size_t>(n));
  close(fd);
}

template <typename F>
F next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int nanosleep(const timespec* request, timespec* remaining) {
  static auto real = next<int (*)(const timespec*, timespec*)>("nanosleep");
  const double t0 = now();
  const int r = real(request, remaining);
  record(now() - t0);
  return r;
}

extern "C" int clock_nanosleep(clockid_t clock, int flags, const timespec* request, timespec* remaining) {
  static auto real = next<int (*)(clockid_t, int, const timespec*, timespec*)>("clock_nanosleep");
  const double t0 = now();
  const int r = real(clock, flags, request, remaining);
  record(now() - t0);
  return r;
}

extern "C" int poll(pollfd* fds, nfds_t count, int timeout) {
  static auto real = next<int (*)(pollfd*, nfds_t, int)>("poll");
  const double t0 = now();
  const int r = real(fds, count, timeout);
  record(now() - t0);
  return r;
}
