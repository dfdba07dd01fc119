#include "platform/folder_listing.hpp"

#include <algorithm>
#include <cctype>
#include <new>
#include <system_error>

#include "platform/paths.hpp"

namespace ingest {

namespace fs = std::filesystem;

namespace {

int fold(char c) { return std::tolower(static_cast<unsigned char>(c)); }

bool match_from(std::string_view p, std::string_view n) {
  size_t pi = 0, ni = 0, star = std::string_view::npos, mark = 0;
  while (ni < n.size()) {
    if (pi < p.size() && (p[pi] == '?' || fold(p[pi]) == fold(n[ni]))) {
      ++pi;
      ++ni;
    } else if (pi < p.size() && p[pi] == '*') {
      star = pi++;
      mark = ni;
    } else if (star != std::string_view::npos) {
      pi = star + 1;
      ni = ++mark;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

bool listing_order(const FolderEntry& a, const FolderEntry& b) {
  size_t n = std::min(a.name.size(), b.name.size());
  for (size_t i = 0; i < n; ++i) {
    int ca = fold(a.name[i]), cb = fold(b.name[i]);
    if (ca != cb) return ca < cb;
  }
  if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
  return a.name < b.name;
}

FolderEntry make_entry(const fs::directory_entry& de) {
  FolderEntry e;
  e.name = de.path().filename().string();
  std::error_code ec;
  auto st = de.status(ec);
  e.is_regular = !ec && st.type() == fs::file_type::regular;
  e.is_directory = !ec && st.type() == fs::file_type::directory;
  if (e.is_regular) {
    auto sz = de.file_size(ec);
    if (!ec) e.size = static_cast<std::int64_t>(sz);
  }
  return e;
}

}  // namespace

bool wildcard_match(std::string_view pattern, std::string_view name) {
  // "*.*" is the listing-of-everything pattern of the system.
  if (pattern == "*.*" || pattern == "*") return true;
  return match_from(pattern, name);
}

FolderListing::FolderListing(std::string_view pattern) {
  std::string p(trim_right(pattern));
  std::replace(p.begin(), p.end(), '\\', '/');
  size_t slash = p.rfind('/');
  std::string folder = slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
  std::string mask = slash == std::string::npos ? p : p.substr(slash + 1);
  if (mask.empty()) mask.push_back('*');
  fs::path dir = folder.empty() ? fs::path(".") : host_path(folder);
  try {
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      std::string name = it->path().filename().string();
      if (name == "." || name == "..") continue;
      if (!wildcard_match(mask, name)) continue;
      entries_.push_back(make_entry(*it));
    }
    // A missing folder lists nothing; a folder that exists but cannot be
    // listed (no access, not a folder, a loop of links) is a failed listing.
    if (ec && ec != std::errc::no_such_file_or_directory) {
      entries_.clear();
      end_ = ec == std::errc::not_enough_memory ? ListingEnd::OutOfMemory : ListingEnd::Other;
    }
    std::sort(entries_.begin(), entries_.end(), listing_order);
  } catch (const std::bad_alloc&) {
    entries_.clear();
    end_ = ListingEnd::OutOfMemory;
  }
}

bool FolderListing::next(FolderEntry& entry, ListingEnd& why) {
  if (next_ >= entries_.size()) {
    why = end_;
    return false;
  }
  entry = entries_[next_++];
  return true;
}

bool entry_of(const fs::path& path, FolderEntry& entry) {
  std::error_code ec;
  fs::directory_entry de(path, ec);
  if (ec || !de.exists(ec)) return false;
  entry = make_entry(de);
  return true;
}

}  // namespace ingest
