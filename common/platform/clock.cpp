#include "platform/clock.hpp"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "platform/stop_signals.hpp"

namespace ingest {

ClockTime SystemClock::now() {
  using namespace std::chrono;
  auto t = system_clock::now();
  std::time_t secs = system_clock::to_time_t(t);
  std::tm local{};
  localtime_r(&secs, &local);
  auto frac = duration_cast<milliseconds>(t.time_since_epoch()).count() % 1000;
  return ClockTime{local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(frac / 10)};
}

// A stop signal ends the sleep: a pause is never carried on past it.
void SystemClock::idle() { sleep_unless_stopped(std::chrono::milliseconds(5)); }

void SystemClock::idle_for(int hundredths) {
  sleep_unless_stopped(std::chrono::milliseconds(10 * std::max(hundredths, 1)));
}

namespace {
SystemClock system_clock_instance;
Clock* installed = nullptr;
}  // namespace

Clock& process_clock() { return installed != nullptr ? *installed : system_clock_instance; }
void set_process_clock(Clock* clock) { installed = clock; }

}  // namespace ingest
