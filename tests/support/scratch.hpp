#pragma once
// Test support: scratch folders, fixture paths and running a built program.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ingest::test {

// A fresh folder under the system's temporary folder, removed at the end of
// the test. While `enter()` is in force the process works in it and
// NIMBULAR_DRIVE points at its "drive" sub-folder.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path drive() const { return path_ / "drive"; }
  // Makes this folder the working folder and its drive the NIMBULAR_DRIVE.
  void enter();

  // Writes a file (parents created) below the folder.
  void write(const std::string& relative, std::string_view bytes) const;
  // Writes text records ending in CR LF.
  void write_lines(const std::string& relative, const std::vector<std::string>& lines) const;
  std::string read(const std::string& relative) const;
  bool exists(const std::string& relative) const;

 private:
  std::filesystem::path path_;
  std::filesystem::path old_cwd_;
  std::string old_drive_;
  bool had_drive_ = false;
  bool entered_ = false;
};

// The source tree (for fixtures) and the build tree (for programs).
std::filesystem::path source_dir();
std::filesystem::path binary_dir();
std::filesystem::path fixture(const std::string& relative);
std::string read_file(const std::filesystem::path& path);

struct RunResult {
  int exit_status = -1;
  std::string out;  // standard output (redirected: records keep their first character and end in CR LF)
  std::string err;
};

// Runs `program` (a path in the build tree, e.g. "model_ingest/TEMBRIAL32")
// with the given working folder and NIMBULAR_DRIVE (and further environment
// settings, name and value), and collects its output.
// `while_running`, when given, is called with the process id once the
// program has started, before its end is waited for.
RunResult run_program(const std::string& program, const std::filesystem::path& workdir,
                      const std::filesystem::path& drive, const std::vector<std::string>& args = {},
                      const std::vector<std::pair<std::string, std::string>>& env = {},
                      const std::function<void(int pid)>& while_running = {});

// A small file system (a tmpfs of `bytes`) mounted over `dir` for the life
// of the object, to make a full file system; mounted() is false where the
// process may not mount one.
class SmallFileSystem {
 public:
  SmallFileSystem(const std::filesystem::path& dir, std::size_t bytes);
  ~SmallFileSystem();
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;
  bool mounted() const { return mounted_; }

 private:
  std::filesystem::path dir_;
  bool mounted_ = false;
};

// A limit on the size of the files this process writes, for the life of the
// object: a write past it stops at the limit and then fails, as on a file
// system that fills up there (SIGXFSZ is ignored meanwhile).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(std::uint64_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  std::uint64_t old_soft_ = 0;
  void (*old_handler_)(int) = nullptr;
};

// Splits CR LF records.
std::vector<std::string> records(std::string_view bytes);

// Whether `want` appear in `lines` in this order (others may stand between
// them); the first one missing or out of order is named.
::testing::AssertionResult in_order(const std::vector<std::string>& lines, const std::vector<std::string>& want);

// Waits until the file holds `count` lines that start with `prefix` (a
// minute at most), for a test that acts on a program while it runs.
void wait_for_lines(const std::filesystem::path& file, const std::string& prefix, std::size_t count);

// Copies the example installation (examples/) into `dest`.
void copy_examples(const std::filesystem::path& dest);

}  // namespace ingest::test
