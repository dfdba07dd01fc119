#include "listing/file_names.hpp"

#include "console/format.hpp"
#include "console/stop.hpp"
#include "platform/folder_listing.hpp"
#include "platform/io_status.hpp"
#include "platform/text_file.hpp"

namespace ingest {

ListedEntry list_entry(const std::string& name) {
  if (name == "." || name == "..") return {};
  if (name.find_first_of("\r\n") != std::string::npos) {
    std::string shown = name;
    for (char& c : shown)
      if (c == '\r' || c == '\n') c = '?';
    return {false, FreeLine("FILE NAME HOLDS A LINE BREAK - NOT LISTED: ").text(shown).str()};
  }
  return {true, std::nullopt};
}

ListingStatus GETFILENAMES(std::string_view pattern, Io io) {
  TextWriter list;
  if (list.open(kInputFileList, OpenMode::OpenOrCreate) != ios::kOk) {
    FreeLine line("UNABLE TO OPEN FILE GRIBNAMES.DAT");
    io.con.write(line);
    io.log.write(line);
    return ListingStatus::ListNotOpened;
  }
  FolderListing listing(pattern);
  FolderEntry entry;
  ListingEnd why;
  while (listing.next(entry, why)) {
    const ListedEntry e = list_entry(entry.name);
    if (e.refusal) {
      io.con.write(*e.refusal);
      io.log.write(*e.refusal);
    }
    if (!e.listed) continue;
    if (list.write(pad_right(entry.name, 80)) != ios::kOk)
      throw FatalIoError{51, std::string(kInputFileList), "write error"};
  }
  list.close();
  // A listing that fails is reported once, on the console and in the log.
  if (why == ListingEnd::NoMoreEntries) return ListingStatus::Written;
  const FreeLine line(why == ListingEnd::OutOfMemory ? "Out of memory" : "Invalid file or path name");
  io.con.write(line);
  io.log.write(line);
  return ListingStatus::ListingFailed;
}

}  // namespace ingest
