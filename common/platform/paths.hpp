#pragma once
// Mapping of the system's Windows-style names onto the host file system.
//
// "GRIB\X.DAT" is relative to the working folder; a leading "\" or a drive
// letter "D:\" is the root of the current drive, which is the folder named by
// the environment variable NIMBULAR_DRIVE ("/" when unset). Existing files are
// found by exact name first, then by a case-insensitive match of each path
// component, so that trees copied from Windows keep working.

#include <filesystem>
#include <string>
#include <string_view>

namespace ingest {

// The host path for a system name, with existing components matched
// case-insensitively; components that do not exist keep their spelling.
std::filesystem::path host_path(std::string_view system_name);

// Whether anything stands under the system name: a file, a folder, or an
// entry that cannot be used as either (a link to nothing, a loop of links, a
// name whose status cannot be had). Never throws.
bool entry_present(std::string_view system_name);

// Removes the file under the system name; false when it cannot be removed.
// Never throws.
bool remove_file(std::string_view system_name);

// The folder that stands for the root of the current drive.
std::filesystem::path drive_root();

// Strips trailing blanks (the system's fixed-width names are blank padded).
std::string_view trim_right(std::string_view s);

}  // namespace ingest
