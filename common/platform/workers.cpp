#include "platform/workers.hpp"

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace ingest {

namespace {

constexpr std::size_t kMaxWorkers = 256;

std::size_t workers_from_environment() {
  if (const char* text = std::getenv("INGEST_WORKERS")) {
    std::size_t n = 0;
    const char* end = text + std::strlen(text);
    const auto [at, ec] = std::from_chars(text, end, n);
    if (ec == std::errc() && at == end && n >= 1 && n <= kMaxWorkers) return n;
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

thread_local bool in_part = false;

// Threads started on first use, each waiting for the parts of the next run.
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
      ++generation_;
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
    std::uint64_t seen = 0;
    for (;;) {
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
        if (stopping_) return;
        seen = generation_;
      }
      work();
    }
  }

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
  std::uint64_t generation_ = 0;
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
  static const std::size_t n = workers_from_environment();
  return n;
}

void run_parts(std::size_t parts, const std::function<void(std::size_t)>& part) {
  if (parts == 0) return;
  if (parts == 1 || worker_count() == 1 || in_part || !pool().run(parts, part)) {
    for (std::size_t k = 0; k < parts; ++k) part(k);
  }
}

}  // namespace ingest
