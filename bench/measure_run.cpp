// Runs one program for the whole-program benchmarks and measures it: wall
// time, CPU time (user and system) and peak resident memory from the
// child's own resource usage. The child is started from this small process,
// not from the driver, because Linux counts the resident set a process had
// when it was forked into the peak of the program it then runs.
//
// Usage: measure_run OUTPUT PROGRAM [ARGUMENT...]
// The program's standard output and error go to OUTPUT; one line goes to
// standard output: wall seconds, CPU seconds, peak resident kilobytes and
// the exit status (128 + signal number for a signal).

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>

namespace {

double now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: measure_run OUTPUT PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  const int out = open(argv[1], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out < 0) {
    std::perror(argv[1]);
    return 2;
  }
  const double t0 = now();
  const pid_t child = fork();
  if (child < 0) {
    std::perror("fork");
    return 2;
  }
  if (child == 0) {
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
    close(out);
    execv(argv[2], argv + 2);
    std::perror(argv[2]);
    _exit(127);
  }
  close(out);
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) < 0) {
    std::perror("wait4");
    return 2;
  }
  const double wall = now() - t0;
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::printf("%.6f %.6f %ld %d\n", wall, seconds(usage.ru_utime) + seconds(usage.ru_stime), usage.ru_maxrss, code);
  return 0;
}
