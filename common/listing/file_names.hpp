#pragma once
// The input-folder listing: every entry of the input folder into the input
// file list GRIBNAMES.DAT, one 80-character line each.

#include <optional>
#include <string>
#include <string_view>

#include "console/sinks.hpp"

namespace ingest {

// Written: the list holds the folder's entries (possibly none);
// ListNotOpened: the list file cannot be opened; ListingFailed: the folder
// exists but cannot be listed (reported; the list is written empty).
enum class ListingStatus { Written = 0, ListNotOpened = 1, ListingFailed = 2 };

inline constexpr std::string_view kInputFileList = "GRIBNAMES.DAT";

// Whether a folder entry goes into a list of names: "." and ".." never; a
// name holding a line break (it would stand as two lines of the list) is
// left out with the line that reports it, in `refusal`.
struct ListedEntry {
  bool listed = false;
  std::optional<std::string> refusal;
};
ListedEntry list_entry(const std::string& name);

// GETFILENAMES: lists the entries matching `pattern` (e.g.
// "\NIMBULAR32\GRIB\QEN\*.*") into GRIBNAMES.DAT in the working folder.
[[nodiscard]] ListingStatus GETFILENAMES(std::string_view pattern, Io io);

}  // namespace ingest
