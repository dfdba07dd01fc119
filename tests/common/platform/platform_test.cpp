#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <span>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/byte_count.hpp"
#include "platform/byte_order.hpp"
#include "platform/clock.hpp"
#include "platform/direct_file.hpp"
#include "platform/folder_listing.hpp"
#include "platform/io_status.hpp"
#include "platform/paths.hpp"
#include "platform/stop_signals.hpp"
#include "platform/text_file.hpp"
#include "platform/workers.hpp"
#include "scratch.hpp"

namespace ingest {
namespace {

namespace fs = std::filesystem;

// Octets numbered from 1 as the WMO tables count; octets outside the
// message read 0, the others keep their places.
TEST(OctetReaderTest, OneBasedBigEndianAndZeroOutside) {
  const std::array<std::uint8_t, 8> msg{'G', 'R', 'I', 'B', 0x00, 0x01, 0x2C, 0x81};
  struct Case {
    std::size_t n;
    int count;
    std::uint64_t value;
  };
  const Case cases[] = {
      {1, 1, 'G'},          {8, 1, 0x81},         {9, 1, 0},     {0, 1, 0},
      {1, 4, 0x47524942u},  {5, 3, 0x00012Cu},    {7, 4, 0x2C810000u},
      {0, 2, 0x47u},        {1, 0, 0},            {1, 8, 0x475249420001'2C81ull},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(octets(msg, c.n, c.count), c.value) << "octets " << c.n << " x" << c.count;
  }
  EXPECT_EQ(octet(msg, 6), 0x01u);
  // Sign bit, then magnitude.
  EXPECT_EQ(signed_octets(msg, 8, 1), -1);
  EXPECT_EQ(signed_octets(msg, 6, 2), 0x012C);
  EXPECT_EQ(signed_octets(msg, 7, 2), 0x2C81);
  EXPECT_EQ(signed_octets(msg, 8, 2), -0x0100);
  EXPECT_EQ(signed_octets(msg, 1, 0), 0);
}

TEST(PathsTest, RelativeAndDriveNames) {
  test::ScratchDir dir;
  dir.enter();
  dir.write("GRIB/GRIBPARM.DAT", "x");
  dir.write("drive/NIMBULAR32/GRIB/QEN/a.grb", "x");
  EXPECT_EQ(host_path("GRIB\\GRIBPARM.DAT"), fs::path("GRIB/GRIBPARM.DAT"));
  EXPECT_EQ(host_path("\\NIMBULAR32\\GRIB\\QEN\\a.grb"), dir.drive() / "NIMBULAR32/GRIB/QEN/a.grb");
  EXPECT_EQ(host_path("D:\\NIMBULAR32\\GRIB"), dir.drive() / "NIMBULAR32/GRIB");
  // Components that exist under another case are found; new ones keep their spelling.
  EXPECT_EQ(host_path("grib\\gribparm.dat   "), fs::path("GRIB/GRIBPARM.DAT"));
  EXPECT_EQ(host_path("\\nimbular32\\grib\\qen\\NEW.DAT"), dir.drive() / "NIMBULAR32/GRIB/QEN/NEW.DAT");
}

TEST(TextFileTest, RecordsEndInCrLfOrLfAndCtrlZIsIgnored) {
  EXPECT_EQ(split_records("A\r\nB\nC\r\n\x1a"), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(split_records("A\r\n\r\nlast"), (std::vector<std::string>{"A", "", "last"}));
  test::ScratchDir dir;
  dir.enter();
  TextWriter w;
  ASSERT_EQ(w.open("OUT.DAT"), 0);
  EXPECT_EQ(w.write(" ONE"), 0);
  EXPECT_EQ(w.write(" TWO", false), 0);
  w.close();
  EXPECT_EQ(dir.read("OUT.DAT"), " ONE\r\n TWO");
  TextReader r;
  EXPECT_EQ(r.open("MISSING.DAT"), ios::kNotFound);
  ASSERT_EQ(r.open("out.dat"), 0);
  std::string rec;
  EXPECT_EQ(r.read(rec), 0);
  EXPECT_EQ(rec, " ONE");
  EXPECT_EQ(r.skip(), 0);
  EXPECT_EQ(r.read(rec), ios::kEndOfFile);
  r.rewind();
  EXPECT_EQ(r.read(rec), 0);
  EXPECT_EQ(rec, " ONE");
}

TEST(DirectFileTest, FixedRecordsAndOpenModes) {
  test::ScratchDir dir;
  dir.enter();
  DirectFile f;
  EXPECT_EQ(f.open("D.DAT", 4, OpenMode::MustExist), ios::kNotFound);
  ASSERT_EQ(f.open("D.DAT", 4, OpenMode::CreateNew), 0);
  std::array<std::uint8_t, 2> two{1, 2};
  ASSERT_EQ(f.write(3, two), 0);
  EXPECT_EQ(f.size_bytes(), 12);
  std::array<std::uint8_t, 4> got{};
  EXPECT_EQ(f.read(3, got), 0);
  EXPECT_EQ(got, (std::array<std::uint8_t, 4>{1, 2, 0, 0}));
  EXPECT_EQ(f.read(4, got), ios::kEndOfFile);
  f.close();
  EXPECT_EQ(f.open("D.DAT", 4, OpenMode::CreateNew), ios::kExists);
  dir.write("SUB/x", "");
  EXPECT_EQ(f.open("SUB", 4, OpenMode::OpenOrCreate), ios::kNotRegular);
}

// Four records of 6 bytes from record 2, each byte numbered 1..24.
std::vector<std::uint8_t> four_records() {
  std::vector<std::uint8_t> r(24);
  for (std::size_t i = 0; i < r.size(); ++i) r[i] = static_cast<std::uint8_t>(i + 1);
  return r;
}

TEST(DirectFileTest, ConsecutiveRecordsGoOutInOneWriteSeenRecordByRecord) {
  test::ScratchDir dir;
  dir.enter();
  DirectFile f;
  ASSERT_EQ(f.open("R.DAT", 6, OpenMode::CreateNew), 0);
  const std::vector<std::uint8_t> recs = four_records();
  int seen = 0;
  set_record_write_hook([&](const std::string& name) {
    EXPECT_EQ(name, "R.DAT");
    ++seen;
  });
  std::int64_t failed = 0;
  EXPECT_EQ(f.write_records(2, recs, failed), 0);
  EXPECT_EQ(f.write_calls(), 1);
  EXPECT_EQ(seen, 4);
  // Not a whole number of records: nothing written.
  EXPECT_EQ(f.write_records(2, std::span(recs).first(7), failed), ios::kWriteError);
  set_record_write_hook(nullptr);
  EXPECT_EQ(f.write_calls(), 1);
  f.close();
  EXPECT_EQ(dir.read("R.DAT"), std::string(6, '\0') + std::string(recs.begin(), recs.end()));
}

// A hook that throws at a record of the run: the records before it are
// written, that one and those after are not, and the exception goes on.
TEST(DirectFileTest, HookThrowingAtARecordLeavesTheRecordsBeforeIt) {
  for (int throw_at : {1, 3}) {
    SCOPED_TRACE(throw_at);
    test::ScratchDir dir;
    dir.enter();
    DirectFile f;
    ASSERT_EQ(f.open("R.DAT", 6, OpenMode::CreateNew), 0);
    const std::vector<std::uint8_t> recs = four_records();
    set_record_write_hook([&, seen = 0](const std::string&) mutable {
      if (++seen == throw_at) throw std::runtime_error("injected");
    });
    std::int64_t failed = 0;
    EXPECT_THROW((void)f.write_records(2, recs, failed), std::runtime_error);
    set_record_write_hook(nullptr);
    f.close();
    const std::size_t before = static_cast<std::size_t>(throw_at - 1) * 6;
    EXPECT_EQ(dir.read("R.DAT"),
              before == 0 ? std::string() : std::string(6, '\0') + std::string(recs.begin(), recs.begin() + before));
  }
}

// The file system filling up at a given size during a run of records 2..5
// (bytes 6..30): the first record not written whole is named, the records
// before it stay and no part of it or of a later one is left.
TEST(DirectFileTest, FailureWithinARunNamesTheRecordAndLeavesNoPartOfIt) {
  struct Case {
    std::uint64_t limit;
    int status;
    std::int64_t failed;    // when the status is an error
    std::size_t file_size;  // bytes left in the file
  };
  const Case cases[] = {
      {0, ios::kWriteError, 2, 0},    {9, ios::kWriteError, 2, 6},  {12, ios::kWriteError, 3, 12},
      {23, ios::kWriteError, 4, 18},  {29, ios::kWriteError, 5, 24}, {30, ios::kOk, 0, 30},
      {1000, ios::kOk, 0, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    test::ScratchDir dir;
    dir.enter();
    DirectFile f;
    ASSERT_EQ(f.open("R.DAT", 6, OpenMode::CreateNew), 0);
    const std::vector<std::uint8_t> recs = four_records();
    std::int64_t failed = 0;
    int st = 0;
    {
      test::FileSizeLimit limit(c.limit);
      st = f.write_records(2, recs, failed);
    }
    EXPECT_EQ(st, c.status);
    if (c.status != ios::kOk) {
      EXPECT_EQ(failed, c.failed);
    }
    f.close();
    const std::string got = dir.read("R.DAT");
    ASSERT_EQ(got.size(), c.file_size);
    if (got.size() > 6) {
      EXPECT_EQ(got.substr(6), std::string(recs.begin(), recs.begin() + static_cast<std::ptrdiff_t>(got.size() - 6)));
    }
  }
}

TEST(FolderListingTest, SortedCaseInsensitivelyWithFoldersAndNoDots) {
  test::ScratchDir dir;
  dir.enter();
  dir.write("drive/IN/b.grb", "12345");
  dir.write("drive/IN/A.grb", "1");
  dir.write("drive/IN/a.grb", "1");
  dir.write("drive/IN/Sub/x", "");
  ASSERT_EQ(::mkfifo((dir.drive() / "IN/pipe").c_str(), 0600), 0);
  FolderListing list("\\IN\\*.*");
  FolderEntry e;
  ListingEnd why;
  std::vector<std::string> names;
  while (list.next(e, why)) {
    names.push_back(e.name);
    if (e.name == "b.grb") {
      EXPECT_EQ(e.size, 5);
      EXPECT_TRUE(e.is_regular);
    }
    if (e.name == "pipe") { EXPECT_FALSE(e.is_regular); }
    if (e.name == "Sub") { EXPECT_TRUE(e.is_directory); }
  }
  EXPECT_EQ(why, ListingEnd::NoMoreEntries);
  EXPECT_EQ(names, (std::vector<std::string>{"A.grb", "a.grb", "b.grb", "pipe", "Sub"}));
  FolderListing missing("\\NOWHERE\\*.*");
  EXPECT_FALSE(missing.next(e, why));
  EXPECT_EQ(why, ListingEnd::NoMoreEntries);
  EXPECT_TRUE(wildcard_match("*.GRB", "x.grb"));
  EXPECT_FALSE(wildcard_match("*.GRB", "x.grib"));
}


TEST(ByteCountTest, CountsEqualBytesAtEveryLengthAndAlignment) {
  std::vector<std::uint8_t> bytes(80);
  std::uint32_t seed = 12345;
  for (auto& b : bytes) {
    seed = seed * 1103515245u + 12345u;
    const std::uint32_t r = (seed >> 16) % 5;
    b = r == 0 ? 0 : r == 1 ? 1 : r == 2 ? 0x80 : r == 3 ? 0xff : static_cast<std::uint8_t>(seed >> 8);
  }
  for (std::uint8_t value : {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{0x80}, std::uint8_t{0xff}, std::uint8_t{0x7f}})
    for (std::size_t from = 0; from < 9; ++from)
      for (std::size_t n = 0; from + n <= bytes.size(); ++n)
        ASSERT_EQ(count_byte(bytes.data() + from, n, value),
                  static_cast<std::size_t>(std::count(bytes.begin() + from, bytes.begin() + from + n, value)))
            << "value " << int(value) << " from " << from << " n " << n;
  const std::vector<std::uint8_t> all_zero(64, 0), all_one(64, 1);
  EXPECT_EQ(count_byte(all_zero.data(), 64, 0), 64u);
  EXPECT_EQ(count_byte(all_one.data(), 64, 0), 0u);
}

// INGEST_WORKERS: a whole number from 1 to 256, written alone, is the number
// of workers (1 keeps the work on one thread); anything else, or no setting,
// gives the machine's cores, at least one.
TEST(WorkersTest, CountFromTheSetting) {
  struct Case {
    const char* text;  // null: not set
    unsigned cores;
    std::size_t workers;
  };
  const Case cases[] = {
      {nullptr, 12, 12}, {nullptr, 0, 1}, {"", 12, 12},    {"1", 12, 1},     {"3", 12, 3},     {"256", 12, 256},
      {"012", 4, 12},    {"0", 12, 12},   {"257", 12, 12}, {"1000", 12, 12}, {"abc", 12, 12}, {"-2", 12, 12},
      {" 4", 12, 12},    {"4 ", 12, 12},  {"+4", 12, 12},  {"3.5", 12, 12},  {"4x", 12, 12},  {"0x10", 12, 12},
      {"18446744073709551617", 12, 12},   {"abc", 0, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(workers_from_setting(c.text, c.cores), c.workers)
        << "INGEST_WORKERS=" << (c.text ? c.text : "(unset)") << " on " << c.cores << " cores";
}

TEST(AheadWorkTest, DoneOnceInOrderOfWaitingWithErrorsThrownThere) {
  std::vector<int> done(32, 0);
  std::vector<AheadWork> works;
  for (int i = 0; i < 32; ++i) works.emplace_back([&done, i] { done[static_cast<std::size_t>(i)] += i + 1; });
  for (int i = 0; i < 32; ++i) {
    works[static_cast<std::size_t>(i)].wait();
    EXPECT_EQ(done[static_cast<std::size_t>(i)], i + 1);
  }
  AheadWork failing([] { throw std::runtime_error("decoder failed"); });
  EXPECT_THROW(failing.wait(), std::runtime_error);
  // Parts run inside work handed ahead are all done, on whatever thread.
  std::vector<int> parts(64, 0);
  AheadWork nested([&] { run_parts(parts.size(), [&](std::size_t k) { parts[k] = 1; }); });
  nested.wait();
  EXPECT_EQ(std::count(parts.begin(), parts.end(), 1), 64);
}

// Runs of parts started at once by several threads (work handed ahead
// and the thread handing it) share the workers: every part of every run is
// done exactly once and each run returns when its own parts are done. On a
// worker, work handed ahead splits only the passes that allow it; a part
// splits none.
TEST(AheadWorkTest, RunsStartedAtOnceShareTheWorkersEachPartDoneOnce) {
  constexpr std::size_t kWorks = 12, kParts = 48, kRounds = 20;
  std::vector<std::vector<std::atomic<int>>> done(kWorks + 1);
  for (auto& d : done) d = std::vector<std::atomic<int>>(kParts * kRounds);
  std::atomic<bool> split_ahead{true}, split_in_part{false}, returned_early{false};
  auto rounds = [&](std::size_t w) {
    for (std::size_t r = 0; r < kRounds; ++r) {
      run_parts(kParts, [&, w, r](std::size_t k) {
        if (sharing_workers() != 1 || sharing_workers(true) != 1) split_in_part = true;
        ++done[w][r * kParts + k];
      });
      // Each run's parts are all done when it returns.
      for (std::size_t k = 0; k < kParts; ++k)
        if (done[w][r * kParts + k].load() != 1) returned_early = true;
    }
  };
  std::vector<AheadWork> works;
  for (std::size_t w = 0; w < kWorks; ++w)
    works.emplace_back([&, w] {
      if (sharing_workers(true) != worker_count() || (on_worker_thread() && sharing_workers() != 1))
        split_ahead = false;
      rounds(w);
    });
  rounds(kWorks);
  for (AheadWork& w : works) w.wait();
  for (const auto& d : done)
    EXPECT_EQ(std::count_if(d.begin(), d.end(), [](const std::atomic<int>& n) { return n.load() == 1; }),
              std::ptrdiff_t(kParts * kRounds));
  EXPECT_TRUE(split_ahead.load());
  EXPECT_FALSE(split_in_part.load());
  EXPECT_FALSE(returned_early.load());
}

TEST(AheadWorkTest, CancelledWorkIsNeverDoneAfterwards) {
  std::atomic<int> runs{0};
  std::vector<AheadWork> works;
  for (int i = 0; i < 64; ++i) works.emplace_back([&runs] { ++runs; });
  for (AheadWork& w : works) w.cancel();
  const int after_cancel = runs.load();
  // Give any worker the chance to pick up what was dropped.
  AheadWork last([] {});
  last.wait();
  std::vector<int> sink(8);
  run_parts(8, [&](std::size_t k) { sink[k] = 1; });
  EXPECT_EQ(runs.load(), after_cancel);
  EXPECT_LE(after_cancel, 64);
}

// A stop signal ends the system clock's sleep at once, whether the sleeping
// thread takes it or another does; the sleep would last 10 s. The signal
// stays recorded, and a sleep after it does not begin.
TEST(StopSignalTest, ASignalEndsTheSystemClocksSleep) {
  catch_stop_signals();
  using namespace std::chrono;
  for (const bool sleeper_takes_it : {true, false}) {
    SCOPED_TRACE(sleeper_takes_it ? "the sleeping thread takes the signal" : "another thread takes it");
    clear_stop_signal();
    std::atomic<bool> sleeping{false};
    steady_clock::duration slept{};
    std::thread sleeper([&] {
      if (!sleeper_takes_it) {
        sigset_t stops;
        sigemptyset(&stops);
        sigaddset(&stops, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &stops, nullptr);
      }
      SystemClock clock;
      const auto start = steady_clock::now();
      sleeping = true;
      clock.idle_for(1000);
      slept = steady_clock::now() - start;
    });
    while (!sleeping) std::this_thread::yield();
    std::this_thread::sleep_for(milliseconds(100));
    if (sleeper_takes_it) pthread_kill(sleeper.native_handle(), SIGTERM);
    else ::raise(SIGTERM);  // this thread's own
    sleeper.join();
    EXPECT_LT(slept, seconds(2));
    EXPECT_EQ(stop_signal(), SIGTERM);
    const auto start = steady_clock::now();
    SystemClock().idle_for(1000);
    EXPECT_LT(steady_clock::now() - start, seconds(2));
  }
  clear_stop_signal();
  EXPECT_EQ(stop_signal(), 0);
}

}  // namespace
}  // namespace ingest
