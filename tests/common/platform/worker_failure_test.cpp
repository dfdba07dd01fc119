// Failures on the workers: an exception thrown by a part of a run, or by work
// handed ahead, reaches the thread that waits for that work, and only once
// every part of it that began has ended; work handed ahead ends with its
// handle. ctest runs these with 1, 2 and 8 workers.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/workers.hpp"

namespace ingest {
namespace {

// What the parts of one run did.
struct PartsSeen {
  std::atomic<int> running{0};  // begun and not yet ended
  std::vector<std::atomic<int>> began;
  explicit PartsSeen(std::size_t parts) : began(parts) {}
};

enum class Thrown { bad_alloc, runtime_error, other };

[[noreturn]] void throw_one(Thrown kind, std::size_t part) {
  switch (kind) {
    case Thrown::bad_alloc:
      throw std::bad_alloc();
    case Thrown::runtime_error:
      throw std::runtime_error("part " + std::to_string(part) + " failed");
    case Thrown::other:
      throw static_cast<int>(part);
  }
  throw std::logic_error("unknown kind");
}

// Runs `parts` parts of which those in `throwing` throw at once, the others
// taking a moment, so that some are still on when the first throws. Returns
// what reached the caller, checked to have come after every part that
// began had ended, and that no part ran twice.
std::string run_failing(std::size_t parts, const std::set<std::size_t>& throwing, Thrown kind) {
  PartsSeen seen(parts);
  std::string caught;
  int running_at_catch = -1;
  try {
    run_parts(parts, [&](std::size_t k) {
      ++seen.began[k];
      ++seen.running;
      struct Ended {
        PartsSeen& seen;
        ~Ended() { --seen.running; }
      } ended{seen};
      if (throwing.count(k) != 0) throw_one(kind, k);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    });
    caught = "nothing";
  } catch (const std::bad_alloc&) {
    running_at_catch = seen.running.load();
    caught = "bad_alloc";
  } catch (const std::runtime_error& e) {
    running_at_catch = seen.running.load();
    caught = e.what();
  } catch (int k) {
    running_at_catch = seen.running.load();
    caught = "int " + std::to_string(k);
  }
  EXPECT_EQ(running_at_catch, 0) << "parts still on when the failure reached the caller";
  for (std::size_t k = 0; k < parts; ++k) EXPECT_LE(seen.began[k].load(), 1) << "part " << k;
  return caught;
}

// What a run of parts with failing parts gives its caller: the exception
// of one of them (the first thrown), whatever thread worked it.
TEST(WorkerFailureTest, APartThatThrowsReachesTheCallerAfterEveryPartHasEnded) {
  struct Case {
    const char* name;
    std::size_t parts;
    std::set<std::size_t> throwing;
    Thrown kind;
    std::set<std::string> allowed;  // what may reach the caller
  };
  const Case cases[] = {
      {"one part of one", 1, {0}, Thrown::bad_alloc, {"bad_alloc"}},
      {"the first of two", 2, {0}, Thrown::bad_alloc, {"bad_alloc"}},
      {"the last of two", 2, {1}, Thrown::runtime_error, {"part 1 failed"}},
      {"the first of 64", 64, {0}, Thrown::runtime_error, {"part 0 failed"}},
      {"the last of 64", 64, {63}, Thrown::bad_alloc, {"bad_alloc"}},
      {"one in the middle of 64", 64, {31}, Thrown::other, {"int 31"}},
      {"two of 64", 64, {5, 40}, Thrown::runtime_error, {"part 5 failed", "part 40 failed"}},
      {"every part of 16", 16, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, Thrown::other,
       {"int 0", "int 1", "int 2", "int 3", "int 4", "int 5", "int 6", "int 7", "int 8", "int 9", "int 10", "int 11",
        "int 12", "int 13", "int 14", "int 15"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int round = 0; round < 4; ++round) {
      const std::string got = run_failing(c.parts, c.throwing, c.kind);
      EXPECT_EQ(c.allowed.count(got), 1u) << got;
    }
  }
  // The caller is not left inside a part: its next runs are split as
  // before, and every part of them is done.
  EXPECT_EQ(sharing_workers(), worker_count());
  std::vector<std::atomic<int>> done(256);
  run_parts(done.size(), [&](std::size_t k) { ++done[k]; });
  for (std::size_t k = 0; k < done.size(); ++k) EXPECT_EQ(done[k].load(), 1) << "part " << k;
}

// A run of parts inside work handed ahead, and a run inside a part (done in
// turn on the part's thread): the failure reaches whoever waits for the
// work, after its parts have ended.
TEST(WorkerFailureTest, APartThatThrowsInWorkHandedAheadReachesItsWaiter) {
  constexpr std::size_t kWorks = 6;
  for (int round = 0; round < 4; ++round) {
    std::deque<PartsSeen> seen;
    for (std::size_t w = 0; w < kWorks; ++w) seen.emplace_back(32);
    std::vector<AheadWork> works;
    for (std::size_t w = 0; w < kWorks; ++w)
      works.emplace_back([&, w] {
        run_parts(32, [&, w](std::size_t k) {
          ++seen[w].running;
          struct Ended {
            PartsSeen& seen;
            ~Ended() { --seen.running; }
          } ended{seen[w]};
          // Work 0 fails in its last part, work 1 in a part's own run.
          if (w == 0 && k == 31) throw std::bad_alloc();
          if (w == 1 && k == 7) run_parts(4, [](std::size_t j) {
              if (j == 2) throw std::runtime_error("inner part failed");
            });
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
      });
    for (std::size_t w = 0; w < kWorks; ++w) {
      SCOPED_TRACE("work " + std::to_string(w));
      std::string caught = "nothing";
      try {
        works[w].wait();
      } catch (const std::bad_alloc&) {
        caught = "bad_alloc";
      } catch (const std::runtime_error& e) {
        caught = e.what();
      }
      EXPECT_EQ(seen[w].running.load(), 0);
      EXPECT_EQ(caught, w == 0 ? "bad_alloc" : w == 1 ? "inner part failed" : "nothing");
    }
  }
}

// A gate another thread opens a moment later, for work that must still be
// on when its handle goes.
struct Gate {
  std::mutex mutex;
  std::condition_variable opened;
  bool open = false;
  void pass() {
    std::unique_lock lock(mutex);
    opened.wait(lock, [&] { return open; });
  }
  void open_now() {
    {
      std::lock_guard lock(mutex);
      open = true;
    }
    opened.notify_all();
  }
};

// Work handed ahead ends with its handle: begun, it is waited for (what it
// threw is dropped); not begun, it is dropped and never done; a handle
// given other work ends its first work so.
TEST(WorkerFailureTest, WorkHandedAheadEndsWithItsHandle) {
  {
    Gate gate;
    std::atomic<bool> began{false}, finished{false};
    std::thread opener([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      gate.open_now();
    });
    {
      AheadWork work([&] {
        began = true;
        gate.pass();
        finished = true;
        throw std::runtime_error("dropped with the handle");
      });
      while (!began.load()) std::this_thread::yield();
    }
    EXPECT_TRUE(finished.load()) << "the handle went while its work was still on";
    opener.join();
  }
  if (worker_count() < 2) return;
  // Every worker held: work handed ahead is not begun before its handle
  // goes or is given other work.
  const std::size_t workers = worker_count() - 1;
  Gate release;
  std::atomic<std::size_t> holding{0};
  std::vector<AheadWork> hold;
  for (std::size_t w = 0; w < workers; ++w)
    hold.emplace_back([&] {
      ++holding;
      release.pass();
    });
  while (holding.load() < workers) std::this_thread::yield();
  std::atomic<int> dropped_runs{0};
  { AheadWork dropped([&] { ++dropped_runs; }); }
  AheadWork replaced([&] { ++dropped_runs; });
  std::atomic<bool> kept{false};
  replaced = AheadWork([&] { kept = true; });
  // Work handed after them is taken by every worker at once only once
  // the workers have passed over all that was handed before.
  Gate second;
  std::atomic<std::size_t> second_holding{0};
  std::vector<AheadWork> after;
  for (std::size_t w = 0; w < workers; ++w)
    after.emplace_back([&] {
      ++second_holding;
      second.pass();
    });
  release.open_now();
  while (second_holding.load() < workers) std::this_thread::yield();
  second.open_now();
  for (AheadWork& w : hold) w.wait();
  for (AheadWork& w : after) w.wait();
  replaced.wait();
  EXPECT_EQ(dropped_runs.load(), 0);
  EXPECT_TRUE(kept.load());
}

}  // namespace
}  // namespace ingest
