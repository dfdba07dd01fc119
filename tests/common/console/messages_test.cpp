#include "console/messages.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "catalogue.hpp"
#include "console/stop.hpp"
#include "platform/stop_signals.hpp"
#include "fake_clock.hpp"
#include "scratch.hpp"

namespace ingest {
namespace {

std::string pad(const std::string& s, size_t n) { std::string r = s; r.resize(n, ' '); return r; }

const std::string kBlank79(79, ' ');

class MessagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.enter();
    test::write_catalogue(dir, {{98, " READ ERROR"}, {245, " FILE ENDED"}, {251, " HIT A KEY"}, {119, " ?"},
                                {7, std::string(78, 'M')}});
  }
  test::ScratchDir dir;
  test::FakeClock clock;
  CaptureSink con;
  MessageServices msgs{con, clock};
};

TEST_F(MessagesTest, ReadErrorReportIsExactOnRedirectedConsole) {
  msgs.rderr("POSFIL", "DATA\\FILTBL.DAT", 29);
  EXPECT_EQ(con.bytes(), kBlank79 + " READ ERROR  DATA\\FILTBL.DAT   POSFIL 0029" + kBlank79);
  con.clear();
  msgs.rderr("POSFIL", "A_VERY_LONG_FILE_NAME_INDEED.DAT", -1);
  EXPECT_EQ(con.bytes(), kBlank79 + " FILE ENDED  A_VERY_LONG_FILE_NAM   POSFIL" + kBlank79);
  con.clear();
  msgs.rderr("LONGCALLERNAME", "X", 12345);
  EXPECT_EQ(con.bytes(), kBlank79 + " READ ERROR  X LONGCALL ****" + kBlank79);
}

TEST_F(MessagesTest, ShowingMessagesByMode) {
  msgs.wtnmbmsg(0, "", 0, 1);
  EXPECT_EQ(con.bytes(), kBlank79 + kBlank79);  // the blanking record, an empty record, the blanking record
  con.clear();
  // Without a message the text starts in column 1 and is cut at column 78.
  msgs.wtnmbmsg(0, std::string(100, 'T'), 0, 5);
  EXPECT_EQ(con.bytes(), kBlank79 + std::string(78, 'T'));
  con.clear();
  // A mode-4 prompt that does not fit makes the call a mode-1 call.
  msgs.wtnmbmsg(7, "", 0, 4);
  EXPECT_EQ(con.bytes(), kBlank79 + std::string(78, 'M') + kBlank79);
  con.clear();
  msgs.wtnmbmsg(98, "", 3, 4);
  EXPECT_EQ(con.bytes(), kBlank79 + " READ ERROR ?" + kBlank79);
  con.clear();
  msgs.wtnmbmsg(98, "X", 0, 2);
  EXPECT_EQ(con.bytes(), kBlank79 + " READ ERROR  X" + kBlank79 + std::string(" HIT A KEY") + std::string(25, ' ') +
                             kBlank79 + kBlank79);
}

TEST_F(MessagesTest, CatalogueReads) {
  std::string longer(90, 'x');
  msgs.getmsg(98, longer);
  EXPECT_EQ(longer, pad(" READ ERROR", 90));
  std::string shorter(4, 'x');
  msgs.getmsg(98, shorter);
  EXPECT_EQ(shorter, " REA");
  std::string unchanged = "keep";
  msgs.getmsg(999, unchanged);
  EXPECT_EQ(unchanged, "keep");
  EXPECT_TRUE(con.bytes().empty());
  // A number outside the file: blank text and the continue line.
  std::string text(10, 'x');
  msgs.getmsg(5000, text);
  EXPECT_EQ(text, std::string(10, ' '));
  EXPECT_EQ(con.lines(), (std::vector<std::string>{"  - Press any key to continue"}));
}

TEST(MessagesNoCatalogueTest, MissingCatalogueShowsOnlyTheText) {
  test::ScratchDir dir;
  dir.enter();
  test::FakeClock clock;
  CaptureSink con;
  MessageServices msgs(con, clock);
  msgs.wtnmbmsg(246, "NMBMOD", 0, 1);
  EXPECT_EQ(con.bytes(), "  - Press any key to continue\r\n" + kBlank79 + "  NMBMOD" + kBlank79);
}

TEST(TwaitTest, WaitsOnTheWallClock) {
  CaptureSink con;
  test::FakeClock clock(1, 50);  // starts at 0.50 s, one hundredth a reading
  MessageServices msgs(con, clock);
  msgs.twait(-3);
  // Starts in a new second (0 seen last, the clock at second 0): ends at
  // hundredth 50 of second 3... the first tick counts only when the second differs.
  long long first = clock.elapsed_hundredths();
  EXPECT_GE(first, 350);
  EXPECT_LE(first, 352);
  msgs.twait(-3);  // starts within the second the first wait ended in
  EXPECT_NEAR(clock.elapsed_hundredths() - first, 300, 2);
  msgs.twait(0);
  EXPECT_TRUE(con.bytes().empty());
  test::FakeClock fresh(1, 20);
  MessageServices counting(con, fresh);
  counting.twait(1);
  EXPECT_EQ(con.lines().size(), 1u);
  EXPECT_EQ(con.lines()[0], " PAUSING  1 SECONDS ----- THE CURRENT TIME IS   0: 0: 1");
}

// A clock that stands still between readings and moves on by as much as
// the wait loop says it may sleep.
class SleepingClock : public Clock {
 public:
  explicit SleepingClock(long long start_hundredths) : t_(start_hundredths) {}
  ClockTime now() override {
    return ClockTime{static_cast<int>(t_ / 360000 % 24), static_cast<int>(t_ / 6000 % 60),
                     static_cast<int>(t_ / 100 % 60), static_cast<int>(t_ % 100)};
  }
  void idle() override { t_ += 1; }
  void idle_for(int hundredths) override {
    t_ += hundredths;
    ++sleeps;
  }
  long long t_;
  int sleeps = 0;
};

// Sleeping as long as nothing is looked for ends the wait at the hundredth
// the polling wait ends at, with the same countdown lines, in a few sleeps.
TEST(TwaitTest, SleepsUntilTheNextSecondOrTheEnd) {
  for (int n : {-3, 2}) {
    SCOPED_TRACE(n);
    CaptureSink polled_con, slept_con;
    test::FakeClock polled_clock(1, 20);  // one hundredth a reading
    SleepingClock slept_clock(20);
    MessageServices polled(polled_con, polled_clock), slept(slept_con, slept_clock);
    polled.twait(n);
    slept.twait(n);
    EXPECT_EQ(slept_clock.t_, std::abs(n) * 100 + 20);
    EXPECT_NEAR(polled_clock.elapsed_hundredths(), slept_clock.t_, 2);
    EXPECT_LE(slept_clock.sleeps, std::abs(n) + 1);
    EXPECT_EQ(slept_con.bytes(), polled_con.bytes());
  }
}

// The log is passed on before every pause and key wait.
TEST(TwaitTest, WaitsFlushTheLogFirst) {
  struct CountingSink : RecordSink {
    void write(std::string_view, bool) override {}
    void flush() override { ++flushes; }
    int flushes = 0;
  };
  CaptureSink con;
  test::FakeClock clock;
  MessageServices msgs(con, clock);
  CountingSink log;
  msgs.twait(-1);
  msgs.flush_before_waits(log);
  msgs.twait(-1);
  EXPECT_EQ(log.flushes, 1);
  std::string key(2, ' ');
  msgs.getchara(key);
  EXPECT_EQ(log.flushes, 2);
}

// Every pause is a safe point: a stop signal recorded before a pause or
// during it ends it with SignalStop, at once rather than at the next second
// (the wall clock's pause here would last 2 to 3 s).
TEST(TwaitTest, AStopSignalEndsThePauseWithASignalStop) {
  catch_stop_signals();
  clear_stop_signal();
  CaptureSink con;
  {
    ::raise(SIGTERM);
    test::FakeClock clock;
    MessageServices msgs(con, clock);
    try {
      msgs.twait(3);
      ADD_FAILURE() << "the pause went on";
    } catch (const SignalStop& stop) {
      EXPECT_EQ(stop.signo, SIGTERM);
    }
    EXPECT_TRUE(con.bytes().empty());  // no countdown line
    clear_stop_signal();
  }
  {
    MessageServices msgs(con, process_clock());
    const auto start = std::chrono::steady_clock::now();
    std::thread signaller([] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      ::kill(::getpid(), SIGHUP);
    });
    int signo = 0;
    try {
      msgs.twait(-3);
    } catch (const SignalStop& stop) {
      signo = stop.signo;
    }
    signaller.join();
    EXPECT_EQ(signo, SIGHUP);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    clear_stop_signal();
  }
}

}  // namespace
}  // namespace ingest
