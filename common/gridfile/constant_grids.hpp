#pragma once
// Where the constant grids of a new GridFile go (its geometry grids): each
// added by name, with level "0000", forecast hour 0 and scale 1, after the
// one before it. The keeper of the file is the one that writes them.

#include <cstdint>
#include <span>
#include <string_view>

#include "gridfile/layout.hpp"
#include "gridfile/wrtgrd.hpp"
#include "platform/packed_grid.hpp"

namespace ingest {

class ConstantGridSink {
 public:
  virtual ~ConstantGridSink() = default;
  // Adds the NI x NJ values (row after row); they may be changed. Returns
  // the record the grid after it would start at.
  virtual std::int32_t add_constant(std::string_view name, std::span<float> values, std::int32_t ni,
                                    std::int32_t nj) = 0;
  // Adds a grid packed ahead with the file's packing step and record length.
  virtual std::int32_t add_constant(std::string_view name, const PackedGrid& packed) = 0;
  // Adds a grid held in segments.
  virtual std::int32_t add_constant(std::string_view name, const GridSegments& segments, std::int32_t ni,
                                    std::int32_t nj) = 0;
  // The packing a grid packed ahead for the file must have.
  virtual PackingStep packing_step() const = 0;
  virtual std::int32_t record_length() const = 0;
  // The slot the next grid takes.
  virtual std::int32_t next_slot() const = 0;
};

}  // namespace ingest
