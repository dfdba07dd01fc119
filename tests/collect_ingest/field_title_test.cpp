#include <gtest/gtest.h>

#include <array>

#include "console/sinks.hpp"
#include "field_title.hpp"

namespace ingest {
namespace {

const std::array<std::uint8_t, 8> kGrib1 = {'G', 'R', 'I', 'B', 0, 0x0D, 0xB6, 1};

// A 28-octet product definition of a 500 hPa height analysis of 15 January
// 2008, 12 UTC, from centre 7, process 96, grid 37.
std::array<std::uint8_t, 28> pds() {
  return {0, 0, 28, 2, 7, 96, 37, 128, 7, 100, 0x01, 0xF4, 8, 1, 15, 12, 0, 1, 0, 0, 0, 0, 0, 0, 21, 0, 0, 0};
}

// A title built column by column (1-based) from blanks.
struct Title {
  std::string t = std::string(86, ' ');
  Title& put(size_t col, std::string_view text) {
    t.replace(col - 1, text.size(), text);
    return *this;
  }
};

std::string centre(std::string_view name) {
  std::string s(name);
  s.resize(25, ' ');
  return s;
}

struct TitleCase {
  const char* name;
  std::vector<std::pair<int, int>> octets;  // (octet, value) changed from pds()
  TitleStatus status;
  std::string title;
};

TEST(W3fp11Test, TitlesByColumn) {
  const std::string date = Title().put(37, "AFTER 12 Z").put(51, "15").put(54, "JAN").put(58, "2008").t.substr(36);
  auto with_date = [&](Title t) { return t.t.substr(0, 36) + date.substr(0, 25) + centre("US NWS - NCEP"); };
  const TitleCase cases[] = {
      {"500 hPa height analysis", {}, TitleStatus::Complete,
       with_date(Title().put(11, " 500").put(16, "ISBL").put(21, "HGT")).replace(28, 13, " ANALYSIS VT ")},
      {"6-hour accumulation",
       {{9, 61}, {10, 1}, {11, 0}, {12, 0}, {16, 0}, {20, 6}, {21, 4}},
       TitleStatus::Complete,
       Title().put(2, "  6").put(6, "HR ACUM").put(16, "SFC").put(21, "A PCP").put(29, "  6").put(33, "HRS")
               .put(37, "AFTER 00 Z").put(51, "15").put(54, "JAN").put(58, "2008").put(62, "US NWS - NCEP").t},
      {"forecast from 3 to 6 hours", {{19, 3}, {20, 6}, {21, 2}}, TitleStatus::Complete,
       with_date(Title().put(4, " 500").put(9, "ISBL").put(14, "HGT").put(22, "  3").put(25, " TO ").put(29, "  6")
                     .put(33, "HRS"))},
      {"6-hour average", {{19, 6}, {20, 12}, {21, 3}}, TitleStatus::Complete,
       with_date(Title().put(11, " 500").put(2, "  6").put(6, "HR AVG ").put(16, "ISBL").put(21, "HGT")
                     .put(29, " 12").put(33, "HRS"))},
      {"forecast hour 24", {{19, 24}}, TitleStatus::Complete,
       with_date(Title().put(11, " 500").put(16, "ISBL").put(21, "HGT").put(29, " 24").put(33, "HRS"))},
      {"time range 10 takes two octets", {{19, 1}, {20, 44}, {21, 10}}, TitleStatus::Complete,
       with_date(Title().put(11, " 500").put(16, "ISBL").put(21, "HGT").put(29, "300").put(33, "HRS"))},
      {"analysis of a zero-hour process", {{6, 10}}, TitleStatus::Complete,
       with_date(Title().put(11, " 500").put(16, "ISBL").put(21, "HGT")).replace(28, 13, " 00-HR FCST  ")},
      {"initialised analysis", {{21, 1}}, TitleStatus::Complete,
       with_date(Title().put(11, " 500").put(16, "ISBL").put(21, "HGT")).replace(28, 13, " 00-HR FCST  ")},
      {"sigma level", {{10, 107}, {11, 0x26}, {12, 0xDE}, {19, 6}}, TitleStatus::Complete,
       with_date(Title().put(9, "0.9950").put(16, "SIGL").put(21, "HGT").put(29, "  6").put(33, "HRS"))},
      {"layer between two octets", {{10, 101}, {11, 50}, {12, 100}, {19, 6}}, TitleStatus::Complete,
       with_date(Title().put(1, "  50").put(6, "ISBY").put(11, " 100").put(16, "ISBY").put(21, "HGT").put(29, "  6")
                     .put(33, "HRS"))},
      {"tropopause has no value", {{10, 7}, {19, 6}}, TitleStatus::Complete,
       with_date(Title().put(16, "TRO").put(21, "HGT").put(29, "  6").put(33, "HRS"))},
      {"cloud cover without level", {{9, 71}, {10, 0}, {19, 6}}, TitleStatus::Complete,
       with_date(Title().put(21, "T CDC").put(29, "  6").put(33, "HRS"))},
      {"lifted index shown as CONDP", {{9, 77}, {19, 6}}, TitleStatus::Complete,
       with_date(Title().put(11, " 500").put(16, "ISBL").put(21, " CONDP ").put(29, "  6").put(33, "HRS"))},
      {"visibility in table version 1", {{4, 1}, {9, 137}, {19, 6}}, TitleStatus::Complete,
       with_date(Title().put(11, " 500").put(16, "ISBL").put(21, " VISIB ").put(29, "  6").put(33, "HRS"))},
      {"NCEP ensemble sub-centre", {{26, 2}, {19, 6}}, TitleStatus::Complete,
       with_date(Title().put(11, " 500").put(16, "ISBL").put(21, "HGT").put(29, "  6").put(33, "HRS"))
               .substr(0, 61) + centre("NCEP ENSEMBLE PRODUCTS")},
      {"unknown NCEP sub-centre keeps the centre", {{26, 12}, {19, 6}}, TitleStatus::UnknownNcepSubcentre,
       with_date(Title().put(11, " 500").put(16, "ISBL").put(21, "HGT").put(29, "  6").put(33, "HRS"))},
      {"level type 0 with temperature", {{9, 11}, {10, 0}}, TitleStatus::UnknownLevelType,
       Title().put(21, "TMP").t},
      {"parameter without abbreviation", {{9, 180}}, TitleStatus::UnknownParameter, Title().t},
      {"local parameter table", {{4, 128}}, TitleStatus::LocalParameterTable, Title().t},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = pds();
    for (auto [octet, value] : c.octets) p[static_cast<size_t>(octet - 1)] = static_cast<std::uint8_t>(value);
    std::string title;
    CaptureSink log;
    EXPECT_EQ(W3FP11(kGrib1, p, title, log), c.status);
    ASSERT_EQ(c.title.size(), kTitleChars);
    EXPECT_EQ(title, c.title);
    EXPECT_EQ(log.lines(), std::vector<std::string>{" GRIB VERSION 1"});
  }
}

TEST(W3fp11Test, UnknownCentreEndsWithTheTimeWritten) {
  auto p = pds();
  p[4] = 5;
  std::string title;
  NullSink log;
  EXPECT_EQ(W3FP11(kGrib1, p, title, log), TitleStatus::UnknownCentre);
  EXPECT_EQ(title.substr(57, 4), "2008");
  EXPECT_EQ(title.substr(61), std::string(25, ' '));
}

TEST(W3fp11Test, SectionZeroAndLengthChecks) {
  auto p = pds();
  std::string title;
  CaptureSink log;
  const std::array<std::uint8_t, 8> not_grib = {'G', 'R', 'I', 'D', 0, 0, 0, 1};
  EXPECT_EQ(W3FP11(not_grib, p, title, log), TitleStatus::NotGrib);
  const std::array<std::uint8_t, 8> edition3 = {'G', 'R', 'I', 'B', 0, 0, 0, 3};
  EXPECT_EQ(W3FP11(edition3, p, title, log), TitleStatus::UnknownEdition);
  EXPECT_TRUE(log.lines().empty());

  p[2] = 27;
  EXPECT_EQ(W3FP11(kGrib1, p, title, log), TitleStatus::ShortPds);
  EXPECT_EQ(log.lines(), std::vector<std::string>{" GRIB VERSION 1"});
  // A product definition cut short by its buffer is never read past.
  p[2] = 28;
  EXPECT_EQ(W3FP11(kGrib1, std::span<const std::uint8_t>(p).first(20), title, log), TitleStatus::ShortPds);

  CaptureSink log2;
  const std::array<std::uint8_t, 8> edition2 = {'G', 'R', 'I', 'B', 0, 0, 0, 2};
  EXPECT_EQ(W3FP11(edition2, pds(), title, log2), TitleStatus::Complete);
  EXPECT_EQ(log2.lines(), (std::vector<std::string>{" GRIB VERSION 2", " LENPDS =           28"}));
}

TEST(W3fp11Test, RecordLabels) {
  const std::pair<std::int32_t, const char*> cases[] = {
      {123, "N 12"}, {5, "N   "}, {12345, "N234"}, {99999, "N999"}, {100000, "N***"}};
  for (auto [counter, label] : cases) EXPECT_EQ(record_label(counter), label) << counter;
}

TEST(W3fp11Test, LogLinesAfterTheTitle) {
  const auto p = pds();
  // Octets 1-4 00 00 1C 02 read little-endian are 021C0000, and so on.
  const std::string dump = "  21C0000 80256007 F4016407  C0F0108      100        0       15";
  EXPECT_EQ(pds_dump(p), dump);
  std::string title;
  NullSink log;
  ASSERT_EQ(W3FP11(kGrib1, p, title, log), TitleStatus::Complete);
  const auto lines = title_log_lines(TitleStatus::Complete, record_label(123), p, title, 3510);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "     N 12" + dump);
  EXPECT_EQ(lines[1], std::string(20, ' ') + "500 ISBL HGT      ANALYSIS VT  12Z 15 JAN 2008  3510");
  const auto err = title_log_lines(TitleStatus::UnknownCentre, "N 12", p, title, 1234567);
  EXPECT_EQ(err, std::vector<std::string>{" ERROR EXIT W3FP11 =  6, RECORD  = N 12" + dump + ", BYTES  = ******"});
  // Octets missing from a short product definition count as zero.
  EXPECT_EQ(pds_dump(std::span<const std::uint8_t>(p).first(5)),
            "  21C0000        7        0        0        0        0        0");
}

}  // namespace
}  // namespace ingest
