// A file read through a window finds every "GRIB" the whole file holds, at
// the same places, and gives the same bytes, wherever the window's ends fall.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/io_status.hpp"
#include "platform/windowed_file.hpp"
#include "scratch.hpp"

namespace ingest {
namespace {

// Every place "GRIB" starts, looked for in the whole file at once.
std::vector<std::int64_t> whole_file_starts(const std::string& bytes) {
  std::vector<std::int64_t> at;
  for (std::size_t p = bytes.find("GRIB"); p != std::string::npos; p = bytes.find("GRIB", p + 1))
    at.push_back(static_cast<std::int64_t>(p));
  return at;
}

// An edition-1 message of `length` octets: "GRIB", its length in three
// octets, edition 1, filler, "7777" (shorter than 12 octets: only its head).
std::string message(std::size_t length, char filler = 'x') {
  std::string m = "GRIB";
  m += static_cast<char>((length >> 16) & 0xFF);
  m += static_cast<char>((length >> 8) & 0xFF);
  m += static_cast<char>(length & 0xFF);
  m += '\1';
  if (length >= 12) m += std::string(length - 12, filler) + "7777";
  return m;
}

std::string as_text(std::span<const std::uint8_t> b) { return std::string(b.begin(), b.end()); }

struct Case {
  const char* name;
  std::string bytes;
};

std::vector<Case> cases() {
  const std::string inner = message(60, 'y').replace(20, 4, "GRIB");  // "GRIB" inside its data
  return {
      {"hand-worked: two starts", "xxGRIBGRIBx"},
      {"overlapping starts", "GRIGRIBGRIBGRI"},
      {"\"GRIB\" split across the end of the first window, at each of its places",
       std::string(13, '.') + "GRIB" + std::string(14, '.') + "GRIB" + std::string(15, '.') + "GRIB" + "...."},
      {"messages straddling the ends of windows", std::string(7, '-') + message(50) + message(50) + message(33)},
      {"a message longer than a window, with messages before and after",
       message(20) + message(300, 'z') + "--" + message(40)},
      {"a \"GRIB\" inside a message's data", message(30) + inner + message(25)},
      {"a truncated last message", message(40) + message(200).substr(0, 120)},
      {"\"GRIB\" the last bytes of the file", std::string(30, '.') + "GRIB"},
      {"\"GRI\" the last bytes of the file", std::string(30, '.') + "GRI"},
      {"the whole file \"GRIB\"", "GRIB"},
      {"no \"GRIB\" at all", std::string(100, 'G')},
      {"empty", ""},
  };
}

TEST(WindowedFileTest, FindsAndReadsWhatTheWholeFileHolds) {
  test::ScratchDir dir;
  std::vector<std::size_t> windows;
  for (std::size_t p = 16; p <= 40; ++p) windows.push_back(p);
  for (std::size_t p : {64u, 100u, 1u << 20}) windows.push_back(p);
  for (const Case& c : cases()) {
    dir.write("f.grb", c.bytes);
    const std::vector<std::int64_t> expected = whole_file_starts(c.bytes);
    const auto size = static_cast<std::int64_t>(c.bytes.size());
    for (std::size_t window : windows) {
      SCOPED_TRACE(std::string(c.name) + ", window " + std::to_string(window));
      WindowedFile file(window);
      ASSERT_EQ(file.open(dir.path() / "f.grb"), ios::kOk);
      ASSERT_EQ(file.size(), size);
      std::vector<std::int64_t> found;
      // As the inventory pass goes: the lead octets, the closing octets as
      // the length gives them, the whole message, then on from the next byte.
      for (std::optional<std::int64_t> at = file.find("GRIB", 0); at; at = file.find("GRIB", *at + 1)) {
        found.push_back(*at);
        const std::string lead = as_text(file.bytes(*at, 16));
        ASSERT_EQ(lead, c.bytes.substr(static_cast<std::size_t>(*at), 16));
        const std::int64_t length = lead.size() >= 7 ? (std::int64_t{static_cast<unsigned char>(lead[4])} << 16) |
                                                          (static_cast<unsigned char>(lead[5]) << 8) |
                                                          static_cast<unsigned char>(lead[6])
                                                    : 0;
        if (length < 4) continue;
        const std::int64_t last = *at + length - 4;
        EXPECT_EQ(as_text(file.peek(last, 4)),
                  last < size ? c.bytes.substr(static_cast<std::size_t>(last), 4) : std::string());
        EXPECT_EQ(as_text(file.bytes(*at, length)),
                  c.bytes.substr(static_cast<std::size_t>(*at), static_cast<std::size_t>(length)));
      }
      EXPECT_EQ(found, expected);
    }
  }
}

// The search alone reads each byte of the file once, whatever the window.
TEST(WindowedFileTest, SearchReadsEachByteOnce) {
  test::ScratchDir dir;
  std::string bytes;
  for (int k = 0; k < 200; ++k) bytes += message(37 + k % 11) + "GR";
  dir.write("f.grb", bytes);
  for (std::size_t window : {16u, 29u, 256u, 1u << 20}) {
    SCOPED_TRACE(window);
    WindowedFile file(window);
    ASSERT_EQ(file.open(dir.path() / "f.grb"), ios::kOk);
    std::size_t found = 0;
    for (std::optional<std::int64_t> at = file.find("GRIB", 0); at; at = file.find("GRIB", *at + 1)) ++found;
    EXPECT_EQ(found, 200u);
    EXPECT_EQ(file.bytes_read(), static_cast<std::int64_t>(bytes.size()));
  }
}

TEST(WindowedFileTest, OpensRegularFilesOnly) {
  test::ScratchDir dir;
  std::filesystem::create_directories(dir.path() / "folder");
  ASSERT_EQ(::mkfifo((dir.path() / "pipe").c_str(), 0600), 0);
  WindowedFile file(64);
  EXPECT_EQ(file.open(dir.path() / "absent"), ios::kNotFound);
  EXPECT_EQ(file.open(dir.path() / "folder"), ios::kNotRegular);
  EXPECT_EQ(file.open(dir.path() / "pipe"), ios::kNotRegular);  // and no wait for a writer
}

}  // namespace
}  // namespace ingest
