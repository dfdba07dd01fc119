#include "read_ahead.hpp"

#include <utility>

#include "platform/workers.hpp"

namespace ingest {

// Here, where the decoding's work is a whole type.
MessageAhead::MessageAhead() = default;
MessageAhead::~MessageAhead() = default;

bool GatheredSource::next(MessageAhead& message, std::vector<std::uint8_t> spare) {
  std::optional<GatheredMessage> gathered = gatherer_.next();
  if (!gathered) return false;
  message.counted = gatherer_.take_counted();
  message.errors = gatherer_.take_errors();
  message.storage = gatherer_.exchange_buffer(std::move(spare));
  message.bytes = gathered->bytes;
  message.edition = gathered->edition;
  message.lines = std::move(gathered->lines);
  return true;
}

InputEnd GatheredSource::end() {
  InputEnd end;
  end.counted = gatherer_.take_counted();
  end.errors = gatherer_.take_errors();
  end.lines = gatherer_.take_lines();
  return end;
}

std::vector<std::uint8_t> MessageReadAhead::Spares::take_buffer() {
  std::lock_guard lock(mutex_);
  if (buffers_.empty()) return {};
  std::vector<std::uint8_t> buffer = std::move(buffers_.back());
  buffers_.pop_back();
  return buffer;
}

std::optional<DecodedField> MessageReadAhead::Spares::take_field() {
  std::lock_guard lock(mutex_);
  if (fields_.empty()) return std::nullopt;
  std::optional<DecodedField> field(std::move(fields_.back()));
  fields_.pop_back();
  return field;
}

void MessageReadAhead::Spares::keep(std::vector<std::uint8_t>&& buffer) {
  if (buffer.capacity() == 0) return;
  std::lock_guard lock(mutex_);
  if (buffers_.size() < kKept) buffers_.push_back(std::move(buffer));
}

void MessageReadAhead::Spares::keep(DecodedField&& field) {
  std::lock_guard lock(mutex_);
  if (fields_.size() < kKept) fields_.push_back(std::move(field));
}

MessageReadAhead::Input::Input(MessageReadAhead& run, MessageSource& source, AheadDecoder decode)
    : spares_(run.spares_),
      source_(source),
      decode_(std::make_shared<const AheadDecoder>(std::move(decode))),
      depth_(run.limits_.first_depth, run.limits_.most_depth),
      budget_(run.limits_.budget_fields),
      reader_(std::make_unique<AheadWork>()) {}

MessageReadAhead::Input::~Input() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  reader_->cancel();
  for (const auto& m : waiting_)
    if (m->work) m->work->cancel();
  for (const std::weak_ptr<MessageAhead>& handed : handed_out_)
    if (const std::shared_ptr<MessageAhead> m = handed.lock(); m && m->work) m->work->cancel();
}

std::shared_ptr<MessageAhead> MessageReadAhead::Input::next() {
  for (;;) {
    std::unique_lock lock(mutex_);
    if (!waiting_.empty()) {
      std::shared_ptr<MessageAhead> m = std::move(waiting_.front());
      waiting_.pop_front();
      lock.unlock();
      // Those gone or waited for need no ending.
      std::erase_if(handed_out_, [](const std::weak_ptr<MessageAhead>& handed) {
        const std::shared_ptr<MessageAhead> h = handed.lock();
        return !h || !h->work || !h->work->valid();
      });
      handed_out_.push_back(m);
      start_reader();
      return m;
    }
    if (ended_ && !reading_) return nullptr;
    lock.unlock();
    // Nothing read yet: the reader is started, or run here for one message
    // when no worker has begun it; else its message is waited for.
    start_reader();
    reader_->help();
    lock.lock();
    gathered_.wait(lock, [&] { return !waiting_.empty() || !reading_; });
  }
}

void MessageReadAhead::Input::wait_decoded(MessageAhead& message) {
  {
    const bool decoded = message.work->done();
    std::lock_guard lock(mutex_);
    depth_.taken(decoded);
  }
  message.work->wait();
}

void MessageReadAhead::Input::give_back(MessageAhead& message, std::optional<DecodedField>& field) {
  {
    std::lock_guard lock(mutex_);
    budget_.taken(message.field_bytes, message.peak_bytes);
  }
  spares_.keep(std::move(message.storage));
  // Only GRIB1 fields are decoded into storage of a field done with; a
  // GRIB2 field takes over the storage its values are unpacked into.
  if (field && message.edition == 1) spares_.keep(std::move(*field));
  field.reset();
}

InputEnd MessageReadAhead::Input::end() {
  std::lock_guard lock(mutex_);
  return std::move(end_);
}

std::size_t MessageReadAhead::Input::depth() const {
  std::lock_guard lock(mutex_);
  return depth_.messages();
}

void MessageReadAhead::Input::start_reader() {
  {
    std::lock_guard lock(mutex_);
    if (reading_ || ended_ || stopping_ || !room()) return;
    reading_ = true;
  }
  reader_->wait();  // the reader before, if any, has finished
  *reader_ = AheadWork([this] { read(); });
}

void MessageReadAhead::Input::read() {
  // Run by the stages' own thread, which waits for the message: one
  // message, so that they go on with it and the reading goes on on a worker.
  const bool one_for_the_stages = !on_worker_thread();
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_ || !room()) {
        reading_ = false;
        gathered_.notify_all();
        return;
      }
    }
    // Whatever fails in taking a message (the source, memory running out)
    // ends the input with that failure, in the turn of the message.
    std::shared_ptr<MessageAhead> m;
    std::optional<InputEnd> end;
    try {
      m = std::make_shared<MessageAhead>();
      if (source_.next(*m, spares_.take_buffer())) {
        if (m->edition == 1) m->spare = spares_.take_field();
        // A message whose fields are all decoded gives its buffer to the
        // messages read next at once: the stages need only its fields. The
        // decoding ends before the message goes, and before this input.
        m->work = std::make_unique<AheadWork>([at = m.get(), decode = decode_, spares = &spares_] {
          (*decode)(*at);
          if (!at->bytes_needed) {
            at->bytes = {};
            spares->keep(std::move(at->storage));
          }
        });
      } else {
        end = source_.end();
      }
    } catch (...) {
      end.emplace().error = std::current_exception();
    }
    std::unique_lock lock(mutex_);
    gathered_.notify_all();
    if (!end) {
      try {
        waiting_.push_back(m);
      } catch (...) {
        end.emplace().error = std::current_exception();
      }
    }
    if (end) {
      end_ = std::move(*end);
      ended_ = true;
      reading_ = false;
      lock.unlock();
      return;  // a message not kept ends its decoding as it goes
    }
    if (one_for_the_stages) {
      reading_ = false;
      return;
    }
  }
}

bool MessageReadAhead::Input::room() const {
  const std::size_t waiting = waiting_.size();
  if (waiting >= depth_.messages()) return false;
  // One is always read when none waits.
  if (waiting == 0) return true;
  std::size_t decoding = 0, decoded_bytes = 0;
  for (const auto& m : waiting_) {
    if (m->work->done()) {
      decoded_bytes += m->held_bytes;
    } else {
      ++decoding;
    }
  }
  return budget_.allows(decoding, decoded_bytes);
}

}  // namespace ingest
