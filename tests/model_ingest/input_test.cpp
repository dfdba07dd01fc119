// TEMBRIAL32's input stage as a process: message gathering over a folder of
// good and bad files, with the log lines of each case worked out by hand from
// the record layout of each file.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "field_decode.hpp"
#include "gridfile/pack_ahead.hpp"
#include "profile.hpp"
#include "ingest_run.hpp"

namespace ingest::test {
namespace {

std::string right(long long v, std::size_t w) {
  std::string s = std::to_string(v);
  return std::string(w > s.size() ? w - s.size() : 0, ' ') + s;
}
std::string pad(const std::string& s, std::size_t w) { return s + std::string(w > s.size() ? w - s.size() : 0, ' '); }


const std::string kGrid = latlon_rules(10, 6, 55, 0, 50, 9, 1, 1);

// The log lines of the input stage.
bool input_stage_line(const std::string& l) {
  static const char* prefixes[] = {" FILE: ", " ---NEW GRIB DATA FILE OPENED", " ===== BEGIN", "  READING NEW GRIB RECORD",
                                   " REC#,SIZE", "  NBYTES,IRDRC7", "  IRDST/IRDEND"};
  static const char* parts[] = {"GRIB INGESTOR",          "ERROR LAST CHARACTERS", "GRIB FIELD <",
                                "GRIB FIELD LARGER",      "GRIB DATA FILE NOT FOUND", " ERROR = ",
                                "PROCESSING COMPLETED",   "GRIB FILE TOO SHORT",   "ERROR READING RECORD"};
  if (l == " ") return true;
  for (const char* p : prefixes)
    if (l.starts_with(p)) return true;
  for (const char* p : parts)
    if (l.find(p) != std::string::npos) return true;
  return l.size() == 81 && l[0] == ' ' && l.find(".GRB") != std::string::npos;  // a name line
}

// The lines every file's scan begins and ends with.
std::string file_line(const std::string& name) { return " FILE: " + pad(name, 72); }
std::string name_line(const std::string& name) { return " " + pad(name, 80); }
const std::string kCompleted = "  - PROCESSING COMPLETED ";
std::string begin_read(int k) { return " ===== BEGIN READ ===== IGB100(" + right(k, 12) + "  &" + right(k + 1, 12) + " ) COPIED TO 1 & 2"; }
std::string reading(int r) { return "  READING NEW GRIB RECORD =" + right(r, 12); }
std::string edition(int e) { return " ===== BEGIN NEW GRIB EDITION " + std::to_string(e) + " RECORD ====="; }
std::string rec_size(int m, long long n) { return " REC#,SIZE = " + right(m, 12) + right(n, 12); }
std::string nbytes(long long n, int k, int q) { return "  NBYTES,IRDRC7,IRDREC=" + right(n, 12) + right(k, 12) + right(q, 12); }
std::string irdst(int first, int last) { return "  IRDST/IRDEND/IGRBZZ=" + right(first, 12) + right(last, 12) + right(3, 12); }
const std::string kNo7777 = "  ****ERROR LAST CHARACTERS OF MESSAGE NOT  7777";

class InputFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EcCodes& ec = inst.eccodes();
    // GRIB1 fields of one run and grid, told apart by parameter and hour.
    std::string rules;
    const std::pair<int, int> g1[] = {{11, 6}, {7, 6}, {11, 18}, {11, 24}, {11, 30}, {11, 36}, {11, 42}, {11, 99}, {11, 48}};
    for (auto [param, hour] : g1) rules += grib1_rules(FieldCode{.param1 = param, .fhour = hour, .values = ramp(10, 6, 250 + hour)}, kGrid);
    grib1 = split_messages(ec.make("GRIB1.tmpl", rules));
    // Three GRIB2 fields (temperature, height, humidity) put into one message.
    rules.clear();
    const std::pair<int, int> g2[] = {{0, 0}, {3, 5}, {1, 1}};
    for (auto [cat, num] : g2)
      rules += grib2_rules(FieldCode{.category = cat, .number = num, .fhour = 12, .values = ramp(10, 6, 250 + cat)}, kGrid);
    grib2 = grib2_multi_field(split_messages(ec.make("GRIB2.tmpl", rules)));
    // A GRIB1 message of 96 bytes (4 x 3 points, 8 bits).
    short_msg = ec.make("GRIB1.tmpl", grib1_rules(FieldCode{.bits = 8, .values = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
                                                  latlon_rules(4, 3, 50, 0, 30, 30, 10, 10)));
  }

  Installation inst;
  std::vector<std::string> grib1;
  std::string grib2;
  std::string short_msg;
};

// A message decoded ahead as far as a budget of points, the rest from the
// carry of the last field decoded ahead: the fields, their words, values and
// lines are those of decoding the message field after field.
TEST_F(InputFolderTest, FieldsPastTheAheadBudgetContinueFromTheCarry) {
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(grib2.data()), grib2.size());
  auto lines_of = [](FieldDecode& d) {
    CaptureSink con, log;
    d.lines.replay(Io{con, log});
    return con.bytes() + "|" + log.bytes();
  };
  std::vector<std::string> expected_lines;
  auto same = [&](FieldDecode& a, FieldDecode& b, std::size_t i, const std::string& where) {
    EXPECT_EQ(a.outcome, b.outcome) << where;
    EXPECT_EQ(a.field.kpds_array(), b.field.kpds_array()) << where;
    EXPECT_EQ(a.field.kgds_array(), b.field.kgds_array()) << where;
    EXPECT_EQ(a.field.data(), b.field.data()) << where;
    EXPECT_EQ(a.field.kbms(), b.field.kbms()) << where;
    EXPECT_EQ(a.carry.onefld, b.carry.onefld) << where;
    EXPECT_EQ(a.grid.absent_points, b.grid.absent_points) << where;
    EXPECT_EQ(lines_of(a), expected_lines[i]) << where;
  };
  DecodeSettings settings{ingest::kModelRunProfile.grid_point_limit, ingest::kModelRunProfile.lat_lon_rows};
  std::vector<FieldDecode> one_by_one;
  DecodeCarry carry;
  do {
    one_by_one.push_back(decode_field(bytes, 2, settings, carry));
    carry = one_by_one.back().carry;
  } while (carry.onefld);
  // Three fields, then the decode that finds no further one.
  ASSERT_EQ(one_by_one.size(), 4u);
  EXPECT_EQ(one_by_one.back().outcome, FieldDecode::Outcome::no_field);
  for (FieldDecode& d : one_by_one) expected_lines.push_back(lines_of(d));
  // Budgets: below one field, one field and a point, every field.
  for (std::size_t budget : {std::size_t{1}, std::size_t{61}, std::size_t{1} << 20}) {
    settings.points_ahead = budget;
    MessageAhead m;
    m.bytes = bytes;
    m.edition = 2;
    decode_ahead(m, settings);
    const std::size_t ahead = m.fields.size();
    EXPECT_EQ(ahead, budget == 1 ? 1u : budget == 61 ? 2u : 4u);
    std::vector<FieldDecode> got = std::move(m.fields);
    DecodeCarry c = got.back().carry;
    while (c.onefld) {
      got.push_back(decode_field(bytes, 2, settings, c));
      c = got.back().carry;
    }
    ASSERT_EQ(got.size(), one_by_one.size());
    for (std::size_t i = 0; i < got.size(); ++i)
      same(got[i], one_by_one[i], i, "budget " + std::to_string(budget) + ", field " + std::to_string(i + 1));
  }
}

// With a packing plan, every field decoded ahead arrives packed as its
// parameter's scale and the store's form would pack it stored whole, and
// the message counts the records among what it holds.
TEST_F(InputFolderTest, FieldsDecodedAheadArrivePackedFromTheirValues) {
  DecodeSettings settings{ingest::kModelRunProfile.grid_point_limit, ingest::kModelRunProfile.lat_lon_rows};
  const GridStoreForm& form = *ingest::kModelRunProfile.store_form;
  settings.pack_ahead = DecodeSettings::PackAhead{&form, [](std::int32_t p) { return p == 11 ? 1.0f : 0.01f; }};
  auto check = [&](std::span<const std::uint8_t> bytes, int edition, std::size_t fields) {
    MessageAhead m;
    m.bytes = bytes;
    m.edition = edition;
    decode_ahead(m, settings);
    ASSERT_EQ(m.fields.size(), fields);
    std::size_t records = 0, arrays = 0;
    for (FieldDecode& d : m.fields) {
      if (d.outcome != FieldDecode::Outcome::field) continue;
      const DecodedField& f = d.field;
      ASSERT_NE(f.packed(), nullptr) << "parameter " << f.kpds(5);
      const std::int32_t nx = f.kgds(2), ny = f.kgds(3);
      const std::optional<PackedGrid> want = pack_grid(f.data(), nx, ny, f.kpds(5) == 11 ? 1.0f : 0.01f,
                                                       form.packing_step, grid_geometry(std::int64_t(nx) * ny, form).recl);
      ASSERT_TRUE(want.has_value());
      EXPECT_EQ(f.packed()->records, want->records);
      EXPECT_EQ(f.packed()->scale, want->scale);
      records += f.packed()->records.capacity();
      arrays += f.data().capacity() * sizeof(float) + f.kbms().capacity();
    }
    // Every field is decoded: the stages need no bytes, and the buffer is not counted.
    EXPECT_FALSE(m.bytes_needed);
    EXPECT_EQ(m.held_bytes, arrays + records);
    EXPECT_LE(m.held_bytes + m.storage.capacity(), m.peak_bytes);
  };
  for (const std::string& g : grib1)
    check(std::span(reinterpret_cast<const std::uint8_t*>(g.data()), g.size()), 1, 1);
  check(std::span(reinterpret_cast<const std::uint8_t*>(grib2.data()), grib2.size()), 2, 4);
}

TEST_F(InputFolderTest, GathersEveryCaseWithItsLogLines) {
  ASSERT_EQ(grib1.size(), 9u);
  ASSERT_EQ(grib1[0].size(), 204u);
  ASSERT_EQ(grib2.size(), 671u);
  ASSERT_EQ(short_msg.size(), 96u);
  const std::string junk37(37, 'j'), junk150(150, 'x'), junk20(20, 'z');
  // Two GRIB1 messages at bytes 38 and 392, junk around and between them.
  inst.add_input("A_TWO_GRIB1.GRB", junk37 + grib1[0] + junk150 + grib1[1] + junk20);
  // The GRIB2 message at byte 11, 671 bytes.
  inst.add_input("B_GRIB2_THREE.GRB", std::string(10, 'j') + grib2);
  // An edition-0 "GRIB" of 40 bytes, then a good message at byte 41.
  std::string e0 = "GRIB";
  e0 += std::string("\x00\x00\x18\x00", 4) + std::string(32, 'e');
  inst.add_input("C_EDITION0.GRB", e0 + grib1[2]);
  // A 96-byte message, then a good one at byte 97.
  inst.add_input("D_SHORT.GRB", short_msg + grib1[3]);
  // A message whose last octets are not "7777", then a good one at byte 205.
  std::string bad_end = grib1[7];
  bad_end[203] = '0';
  inst.add_input("E_NO7777.GRB", bad_end + grib1[4]);
  // A message at byte 61 whose file ends after its first 150 bytes; then a
  // file of 50 bytes, whose scan must not see that "GRIB" again.
  inst.add_input("F_TRUNCATED.GRB", std::string(60, 'j') + grib1[5].substr(0, 150));
  inst.add_input("FA_SHORT.GRB", std::string(50, 'k'));
  inst.add_input("G_EMPTY.GRB", "");
  std::filesystem::create_directory(inst.input_folder() / "H_FOLDER.GRB");
  // Lengths beyond the message buffer: a GRIB2 header of 4,000,000,000 bytes
  // (36 bytes in all; its lines show the length unsigned), a GRIB1
  // one of 16,777,215 (28 bytes), then a good message at byte 65.
  std::string huge2 = "GRIB" + std::string("\x00\x00\x00\x02", 4) + std::string(8, '\0') + std::string(20, 'h');
  put_be(huge2, 8, 4000000000ull, 8);
  std::string huge1 = "GRIB" + std::string("\xff\xff\xff\x01", 4) + std::string(20, 'h');
  inst.add_input("I_HUGE.GRB", huge2 + huge1 + grib1[6]);
  // A length of 5000 running past the end of the file, then a good message
  // at byte 205.
  std::string false_length = grib1[7];
  put_be(false_length, 4, 5000, 3);
  inst.add_input("J_FALSE_LENGTH.GRB", false_length + grib1[8]);

  const RunResult& r = inst.run();
  ASSERT_EQ(r.exit_status, 0) << r.out;

  std::vector<std::string> log;
  for (const auto& l : inst.log())
    if (input_stage_line(l)) log.push_back(l);
  const std::vector<std::vector<std::string>> want = {
      {file_line("A_TWO_GRIB1.GRB"), " ---NEW GRIB DATA FILE OPENED", " ", begin_read(1), edition(1), rec_size(1, 204),
       nbytes(204, 2, 2), irdst(3, 1), " ", begin_read(2), reading(4), reading(5), edition(1), rec_size(2, 204),
       nbytes(204, 2, 5), irdst(6, 4), " ", begin_read(2), reading(7), name_line("A_TWO_GRIB1.GRB"), kCompleted},
      {file_line("B_GRIB2_THREE.GRB"), " ---NEW GRIB DATA FILE OPENED", " ", begin_read(1), edition(2), rec_size(1, 671),
       nbytes(671, 6, 6), irdst(3, 5), " ", begin_read(6), reading(8), name_line("B_GRIB2_THREE.GRB"), kCompleted},
      {file_line("C_EDITION0.GRB"), " ---NEW GRIB DATA FILE OPENED", " ", begin_read(1),
       " GRIB INGESTOR DOES NOT SUPPORT GRIB EDITION 0", edition(1), rec_size(1, 204), nbytes(204, 2, 2), irdst(3, 1),
       " ", begin_read(2), reading(4), name_line("C_EDITION0.GRB"), kCompleted},
      {file_line("D_SHORT.GRB"), " ---NEW GRIB DATA FILE OPENED", " ", begin_read(1), edition(1), rec_size(1, 96),
       right(96, 12) + "  GRIB FIELD < 200 BYTES-NOT PROCESSED", edition(1), rec_size(2, 204), nbytes(204, 3, 3),
       irdst(3, 2), " ", begin_read(3), reading(5), name_line("D_SHORT.GRB"), kCompleted},
      {file_line("E_NO7777.GRB"), " ---NEW GRIB DATA FILE OPENED", " ", begin_read(1), edition(1), rec_size(1, 204),
       nbytes(204, 2, 2), kNo7777, reading(3), reading(4), edition(1), rec_size(2, 204), nbytes(204, 2, 4), irdst(5, 3),
       " ", begin_read(2), reading(6), name_line("E_NO7777.GRB"), kCompleted},
      {file_line("F_TRUNCATED.GRB"), " ---NEW GRIB DATA FILE OPENED", " ", begin_read(1), edition(1), rec_size(1, 204),
       nbytes(204, 2, 2), kNo7777, reading(3), name_line("F_TRUNCATED.GRB"), kCompleted},
      {file_line("FA_SHORT.GRB"), " ---NEW GRIB DATA FILE OPENED", " ", begin_read(1), name_line("FA_SHORT.GRB"),
       kCompleted},
      {file_line("G_EMPTY.GRB"), " ---NEW GRIB DATA FILE OPENED", " ", begin_read(1), name_line("G_EMPTY.GRB"), kCompleted},
      {file_line("H_FOLDER.GRB"), name_line("H_FOLDER.GRB"), " ****ERROR GRIB DATA FILE NOT FOUND",
       " ERROR =         6416", name_line("H_FOLDER.GRB"), kCompleted},
      {file_line("I_HUGE.GRB"), " ---NEW GRIB DATA FILE OPENED", " ", begin_read(1), edition(2),
       rec_size(1, 4000000000), right(4000000000, 12) + "  GRIB FIELD LARGER THAN MESSAGE BUFFER-NOT PROCESSED",
       edition(1), rec_size(2, 16777215), right(16777215, 12) + "  GRIB FIELD LARGER THAN MESSAGE BUFFER-NOT PROCESSED",
       edition(1), rec_size(3, 204), nbytes(204, 2, 2), irdst(3, 1), " ", begin_read(2), reading(4),
       name_line("I_HUGE.GRB"), kCompleted},
      {file_line("J_FALSE_LENGTH.GRB"), " ---NEW GRIB DATA FILE OPENED", " ", begin_read(1), edition(1),
       rec_size(1, 5000), nbytes(5000, 50, 50), kNo7777, reading(3), reading(4), edition(1), rec_size(2, 204),
       nbytes(204, 2, 4), irdst(5, 3), " ", begin_read(2), reading(6), name_line("J_FALSE_LENGTH.GRB"), kCompleted},
  };
  for (const auto& file : want) {
    SCOPED_TRACE(file[0]);
    EXPECT_EQ(segment(log, file[0], " FILE: "), file);
  }

  // The fields stored, in the order of the input; the run counts the three
  // messages without their "7777".
  std::vector<std::string> fields;
  const auto con = inst.console();
  for (const auto& l : con)
    if (l.starts_with(" --- ADDING GRID->") && l.substr(30, 4) != "0000") fields.push_back(l.substr(26, 8) + l.substr(49, 3));
  EXPECT_EQ(fields, (std::vector<std::string>{"TMPK 500  6", "HGHT 500  6", "TMPK 500 12", "HGHT 500 12", "RELH 500 12",
                                              "TMPK 500 18", "TMPK 500 24", "TMPK 500 30", "TMPK 500 42",
                                              "TMPK 500 48"}));
  auto count = [&](const std::string& line) { return std::count(con.begin(), con.end(), line); };
  EXPECT_EQ(count(" GRIB INGESTOR DOES NOT SUPPORT GRIB EDITION 0"), 1);
  EXPECT_EQ(segment(con, name_line("H_FOLDER.GRB"), " FILE: "),
            (std::vector<std::string>{name_line("H_FOLDER.GRB"), " ****ERROR GRIB DATA FILE NOT FOUND",
                                      " ERROR =         6416"}));
  EXPECT_EQ(count("  TOTAL INGEST ERRORS =           3"), 1);
  EXPECT_EQ(inst.log().back(), "  **** TOTAL INGEST ERRORS =           3");
  // Every field went into one file.
  EXPECT_EQ(inst.outputs(), std::vector<std::string>{"JAN050812.GFS255"});
}

}  // namespace
}  // namespace ingest::test
