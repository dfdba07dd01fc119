#pragma once
// The output GridFile in the making: adding grids (ADDGRD) and writing the
// index records when the file is finished (ADDINV).
//
// A program keeps one OpenGridFile for the file in use. For a new file it
// calls start_new() and, before the first grid, create(); for an existing one
// FEXIST fills it. ADDGRD then adds grids; ADDINV writes every index record;
// the program closes the file (close()).

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "console/sinks.hpp"
#include "gridfile/inventory.hpp"
#include "gridfile/layout.hpp"
#include "gridfile/wrtgrd.hpp"
#include "platform/direct_file.hpp"

namespace ingest {

struct OpenGridFile {
  DirectFile unit;  // the file on the output unit, RECL-byte records
  // What ADDINV writes into every index record: tag, GridRecordsWord,
  // window, NPERBLK, date and KGDS. The program keeps the tag and KGDS those
  // of the last field it handled for the file (ADDINV applies the latitude
  // exchange to this KGDS); last_record is set by ADDINV.
  GridFileHeader header;
  std::int32_t k = 0;      // records per grid
  std::int32_t recl = 0;   // record length in bytes
  std::int32_t nrec = 2;   // next free slot (after ADDINV: the last used slot)
  std::int32_t irec = 2;   // next free record (after ADDINV: the last record in use)
  bool finished = false;   // ADDINV has run
  GridStoreForm form = kDefaultStore;
  std::vector<std::uint8_t> words;  // the word buffer of the packer, one record

  // Prepares a new file: header as given (NPERBLK from the geometry), slot and
  // record counters 2. The file itself is created by create().
  void start_new(const GridFileHeader& file_header, const GridGeometry& geometry,
                 const GridStoreForm& store_form = kDefaultStore);
  // Creates the file (it must not exist) with RECL-byte records; returns an io status.
  [[nodiscard]] int create(std::string_view system_name);
  void close() { unit.close(); }
};

// The date of the ADDGRD report line.
struct GridDate {
  std::int32_t year = 0;
  std::int32_t month = 0;
  std::int32_t day = 0;
  std::int32_t hour = 0;
};

struct AddgrdResult {
  float afirst = 0.0f;
  float grn = 0.0f;
  float grx = 0.0f;
  std::int32_t next = 0;  // WRTGRD's look-ahead: record after this grid plus its record count
};

// ADDGRD: enters (PNAME, LNAME, FHOUR) in inventory slot file.nrec, reports
// it on the console and in the log, packs and writes the grid with WRTGRD
// from record file.irec, and moves both counters on, over the next block's
// index slot and record when this grid filled its block. The grid always
// takes exactly K records of the file.
//
// Slot limit: when file.nrec exceeds `maxrec` (or the inventory's capacity),
// the file is finished with ADDINV, the log gets " PROGRAM STOPPED - MORE
// THAN" with the limit and " REQUESTED", and ProgramStop with the text " " is
// thrown; nothing of the grid is written.
//
// A grid that needs more than K records throws std::invalid_argument before
// anything is written.
//
// With file.form.reports adding_grid, the report line is "     +++ ADDING
// GRID->" with the slot in 4 columns, the names, year, month, day, hour and
// forecast hour in 4 columns each and the first record in 6; the slot-limit
// line " **** PROGRAM STOPPED - MORE THAN" (the limit in 8 columns) goes to the
// console too. WRTGRD packs with file.form's packing step and log lines.
AddgrdResult ADDGRD(OpenGridFile& file, GridInventory& inventory, std::span<float> a, std::int32_t nx,
                    std::int32_t ny, float scale, const Name4& pname, const Name4& lname, std::int32_t fhour,
                    const GridDate& date, std::int32_t maxrec, Io io);

// ADDGRD of a grid whose values are not held, packed ahead for the file
// (WRTGRD on `packed`).
AddgrdResult ADDGRD(OpenGridFile& file, GridInventory& inventory, const PackedGrid& packed, const Name4& pname,
                    const Name4& lname, std::int32_t fhour, const GridDate& date, std::int32_t maxrec, Io io);

// ADDGR3: ADDGRD on the collected program's composite held in segments
// (wrtgrd.hpp); the segments are scaled in place like ADDGRD's array. The
// file is expected to be of the collected form.
AddgrdResult ADDGR3(OpenGridFile& file, GridInventory& inventory, const GridSegments& segments, std::int32_t nx,
                    std::int32_t ny, float scale, const Name4& pname, const Name4& lname, std::int32_t fhour,
                    const GridDate& date, std::int32_t maxrec, Io io);

// ADDINV: writes " SAVING <owner> INVENTORY RECORDS" to the console and the
// log, applies the latitude exchange to file.header.kgds (when
// file.form.exchange_latitudes), turns the counters
// into the last used slot and record, and writes the index record of every
// block in use from the inventory. Does not close the file; a second call
// does nothing. A failed write throws FatalIoError (unit 4).
//
// With file.form.reports adding_grid, a blank line, two lines of 51
// asterisks and another blank line go to the log before the saving line (the
// console gets the saving line alone).
void ADDINV(OpenGridFile& file, const GridInventory& inventory, Io io);

}  // namespace ingest
