#pragma once
// The wall clock as the system reads it: hours, minutes, seconds and
// hundredths. Tests replace it with a clock of their own.

namespace ingest {

struct ClockTime {
  int hour = 0;
  int minute = 0;
  int second = 0;
  int hundredths = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual ClockTime now() = 0;
  // Called between two readings of a wait loop: the system clock sleeps a
  // little instead of spinning (less when a stop signal comes); a test
  // clock advances.
  virtual void idle() = 0;
  // The same, when the loop looks for nothing in the next `hundredths`
  // (at least one): the system clock sleeps that long.
  virtual void idle_for(int hundredths) {
    (void)hundredths;
    idle();
  }
};

class SystemClock : public Clock {
 public:
  ClockTime now() override;
  void idle() override;
  void idle_for(int hundredths) override;
};

// The process's clock (a SystemClock unless a test installed another).
Clock& process_clock();
void set_process_clock(Clock* clock);

}  // namespace ingest
