#pragma once
// Values made as they are read, for grids that are not held whole.

#include <cstddef>
#include <functional>

namespace ingest {

// Values made as they are read: writes values first .. first+count-1 of a
// grid, row after row, into `out`. It may be called from any thread and
// for any span any number of times, and gives the same values each time.
using MadeValues = std::function<void(std::size_t first, std::size_t count, float* out)>;

}  // namespace ingest
