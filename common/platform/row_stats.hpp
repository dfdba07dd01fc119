#pragma once
// Statistics of a grid's values row by row, as the GridFile packing's first
// pass gathers them before any scaling: the least and greatest difference
// of neighbours within rows, how many are below 1E-20 in magnitude, and the
// least value. A field decoded ahead of its turn may carry them with its
// values; they stand only for the values they were gathered from.

#include <cstdint>

namespace ingest {

struct RowStats {
  double lo;
  double hi;
  std::int64_t nzero = 0;
  float amin;
};

// The statistics of the NX x NY grid held row after row in the first NX*NY
// values, every one of them finite.
struct GridRowStats {
  std::int32_t nx = 0, ny = 0;
  RowStats rows;
};

}  // namespace ingest
