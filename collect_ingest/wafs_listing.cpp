#include "wafs_listing.hpp"

#include <string>

#include "console/format.hpp"
#include "console/stop.hpp"
#include "platform/folder_listing.hpp"
#include "platform/io_status.hpp"
#include "platform/text_file.hpp"

namespace ingest {

namespace {

constexpr int kListUnit = 51;
constexpr std::size_t kNameChars = 50;

}  // namespace

void GETWAFSFILENAMES(RecordSink& console) {
  TextWriter list;
  if (list.open(kWafsFileList, OpenMode::OpenOrCreate) != ios::kOk)
    throw FatalIoError{kListUnit, std::string(kWafsFileList), "open error"};
  for (std::string_view folder : kOctantFolders) {
    FolderListing listing(std::string(folder) + "*.*");
    FolderEntry entry;
    ListingEnd why;
    while (listing.next(entry, why)) {
      if (entry.name == "." || entry.name == "..") continue;
      // A name holding a line break would stand as two lines of the list.
      if (entry.name.find_first_of("\r\n") != std::string::npos) {
        std::string shown = entry.name;
        for (char& c : shown)
          if (c == '\r' || c == '\n') c = '?';
        console.write(FreeLine("FILE NAME HOLDS A LINE BREAK - NOT LISTED: ").text(shown));
        continue;
      }
      if (list.write(std::string(folder) + pad_right(entry.name, kNameChars)) != ios::kOk)
        throw FatalIoError{kListUnit, std::string(kWafsFileList), "write error"};
    }
    if (why == ListingEnd::OutOfMemory) console.write(FreeLine("Out of memory"));
    else if (why == ListingEnd::Other) console.write(FreeLine("Invalid file or path name"));
  }
  list.close();
}

}  // namespace ingest
