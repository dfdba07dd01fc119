#pragma once
// GETWAFSFILENAMES: the input list of CORMADEL32. Every entry of the eight
// octant folders goes into GRIBNAMES.DAT in the working folder as one
// 80-column line: the 30-character folder, then the entry name cut or
// padded to 50 characters.

#include <array>
#include <string_view>

#include "console/sinks.hpp"

namespace ingest {

// The octant folders, I to P, in the order they are listed (30 characters
// each, absolute from the root of the current drive).
inline constexpr std::array<std::string_view, 8> kOctantFolders = {
    "\\NIMBULAR32\\GRIB\\WAFS\\OctantI\\", "\\NIMBULAR32\\GRIB\\WAFS\\OctantJ\\",
    "\\NIMBULAR32\\GRIB\\WAFS\\OctantK\\", "\\NIMBULAR32\\GRIB\\WAFS\\OctantL\\",
    "\\NIMBULAR32\\GRIB\\WAFS\\OctantM\\", "\\NIMBULAR32\\GRIB\\WAFS\\OctantN\\",
    "\\NIMBULAR32\\GRIB\\WAFS\\OctantO\\", "\\NIMBULAR32\\GRIB\\WAFS\\OctantP\\",
};

inline constexpr std::string_view kWafsFileList = "GRIBNAMES.DAT";

// Lists the eight folders into GRIBNAMES.DAT (rewritten from its start).
// Every entry but "." and ".." is listed, sub-folders included; a missing
// folder lists nothing. A failed search shows "Out of memory" or "Invalid
// file or path name" on the console and the listing goes on with the next
// folder. A list file that cannot be written is a FatalIoError (unit 51).
void GETWAFSFILENAMES(RecordSink& console);

}  // namespace ingest
