#pragma once
// The worker threads. They share the heavy passes over one field (unpacking,
// the two passes of the grid packing, image decoding), each pass split into
// parts whose results do not depend on which thread works them or in what
// order, and they take work handed ahead (the decoding of the fields that
// follow the one in hand). A run gives the same bytes with any number of
// workers.

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>

namespace ingest {

// The number of workers: the environment variable INGEST_WORKERS when it is
// a whole number from 1 to 256, else the machine's cores. 1 keeps every pass
// on the calling thread.
std::size_t worker_count();

// The number of workers a setting of INGEST_WORKERS gives (`text` null when
// it is unset) on a machine of `cores` cores: the whole number from 1 to 256
// it holds, nothing else around it, or else the cores (at least 1).
std::size_t workers_from_setting(const char* text, unsigned cores);

// Runs part(k) for k = 0 .. parts-1 on the workers, the calling thread
// among them, and returns when every part is done. A part may throw (any
// part that allocates can): the parts not yet begun then are not begun,
// and the first exception thrown is thrown again here once every part
// begun has ended. Runs started by several threads at once (the stages'
// thread, work handed ahead) share the workers, the oldest run's parts
// first; called from inside a part, the parts run one after the other on
// the calling thread.
void run_parts(std::size_t parts, const std::function<void(std::size_t)>& part);

// How many threads a run of parts started here would share: 1 inside a
// part, and on a worker doing work handed ahead unless `split_ahead`; else
// worker_count(). A pass chooses its split by it, so a part is not split
// again, and work spread over the workers ahead is split only by passes
// that hold and do no more split than whole (`split_ahead`): the workers
// that are free then share them.
std::size_t sharing_workers(bool split_ahead = false);

// What a pass over the points of a grid tells the split rule about itself:
// the fewest points worth a part of their own (below that, handing a part
// to another thread costs more than working it), and whether its parts hold
// no more than the whole pass does, so that work spread over the workers
// ahead may split it too (sharing_workers(split_ahead)).
struct PassSplit {
  std::size_t least_points;
  bool split_ahead = false;
};

// The number of parts a pass is split into, for every pass that is split:
// 1 where a run of parts started here would not be shared
// (sharing_workers(split.split_ahead) is 1), else a few per sharing worker
// (four), at most one per unit the pass can be cut between (`units`: rows,
// blocks of rows, groups, points) and one per split.least_points of its
// `points`; at least 1. The split never changes what a pass gives.
std::size_t pass_parts(std::size_t units, std::size_t points, PassSplit split);

// Whether the calling thread is one of the workers (not the thread that
// hands work to them).
bool on_worker_thread();

// Work handed to the workers to be done while the caller goes on, and waited
// for in its turn. With one worker it is done at once on the calling thread.
// Runs of parts inside it share the workers that are free. Work may hand on
// further work, but must not wait for any. The handle ends its work: when it
// goes, or is given other work, its work is cancelled (see cancel()), so
// nothing the work uses need outlive the handle.
class AheadWork {
 public:
  AheadWork() = default;
  explicit AheadWork(std::function<void()> work);
  ~AheadWork();
  AheadWork(AheadWork&& other) noexcept = default;
  AheadWork& operator=(AheadWork&& other) noexcept;
  AheadWork(const AheadWork&) = delete;
  AheadWork& operator=(const AheadWork&) = delete;
  // Returns when the work is done, doing it on this thread if no worker has
  // begun it; an exception it threw is thrown again here.
  void wait();
  // Does the work on this thread if no thread has begun it; returns at
  // once otherwise. Waiting for it is still to come.
  void help();
  // Whether the work is done (or there is none).
  bool done() const;
  // Drops the work if no thread has begun it, else waits until it is done
  // (unless the calling thread is doing it, the handle going with what the
  // work held); what it threw is dropped. The work is not done after this
  // returns.
  void cancel() noexcept;
  bool valid() const { return state_ != nullptr; }

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace ingest
