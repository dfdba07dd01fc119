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
    int yy, month, day, hour, p1, p2, range;
    int year, fhour;
    bool nameable;
    const char* text;
  };
  const Case cases[] = {
      {8, 1, 5, 12, 6, 0, 0, 2008, 6, true, "JAN050812"},
      {49, 12, 31, 0, 0, 0, 1, 2049, 0, true, "DEC314900"},
      {50, 6, 1, 18, 0, 12, 4, 1950, 12, true, "JUN015018"},  // the end of an accumulation
      {99, 13, 1, 0, 0, 0, 0, 1999, 0, false, nullptr},
      {99, 0, 1, 0, 0, 0, 0, 1999, 0, false, nullptr},
      {8, 1, 100, 0, 0, 0, 0, 2008, 0, false, nullptr},
  };
  for (const Case& c : cases) {
    const FieldDate d = field_date(field_with(
        {{8, c.yy}, {9, c.month}, {10, c.day}, {11, c.hour}, {13, 1}, {14, c.p1}, {15, c.p2}, {16, c.range}}));
    EXPECT_EQ(d.year, c.year) << c.yy;
    EXPECT_EQ(d.fhour, c.fhour) << c.yy;
    EXPECT_TRUE(d.whole_hours);
    EXPECT_EQ(d.nameable(), c.nameable) << c.yy << " " << c.month << " " << c.day;
    if (c.text != nullptr) {
      EXPECT_EQ(file_date_text(d), c.text);
    }
  }
}

// P1 and P2 in hours by the unit (WMO code table 4); the stored hour is P2
// when it is not 0, else P1, whatever the time range indicator.
TEST(FieldNamingTest, TimesInHours) {
  struct Case {
    int unit, p1, p2, range;
    bool whole;
    int h1, h2, fhour;
  };
  const Case cases[] = {
      {1, 6, 0, 0, true, 6, 0, 6},
      {0, 360, 0, 10, true, 6, 0, 6},      // minutes, P1 in two octets
      {0, 240, 0, 0, true, 4, 0, 4},
      {0, 120, 240, 4, true, 2, 4, 4},     // an accumulation from 2 to 4 hours
      {2, 1, 2, 4, true, 24, 48, 48},      // days
      {10, 2, 0, 0, true, 6, 0, 6},        // 3 hours
      {11, 1, 2, 4, true, 6, 12, 12},      // 6 hours
      {12, 1, 0, 0, true, 12, 0, 12},      // 12 hours
      {254, 3600, 0, 10, true, 1, 0, 1},   // seconds
      {13, 4, 0, 0, true, 1, 0, 1},        // 15 minutes
      {13, 0, 24, 4, true, 0, 6, 6},
      {14, 30, 0, 0, true, 15, 0, 15},     // 30 minutes
      {14, 65534, 0, 10, true, 32767, 0, 32767},
      {1, 6, 3, 0, true, 6, 3, 3},         // P2 set, whatever the range
      {1, 6, 3, 1, true, 6, 3, 3},
      {0, 360, 420, 0, true, 6, 7, 7},
      {1, 0, 12, 3, true, 0, 12, 12},      // an average
      {1, 12, 0, 4, true, 12, 0, 12},
      {3, 0, 0, 0, true, 0, 0, 0},         // 0 is hour 0 in any unit
      {255, 0, 0, 1, true, 0, 0, 0},
      {0, 90, 0, 0, false, 0, 0, 0},       // an hour and a half
      {0, 0, 90, 4, false, 0, 0, 0},
      {254, 1800, 0, 0, false, 0, 0, 0},
      {13, 5, 0, 0, false, 0, 0, 0},
      {14, 3, 0, 0, false, 0, 0, 0},
      {3, 1, 0, 0, false, 0, 0, 0},        // months and longer have no fixed length
      {4, 1, 0, 0, false, 0, 0, 0},
      {7, 1, 0, 0, false, 0, 0, 0},
      {1, 0, 1, 113, true, 0, 1, 1},
      {3, 0, 1, 3, false, 0, 0, 0},
      {9, 6, 0, 0, false, 0, 0, 0},        // no unit of the table
      {255, 6, 0, 0, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const DecodedField f = field_with({{8, 8}, {9, 1}, {10, 5}, {11, 12}, {13, c.unit}, {14, c.p1}, {15, c.p2}, {16, c.range}});
    const auto hours = field_hours(f);
    const FieldDate d = field_date(f);
    EXPECT_EQ(hours.has_value(), c.whole) << c.unit << " " << c.p1 << " " << c.p2 << " " << c.range;
    EXPECT_EQ(d.whole_hours, c.whole);
    if (!hours) continue;
    EXPECT_EQ(hours->p1, c.h1) << c.unit << " " << c.p1 << " " << c.p2 << " " << c.range;
    EXPECT_EQ(hours->p2, c.h2) << c.unit << " " << c.p1 << " " << c.p2 << " " << c.range;
    EXPECT_EQ(d.fhour, c.fhour) << c.unit << " " << c.p1 << " " << c.p2 << " " << c.range;
  }
}

// Both times must fit the 16-bit forecast hour of an index entry.
TEST(FieldNamingTest, StorableHoursAreThoseOfSixteenBits) {
  struct Case {
    int p1, p2;
    bool storable;
  };
  const Case cases[] = {
      {0, 0, true},          {32767, 0, true},      {0, 32767, true},     {-32768, 0, true},
      {32768, 0, false},     {0, 32768, false},     {40000, 40006, false}, {-32769, 0, false},
      {69120, 0, false},     {6, 65536 + 6, false},
  };
  for (const Case& c : cases) EXPECT_EQ((FieldHours{c.p1, c.p2}.storable()), c.storable) << c.p1 << " " << c.p2;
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
