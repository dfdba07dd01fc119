#include "octant_files.hpp"

#include <algorithm>
#include <utility>

namespace ingest {

DirectFile* OctantFiles::find(std::string_view path, std::int64_t& size) {
  const auto at = std::find_if(kept_.begin(), kept_.end(), [path](const Kept& k) { return k.path == path; });
  if (at == kept_.end()) return nullptr;
  const DirectFile::State state = at->file.state();
  if (!state.named) {
    kept_.erase(at);
    return nullptr;
  }
  at->last_use = ++uses_;
  size = state.size;
  return &at->file;
}

DirectFile& OctantFiles::keep(std::string_view path, DirectFile file) {
  if (kept_.size() >= kKept) {
    const auto oldest =
        std::min_element(kept_.begin(), kept_.end(), [](const Kept& a, const Kept& b) { return a.last_use < b.last_use; });
    kept_.erase(oldest);
  }
  kept_.push_back(Kept{std::string(path), std::move(file), ++uses_});
  return kept_.back().file;
}

}  // namespace ingest
