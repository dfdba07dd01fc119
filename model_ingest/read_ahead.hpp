#pragma once
// Reading ahead of the stages: while the stages work one message, those
// after it are taken from their source in order and handed to the workers
// to be decoded, as far ahead as the decoding needs and the memory budget
// allows; the stages take them back in input order, each with what its
// source wrote and counted up to it. The stages know nothing of threads.

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "console/sinks.hpp"
#include "field_decode.hpp"
#include "gather.hpp"
#include "grib1/decoded_field.hpp"

namespace ingest {

// What an input brought after its last message: the lines written and the
// messages counted and refused on the way to its end, and an error that
// ended it.
struct InputEnd {
  std::int32_t counted = 0;
  std::int32_t errors = 0;
  DeferredLines lines;
  std::exception_ptr error;
};

// The messages of one input, in order. Read by one thread at a time.
class MessageSource {
 public:
  virtual ~MessageSource() = default;
  // Sets `message`'s storage, bytes, edition, lines, counted and errors to
  // those of the next message: its bytes lie in a buffer handed over, and
  // `spare` (whatever it holds) takes that buffer's place. False at the end
  // of the input. What it throws ends the input.
  virtual bool next(MessageAhead& message, std::vector<std::uint8_t> spare) = 0;
  // After the last message: the lines, counts and refusals of the end.
  virtual InputEnd end() = 0;
};

// The messages of the file a MessageGatherer has open.
class GatheredSource final : public MessageSource {
 public:
  explicit GatheredSource(MessageGatherer& gatherer) : gatherer_(gatherer) {}
  bool next(MessageAhead& message, std::vector<std::uint8_t> spare) override;
  InputEnd end() override;

 private:
  MessageGatherer& gatherer_;
};

// Decodes a message read ahead, on a worker: its fields decoded ahead, and
// what it holds (MessageAhead's held, peak and field bytes). What it throws
// is thrown again in the message's turn.
using AheadDecoder = std::function<void(MessageAhead&)>;

// How many messages may wait decoded or decoding: `first` at first, one
// more each time a message is not yet decoded when the stages take it (the
// first of the input excepted), up to `most`.
class AheadDepth {
 public:
  AheadDepth(std::size_t first, std::size_t most)
      : most_(std::max<std::size_t>(most, 1)), depth_(std::clamp<std::size_t>(first, 1, most_)) {}
  // The stages take a message in its turn, decoded by then or not.
  void taken(bool decoded) {
    if (!first_ && !decoded && depth_ < most_) ++depth_;
    first_ = false;
  }
  std::size_t messages() const { return depth_; }

 private:
  std::size_t most_;
  std::size_t depth_;
  bool first_ = true;
};

// The bytes the messages waiting may hold: `fields` fields' arrays (values
// and flags) as large as those of the last message the stages took with a
// field; no limit before one is taken. A message waiting counts for what it
// holds once decoded, and while decoding for the most the message the
// stages took last held.
class MemoryBudget {
 public:
  explicit MemoryBudget(std::size_t fields) : fields_(fields) {}
  // A message the stages took, with the arrays of its largest field and the
  // most it held while decoded. One without a field tells nothing of the
  // fields' size: the limit stays.
  void taken(std::size_t field_bytes, std::size_t peak_bytes) {
    estimate_ = peak_bytes;
    if (field_bytes > 0) limit_ = fields_ * field_bytes;
  }
  std::optional<std::size_t> limit() const { return limit_; }
  // Whether one message more may be read beside those waiting: `decoding`
  // of them not yet decoded, the rest holding `decoded_bytes`.
  bool allows(std::size_t decoding, std::size_t decoded_bytes) const {
    return !limit_ || decoded_bytes + (decoding + 1) * estimate_ <= *limit_;
  }

 private:
  std::size_t fields_;
  std::optional<std::size_t> limit_;
  std::size_t estimate_ = 0;
};

struct ReadAheadLimits {
  std::size_t first_depth = 2;    // messages read ahead at first
  std::size_t most_depth = 1;     // and at most
  std::size_t budget_fields = 0;  // the memory budget, in fields' arrays
  // Two at first and up to one a worker, within one field's arrays a worker,
  // the field in the stages' hands among them.
  static ReadAheadLimits for_workers(std::size_t workers) {
    return {2, workers, workers > 0 ? workers - 1 : 0};
  }
};

// The reading ahead of a run: its limits, and the storage of the messages
// and fields the stages are done with, kept for the messages read next
// (two message buffers and two GRIB1 fields' arrays), from one input to the
// next. Each input is read through an Input.
class MessageReadAhead {
 public:
  explicit MessageReadAhead(ReadAheadLimits limits) : limits_(limits) {}
  MessageReadAhead(const MessageReadAhead&) = delete;
  MessageReadAhead& operator=(const MessageReadAhead&) = delete;

  class Input;

 private:
  class Spares {
   public:
    std::vector<std::uint8_t> take_buffer();  // empty when none is kept
    std::optional<DecodedField> take_field();
    void keep(std::vector<std::uint8_t>&& buffer);
    void keep(DecodedField&& field);

   private:
    static constexpr std::size_t kKept = 2;
    std::mutex mutex_;
    std::vector<std::vector<std::uint8_t>> buffers_;
    std::vector<DecodedField> fields_;
  };

  const ReadAheadLimits limits_;
  Spares spares_;
};

// One input read ahead. The reader runs on a worker while there is room
// for one more message and stops; the stages take the messages in order
// and start it again. When the stages wait for a message and no worker has
// begun the reader, they read that one message themselves, and the reading
// goes on on a worker. Only the reader calls the source.
class MessageReadAhead::Input {
 public:
  // `run` outlives the input.
  Input(MessageReadAhead& run, MessageSource& source, AheadDecoder decode);
  // Stops the reader, and ends every decode it started: those of the
  // messages waiting and of those handed out and not yet waited for
  // (whoever still holds them) are waited for if begun, else dropped.
  ~Input();
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  // The next message, its decoding handed on; none after the last.
  std::shared_ptr<MessageAhead> next();
  // The message's turn: returns once it is decoded, throwing what its
  // decoding threw.
  void wait_decoded(MessageAhead& message);
  // A message the stages are done with: what it held sets the budget; its
  // buffer is kept for the messages read next, and so is the storage of
  // `field` (taken, a field done with) after a GRIB1 message.
  void give_back(MessageAhead& message, std::optional<DecodedField>& field);
  // After the last message: what the end of the input brought.
  InputEnd end();
  // How many messages may wait now.
  std::size_t depth() const;

 private:
  void start_reader();
  void read();
  bool room() const;  // under mutex_

  Spares& spares_;
  MessageSource& source_;
  const std::shared_ptr<const AheadDecoder> decode_;
  mutable std::mutex mutex_;
  std::condition_variable gathered_;  // a message read, or the reader stopped
  // Under mutex_:
  AheadDepth depth_;
  MemoryBudget budget_;
  std::deque<std::shared_ptr<MessageAhead>> waiting_;
  bool reading_ = false, ended_ = false, stopping_ = false;
  InputEnd end_;
  // Used by the stages' thread only: the messages handed out, whose
  // decoding this input ends when it goes unless it was waited for.
  std::vector<std::weak_ptr<MessageAhead>> handed_out_;
  // Started and waited for by the stages' thread only; never null.
  std::unique_ptr<AheadWork> reader_;
};

}  // namespace ingest
