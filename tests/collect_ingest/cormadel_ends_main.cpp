// CORMADEL32 with a test setting taken from the environment, for the tests of
// the ways a run ends: INGEST_TEST_THROW_AT_WRITE=n makes the n-th record
// write to a file of GRIDDATA throw an exception the program does not
// expect, through the platform layer; INGEST_TEST_WRITE_PAUSE_MS=n makes
// each such write take n milliseconds longer and notes it on the error
// stream ("write <n>"), so that a test can signal the process while it writes;
// INGEST_TEST_FAIL_WRITE=<file>:<n>:<ENOSPC or EIO> makes the n-th system
// write to the file of that name (as the program names it) fail with that
// error, as a full or failing disk would.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/direct_file.hpp"
#include "platform/write_faults.hpp"
#include "program.hpp"

namespace {

long setting(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? std::strtol(v, nullptr, 10) : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const long throw_at = setting("INGEST_TEST_THROW_AT_WRITE");
  const long pause_ms = setting("INGEST_TEST_WRITE_PAUSE_MS");
  if (throw_at > 0 || pause_ms > 0) {
    ingest::set_record_write_hook([throw_at, pause_ms, writes = 0L](const std::string& name) mutable {
      if (name.find("GRIDDATA") == std::string::npos) return;
      if (++writes == throw_at) throw std::runtime_error("injected failure");
      if (pause_ms > 0) {
        std::fprintf(stderr, "write %ld\n", writes);
        std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
      }
    });
  }
  if (const char* fail = std::getenv("INGEST_TEST_FAIL_WRITE"); fail != nullptr && *fail != '\0') {
    const std::string setting(fail);
    const std::size_t first = setting.find(':');
    const std::size_t second = setting.find(':', first + 1);
    const std::string file = setting.substr(0, first);
    const long fail_at = std::strtol(setting.c_str() + first + 1, nullptr, 10);
    const int error = setting.substr(second + 1) == "EIO" ? EIO : ENOSPC;
    ingest::set_write_failure_hook([file, fail_at, error, writes = 0L](const std::string& name) mutable {
      if (name != file) return 0;
      return ++writes == fail_at ? error : 0;
    });
  }
  return ingest::run_collect_program(argc, argv);
}
