#pragma once
// The in-memory index of the open GridFile: one GridIndexEntry per slot.
//
// The capacity is the program's slot limit (7,500,000 in the model-run
// program); storage grows with the slots actually used, so a small file costs
// little memory and clearing costs nothing. A slot never set since the last
// clear reads as blank names and forecast hour 0.
//
// The entries are also kept in a table keyed by (parameter, level, forecast
// hour), so that looking a grid up costs the same however many grids the
// file holds.

#include <cstdint>
#include <vector>

#include "gridfile/layout.hpp"

namespace ingest {

class GridInventory {
 public:
  explicit GridInventory(std::int32_t capacity) : capacity_(capacity) {}

  std::int32_t capacity() const { return capacity_; }
  // Slots 1..stored() may hold entries; every later slot is blank.
  std::int32_t stored() const { return static_cast<std::int32_t>(entries_.size()); }

  // Slot 1..capacity(); throws std::out_of_range outside.
  GridIndexEntry entry(std::int32_t slot) const;
  void set(std::int32_t slot, const GridIndexEntry& e);
  // Blanks every slot.
  void clear();

  // The first slot of 1..last_slot holding this parameter, level and
  // forecast hour, or 0.
  std::int32_t find(const Name4& pname, const Name4& lname, std::int16_t fhour, std::int32_t last_slot) const;

 private:
  void check(std::int32_t slot) const;
  // The keyed table: the first slot of each entry other than a blank one.
  static std::uint64_t hash(const GridIndexEntry& e);
  void index(std::int32_t slot) const;
  void rebuild() const;
  std::int32_t first_slot(const GridIndexEntry& e) const;

  std::int32_t capacity_;
  std::vector<GridIndexEntry> entries_;  // slot s at [s-1]
  // Open addressing over slot numbers (0: free), at most half full. An
  // entry replaced in place leaves the table to be built again when it is
  // next asked.
  mutable std::vector<std::int32_t> table_;
  mutable std::size_t keyed_ = 0;
  mutable bool stale_ = false;
};

}  // namespace ingest
