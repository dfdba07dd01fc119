#pragma once
// A grid's values packed for the GridFile ahead of their turn: the records
// the packing writes for them, with what they were packed for. A field
// decoded ahead may carry them with its values; they stand only for the
// values they were packed from, on that grid, with that scale, step and
// record length.

#include <cstdint>
#include <vector>

#include "platform/point_values.hpp"

namespace ingest {

// Records are sized without being set: they are written whole once sized.
using GridRecords = std::vector<std::uint8_t, UnsetOnResize<std::uint8_t>>;

struct PackedGrid {
  std::int32_t nx = 0, ny = 0;   // the grid: the first NX*NY values, row after row
  float scale = 1.0f;            // the scale factor the values were packed with
  float first = 0.0f;            // the first value as given, before the scale
  bool reciprocal_step = false;  // the step taken as a product by the reciprocal
  std::int32_t recl = 0;         // the record length the records were laid out in
  float afirst = 0.0f, grn = 0.0f, grx = 0.0f, range = 0.0f;  // the packing's values
  GridRecords records;           // the grid's records, whole
};

}  // namespace ingest
