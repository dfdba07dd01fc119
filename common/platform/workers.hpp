#pragma once
// The worker threads that share the heavy passes over one field (unpacking,
// the two passes of the grid packing, image decoding). Each pass is split
// into parts whose results do not depend on which thread works them or in
// what order, so a run gives the same bytes with any number of workers.

#include <cstddef>
#include <functional>

namespace ingest {

// The number of workers: the environment variable INGEST_WORKERS when it is
// a whole number from 1 to 256, else the machine's cores. 1 keeps every pass
// on the calling thread.
std::size_t worker_count();

// Runs part(k) for k = 0 .. parts-1 on the workers, the calling thread
// among them, and returns when every part is done. A part must not throw.
// Called from inside a part, or while another thread runs parts, the parts
// run one after the other on the calling thread.
void run_parts(std::size_t parts, const std::function<void(std::size_t)>& part);

}  // namespace ingest
