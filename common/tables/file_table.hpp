#pragma once
// The file table DATA\FILTBL.DAT: which line each entry of a data file starts
// on. POSFIL positions a text file the caller has open at one entry.

#include <string_view>

#include "console/messages.hpp"
#include "platform/text_file.hpp"

namespace ingest {

enum class PosfilStatus { Positioned = 0, NotPositioned = 1 };

// Positions `data_file` (already open) so that its next read returns the
// first line of entry `index` of the file named `fname` (first 6 characters:
// the key; first 12: the name in error reports). Reports go to the console.
[[nodiscard]] PosfilStatus POSFIL(std::string_view fname, TextReader& data_file, int index,
                                  MessageServices& msgs);

}  // namespace ingest
