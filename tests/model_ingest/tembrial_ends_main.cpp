// TEMBRIAL32 with test settings taken from the environment, for the tests of
// the ways a run ends: INGEST_TEST_RECORD_CAP, INGEST_TEST_SLOTS and
// INGEST_TEST_POINT_LIMIT make the record cap, the slot limit and the
// grid-point limit small; INGEST_TEST_THROW_AT_WRITE=n makes the
// n-th record write to a file of GRIDDATA throw an exception the program does
// not expect, through the platform layer; INGEST_TEST_EDIT_GRID_TABLE
// replaces GRIB/GRID.DAT by its lines (each ended by "|"; "-" removes the
// file, "0" leaves it empty) at the first write to a file of GRIDDATA, as an operator's edit
// during the run would; INGEST_TEST_WRITE_PAUSE_MS=n makes every record
// write to a file of GRIDDATA take n milliseconds longer, so that a test
// can signal the process while it writes; INGEST_TEST_FAIL_ALLOC_IN_PART=n
// makes the n-th allocation made by a part of a run on a worker fail with
// std::bad_alloc, as memory running out there would (an allocation in a
// part on the stages' thread then waits a moment, so that the workers do
// take parts). Built with INGEST_ENDS_MOS, it is VESKORALINE32 with the
// same settings.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

#include "driver.hpp"
#include "platform/direct_file.hpp"
#ifdef INGEST_ENDS_MOS
#include "mos_profile.hpp"
#endif
#include "platform/workers.hpp"

namespace {

std::atomic<long> fail_alloc_in_part{0};
std::atomic<long> allocs_in_parts{0};

// Inside a part of a run: no split of its own is shared then.
bool in_part() { return ingest::worker_count() > 1 && ingest::sharing_workers(true) == 1; }

}  // namespace

// An allocation in a part on the stages' thread waits a moment first, so
// that the workers take their share of the parts and do allocate in them.
void* operator new(std::size_t size) {
  const long at = fail_alloc_in_part.load(std::memory_order_relaxed);
  if (at > 0 && in_part()) {
    if (!ingest::on_worker_thread()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } else if (allocs_in_parts.fetch_add(1) + 1 == at) {
      throw std::bad_alloc();
    }
  }
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// Not inlined: the compiler would take the free() of a pointer from the
// operator new above for a mismatch.
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

long setting(const char* name, long fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' ? std::strtol(v, nullptr, 10) : fallback;
}

}  // namespace

int main() {
#ifdef INGEST_ENDS_MOS
  ingest::IngestProfile profile = ingest::kMosProfile;
#else
  ingest::IngestProfile profile = ingest::kModelRunProfile;
#endif
  profile.record_cap = static_cast<std::int32_t>(setting("INGEST_TEST_RECORD_CAP", profile.record_cap));
  profile.inventory_slots = static_cast<std::int32_t>(setting("INGEST_TEST_SLOTS", profile.inventory_slots));
  profile.grid_point_limit =
      static_cast<std::size_t>(setting("INGEST_TEST_POINT_LIMIT", static_cast<long>(profile.grid_point_limit)));
  const long throw_at = setting("INGEST_TEST_THROW_AT_WRITE", 0);
  const long pause_ms = setting("INGEST_TEST_WRITE_PAUSE_MS", 0);
  fail_alloc_in_part = setting("INGEST_TEST_FAIL_ALLOC_IN_PART", 0);
  const char* edit = std::getenv("INGEST_TEST_EDIT_GRID_TABLE");
  const std::string grid_table = edit != nullptr ? edit : "";
  ingest::set_record_write_hook([throw_at, grid_table, pause_ms, writes = 0L](const std::string& name) mutable {
    if (name.find("GRIDDATA") == std::string::npos) return;
    ++writes;
    if (pause_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
    if (writes == 1 && grid_table == "-") std::remove("GRIB/GRID.DAT");
    if (writes == 1 && !grid_table.empty() && grid_table != "-") {
      std::FILE* f = std::fopen("GRIB/GRID.DAT", "wb");
      std::string text = grid_table == "0" ? std::string() : grid_table;
      for (char& c : text)
        if (c == '|') c = '\n';
      if (f != nullptr) {
        std::fputs(text.c_str(), f);
        std::fclose(f);
      }
    }
    if (writes == throw_at) throw std::runtime_error("injected failure");
  });
  return ingest::run_ingest_program(profile);
}
