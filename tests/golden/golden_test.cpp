// The golden check: the three programs over the realistic set, the example
// sample and the octant fixtures, every file they write or change, their
// consoles, error output and exit statuses compared byte for byte with the
// digests of tests/golden/<case>.sha256 (name, size and SHA-256 of each).
//
// The digests are regenerated only on request, never in continuous
// integration:  INGEST_GOLDEN_UPDATE=1 ctest -L golden  rewrites them from
// the programs as built. INGEST_GOLDEN_KEEP=<folder> also writes every
// compared output under <folder>/<case>/, to look at a difference.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ingest_run.hpp"
#include "realistic_set.hpp"
#include "scratch.hpp"
#include "sha256.hpp"

namespace ingest::test {
namespace {

namespace fs = std::filesystem;

using Files = std::map<std::string, std::string>;  // relative path -> bytes

Files tree(const fs::path& root) {
  Files files;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) files[fs::relative(e.path(), root).generic_string()] = read_file(e.path());
  return files;
}

// What the runs of one case leave: for each run its console, error output
// and exit status, and the files it found new, changed or removed since the
// installation was laid out.
class Transcript {
 public:
  explicit Transcript(const fs::path& root) : root_(root), laid_out_(tree(root)) {}

  void input(const std::string& name, const std::string& bytes) { entries_["input/" + name] = bytes; }

  void run(const std::string& program, const fs::path& workdir, const fs::path& drive) {
    const RunResult r = run_program(program, workdir, drive);
    const std::string step = std::to_string(++runs_) + "." + fs::path(program).filename().string() + "/";
    entries_[step + "console"] = r.out;
    entries_[step + "stderr"] = r.err;
    entries_[step + "status"] = std::to_string(r.exit_status);
    const Files now = tree(root_);
    for (const auto& [name, bytes] : now) {
      auto before = laid_out_.find(name);
      if (before == laid_out_.end() || before->second != bytes) entries_[step + "files/" + name] = bytes;
    }
    for (const auto& [name, bytes] : laid_out_)
      if (!now.contains(name)) entries_[step + "removed/" + name] = "";
  }

  const Files& entries() const { return entries_; }

 private:
  fs::path root_;
  Files laid_out_;
  Files entries_;
  int runs_ = 0;
};

fs::path golden_file(const std::string& name) { return source_dir() / "tests" / "golden" / (name + ".sha256"); }

struct Digest {
  std::size_t size = 0;
  std::string sha256;
  bool operator==(const Digest&) const = default;
};

std::map<std::string, Digest> digests_of(const Files& entries) {
  std::map<std::string, Digest> d;
  for (const auto& [name, bytes] : entries) d[name] = {bytes.size(), sha256_hex(bytes)};
  return d;
}

std::map<std::string, Digest> read_golden(const fs::path& path) {
  std::map<std::string, Digest> d;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name;
    Digest digest;
    fields >> name >> digest.size >> digest.sha256;
    d[name] = digest;
  }
  return d;
}

void write_golden(const fs::path& path, const std::string& what, const std::map<std::string, Digest>& digests) {
  std::ofstream out(path, std::ios::binary);
  out << "# Golden digests: " << what << ".\n"
      << "# name, size in bytes, SHA-256. Regenerate with INGEST_GOLDEN_UPDATE=1 ctest -L golden.\n";
  for (const auto& [name, d] : digests) out << name << ' ' << d.size << ' ' << d.sha256 << '\n';
}

void keep(const std::string& name, const Files& entries) {
  const char* folder = std::getenv("INGEST_GOLDEN_KEEP");
  if (folder == nullptr || *folder == '\0') return;
  for (const auto& [entry, bytes] : entries) {
    const fs::path path = fs::path(folder) / name / entry;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
}

// Compares a case's transcript with its golden digests, or rewrites them
// when asked to outside continuous integration.
void expect_golden(const std::string& name, const std::string& what, const Transcript& transcript) {
  keep(name, transcript.entries());
  const auto actual = digests_of(transcript.entries());
  const fs::path path = golden_file(name);
  const char* update = std::getenv("INGEST_GOLDEN_UPDATE");
  if (update != nullptr && std::string(update) == "1") {
    const char* ci = std::getenv("CI");
    ASSERT_TRUE(ci == nullptr || *ci == '\0') << "golden digests are never regenerated in continuous integration";
    write_golden(path, what, actual);
    GTEST_SKIP() << "golden digests rewritten: " << path;
  }
  ASSERT_TRUE(fs::exists(path)) << "no golden digests " << path << " (make them with INGEST_GOLDEN_UPDATE=1)";
  const auto golden = read_golden(path);
  for (const auto& [entry, d] : golden) {
    auto a = actual.find(entry);
    if (a == actual.end())
      ADD_FAILURE() << entry << ": missing";
    else
      EXPECT_TRUE(a->second == d) << entry << ": " << a->second.size << " bytes " << a->second.sha256 << ", golden "
                                  << d.size << " bytes " << d.sha256;
  }
  for (const auto& [entry, d] : actual)
    if (!golden.contains(entry)) ADD_FAILURE() << entry << ": not in the golden digests";
}

// The realistic set run twice by TEMBRIAL32 (or VESKORALINE32), with the
// grid table given (the example's when empty).
void realistic_case(Program program, const std::string& name, const std::string& what,
                    const std::vector<std::string>& grid_table = {}) {
  Installation inst(program);
  if (!grid_table.empty()) inst.table("GRID.DAT", grid_table);
  const realistic::MadeSet made = realistic::make_inputs(inst.eccodes());
  for (const auto& [file, bytes] : made.inputs) inst.add_input(file, bytes);
  Transcript t(inst.path());
  for (const auto& [file, bytes] : made.inputs) t.input(file, bytes);
  const std::string exe = program == Program::mos ? "mos_ingest/VESKORALINE32" : "model_ingest/TEMBRIAL32";
  t.run(exe, inst.path(), inst.path() / "drive");
  t.run(exe, inst.path(), inst.path() / "drive");
  expect_golden(name, what, t);
}

TEST(GoldenCheck, RealisticSetModelRun) {
  realistic_case(Program::model_run, "realistic_model_run", "TEMBRIAL32 run twice over the realistic set");
}

// Every reorientation code on the realistic grids: quarter turns of grids
// that are not square are refused, the others turn values, flags and
// positions together; the pole-row fills move values only.
TEST(GoldenCheck, RealisticSetReoriented) {
  realistic_case(Program::model_run, "realistic_reoriented", "TEMBRIAL32 run twice over the realistic set, codes in GRID.DAT",
                 {"002 A  >N", "003 B    ", "004 C  ^ ", "211 D  X ", "212 E    ", "215 F    ", "221 G    ", "104 H    ",
                  "255 Z  ^S"});
}

TEST(GoldenCheck, RealisticSetMos) {
  realistic_case(Program::mos, "realistic_mos", "VESKORALINE32 run twice over the realistic set");
}

// Fields without a grid description on NCEP's predefined grids 21 and 23
// (tests/fixtures/grib1), two in one file: the decoder gives them no grid
// description, so they are refused whatever windows GRIBSPEC.DAT holds.
void gribspec_case(Program program, const std::string& name, const std::string& what) {
  Installation inst(program);
  std::string grid21 = read_file(fixture("grib1/grid21.grib"));
  std::string height = grid21;
  put_be(height, 16, 7, 1);  // PDS octet 9: parameter 7, geopotential height
  inst.add_input("grid21.grb", grid21 + height);
  inst.add_input("grid23.grb", read_file(fixture("grib1/grid23.grib")));
  inst.table("GRIBSPEC.DAT", {" 21  1 37  1 37 P   5 30  3 20  >N", " 23  3 35  2 36 Q   1 36  1 36  ^S"});
  Transcript t(inst.path());
  const std::string exe = program == Program::mos ? "mos_ingest/VESKORALINE32" : "model_ingest/TEMBRIAL32";
  t.run(exe, inst.path(), inst.path() / "drive");
  expect_golden(name, what, t);
}

TEST(GoldenCheck, NoGridDescriptionModelRun) {
  gribspec_case(Program::model_run, "gribspec_model_run", "TEMBRIAL32 over fields without a grid description");
}

TEST(GoldenCheck, NoGridDescriptionMos) {
  gribspec_case(Program::mos, "gribspec_mos", "VESKORALINE32 over fields without a grid description");
}

// The example installation and sample as the demonstration lays them out:
// the three programs one after the other, then each once more.
TEST(GoldenCheck, ExampleSample) {
  ScratchDir dir;
  const fs::path work = dir.path() / "work", drive = dir.drive(), ex = source_dir() / "examples";
  const fs::path grib = drive / "NIMBULAR32" / "GRIB";
  fs::create_directories(work / "GRIDDATA");
  for (const char* folder : {"GRIB", "DATA", "USER"})
    fs::copy(ex / folder, work / folder, fs::copy_options::recursive);
  for (const char* folder : {"QEN", "MOS"}) {
    fs::create_directories(grib / folder);
    fs::copy(ex / "sample" / "QEN", grib / folder, fs::copy_options::recursive);
  }
  fs::copy(ex / "sample" / "WAFS", grib / "WAFS", fs::copy_options::recursive);
  fs::copy_file(ex / "sample" / "OCTETS.DAT", work / "OCTETS.DAT");
  Transcript t(dir.path());
  for (int round = 0; round < 2; ++round)
    for (const char* program : {"model_ingest/TEMBRIAL32", "mos_ingest/VESKORALINE32", "collect_ingest/CORMADEL32"})
      t.run(program, work, drive);
  expect_golden("example_sample", "the three programs run twice over the example sample", t);
}

// CORMADEL32 over an octant fixture set of tests/fixtures/collect_ingest.
struct OctantCase {
  const char* set;
  std::vector<std::string> selection;  // OCTETS.DAT
  int runs;
};
void PrintTo(const OctantCase& c, std::ostream* os) { *os << c.set; }

class GoldenOctants : public ::testing::TestWithParam<OctantCase> {};

TEST_P(GoldenOctants, CollectedComposites) {
  const OctantCase& c = GetParam();
  ScratchDir dir;
  copy_examples(dir.path());
  dir.write_lines("GRIB/GRIBMODL.DAT", {"081 GFA", "096 ABC", "084 NAM"});
  dir.write_lines("OCTETS.DAT", c.selection);
  const fs::path wafs = dir.drive() / "NIMBULAR32" / "GRIB" / "WAFS";
  fs::create_directories(wafs);
  for (const auto& e : fs::directory_iterator(fixture("collect_ingest/" + std::string(c.set)))) {
    const std::string name = e.path().filename().string();
    if (!e.is_directory()) continue;
    fs::copy(e.path(), wafs / name, fs::copy_options::recursive);
  }
  Transcript t(dir.path());
  for (int i = 0; i < c.runs; ++i) t.run("collect_ingest/CORMADEL32", dir.path(), dir.drive());
  expect_golden(std::string("octants_") + c.set, std::string("CORMADEL32 over the octant set ") + c.set, t);
}

INSTANTIATE_TEST_SUITE_P(Sets, GoldenOctants,
                         ::testing::Values(OctantCase{"eight",
                                                      {"8 WAFS", "M1 1", "N2 1", "O3 1", "P4 1", "I1 2", "J2 2",
                                                       "K3 2", "L4 2", "-90.0 0"},
                                                      2},
                                           OctantCase{"mixed", {"1 WAFS", "J1 1"}, 1},
                                           OctantCase{"refusals", {"1 WAFS", "I1 1"}, 1},
                                           OctantCase{"ens", {"1 WAFS", "I1 1"}, 1}),
                         [](const auto& info) { return std::string(info.param.set); });

}  // namespace
}  // namespace ingest::test
