#include "platform/workers.hpp"

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace ingest {

namespace {

constexpr std::size_t kMaxWorkers = 256;

thread_local bool in_part = false;
thread_local bool in_worker = false;

}  // namespace

std::size_t workers_from_setting(const char* text, unsigned cores) {
  if (text != nullptr) {
    std::size_t n = 0;
    const char* end = text + std::strlen(text);
    const auto [at, ec] = std::from_chars(text, end, n);
    if (ec == std::errc() && at == end && n >= 1 && n <= kMaxWorkers) return n;
  }
  return std::max(1u, cores);
}

// Work handed ahead: taken once, by a worker or by the thread that waits for it.
struct AheadWork::State {
  std::function<void()> work;
  std::mutex mutex;
  std::condition_variable finished;
  bool taken = false;
  bool done = false;
  std::exception_ptr error;

  // Does the work unless it was taken already; false then.
  bool take_and_do() {
    {
      std::lock_guard lock(mutex);
      if (taken) return false;
      taken = true;
    }
    try {
      work();
    } catch (...) {
      error = std::current_exception();
    }
    work = nullptr;
    {
      std::lock_guard lock(mutex);
      done = true;
    }
    finished.notify_all();
    return true;
  }
};

namespace {

// Threads started on first use, each waiting for the parts of the next run
// or for work handed ahead; parts come first, as the caller waits for them.
class Pool {
 public:
  explicit Pool(std::size_t threads) {
    for (std::size_t t = 0; t < threads; ++t) threads_.emplace_back([this] { serve(); });
  }
  ~Pool() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

  void hand_ahead(std::shared_ptr<AheadWork::State> state) {
    {
      std::lock_guard lock(mutex_);
      ahead_.push_back(std::move(state));
    }
    wake_.notify_one();
  }

  // Whether the pool took the run; false while another thread's run is on.
  bool run(std::size_t parts, const std::function<void(std::size_t)>& part) {
    std::unique_lock busy(run_mutex_, std::try_to_lock);
    if (!busy.owns_lock()) return false;
    {
      std::lock_guard lock(mutex_);
      part_ = &part;
      parts_ = parts;
      next_ = 0;
      left_ = parts;
    }
    // Only as many threads as there are parts beside the caller's are woken.
    for (std::size_t t = 1; t < std::min(parts, threads_.size() + 1); ++t) wake_.notify_one();
    work();
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return left_ == 0; });
    part_ = nullptr;
    return true;
  }

 private:
  void serve() {
    in_worker = true;
    for (;;) {
      std::shared_ptr<AheadWork::State> ahead;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return stopping_ || parts_left() || !ahead_.empty(); });
        if (stopping_) return;
        if (!parts_left()) {
          ahead = std::move(ahead_.front());
          ahead_.pop_front();
        }
      }
      if (ahead) {
        in_part = true;
        (void)ahead->take_and_do();
        in_part = false;
      } else {
        work();
      }
    }
  }

  bool parts_left() const { return part_ != nullptr && next_ < parts_; }

  // Takes parts of the run on until none is left; the last part done wakes
  // the caller. A part is claimed under the lock, so a run cannot end, nor
  // the next begin, while a part of it is being worked.
  void work() {
    std::unique_lock lock(mutex_);
    while (part_ != nullptr && next_ < parts_) {
      const std::size_t k = next_++;
      const std::function<void(std::size_t)>* part = part_;
      lock.unlock();
      in_part = true;
      (*part)(k);
      in_part = false;
      lock.lock();
      if (--left_ == 0) done_.notify_all();
    }
  }

  std::vector<std::thread> threads_;
  std::mutex run_mutex_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  bool stopping_ = false;
  std::deque<std::shared_ptr<AheadWork::State>> ahead_;
  const std::function<void(std::size_t)>* part_ = nullptr;
  std::size_t parts_ = 0;
  std::size_t next_ = 0;
  std::size_t left_ = 0;
};

Pool& pool() {
  static Pool p(worker_count() - 1);
  return p;
}

}  // namespace

std::size_t worker_count() {
  static const std::size_t n =
      workers_from_setting(std::getenv("INGEST_WORKERS"), std::thread::hardware_concurrency());
  return n;
}

void run_parts(std::size_t parts, const std::function<void(std::size_t)>& part) {
  if (parts == 0) return;
  if (parts == 1 || worker_count() == 1 || in_part || !pool().run(parts, part)) {
    for (std::size_t k = 0; k < parts; ++k) part(k);
  }
}

std::size_t sharing_workers() { return in_part ? 1 : worker_count(); }

bool on_worker_thread() { return in_worker; }

AheadWork::AheadWork(std::function<void()> work) : state_(std::make_shared<State>()) {
  state_->work = std::move(work);
  if (worker_count() == 1) {
    (void)state_->take_and_do();
    return;
  }
  pool().hand_ahead(state_);
}

void AheadWork::wait() {
  if (!state_) return;
  if (!state_->take_and_do()) {
    std::unique_lock lock(state_->mutex);
    state_->finished.wait(lock, [&] { return state_->done; });
  }
  const std::exception_ptr error = std::exchange(state_->error, nullptr);
  state_.reset();
  if (error) std::rethrow_exception(error);
}

bool AheadWork::done() const {
  if (!state_) return true;
  std::lock_guard lock(state_->mutex);
  return state_->done;
}

void AheadWork::help() {
  if (state_) (void)state_->take_and_do();
}

void AheadWork::cancel() noexcept {
  if (!state_) return;
  // The work dropped goes last: it may own this object.
  std::function<void()> dropped;
  const std::shared_ptr<State> state = std::move(state_);
  std::unique_lock lock(state->mutex);
  if (!state->taken) {
    state->taken = state->done = true;
    dropped = std::move(state->work);
    state->work = nullptr;
  } else {
    state->finished.wait(lock, [&] { return state->done; });
  }
}

}  // namespace ingest
