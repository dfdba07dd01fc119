#pragma once
// GRIBINV: the inventory pass. Lists the octant folders, reads every listed
// file through a window, finds every GRIB message in it by a byte-wise search
// for "GRIB" (across the ends of windows as within them), decodes only the headers (product definition and grid
// description) and writes one InventoryRecord to GRIBDATATMP.INV for every
// field on an octant grid (37 to 44) of a model in GRIB\GRIBMODL.DAT. Each
// model run met for the first time gets a line in MODELRUN.CHK and in the
// log. Refused messages (under 1000 bytes, without their closing "7777", off
// the octant grids, of an unknown model) make the pass's own error total.
//
// The ensemble words of a field are kept whenever its product definition
// carries the ensemble extension (GRIB1) or its product template is an
// ensemble one (GRIB2); other fields have them 0. Work files that cannot be
// opened are reported, and counted apart from the refusals so that the
// run's total shows them; a failed write of GRIBDATATMP.INV (unit 81) or
// MODELRUN.CHK (unit 88) is a FatalIoError. GRIBINV.OUT is opened and never
// written.

#include <cstddef>
#include <cstdint>

#include "console/messages.hpp"
#include "console/sinks.hpp"

namespace ingest {

inline constexpr std::string_view kModelRunCheckFile = "MODELRUN.CHK";
inline constexpr std::string_view kInventoryOutFile = "GRIBINV.OUT";
// The window an input file is read through: the pass never holds more of a file
// than one window and the message in hand.
inline constexpr std::size_t kInventoryWindow = 1024 * 1024;

struct InventoryPassOutcome {
  std::int32_t nrec = 0;               // InventoryRecords written
  std::int32_t errors = 0;             // refused messages
  std::int32_t work_file_failures = 0; // work files not opened
};

// The pass. `onefld` is the GRIB2 continuation flag it hands to CNV21 (false
// before each search position); `hdronly` its header-only switch (the
// program passes true); `window` the size of the window the files are read
// in. Ends the program (ProgramStop) when the model table cannot be opened.
[[nodiscard]] InventoryPassOutcome GRIBINV(bool& onefld, bool hdronly, Io io, MessageServices& msgs,
                                           std::size_t window = kInventoryWindow);

}  // namespace ingest
