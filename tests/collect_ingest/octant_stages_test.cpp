// The field loop's reading and naming stages on their own: a message read
// again at its recorded offset (its bytes, its lines and counts, or the
// refusal), and the output file names of plain and ensemble fields.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "console/format.hpp"
#include "octant_stages.hpp"
#include "scratch.hpp"

namespace ingest {
namespace {

using test::in_order;

// A GRIB1 message of `length` octets: "GRIB", the length, edition 1, octets
// that vary, and `closing` as its last four.
std::string message(std::size_t length, const std::string& closing = "7777") {
  std::string m = "GRIB";
  for (int k = 2; k >= 0; --k) m += static_cast<char>((length >> (8 * k)) & 0xFF);
  m += '\1';
  for (std::size_t i = 0; m.size() < length - 4; ++i) m += static_cast<char>(i % 251);
  return m + closing;
}

const std::string kSkipped = "    *** ERROR READING GRIB MESSAGE - FIELD SKIPPED";
const std::string kShort = "  **** GRIB MESSAGE NOT PROCESSED  <1000 BYTES";

struct ReadCase {
  const char* name;
  std::optional<std::string> file;  // none: no file
  std::int32_t offset;              // ISTBYT
  std::int32_t recorded_length;     // ILNGTH
  std::optional<std::string> bytes;  // what is read; none: refused
  std::int32_t errors;
  LoopCounts counts;
  std::vector<std::string> log;  // lines the log holds, in this order
};

// A message is framed by its own length octets at its recorded offset, read
// whole however long it is and however far the file holds it; one that is
// not there or not of the recorded length is a read error, a file that is
// not there is counted apart.
TEST(ReadRecordedMessage, BytesOrRefusalWithTheirLinesAndCounts) {
  const std::string first = message(3000), longer = message(20000);
  const std::string closing6 = message(1200, "7776");
  const std::string edition0 = "GRIB" + std::string(3, '\0') + std::string(1, '\0') + std::string(1992, 'x');
  const ReadCase cases[] = {
      {"longer than the first read, after another message", first + longer, 3001, 20000, longer, 0, {0, 1, 2},
       {" REC#,SIZE =            1       20000"}},
      {"closing octets not 7777: logged, used all the same", closing6, 1, 1200, closing6, 0, {0, 1, 2},
       {" REC#,SIZE =            1        1200", "     *** LAST 4 CHRS OF 1200, BYTE GRIB MESSAGE=37373736"}},
      {"cut short by the end of the file", longer.substr(0, 15000), 1, 20000, longer.substr(0, 15000), 0, {0, 1, 2},
       {"     *** LAST 4 CHRS OF20000, BYTE GRIB MESSAGE=       0"}},
      {"another length than recorded", first + longer, 3001, 19999, std::nullopt, 1, {0, 1, 2},
       {" REC#,SIZE =            1       20000", kSkipped}},
      {"no message at the offset", first + longer, 2999, 20000, std::nullopt, 1, {0, 0, 1}, {kShort, kSkipped}},
      {"edition 0", edition0, 1, 2000, std::nullopt, 1, {0, 0, 1},
       {" GRIB INGESTOR DOES NOT SUPPORT GRIB EDITION 0", kShort, kSkipped}},
      {"file not there", std::nullopt, 1, 3000, std::nullopt, 0, {1, 0, 0},
       {"     *** GRIB DATA NOT PROCESSED - MISSING: " + pad_right("T.GRB", 20)}},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScratchDir dir;
    if (c.file) dir.write("drive/NIMBULAR32/GRIB/WAFS/OctantI/T.GRB", *c.file);
    dir.enter();
    InventoryRecord record;
    record.path = pad_right("\\NIMBULAR32\\GRIB\\WAFS\\OctantI\\T.GRB", InventoryRecord::kPathChars);
    record.word(18) = 2;
    record.word(19) = c.offset;
    record.word(20) = c.recorded_length;
    CaptureSink con, log;
    std::int32_t errors = 0;
    StageReport report{con, log, errors};
    OctantFiles files;
    LoopCounts counts;
    const std::optional<RecordedMessage> read = read_recorded_message(record, OctantPlace{9, 1}, files, counts, report);

    ASSERT_EQ(read.has_value(), c.bytes.has_value());
    if (read) {
      EXPECT_EQ(std::string(read->bytes.begin(), read->bytes.end()), *c.bytes);
    }
    EXPECT_EQ(errors, c.errors);
    EXPECT_EQ(counts.missing_files, c.counts.missing_files);
    EXPECT_EQ(counts.messages_found, c.counts.messages_found);
    EXPECT_EQ(counts.label_counter, c.counts.label_counter);
    EXPECT_TRUE(in_order(log.lines(), c.log));
    const std::vector<std::string> console = con.lines();
    EXPECT_EQ(std::count(console.begin(), console.end(), kSkipped), c.errors);
  }
}

// Names worked out by hand: month, day, two-digit year and hour, the model
// code, then the selected letters, or an ensemble member's label with the
// first and the last selected letter; a retry letter in place of the day's
// second digit.
TEST(OutputFileName, PlainEnsembleAndRetryForms) {
  MatchedField matched;
  matched.date = run_date(8, 1, 15, 12);
  matched.model_code = "ABC";
  struct Case {
    const char* letters;
    std::optional<std::string> label;
    int retry;
    std::string name;
  };
  const Case cases[] = {
      {"IJKL    ", std::nullopt, 0, "JAN150812.ABC-IJKL      "},
      {"MNOPIJKL", std::nullopt, 0, "JAN150812.ABC-MNOPIJKL  "},
      {"I       ", "EPOS01FU", 0, "JAN150812.ABC-EPOS01FUI "},
      {"MNOPIJKL", "EPOS01FU", 0, "JAN150812.ABC-EPOS01FUML"},
      {"IJKL    ", std::nullopt, 1, "JAN1A0812.ABC-IJKL      "},
      {"IJKL    ", std::nullopt, 25, "JAN1Y0812.ABC-IJKL      "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(with_retry_letter(output_file_name(matched, c.letters, c.label), c.retry), c.name);
  }
}

}  // namespace
}  // namespace ingest
