#include <gtest/gtest.h>

#include "grib1/decoded_field.hpp"
#include "inventory_bytes.hpp"
#include "inventory_record.hpp"
#include "platform/io_status.hpp"
#include "scratch.hpp"

namespace ingest {
namespace {

std::string from_hex(std::string_view hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size();) {
    if (hex[i] == ' ') {
      ++i;
      continue;
    }
    out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    i += 2;
  }
  return out;
}

std::string as_string(const std::array<std::uint8_t, InventoryRecord::kBytes>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

DecodedField octant_field() {
  DecodedField f(1);
  f.kpds(1) = 7;
  f.kpds(2) = 96;
  f.kpds(3) = 37;
  f.kpds(5) = 11;
  f.kpds(6) = 100;
  f.kpds(7) = 500;
  f.kpds(8) = 8;
  f.kpds(9) = 1;
  f.kpds(10) = 15;
  f.kpds(11) = 12;
  f.kpds(13) = 0;  // 360 minutes: P1 in two octets
  f.kpds(14) = 360;
  f.kpds(15) = 0;
  f.kpds(16) = 10;
  f.kens(1) = 1;
  f.kens(2) = 3;
  f.kens(3) = 2;
  f.kens(4) = 1;
  f.kens(5) = 255;
  return f;
}

// The field's times in hours.
constexpr FieldHours kHours{6, 0};

const std::string kPath = test::path80("\\NIMBULAR32\\GRIB\\WAFS\\OctantI\\W37.GRB");

TEST(InventoryRecordTest, Grib1RecordBytesFieldByField) {
  InventoryRecord r = make_inventory_record(kPath, octant_field(), kHours, 2, 5001, 3510, 0, false);
  // Words 1-11 (KPDS 1, 2, 5, 6, 7, 8, 9, 10, 11, then P1 and P2 in hours), 12-16 (KENS),
  // 17 grid, 18 ISTREC, 19 ISTBYT, 20 ILNGTH, 21 IFLD - 1, 22 ONEFLD.
  const std::string words = from_hex(
      "07000000 60000000 0B000000 64000000 F4010000 08000000 01000000 0F000000 0C000000 06000000 00000000"
      "01000000 03000000 02000000 01000000 FF000000"
      "25000000 02000000 89130000 B60D0000 FFFFFFFF 00000000");
  ASSERT_EQ(words.size(), 88u);
  EXPECT_EQ(as_string(encode(r)), kPath + words);
  EXPECT_EQ(r.grid(), 37);
  EXPECT_EQ(r.forecast_hour(), 6);
  EXPECT_EQ(r.kens(5), 255);
  EXPECT_EQ(r.file_name(), test::path80("W37.GRB").substr(0, 50));
  EXPECT_EQ(r.trimmed_path(), "\\NIMBULAR32\\GRIB\\WAFS\\OctantI\\W37.GRB");
}

TEST(InventoryRecordTest, Grib2FieldKeepsItsPlaceInTheMessage) {
  // The third field of a message that has more: two fields before it, ONEFLD true.
  InventoryRecord r = make_inventory_record(kPath, octant_field(), kHours, 1, 1, 2000, 3, true);
  const auto bytes = encode(r);
  EXPECT_EQ(std::string(bytes.begin() + 160, bytes.end()), from_hex("02000000 FFFFFFFF"));
  EXPECT_EQ(r.fields_before(), 2);
  EXPECT_TRUE(r.onefld());
}

TEST(InventoryRecordTest, DecodeRestoresEveryByte) {
  InventoryRecord r;
  r.path = std::string(80, 'x');
  r.path[3] = '\xE9';
  r.path[79] = '\0';
  for (int i = 1; i <= InventoryRecord::kWords; ++i) r.word(i) = (i % 2 ? -1 : 1) * i * 1000003;
  const auto bytes = encode(r);
  InventoryRecord back = decode_inventory_record(bytes);
  EXPECT_EQ(back.path, r.path);
  EXPECT_EQ(back.words, r.words);
  EXPECT_EQ(encode(back), bytes);
}

TEST(InventoryRecordTest, MissingOctantRecordHoldsItsGridInTheEnsemblePlace) {
  for (int grid = 37; grid <= 44; ++grid) {
    InventoryRecord m = missing_octant_record(grid);
    const std::string bytes = as_string(encode(m));
    EXPECT_EQ(bytes, test::missing_record(grid));
    EXPECT_EQ(bytes.substr(124, 4), test::le32(grid));
    EXPECT_TRUE(m.path_blank());
    EXPECT_EQ(m.grid(), 0);
    EXPECT_EQ(record_kind(m), RecordKind::Blank);
  }
}

TEST(InventoryRecordTest, EndMarkerAfterTheLastRecordAndRecordKinds) {
  test::ScratchDir dir;
  dir.enter();
  InventoryFile file;
  ASSERT_EQ(file.open(kWorkInventory), ios::kOk);
  InventoryRecord r = make_inventory_record(kPath, octant_field(), kHours, 1, 1, 3510, 0, false);
  for (int n = 1; n <= 3; ++n) ASSERT_EQ(file.write(n, r), ios::kOk);
  ASSERT_EQ(file.blanki(3), ios::kOk);
  file.close();

  const std::string bytes = dir.read("GRIBDATATMP.INV");
  ASSERT_EQ(bytes.size(), 12u * 168u);
  EXPECT_EQ(bytes.substr(3 * 168), test::end_marker());

  ASSERT_EQ(file.open(kWorkInventory), ios::kOk);
  const RecordKind kinds[] = {RecordKind::Field, RecordKind::Field, RecordKind::Field, RecordKind::Blank,
                              RecordKind::Blank, RecordKind::Blank, RecordKind::Blank, RecordKind::Blank,
                              RecordKind::Blank, RecordKind::Blank, RecordKind::Blank, RecordKind::End};
  for (int n = 1; n <= 12; ++n) {
    InventoryRecord got;
    ASSERT_EQ(file.read(n, got), ios::kOk) << n;
    EXPECT_EQ(record_kind(got), kinds[n - 1]) << n;
  }
  InventoryRecord past;
  EXPECT_EQ(file.read(13, past), ios::kEndOfFile);
}

TEST(InventoryRecordTest, KindIsDecidedByTheFirst20Characters) {
  InventoryRecord r;
  r.path = test::path80(std::string(25, ' ') + "X");
  EXPECT_EQ(record_kind(r), RecordKind::Blank);  // the readers look at 20 characters
  EXPECT_FALSE(r.path_blank());
  r.path = test::path80("STOPHERESTOPHERESTOPX");
  EXPECT_EQ(record_kind(r), RecordKind::End);
}

}  // namespace
}  // namespace ingest
