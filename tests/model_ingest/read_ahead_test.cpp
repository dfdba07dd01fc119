// The reading ahead driven by a fake message source and a fake decoder,
// without a whole program: input order, the depth and the memory budget,
// stops in a decoder, the end of an input, and the storage kept for reuse.
//
// The tests that need decodes to run beside each other are skipped with
// fewer than three workers (the one that holds the workers, with fewer than
// two); ctest runs them with four, and the others again with one
// (everything then on the calling thread).

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "read_ahead.hpp"
#include "platform/workers.hpp"

// Memory running out while the reader takes a message: once armed, the
// next allocation as large as a message read ahead fails (only the reader
// makes such allocations here).
namespace {
std::atomic<bool> fail_next_message_allocation{false};
}  // namespace

void* operator new(std::size_t size) {
  if (size >= sizeof(ingest::MessageAhead) && fail_next_message_allocation.exchange(false)) throw std::bad_alloc();
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// Not inlined: the compiler would take the free() of a pointer from the
// operator new above for a mismatch.
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace ingest::test {
namespace {

// A message of the fake source: its edition and the sizes its decoding
// reports, as decode_ahead would (bytes held decoded, the most held while
// decoding, the arrays of its largest field).
struct FakeMessage {
  int edition = 2;
  std::size_t held = 0, peak = 0, field = 0;
};

std::vector<FakeMessage> messages(std::size_t n, FakeMessage m = {}) { return std::vector<FakeMessage>(n, m); }

// What the source, the decoders and the stages have done, and a way to wait
// for what another thread does next.
struct Board {
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t asked = 0;              // reads asked of the source, the end's included
  std::size_t taken = 0;              // messages the stages took
  std::size_t given_back = 0;         // and gave back
  std::vector<std::size_t> finished;  // messages whose decoding finished, in that order
  std::set<std::size_t> decoded;
  bool decoder_stopped = false;

  // Waits until `ready` holds, under the lock; a failure after a minute
  // (a guard against a reader that never gets there).
  template <class Ready>
  void wait(Ready ready) {
    std::unique_lock lock(mutex);
    if (!changed.wait_for(lock, std::chrono::minutes(1), ready)) ADD_FAILURE() << "waited a minute in vain";
  }
  template <class Change>
  void note(Change change) {
    {
      std::lock_guard lock(mutex);
      change();
    }
    changed.notify_all();
  }
};

std::size_t index_of(const MessageAhead& m) {
  std::uint32_t i = 0;
  std::memcpy(&i, m.bytes.data(), sizeof i);
  return i;
}

std::string message_line(std::size_t i) { return "MESSAGE " + std::to_string(i); }

// The source: message i holds its number in its first bytes, writes the
// line "MESSAGE i", counts one message and, for odd i, one refusal. A buffer
// it makes itself has room for 1000 + i bytes, so that the spare buffers it
// is given can be told apart. After the last message it brings `end_lines`
// and the counts given, or throws.
class FakeSource final : public MessageSource {
 public:
  FakeSource(std::vector<FakeMessage> list, Board& board) : list_(std::move(list)), board_(board) {}

  // Called on each read with the number of the message asked for (the
  // list's size for the end): `before_read` first, then `on_read` under the
  // board's lock as the read is counted.
  std::function<void(std::size_t)> before_read = [](std::size_t) {};
  std::function<void(std::size_t)> on_read = [](std::size_t) {};
  std::int32_t end_counted = 0, end_errors = 0;
  std::vector<std::string> end_lines;
  bool fail_at_end = false;
  // The room of the spare buffer each read was given (0: none).
  std::vector<std::size_t> spare_room;

  bool next(MessageAhead& m, std::vector<std::uint8_t> spare) override {
    std::size_t i = 0;
    {
      std::lock_guard lock(board_.mutex);
      i = board_.asked;
    }
    before_read(i);
    board_.note([&] {
      ++board_.asked;
      on_read(i);
    });
    spare_room.push_back(spare.capacity());
    if (i == list_.size()) {
      if (fail_at_end) throw std::runtime_error("source failed");
      return false;
    }
    m.storage = std::move(spare);
    if (m.storage.capacity() == 0) m.storage.reserve(1000 + i);
    m.storage.assign(sizeof(std::uint32_t), 0);
    const auto n = static_cast<std::uint32_t>(i);
    std::memcpy(m.storage.data(), &n, sizeof n);
    m.bytes = m.storage;
    m.edition = list_[i].edition;
    m.lines.io().log.write(message_line(i));
    m.counted = 1;
    m.errors = i % 2 == 1 ? 1 : 0;
    return true;
  }

  InputEnd end() override {
    InputEnd e;
    e.counted = end_counted;
    e.errors = end_errors;
    for (const std::string& l : end_lines) e.lines.io().log.write(l);
    return e;
  }

  const std::vector<FakeMessage>& list() const { return list_; }

 private:
  std::vector<FakeMessage> list_;
  Board& board_;
};

// The decoder: reports the message's sizes after `before` (run first, with
// the message's number), and notes that it finished.
AheadDecoder fake_decoder(const FakeSource& source, Board& board,
                          std::function<void(std::size_t, MessageAhead&)> before = {}) {
  return [&source, &board, before](MessageAhead& m) {
    const std::size_t i = index_of(m);
    if (before) before(i, m);
    const FakeMessage& f = source.list()[i];
    m.held_bytes = f.held;
    m.peak_bytes = f.peak;
    m.field_bytes = f.field;
    board.note([&] {
      board.finished.push_back(i);
      board.decoded.insert(i);
    });
  };
}

// What the stages saw, taking the messages as the driver does: each
// message's lines in its turn, its decoding waited for, its storage given
// back; then the end of the input.
struct Taken {
  std::vector<std::size_t> order;  // messages whose decoding the stages had
  std::vector<std::string> log;
  std::int32_t counted = 0, errors = 0;
  std::string stop;  // what a decoder or the source threw
};

Taken take_all(MessageReadAhead::Input& input, Board& board,
               const std::function<void(std::size_t, std::optional<DecodedField>&)>& on_taken = {}) {
  Taken t;
  CaptureSink con, log;
  const Io io{con, log};
  try {
    while (const std::shared_ptr<MessageAhead> m = input.next()) {
      board.note([&] { ++board.taken; });
      t.counted += m->counted;
      t.errors += m->errors;
      m->lines.replay(io);
      input.wait_decoded(*m);
      const std::size_t i = index_of(*m);
      t.order.push_back(i);
      std::optional<DecodedField> field;
      if (on_taken) on_taken(i, field);
      input.give_back(*m, field);
      board.note([&] { ++board.given_back; });
    }
    InputEnd end = input.end();
    t.counted += end.counted;
    t.errors += end.errors;
    end.lines.replay(io);
    if (end.error) std::rethrow_exception(end.error);
  } catch (const std::exception& e) {
    t.stop = e.what();
  }
  t.log = log.lines();
  return t;
}

std::vector<std::string> lines_of(std::size_t first, std::size_t count) {
  std::vector<std::string> lines;
  for (std::size_t i = first; i < first + count; ++i) lines.push_back(message_line(i));
  return lines;
}

bool side_by_side() { return worker_count() >= 3; }

TEST(ReadAheadTest, HandsTheMessagesOnInInputOrderWhateverOrderTheirDecodesFinishIn) {
  if (!side_by_side()) GTEST_SKIP() << "needs three workers";
  // An even message's decode finishes only once the stages take it, and
  // the stages take it only once the odd one after it is decoded.
  Board board;
  constexpr std::size_t n = 12;
  FakeSource source(messages(n), board);
  MessageReadAhead run({2, 2, 3});
  MessageReadAhead::Input input(run, source, fake_decoder(source, board, [&](std::size_t i, MessageAhead&) {
                                  if (i % 2 == 0) board.wait([&] { return board.taken > i; });
                                }));
  const Taken t = take_all(input, board, [&](std::size_t k, std::optional<DecodedField>&) {
    if (k % 2 == 1 && k + 2 < n) board.wait([&] { return board.decoded.count(k + 2) > 0; });
  });
  EXPECT_EQ(t.stop, "");
  std::vector<std::size_t> in_order(n);
  for (std::size_t i = 0; i < n; ++i) in_order[i] = i;
  EXPECT_EQ(t.order, in_order);
  EXPECT_EQ(t.log, lines_of(0, n));
  EXPECT_EQ(t.counted, static_cast<std::int32_t>(n));
  EXPECT_EQ(t.errors, static_cast<std::int32_t>(n / 2));
  // The decodes did finish out of order.
  ASSERT_EQ(board.finished.size(), n);
  std::vector<std::size_t> place(n);
  for (std::size_t k = 0; k < n; ++k) place[board.finished[k]] = k;
  for (std::size_t i = 2; i < n; i += 2) EXPECT_LT(place[i + 1], place[i]) << "message " << i;
}

// The memory budget: with messages that all hold `bytes` decoded and while
// decoding, and the first `field_first`, the others `field` bytes of arrays,
// `allowed` messages may wait beside the one in the stages' hands.
struct BudgetCase {
  const char* name;
  std::size_t depth;          // first and most
  std::size_t budget_fields;  // fields' arrays in the budget
  std::size_t bytes, field_first, field;
  std::size_t allowed;        // worked out by hand
};

const BudgetCase kBudgetCases[] = {
    // 3 x 100 = 300 bytes: two messages of 150 fit, a third does not.
    {"two of 150 in 300", 8, 3, 150, 100, 100, 2},
    {"three of 100 in 300, exactly", 8, 3, 100, 100, 100, 3},
    // One is always read when none waits, however large.
    {"one of 400 beyond 300", 8, 3, 400, 100, 100, 1},
    {"thirty of 10 fit, the depth of 4 holds", 4, 3, 10, 100, 100, 4},
    // Messages without a field leave the budget the first one set.
    {"fieldless messages keep 300", 8, 3, 150, 100, 0, 2},
    // One worker: no field beside the one in hand.
    {"budget of no field", 8, 0, 150, 100, 100, 1},
};

TEST(ReadAheadTest, KeepsTheMessagesWaitingWithinTheDepthAndTheMemoryBudget) {
  if (!side_by_side()) GTEST_SKIP() << "needs three workers";
  constexpr std::size_t n = 30;
  for (const BudgetCase& c : kBudgetCases) {
    SCOPED_TRACE(c.name);
    Board board;
    std::vector<FakeMessage> list = messages(n, {2, c.bytes, c.bytes, c.field});
    list[0].field = c.field_first;
    FakeSource source(std::move(list), board);
    // Read, not yet given back, this one included: the most seen, and the
    // reads that went beyond the budget and the one in hand.
    std::size_t most = 0, beyond = 0;
    // No budget before the first message is given back: the second message
    // is read only then, and every read after it is within it.
    source.before_read = [&](std::size_t i) {
      if (i == 1) board.wait([&] { return board.given_back >= 1; });
    };
    source.on_read = [&](std::size_t i) {
      if (i == n) return;
      const std::size_t held = board.asked - board.given_back;
      most = std::max(most, held);
      if (i >= 2 && held > c.allowed + 1) ++beyond;
    };
    MessageReadAhead run({c.depth, c.depth, c.budget_fields});
    MessageReadAhead::Input input(run, source, fake_decoder(source, board));
    // The stages hold each message until the reader has gone as far as it
    // may (or to the end).
    const Taken t = take_all(input, board, [&](std::size_t k, std::optional<DecodedField>&) {
      if (k == 0) return;
      const std::size_t last = std::min(k + c.allowed, n);
      SCOPED_TRACE("message " + std::to_string(k));
      board.wait([&] { return board.asked > last; });
    });
    EXPECT_EQ(t.order.size(), n);
    EXPECT_EQ(beyond, 0u);
    EXPECT_EQ(most, c.allowed + 1);
  }
}

TEST(ReadAheadTest, ReadsOneMoreAheadForEachMessageNotDecodedInItsTurnButTheFirst) {
  if (worker_count() < 2) GTEST_SKIP() << "needs two workers";
  // With every worker held, no decode is begun before its turn: the stages
  // read each message themselves and decode it when they wait for it.
  Board board;
  const std::size_t workers = worker_count() - 1;
  std::size_t holding = 0;
  bool released = false;
  std::vector<AheadWork> hold;
  for (std::size_t w = 0; w < workers; ++w)
    hold.emplace_back([&] {
      board.note([&] { ++holding; });
      board.wait([&] { return released; });
    });
  board.wait([&] { return holding == workers; });
  FakeSource source(messages(6), board);
  MessageReadAhead run({1, 4, 3});
  MessageReadAhead::Input input(run, source, fake_decoder(source, board));
  std::vector<std::size_t> depths;
  const Taken t = take_all(input, board, [&](std::size_t k, std::optional<DecodedField>&) {
    depths.push_back(input.depth());
    if (k == 4) board.note([&] { released = true; });
  });
  board.note([&] { released = true; });
  for (AheadWork& w : hold) w.wait();
  EXPECT_EQ(t.order.size(), 6u);
  EXPECT_EQ(depths, (std::vector<std::size_t>{1, 2, 3, 4, 4, 4}));
}

TEST(ReadAheadTest, DepthGrowsByOneForEachMessageNotDecodedInItsTurnButTheFirst) {
  struct Step {
    bool decoded;
    std::size_t depth;  // after the message is taken
  };
  const struct {
    std::size_t first, most;
    std::vector<Step> steps;
  } cases[] = {
      {2, 4, {{false, 2}, {false, 3}, {true, 3}, {false, 4}, {false, 4}}},
      {2, 8, {{true, 2}, {true, 2}, {false, 3}, {true, 3}}},
      {2, 1, {{false, 1}, {false, 1}}},  // one worker
      {1, 3, {{false, 1}, {false, 2}, {false, 3}, {false, 3}}},
  };
  for (const auto& c : cases) {
    AheadDepth depth(c.first, c.most);
    EXPECT_EQ(depth.messages(), std::min(c.first, c.most));
    for (std::size_t s = 0; s < c.steps.size(); ++s) {
      depth.taken(c.steps[s].decoded);
      EXPECT_EQ(depth.messages(), c.steps[s].depth) << "first " << c.first << ", most " << c.most << ", message " << s;
    }
  }
}

TEST(ReadAheadTest, BudgetCountsDecodedMessagesForWhatTheyHoldAndOthersForTheLastPeak) {
  MemoryBudget budget(3);
  // No limit before a message is taken.
  EXPECT_EQ(budget.limit(), std::nullopt);
  EXPECT_TRUE(budget.allows(100, 1'000'000));
  // Fields of 100 bytes, 150 held at most while decoding: 300 bytes.
  budget.taken(100, 150);
  EXPECT_EQ(budget.limit(), 300u);
  const struct {
    std::size_t decoding, decoded_bytes;
    bool allowed;
  } cases[] = {
      {0, 0, true},     // 150
      {1, 0, true},     // 300
      {2, 0, false},    // 450
      {0, 150, true},   // 300
      {0, 151, false},  // 301
      {1, 1, false},    // 301
  };
  for (const auto& c : cases)
    EXPECT_EQ(budget.allows(c.decoding, c.decoded_bytes), c.allowed) << c.decoding << " decoding, " << c.decoded_bytes;
  // A message without a field keeps the limit; its peak is the new estimate.
  budget.taken(0, 60);
  EXPECT_EQ(budget.limit(), 300u);
  EXPECT_TRUE(budget.allows(4, 0));
  EXPECT_FALSE(budget.allows(5, 0));
}

TEST(ReadAheadTest, StopInADecoderSurfacesInItsTurn) {
  // Message 3's decoder throws; message 0's decode waits for that, so the
  // stop is known before the stages take a message.
  Board board;
  FakeSource source(messages(8), board);
  MessageReadAhead run({4, 4, 3});
  MessageReadAhead::Input input(run, source, fake_decoder(source, board, [&](std::size_t i, MessageAhead&) {
                                  if (i == 0 && side_by_side()) board.wait([&] { return board.decoder_stopped; });
                                  if (i == 3) {
                                    board.note([&] { board.decoder_stopped = true; });
                                    throw std::runtime_error("decoder stopped at message 3");
                                  }
                                }));
  const Taken t = take_all(input, board);
  EXPECT_EQ(t.order, (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_EQ(t.stop, "decoder stopped at message 3");
  // Its own lines come in its turn, before the stop; none after it.
  EXPECT_EQ(t.log, lines_of(0, 4));
}

// Memory that runs out as the reader takes the next message ends the input
// with that failure after the messages read before it, on any thread.
TEST(ReadAheadTest, MemoryRunningOutInTheReaderEndsTheInputWithIt) {
  Board board;
  FakeSource source(messages(5), board);
  // Armed once message 1 is read: the reader fails as it takes message 2.
  source.on_read = [](std::size_t i) {
    if (i == 1) fail_next_message_allocation = true;
  };
  MessageReadAhead run({4, 4, 3});
  MessageReadAhead::Input input(run, source, fake_decoder(source, board));
  const Taken t = take_all(input, board);
  fail_next_message_allocation = false;
  EXPECT_EQ(t.order, (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(t.stop, std::bad_alloc().what());
  EXPECT_EQ(t.log, lines_of(0, 2));
  EXPECT_EQ(t.counted, 2);
}

TEST(ReadAheadTest, EndOfTheInputComesAfterTheLastMessage) {
  const struct {
    const char* name;
    std::size_t messages;
    bool fail;
  } cases[] = {{"end of three", 3, false}, {"source fails after three", 3, true}, {"source fails at once", 0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Board board;
    FakeSource source(messages(c.messages), board);
    source.end_counted = 2;
    source.end_errors = 1;
    source.end_lines = {"END LINE 1", "END LINE 2"};
    source.fail_at_end = c.fail;
    MessageReadAhead run({4, 4, 3});
    // The end is reached before the first message is decoded.
    MessageReadAhead::Input input(run, source, fake_decoder(source, board, [&](std::size_t i, MessageAhead&) {
                                    if (i == 0 && side_by_side())
                                      board.wait([&] { return board.asked > c.messages; });
                                  }));
    const Taken t = take_all(input, board);
    EXPECT_EQ(t.order.size(), c.messages);
    std::vector<std::string> log = lines_of(0, c.messages);
    if (!c.fail) log.insert(log.end(), {"END LINE 1", "END LINE 2"});
    EXPECT_EQ(t.log, log);
    const auto messages = static_cast<std::int32_t>(c.messages);
    EXPECT_EQ(t.counted, messages + (c.fail ? 0 : 2));
    EXPECT_EQ(t.errors, messages / 2 + (c.fail ? 0 : 1));
    EXPECT_EQ(t.stop, c.fail ? "source failed" : "");
  }
}

// A message whose fields are all decoded ahead gives its buffer to the
// messages read next as soon as its decoding ends, not when the stages are
// done with it: the stages here hold every message and give none back, and
// read i waits until they have waited for message i - 1's decoding. A read
// takes its spare buffer before that wait: read 1 finds message 0's buffer
// (room 1000) if its decoding has ended by then; otherwise that buffer is
// among the spares when read 2 begins, and read 2 finds one of them (room
// 1000 and up), where buffers given back only by the stages would leave
// every read without.
TEST(ReadAheadTest, BufferOfAMessageDecodedWholeGoesToTheReadsThatFollowAtOnce) {
  if (!side_by_side()) GTEST_SKIP() << "needs the reading beside the stages";
  MessageReadAhead run({2, 4, 0});
  Board board;
  std::size_t waited = 0;  // messages whose decoding the stages waited for
  auto source = std::make_unique<FakeSource>(messages(3), board);
  source->before_read = [&](std::size_t i) { board.wait([&] { return waited >= i; }); };
  MessageReadAhead::Input input(run, *source, fake_decoder(*source, board, [](std::size_t, MessageAhead& m) {
                                  m.bytes_needed = false;
                                }));
  std::vector<std::shared_ptr<MessageAhead>> held;
  while (std::shared_ptr<MessageAhead> m = input.next()) {
    input.wait_decoded(*m);
    EXPECT_TRUE(m->storage.empty());
    EXPECT_TRUE(m->bytes.empty());
    held.push_back(m);
    board.note([&] { ++waited; });
  }
  EXPECT_EQ(held.size(), 3u);
  ASSERT_EQ(source->spare_room.size(), 4u);
  EXPECT_EQ(source->spare_room[0], 0u);
  EXPECT_TRUE(source->spare_room[1] >= 1000u || source->spare_room[2] >= 1000u)
      << source->spare_room[1] << " " << source->spare_room[2];
}

// The input ends (the stages having left with an exception, say) while a
// message it handed out is still decoding, or not yet begun: its end waits
// for that decoding or drops it, so no decode goes on into the storage of
// the input or of the run once they are gone, whoever still holds the
// message. The decoding finishes the message whole (its buffer goes to the
// spares), a moment after the input's end has begun.
TEST(ReadAheadTest, AnInputThatEndsWithAMessageHandedOutEndsItsDecodingFirst) {
  if (worker_count() < 2) GTEST_SKIP() << "needs a decode on a worker";
  for (const bool begun : {true, false}) {
    SCOPED_TRACE(begun ? "decoding" : "not begun");
    Board board;
    bool open = false, began = false;
    // Not begun: every worker held until the input has ended.
    const std::size_t workers = worker_count() - 1;
    std::size_t holding = 0;
    bool released = false;
    std::vector<AheadWork> hold;
    auto run = std::make_unique<MessageReadAhead>(ReadAheadLimits{1, 1, 0});
    FakeSource source(messages(1), board);
    auto input = std::make_unique<MessageReadAhead::Input>(
        *run, source, fake_decoder(source, board, [&](std::size_t, MessageAhead& m) {
          board.note([&] { began = true; });
          board.wait([&] { return open; });
          m.bytes_needed = false;
        }));
    if (!begun) {
      for (std::size_t w = 0; w < workers; ++w)
        hold.emplace_back([&] {
          board.note([&] { ++holding; });
          board.wait([&] { return released; });
        });
      board.wait([&] { return holding == workers; });
    }
    const std::shared_ptr<MessageAhead> m = input->next();
    ASSERT_NE(m, nullptr);
    if (begun) board.wait([&] { return began; });
    std::thread opener([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      board.note([&] { open = true; });
    });
    input.reset();
    {
      std::lock_guard lock(board.mutex);
      EXPECT_EQ(board.decoded.size(), begun ? 1u : 0u) << "a decode still on after its input ended";
    }
    run.reset();
    opener.join();
    board.note([&] { released = true; });
    for (AheadWork& w : hold) w.wait();
    std::lock_guard lock(board.mutex);
    EXPECT_EQ(board.decoded.size(), begun ? 1u : 0u) << "a decode begun after its input ended";
  }
}

TEST(ReadAheadTest, StorageGivenBackGoesToTheMessagesReadNextFromOneInputToTheNext) {
  // One message at a time, each given back with a field of 500 + i points
  // once the next one is read and its decoding begun: read i gets the
  // storage of message i - 2.
  MessageReadAhead run({1, 1, 0});
  std::vector<std::size_t> spare_field;  // the points of the field each message was given
  auto read_input = [&](std::vector<int> editions) {
    Board board;
    std::vector<FakeMessage> list;
    for (int e : editions) list.push_back({e, 0, 0, 0});
    auto source = std::make_unique<FakeSource>(std::move(list), board);
    spare_field.assign(editions.size(), 0);
    MessageReadAhead::Input input(run, *source, fake_decoder(*source, board, [&](std::size_t i, MessageAhead& m) {
                                    if (m.spare) spare_field[i] = m.spare->capacity();
                                  }));
    const Taken t = take_all(input, board, [&](std::size_t i, std::optional<DecodedField>& field) {
      board.wait([&] { return board.decoded.count(i + 1) > 0 || board.asked > editions.size(); });
      field.emplace(500 + i, DecodedField::Points::on_demand);
    });
    EXPECT_EQ(t.order.size(), editions.size());
    return source;
  };
  const std::unique_ptr<FakeSource> first = read_input({1, 1, 1, 2, 1, 1});
  // Buffers: the source made them for 1000 + i bytes; the end's read got
  // message 4's, and message 5's is kept for the next input.
  EXPECT_EQ(first->spare_room, (std::vector<std::size_t>{0, 0, 1000, 1001, 1000, 1001, 1000}));
  // Fields: only GRIB1 messages take one, and only GRIB1 fields are kept:
  // message 4 gets field 2 (of the two kept, the one given back last),
  // message 5 field 1, as message 3's was not kept.
  EXPECT_EQ(spare_field, (std::vector<std::size_t>{0, 0, 500, 0, 502, 501}));

  const std::unique_ptr<FakeSource> second = read_input({1});
  EXPECT_EQ(second->spare_room.front(), 1001u);
  EXPECT_EQ(spare_field, (std::vector<std::size_t>{505}));
}

}  // namespace
}  // namespace ingest::test
