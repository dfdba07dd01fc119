#include "platform/paths.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <system_error>
#include <vector>

namespace ingest {

namespace fs = std::filesystem;

std::string_view trim_right(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
  return s;
}

fs::path drive_root() {
  const char* root = std::getenv("NIMBULAR_DRIVE");
  if (root == nullptr || *root == '\0') return fs::path("/");
  return fs::path(root);
}

namespace {

bool equal_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// The entry of folder `dir` named `name`: the exact name when it exists,
// else the first case-insensitive match in sorted order, else `name` itself.
fs::path child(const fs::path& dir, const std::string& name) {
  std::error_code ec;
  fs::path exact = dir / name;
  if (fs::symlink_status(exact, ec).type() != fs::file_type::not_found && !ec) return exact;
  std::vector<std::string> matches;
  for (fs::directory_iterator it(dir.empty() ? fs::path(".") : dir, ec), end; !ec && it != end;
       it.increment(ec)) {
    std::string entry = it->path().filename().string();
    if (equal_nocase(entry, name)) matches.push_back(entry);
  }
  if (matches.empty()) return exact;
  std::sort(matches.begin(), matches.end());
  return dir / matches.front();
}

}  // namespace

bool entry_present(std::string_view system_name) {
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(host_path(system_name), ec);
  if (ec) return ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory;
  return st.type() != fs::file_type::not_found;
}

bool remove_file(std::string_view system_name) {
  try {
    std::error_code ec;
    return fs::remove(host_path(system_name), ec) && !ec;
  } catch (...) {
    return false;
  }
}

fs::path host_path(std::string_view system_name) {
  std::string name(trim_right(system_name));
  for (char& c : name)
    if (c == '\\') c = '/';

  fs::path base;
  size_t pos = 0;
  if (name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':') {
    base = drive_root();
    pos = 2;
  }
  if (pos < name.size() && name[pos] == '/') {
    base = drive_root();
    while (pos < name.size() && name[pos] == '/') ++pos;
  }

  fs::path result = base;
  while (pos < name.size()) {
    size_t next = name.find('/', pos);
    if (next == std::string::npos) next = name.size();
    std::string part = name.substr(pos, next - pos);
    pos = next + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      result /= "..";
      continue;
    }
    result = child(result, part);
  }
  if (result.empty()) result = base.empty() ? fs::path(".") : base;
  return result;
}

}  // namespace ingest
