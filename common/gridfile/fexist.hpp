#pragma once
// FEXIST: does a GridFile of this name exist and fit the grids to be added?
// When it does, it is opened for adding and its index is read back, so the
// program continues the file right after its last grid.

#include <cstdint>
#include <string_view>

#include "console/sinks.hpp"
#include "gridfile/inventory.hpp"
#include "gridfile/layout.hpp"
#include "gridfile/store.hpp"

namespace ingest {

enum class FexistStatus : int {
  kMatch = 0,            // exists, fits, open for adding (or, with mode 0, fits)
  kTag = 1,              // file tag differs
  kGridRecordsWord = 2,  // GridRecordsWord differs
  kFirstColumn = 3,
  kFirstRow = 4,
  kLastColumn = 5,
  kLastRow = 6,
  kYear = 7,
  kMonth = 8,
  kDay = 9,
  // One of KGDS(1)..KGDS(100) differs; in the collected layout, the hour.
  kDescriptionOrHour = 10,
  // The header or index cannot be trusted: too short for its header, a
  // block size that does not fit its record, a last record beyond the end of
  // the file or beyond the inventory's capacity, or an index that does not
  // end where the header says. Like 1 to 10 a "does not fit": the file is
  // left alone.
  kDamaged = 11,
  kNoFile = 100,  // missing, cannot be opened or read, or of the older layout
};

struct FexistResult {
  FexistStatus status = FexistStatus::kNoFile;
  // The file's header as read (its date is YEARF..HOURF); zero when the
  // header could not be read.
  GridFileHeader file_header;
  std::int32_t recl = 0;     // record length (steps past the comparison only)
  std::int32_t nperblk = 0;  // slots per block, from the file
  std::int32_t irec = 0;     // next free record (status 0)
  std::int32_t nrec = 0;     // next free slot (status 0)
};

// `expected` gives the tag, GridRecordsWord, window, date (the hour is not
// compared) and KGDS the file must have; its NPERBLK and last record are not
// used. A latitude/longitude KGDS is compared as ADDINV stores it (latitudes
// exchanged when the first lies south of the last). The whole name is used,
// trailing blanks ignored.
//
// Status 0 with mode >= 1: `file` holds the open file (read and write,
// RECL-byte records), `expected` as its header with the file's NPERBLK and
// last record, K, RECL and the next free slot and record; `inventory` holds
// the file's entries (slots up to min(maxent, capacity)). The header line
// goes to the console and the log. On any other status `file` is untouched
// and nothing is left open; the inventory is blank after a failure past the
// comparison.
//
// mode < 0: the comparison's status is 0 whatever it found (the file's
// values are in result.file_header); mode 0: return after the comparison.
// Only the older layout writes a line ("FEXIST: FILE IS OLD FORMAT", log).
//
// With `form.fexist_tenth_item` hour, the hour is the tenth item compared
// (status 10) and not the grid description, and the file re-opened keeps its
// own grid description in `file.header`. With `form.reports` adding_grid the
// header line goes to the console only: "   * TAG", the seven numbers in 6
// columns, a blank, the year in 4 columns, a blank, month, day and hour in 3
// columns each.
[[nodiscard]] FexistResult FEXIST(std::string_view fname, const GridFileHeader& expected, std::int32_t maxent,
                                  GridInventory& inventory, OpenGridFile& file, Io io, int mode = 1,
                                  const GridStoreForm& form = kDefaultStore);

}  // namespace ingest
