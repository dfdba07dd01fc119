#pragma once
// The store settings of CORMADEL32's files.

#include "gridfile/layout.hpp"

namespace ingest {

// Blocks of RECL / 20 index entries and K always stored as the
// GridRecordsWord; grids reported as they are added ("+++ ADDING GRID->");
// KGDS stored as decoded, the hour compared by FEXIST; the packing step taken
// by the reciprocal, without WRTGRD's log lines.
inline constexpr GridStoreForm kCollectedStore{.nperblk_divisor = 20,
                                               .nperblk_offset = 0,
                                               .grw_points_when_one_record = false,
                                               .inventory_owner = "SKYHORNE",
                                               .reports = StoreReports::adding_grid,
                                               .exchange_latitudes = false,
                                               .fexist_tenth_item = FexistTenthItem::hour,
                                               .packing_step = PackingStep::reciprocal,
                                               .packing_log_lines = false};

}  // namespace ingest
