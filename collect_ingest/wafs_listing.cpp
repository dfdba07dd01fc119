#include "wafs_listing.hpp"

#include <string>

#include "console/format.hpp"
#include "console/stop.hpp"
#include "listing/file_names.hpp"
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
      const ListedEntry e = list_entry(entry.name);
      if (e.refusal) console.write(*e.refusal);
      if (!e.listed) continue;
      if (list.write(std::string(folder) + pad_right(entry.name, kNameChars)) != ios::kOk)
        throw FatalIoError{kListUnit, std::string(kWafsFileList), "write error"};
    }
    if (why == ListingEnd::OutOfMemory) console.write(FreeLine("Out of memory"));
    else if (why == ListingEnd::Other) console.write(FreeLine("Invalid file or path name"));
  }
  list.close();
}

}  // namespace ingest
