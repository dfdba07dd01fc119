#include "scratch.hpp"

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>
#include <sstream>
#include <stdexcept>

namespace ingest::test {

namespace fs = std::filesystem;

ScratchDir::ScratchDir() {
  std::random_device rd;
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path p = fs::temp_directory_path() / ("ingest-test-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
    std::error_code ec;
    if (fs::create_directory(p, ec)) {
      path_ = p;
      fs::create_directories(drive());
      return;
    }
  }
  throw std::runtime_error("cannot make a scratch folder");
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  if (entered_) {
    fs::current_path(old_cwd_, ec);
    if (had_drive_) ::setenv("NIMBULAR_DRIVE", old_drive_.c_str(), 1);
    else ::unsetenv("NIMBULAR_DRIVE");
  }
  fs::remove_all(path_, ec);
}

void ScratchDir::enter() {
  if (!entered_) {
    old_cwd_ = fs::current_path();
    const char* d = std::getenv("NIMBULAR_DRIVE");
    had_drive_ = d != nullptr;
    if (d) old_drive_ = d;
    entered_ = true;
  }
  fs::current_path(path_);
  ::setenv("NIMBULAR_DRIVE", drive().c_str(), 1);
}

void ScratchDir::write(const std::string& relative, std::string_view bytes) const {
  fs::path p = path_ / relative;
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void ScratchDir::write_lines(const std::string& relative, const std::vector<std::string>& lines) const {
  std::string text;
  for (const auto& l : lines) text += l + "\r\n";
  write(relative, text);
}

std::string ScratchDir::read(const std::string& relative) const { return read_file(path_ / relative); }

bool ScratchDir::exists(const std::string& relative) const { return fs::exists(path_ / relative); }

fs::path source_dir() {
  const char* s = std::getenv("INGEST_SOURCE_DIR");
  return s ? fs::path(s) : fs::path(INGEST_SOURCE_DIR_DEFAULT);
}

fs::path binary_dir() {
  const char* s = std::getenv("INGEST_BINARY_DIR");
  return s ? fs::path(s) : fs::path(INGEST_BINARY_DIR_DEFAULT);
}

fs::path fixture(const std::string& relative) { return source_dir() / "tests" / "fixtures" / relative; }

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

RunResult run_program(const std::string& program, const fs::path& workdir, const fs::path& drive,
                      const std::vector<std::string>& args,
                      const std::vector<std::pair<std::string, std::string>>& env,
                      const std::function<void(int pid)>& while_running) {
  RunResult r;
  fs::path exe = binary_dir() / program;
  fs::path out_file = workdir / ".stdout.capture";
  fs::path err_file = workdir / ".stderr.capture";
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    if (::chdir(workdir.c_str()) != 0) ::_exit(127);
    ::setenv("NIMBULAR_DRIVE", drive.c_str(), 1);
    for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
    FILE* o = std::freopen(out_file.c_str(), "wb", stdout);
    FILE* e = std::freopen(err_file.c_str(), "wb", stderr);
    if (!o || !e) ::_exit(127);
    std::FILE* in = std::freopen("/dev/null", "rb", stdin);
    (void)in;
    std::vector<char*> argv;
    std::string exe_s = exe.string();
    argv.push_back(exe_s.data());
    std::vector<std::string> copies(args);
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(exe_s.c_str(), argv.data());
    ::_exit(127);
  }
  if (while_running) while_running(pid);
  int status = 0;
  ::waitpid(pid, &status, 0);
  r.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = read_file(out_file);
  r.err = read_file(err_file);
  std::error_code ec;
  fs::remove(out_file, ec);
  fs::remove(err_file, ec);
  return r;
}

SmallFileSystem::SmallFileSystem(const fs::path& dir, std::size_t bytes) : dir_(dir) {
  const std::string options = "size=" + std::to_string(bytes);
  mounted_ = ::mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

SmallFileSystem::~SmallFileSystem() {
  if (mounted_) ::umount(dir_.c_str());
}

FileSizeLimit::FileSizeLimit(std::uint64_t bytes) {
  old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit r {};
  ::getrlimit(RLIMIT_FSIZE, &r);
  old_soft_ = r.rlim_cur;
  r.rlim_cur = static_cast<rlim_t>(bytes);
  if (::setrlimit(RLIMIT_FSIZE, &r) != 0) throw std::runtime_error("cannot limit the file size");
}

FileSizeLimit::~FileSizeLimit() {
  struct rlimit r {};
  ::getrlimit(RLIMIT_FSIZE, &r);
  r.rlim_cur = static_cast<rlim_t>(old_soft_);
  (void)::setrlimit(RLIMIT_FSIZE, &r);
  std::signal(SIGXFSZ, old_handler_);
}

std::vector<std::string> records(std::string_view bytes) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t end = bytes.find("\r\n", pos);
    if (end == std::string_view::npos) {
      out.emplace_back(bytes.substr(pos));
      break;
    }
    out.emplace_back(bytes.substr(pos, end - pos));
    pos = end + 2;
  }
  return out;
}

::testing::AssertionResult in_order(const std::vector<std::string>& lines, const std::vector<std::string>& want) {
  auto at = lines.begin();
  for (const std::string& w : want) {
    at = std::find(at, lines.end(), w);
    if (at == lines.end()) return ::testing::AssertionFailure() << "missing or out of order: \"" << w << "\"";
    ++at;
  }
  return ::testing::AssertionSuccess();
}

void wait_for_lines(const fs::path& file, const std::string& prefix, std::size_t count) {
  for (int tries = 0; tries < 6000; ++tries) {
    std::ifstream in(file, std::ios::binary);
    std::string line;
    std::size_t seen = 0;
    while (std::getline(in, line))
      if (line.starts_with(prefix)) ++seen;
    if (seen >= count) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void copy_examples(const fs::path& dest) {
  fs::copy(source_dir() / "examples", dest, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

}  // namespace ingest::test
