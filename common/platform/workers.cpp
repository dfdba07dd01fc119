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
thread_local bool in_ahead = false;  // a worker doing work handed ahead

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
  std::thread::id runner;  // the thread that took it
  std::exception_ptr error;

  // Does the work unless it was taken already; false then. What the work
  // threw is kept for its waiter.
  bool take_and_do() {
    {
      std::lock_guard lock(mutex);
      if (taken) return false;
      taken = true;
      runner = std::this_thread::get_id();
    }
    try {
      work();
    } catch (...) {
      error = std::current_exception();
    }
    // What the work held goes before it is done; it may hold the handle
    // of this very work, whose end then does not wait (see end()).
    work = nullptr;
    {
      std::lock_guard lock(mutex);
      done = true;
    }
    finished.notify_all();
    return true;
  }

  // Waits until the work is done, unless this thread is the one doing it
  // (its handle going with what the work held): that ends in its turn.
  void wait_done(std::unique_lock<std::mutex>& lock) {
    if (runner == std::this_thread::get_id()) return;
    finished.wait(lock, [&] { return done; });
  }
};

namespace {

// Threads started on first use, each waiting for parts of the runs on or
// for work handed ahead. Several runs may be on at once, each started by a
// thread that waits for it (the stages' thread, or a worker doing work
// handed ahead); the oldest run's parts are taken first, and parts come
// before work handed ahead, as their callers wait for them.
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

  void run(std::size_t parts, const std::function<void(std::size_t)>& part) {
    Run r{&part, parts, 0, parts, {}, {}};
    std::unique_lock lock(mutex_);
    open_.push_back(&r);
    lock.unlock();
    // Only as many threads as there are parts beside the caller's are woken.
    for (std::size_t t = 1; t < std::min(parts, threads_.size() + 1); ++t) wake_.notify_one();
    lock.lock();
    // The caller works its own run's parts, then waits for those others took.
    while (r.next < r.parts) work_one(r, lock);
    r.finished.wait(lock, [&] { return r.left == 0; });
    lock.unlock();
    if (r.error) std::rethrow_exception(r.error);
  }

 private:
  // A run of parts; it lives on its caller's stack until every part taken
  // has ended. The first exception a part throws is kept for the caller,
  // and the parts not yet taken then are not begun.
  struct Run {
    const std::function<void(std::size_t)>* part;
    std::size_t parts;
    std::size_t next;  // the first part not yet taken
    std::size_t left;  // parts not yet ended (or dropped)
    std::condition_variable finished;
    std::exception_ptr error;
  };

  void serve() {
    in_worker = true;
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return stopping_ || !open_.empty() || !ahead_.empty(); });
      if (stopping_) return;
      if (!open_.empty()) {
        work_one(*open_.front(), lock);
        continue;
      }
      std::shared_ptr<AheadWork::State> ahead = std::move(ahead_.front());
      ahead_.pop_front();
      lock.unlock();
      in_ahead = true;
      (void)ahead->take_and_do();
      in_ahead = false;
      ahead.reset();
      lock.lock();
    }
  }

  // Takes the next part of `r` (one is left to take) and does it, under
  // `lock` before and after. A run leaves the open ones when its last part
  // is taken, or when a part fails (the parts not taken are dropped); the
  // last part ended wakes its caller, under the lock, so the run is not
  // left before that.
  void work_one(Run& r, std::unique_lock<std::mutex>& lock) {
    const std::size_t k = r.next++;
    if (r.next == r.parts) open_.erase(std::find(open_.begin(), open_.end(), &r));
    const std::function<void(std::size_t)>& part = *r.part;
    lock.unlock();
    std::exception_ptr error;
    const bool was_in_part = std::exchange(in_part, true);
    try {
      part(k);
    } catch (...) {
      error = std::current_exception();
    }
    in_part = was_in_part;
    lock.lock();
    if (error) {
      if (!r.error) r.error = std::move(error);
      if (r.next < r.parts) {
        r.left -= r.parts - r.next;
        r.next = r.parts;
        open_.erase(std::find(open_.begin(), open_.end(), &r));
      }
    }
    if (--r.left == 0) r.finished.notify_all();
  }

  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::deque<Run*> open_;  // runs with parts not yet taken, oldest first
  std::deque<std::shared_ptr<AheadWork::State>> ahead_;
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
  if (parts == 1 || worker_count() == 1 || in_part) {
    for (std::size_t k = 0; k < parts; ++k) part(k);
    return;
  }
  pool().run(parts, part);
}

std::size_t sharing_workers(bool split_ahead) {
  if (in_part || (in_ahead && !split_ahead)) return 1;
  return worker_count();
}

std::size_t pass_parts(std::size_t units, std::size_t points, PassSplit split) {
  constexpr std::size_t kPartsPerWorker = 4;
  const std::size_t workers = sharing_workers(split.split_ahead);
  if (workers == 1) return 1;
  const std::size_t least = std::max<std::size_t>(split.least_points, 1);
  return std::max<std::size_t>(1, std::min({units, kPartsPerWorker * workers, points / least}));
}

bool on_worker_thread() { return in_worker; }

AheadWork::AheadWork(std::function<void()> work) : state_(std::make_shared<State>()) {
  state_->work = std::move(work);
  if (worker_count() == 1) {
    (void)state_->take_and_do();
    return;
  }
  pool().hand_ahead(state_);
}

AheadWork::~AheadWork() { cancel(); }

AheadWork& AheadWork::operator=(AheadWork&& other) noexcept {
  if (this != &other) {
    cancel();
    state_ = std::move(other.state_);
  }
  return *this;
}

void AheadWork::wait() {
  if (!state_) return;
  const std::shared_ptr<State> state = state_;
  if (!state->take_and_do()) {
    std::unique_lock lock(state->mutex);
    state->finished.wait(lock, [&] { return state->done; });
  }
  const std::exception_ptr error = std::exchange(state->error, nullptr);
  state_.reset();
  if (error) std::rethrow_exception(error);
}

bool AheadWork::done() const {
  if (!state_) return true;
  std::lock_guard lock(state_->mutex);
  return state_->done;
}

void AheadWork::help() {
  if (!state_) return;
  const std::shared_ptr<State> state = state_;
  (void)state->take_and_do();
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
    state->wait_done(lock);
  }
}

}  // namespace ingest
