#pragma once
// The octant files of the field loop, kept open from one message to the
// next. The loop goes through the octant folders field by field, one message
// of each file in turn, so each file is opened once instead of once for each
// of its messages. A file removed since it was opened is not used again: its
// path is looked at afresh.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/direct_file.hpp"

namespace ingest {

class OctantFiles {
 public:
  // Files kept open at most: one for each octant of two forecast hours.
  static constexpr std::size_t kKept = 16;

  // The file opened as `path`, when it is kept and still has its name; its
  // size in `size`. Null otherwise.
  DirectFile* find(std::string_view path, std::int64_t& size);
  // Keeps `file`, opened as `path`; the file unused the longest is closed
  // when kKept are open.
  DirectFile& keep(std::string_view path, DirectFile file);
  void clear() { kept_.clear(); }

 private:
  struct Kept {
    std::string path;
    DirectFile file;
    std::uint64_t last_use = 0;
  };
  std::vector<Kept> kept_;
  std::uint64_t uses_ = 0;
};

}  // namespace ingest
