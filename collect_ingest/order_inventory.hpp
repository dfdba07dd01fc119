#pragma once
// ORDERINVENTORY: the inventory sort. Turns the work inventory GRIBDATATMP.INV
// (records in the order the fields were found) into GRIBDATA.INV: one
// SortedFieldGroup of eight records per field, in ascending order of forecast
// hour, parameter, level type and level (and, when any record carries the
// ensemble extension, ensemble type, identification and product). Slot k of
// a group holds the field's record on octant grid 36+k, or a
// MissingOctantRecord when the inventory holds none. The end marker follows
// the last group; the work inventory is deleted.
//
// Records of one key that differ in their run (date and hour), model
// (process, centre), P2 or other ensemble words are separate fields: each
// makes groups of its own, after the key, newest run first, then by process,
// centre and P2 ascending. Every field with at least one record gets its
// group, so the field loop decides on missing octants against the selection
// and on runs against its reference run. Records that cannot be sorted (a
// key value outside its list: forecast hour above 384, parameter outside
// 1-256, level type above 1000, level above 8000, ensemble codes out of
// range, lists full, or a grid off the octants) and duplicates (a second
// record of the same octant with every word equal) are named in the log
// with their totals; the sort counts no errors.

#include <cstdint>

#include "console/sinks.hpp"

namespace ingest {

enum class SortStatus {
  Sorted = 0,
  WorkInventoryNotOpened = 1,     // nothing sorted; GRIBDATA.INV holds an empty inventory
  SortedInventoryNotOpened = 2,   // nothing written
  WorkInventoryShort = 3,         // fewer records than announced; those read were sorted
};

struct SortOutcome {
  SortStatus status = SortStatus::Sorted;
  std::int32_t groups = 0;          // groups written
  std::int32_t not_sorted = 0;      // records outside the key lists or off the octant grids
  std::int32_t duplicates = 0;      // the same field's octant received again, not used
};

// Sorts records 1 to `nrec` of GRIBDATATMP.INV into GRIBDATA.INV, both in the
// working folder. A failed status is reported on the console and in the log;
// the caller counts it. A failed write of GRIBDATA.INV is a FatalIoError.
[[nodiscard]] SortOutcome ORDERINVENTORY(std::int32_t nrec, Io io);

}  // namespace ingest
