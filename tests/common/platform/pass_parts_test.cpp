// The one rule for how many parts a pass is split into.

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <thread>

#include "platform/workers.hpp"

namespace ingest {
namespace {

constexpr std::size_t kMany = std::size_t{1} << 40;

// From the thread that hands work out: four parts a worker, fewer where the
// pass has fewer units or too few points for them, never none; a single
// worker keeps every pass whole.
TEST(PassPartsTest, AFewPartsAWorkerWithinTheUnitsAndPoints) {
  const std::size_t w = worker_count();
  struct Case {
    const char* what;
    std::size_t units, points;
    PassSplit split;
    std::size_t parts;  // with two workers or more
  };
  const Case cases[] = {
      {"units and points to spare", kMany, kMany, {4096, false}, 4 * w},
      {"units and points to spare, split ahead", kMany, kMany, {32768, true}, 4 * w},
      {"three units", 3, kMany, {1, false}, 3},
      {"one unit", 1, kMany, {1, false}, 1},
      {"no unit", 0, kMany, {1, false}, 1},
      {"five parts' worth of points and some", kMany, 5 * 4096 + 4095, {4096, false}, 5},
      {"a part's worth of points", kMany, 32768, {32768, true}, 1},
      {"less than a part's worth", kMany, 4095, {4096, false}, 1},
      {"no point", kMany, 0, {4096, false}, 1},
      {"no least size", 7, 7, {0, false}, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(pass_parts(c.units, c.points, c.split), w == 1 ? 1u : c.parts);
  }
}

// Inside a part no pass is split again; on a worker doing work handed ahead
// only the passes that allow it are split.
TEST(PassPartsTest, NoSplitInsideAPartAndAheadOnlyWhereAllowed) {
  std::atomic<bool> split_in_part{false};
  run_parts(4, [&](std::size_t) {
    if (pass_parts(kMany, kMany, {1, true}) != 1 || pass_parts(kMany, kMany, {1, false}) != 1) split_in_part = true;
  });
  EXPECT_FALSE(split_in_part.load());
  // Left to a worker (not helped by this thread) wherever there is one.
  std::atomic<std::size_t> plain{0}, allowed{0};
  std::atomic<bool> on_worker{false};
  AheadWork ahead([&] {
    on_worker = on_worker_thread();
    plain = pass_parts(kMany, kMany, {1, false});
    allowed = pass_parts(kMany, kMany, {1, true});
  });
  while (!ahead.done()) std::this_thread::yield();
  ahead.wait();
  const std::size_t w = worker_count();
  EXPECT_EQ(on_worker.load(), w > 1);
  EXPECT_EQ(plain.load(), 1u);
  EXPECT_EQ(allowed.load(), w == 1 ? 1u : 4 * w);
}

}  // namespace
}  // namespace ingest
