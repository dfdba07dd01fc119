#include "console/sinks.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "console/format.hpp"
#include "scratch.hpp"

namespace ingest {
namespace {

std::string console_bytes(bool carriage_control, void (*fill)(ConsoleSink&)) {
  std::FILE* f = std::tmpfile();
  {
    ConsoleSink con(f, carriage_control);
    fill(con);
  }
  std::rewind(f);
  std::string s;
  int c;
  while ((c = std::fgetc(f)) != EOF) s.push_back(static_cast<char>(c));
  std::fclose(f);
  return s;
}

TEST(SinksTest, RedirectedConsoleKeepsControlCharacterAndEndsInCrLf) {
  auto bytes = console_bytes(false, [](ConsoleSink& c) {
    c.write(std::string(79, ' '), false);
    c.write(" MESSAGE", false);
    c.write(FreeLine("DONE"));
  });
  EXPECT_EQ(bytes, std::string(79, ' ') + " MESSAGE DONE\r\n");
}

TEST(SinksTest, TerminalConsoleInterpretsCarriageControl) {
  auto bytes = console_bytes(true, [](ConsoleSink& c) {
    c.write(" ONE");
    c.write(" TWO", false);
    c.write(" THREE");
    c.write("0FOUR");
    c.write("+FIVE");
  });
  EXPECT_EQ(bytes, "ONE\nTWO\nTHREE\n\nFOUR\n\rFIVE\n");
}

TEST(SinksTest, CaptureJoinsUnfinishedRecords) {
  CaptureSink s;
  s.write(" A", false);
  s.write(" B");
  s.write(" C");
  EXPECT_EQ(s.lines(), (std::vector<std::string>{" A B", " C"}));
}

// A log that holds its records writes the same bytes as one that does not,
// and the file holds every record after each flush, close or destruction.
TEST(SinksTest, HeldLogRecordsReachTheFileWhenFlushedOrPastTheLimit) {
  test::ScratchDir dir;
  dir.enter();
  const std::string all = " ONE\r\n TWO MORE\r\n THREE\r\n";
  {
    LogSink log;
    ASSERT_EQ(log.open("HELD.OUT"), 0);
    log.hold_up_to(16);
    log.write(" ONE");
    log.write(" TWO", false);
    EXPECT_EQ(dir.read("HELD.OUT"), "");
    log.write(" MORE");  // 17 bytes held: written
    EXPECT_EQ(dir.read("HELD.OUT"), " ONE\r\n TWO MORE\r\n");
    log.write(" THREE");
    EXPECT_EQ(dir.read("HELD.OUT"), " ONE\r\n TWO MORE\r\n");
    log.flush();
    EXPECT_EQ(dir.read("HELD.OUT"), all);
    log.flush();
    log.write(" FOUR");
    log.close();
    EXPECT_EQ(dir.read("HELD.OUT"), all + " FOUR\r\n");
  }
  {
    LogSink log;
    ASSERT_EQ(log.open("HELD.OUT"), 0);
    log.hold_up_to(1 << 16);
    log.write(" LAST");
  }
  EXPECT_EQ(dir.read("HELD.OUT"), " LAST\r\n");
  {
    LogSink log;
    ASSERT_EQ(log.open("PLAIN.OUT"), 0);
    log.write(" ONE");
    EXPECT_EQ(dir.read("PLAIN.OUT"), " ONE\r\n");
  }
}

}  // namespace
}  // namespace ingest
