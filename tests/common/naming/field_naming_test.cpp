#include "naming/field_naming.hpp"

#include <gtest/gtest.h>

namespace ingest {
namespace {

DecodedField field_with(std::initializer_list<std::pair<int, int>> kpds) {
  DecodedField f(4);
  for (const auto& [word, value] : kpds) f.kpds(word) = value;
  return f;
}

TEST(FieldNamingTest, DateAndForecastHour) {
  struct Case {
    int yy, month, day, hour, p1, p2;
    int year, fhour;
    bool nameable;
    const char* text;
  };
  const Case cases[] = {
      {8, 1, 5, 12, 6, 0, 2008, 6, true, "JAN050812"},
      {49, 12, 31, 0, 0, 0, 2049, 0, true, "DEC314900"},
      {50, 6, 1, 18, 0, 12, 1950, 12, true, "JUN015018"},  // KPDS(15) when set
      {99, 13, 1, 0, 0, 0, 1999, 0, false, nullptr},
      {99, 0, 1, 0, 0, 0, 1999, 0, false, nullptr},
      {8, 1, 100, 0, 0, 0, 2008, 0, false, nullptr},
  };
  for (const Case& c : cases) {
    const FieldDate d = field_date(field_with({{8, c.yy}, {9, c.month}, {10, c.day}, {11, c.hour}, {14, c.p1}, {15, c.p2}}));
    EXPECT_EQ(d.year, c.year) << c.yy;
    EXPECT_EQ(d.fhour, c.fhour) << c.yy;
    EXPECT_EQ(d.nameable(), c.nameable) << c.yy << " " << c.month << " " << c.day;
    if (c.text != nullptr) {
      EXPECT_EQ(file_date_text(d), c.text);
    }
  }
}

TEST(FieldNamingTest, LevelOctetsSplitOnlyForLayers) {
  // A layer (type 116, 30 hPa above the ground to the ground): top and bottom.
  const LevelOctets layer = level_octets(field_with({{6, 116}, {7, 30 * 256 + 0}}));
  EXPECT_EQ(layer.o11, 30);
  EXPECT_EQ(layer.o12, 0);
  const LevelOctets isobaric = level_octets(field_with({{6, 100}, {7, 500}}));
  EXPECT_EQ(isobaric.o11, 0);
  EXPECT_EQ(isobaric.o12, 500);
  for (int t : {101, 104, 106, 108, 110, 112, 114, 116, 121, 128, 141}) EXPECT_TRUE(is_layer_type(t)) << t;
  for (int t : {1, 100, 102, 105, 107, 109, 200}) EXPECT_FALSE(is_layer_type(t)) << t;
}

TEST(FieldNamingTest, ScaleFactorsAndMonthNames) {
  EXPECT_EQ(scale_factor(0), 1.0f);
  EXPECT_EQ(scale_factor(3), 1000.0f);
  EXPECT_EQ(scale_factor(-2), 1.0f / 100.0f);  // single precision, as stored
  EXPECT_EQ(month_name(1), "JAN");
  EXPECT_EQ(month_name(12), "DEC");
  EXPECT_EQ(month_name(0), "???");
  EXPECT_EQ(month_name(13), "???");
}

}  // namespace
}  // namespace ingest
