// CORMADEL32 with a test setting taken from the environment, for the tests of
// the ways a run ends: INGEST_TEST_THROW_AT_WRITE=n makes the n-th record
// write to a file of GRIDDATA throw an exception the program does not
// expect, through the platform layer.
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "platform/direct_file.hpp"
#include "program.hpp"

int main(int argc, char** argv) {
  const char* v = std::getenv("INGEST_TEST_THROW_AT_WRITE");
  const long throw_at = v != nullptr ? std::strtol(v, nullptr, 10) : 0;
  if (throw_at > 0) {
    ingest::set_record_write_hook([throw_at, writes = 0L](const std::string& name) mutable {
      if (name.find("GRIDDATA") != std::string::npos && ++writes == throw_at)
        throw std::runtime_error("injected failure");
    });
  }
  return ingest::run_collect_program(argc, argv);
}
