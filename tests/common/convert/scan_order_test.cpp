// Fields coded in another order of points than rows of one direction: both
// decoders deliver them as rows of KGDS(2) points, values and presence flags
// together, with the scanning bits that described the message's order
// cleared. Also: what one field of a GRIB2 message leaves for the next, and a
// GRIB2 field without a single value.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "convert/cnv21.hpp"
#include "grib1/w3fi63.hpp"
#include "grib_tools.hpp"

namespace ingest {
namespace {

constexpr double M = 9999.0;  // no value

std::vector<std::uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

// Grid rules of an ni x nj latitude/longitude grid of one-degree steps from
// 10 E, in either edition.
std::string latlon_grid(int ni, int nj, double la1, double la2, int scanning_mode) {
  return "set Ni = " + std::to_string(ni) + "; set Nj = " + std::to_string(nj) + ";\n"
         "set latitudeOfFirstGridPointInDegrees = " + std::to_string(la1) +
         "; set longitudeOfFirstGridPointInDegrees = 10;\n"
         "set latitudeOfLastGridPointInDegrees = " + std::to_string(la2) +
         "; set longitudeOfLastGridPointInDegrees = " + std::to_string(9 + ni) + ";\n"
         "set iDirectionIncrementInDegrees = 1; set jDirectionIncrementInDegrees = 1;\n"
         "set scanningMode = " + std::to_string(scanning_mode) + ";\n";
}

std::string grid_4x3(double la1, double la2, int scanning_mode) { return latlon_grid(4, 3, la1, la2, scanning_mode); }

std::string field_rules(const std::string& grid, const std::vector<double>& values) {
  return grid + "set bitmapPresent = 1; set missingValue = 9999;\n" + test::values_rule(values) + "write;\n";
}

struct Delivered {
  int status = -1;
  std::vector<float> data;
  std::vector<int> kbms;
  std::int32_t scanning_mode = -1;
  bool rows_reversed = false;
};

Delivered deliver(const std::string& message, int edition) {
  DecodedField f(100);
  CaptureSink con, log;
  Delivered d;
  if (edition == 1) {
    d.status = kret_value(W3FI63(bytes_of(message), f, Io{con, log}));
  } else {
    bool onefld = false;
    std::int32_t position = 0;
    d.status = static_cast<int>(
        CNV21(bytes_of(message), f, onefld, position, false, LatLonRows::south_first, Io{con, log}).iret);
  }
  d.data.assign(f.data().begin(), f.data().begin() + 12);
  for (int i = 0; i < 12; ++i) d.kbms.push_back(f.kbms()[static_cast<std::size_t>(i)]);
  d.scanning_mode = f.kgds(11);
  d.rows_reversed = f.rows_reversed;
  return d;
}

// Message order and the order delivered, worked out by hand: rows of four
// points from west to east, the southern row first.
TEST(ScanOrder, BothDecodersDeliverRowsOfOneDirection) {
  struct Case {
    const char* what;
    int edition;
    double la1, la2;
    int scanning_mode;
    std::vector<double> message;
    std::vector<float> data;
    std::vector<int> kbms;
    bool rows_reversed;
  };
  const Case cases[] = {
      // Rows from south to north; the second row runs from east to west.
      {"alternating rows", 2, 48, 50, 64 + 16,
       {1, 2, 3, 4, 5, 6, M, 8, 9, 10, 11, 12},
       {1, 2, 3, 4, 8, 0, 6, 5, 9, 10, 11, 12},
       {1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1}, false},
      // Columns of three points from north to south, west column first.
      {"columns, north to south, GRIB2", 2, 50, 48, 32,
       {1, 2, 3, 4, M, 6, 7, 8, 9, 10, 11, 12},
       {3, 6, 9, 12, 2, 0, 8, 11, 1, 4, 7, 10},
       {1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1}, true},
      {"columns, north to south, GRIB1", 1, 50, 48, 32,
       {1, 2, 3, 4, M, 6, 7, 8, 9, 10, 11, 12},
       {3, 6, 9, 12, 2, 0, 8, 11, 1, 4, 7, 10},
       {1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1}, true},
      // Columns from south to north.
      {"columns, south to north, GRIB2", 2, 48, 50, 64 + 32,
       {1, 2, 3, 4, M, 6, 7, 8, 9, 10, 11, 12},
       {1, 4, 7, 10, 2, 0, 8, 11, 3, 6, 9, 12},
       {1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1}, false},
      {"columns, south to north, GRIB1", 1, 48, 50, 64 + 32,
       {1, 2, 3, 4, M, 6, 7, 8, 9, 10, 11, 12},
       {1, 4, 7, 10, 2, 0, 8, 11, 3, 6, 9, 12},
       {1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string message = test::make_grib(c.edition == 1 ? "GRIB1" : "GRIB2",
                                                field_rules(grid_4x3(c.la1, c.la2, c.scanning_mode), c.message));
    const Delivered d = deliver(message, c.edition);
    ASSERT_EQ(d.status, 0);
    EXPECT_EQ(d.data, c.data);
    EXPECT_EQ(d.kbms, c.kbms);
    EXPECT_EQ(d.scanning_mode, c.scanning_mode & 64) << "only the row order stays described";
    EXPECT_EQ(d.rows_reversed, c.rows_reversed);
  }
}

// GRIB2 fields of an even and an odd number of rows, from north to south and
// from south to north, with a bit map: CNV21 delivers their values and flags
// in rows from west to east, the southern row first, as ecCodes places the
// points, whether it takes the unpacked values over (a field that holds no
// points yet) or copies them into the points it holds.
TEST(ScanOrder, Grib2RowsDeliveredSouthFirstAsEcCodesPlacesThem) {
  struct Case {
    int ni, nj;
    double la1, la2;
    int scanning_mode;
  };
  const Case cases[] = {{3, 4, 50, 47, 0}, {3, 4, 47, 50, 64}, {4, 3, 50, 48, 0}, {4, 3, 48, 50, 64}};
  for (const Case& c : cases) {
    const int n = c.ni * c.nj;
    std::vector<double> message(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) message[static_cast<std::size_t>(k)] = k == 4 ? M : 101 + k;
    const std::string bytes =
        test::make_grib("GRIB2", field_rules(latlon_grid(c.ni, c.nj, c.la1, c.la2, c.scanning_mode), message));
    // ecCodes' points, southern row first, each row from west to east.
    std::vector<test::GribPoint> expected = test::grib_points(bytes);
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(n));
    std::stable_sort(expected.begin(), expected.end(), [](const test::GribPoint& a, const test::GribPoint& b) {
      return a.lat != b.lat ? a.lat < b.lat : a.lon < b.lon;
    });
    for (const auto points : {DecodedField::Points::on_demand, DecodedField::Points::whole}) {
      SCOPED_TRACE(std::to_string(c.ni) + " x " + std::to_string(c.nj) + " from " +
                   std::to_string(static_cast<int>(c.la1)) +
                   (points == DecodedField::Points::on_demand ? ", taken over" : ", copied"));
      DecodedField f(100, points);
      CaptureSink con, log;
      bool onefld = false;
      std::int32_t position = 0;
      ASSERT_EQ(CNV21(bytes_of(bytes), f, onefld, position, false, LatLonRows::south_first, Io{con, log}).iret,
                Cnv21Status::kField)
          << log.bytes();
      ASSERT_GE(f.data().size(), static_cast<std::size_t>(n));
      for (int k = 0; k < n; ++k) {
        const test::GribPoint& p = expected[static_cast<std::size_t>(k)];
        EXPECT_EQ(f.kbms()[static_cast<std::size_t>(k)], p.missing ? 0 : 1) << "point " << k;
        EXPECT_EQ(f.data()[static_cast<std::size_t>(k)], p.missing ? 0.0f : static_cast<float>(p.value))
            << "point " << k << " at " << p.lat << " " << p.lon;
      }
    }
  }
}

// Sections 3 to 7 of `b` added to the message `a` (each a one-field message):
// one message of two fields.
std::string two_fields(const std::string& a, const std::string& b) {
  auto be = [](const std::string& m, std::size_t at, int n) {
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | static_cast<std::uint8_t>(m[at + static_cast<std::size_t>(i)]);
    return v;
  };
  std::string out = a.substr(0, a.size() - 4);
  for (std::size_t at = 16; b.compare(at, 4, "7777") != 0; at += be(b, at, 4))
    if (b[at + 4] >= 3) out += b.substr(at, be(b, at, 4));
  out += "7777";
  for (int i = 0; i < 8; ++i) out[8 + static_cast<std::size_t>(i)] = static_cast<char>(out.size() >> (8 * (7 - i)));
  return out;
}

// A thinned field's row lengths (KGDS(23) on) belong to that field alone.
TEST(Cnv21Fields, RowListOfAThinnedFieldIsNotCarriedOn) {
  const std::string thinned = test::make_grib(
      "reduced_ll_sfc_grib2", "set discipline = 0; set parameterCategory = 0; set parameterNumber = 0;\n"
                              "set Nj = 5; set pl = {4,6,8,6,4};\n"
                              "set latitudeOfFirstGridPointInDegrees = 60; set latitudeOfLastGridPointInDegrees = 40;\n" +
                                  test::values_rule(std::vector<double>(28, 280.0)) + "write;\n");
  const std::string regular =
      test::make_grib("GRIB2", grid_4x3(48, 50, 64) + test::values_rule(std::vector<double>(12, 270.0)) + "write;\n");
  const auto message = bytes_of(two_fields(thinned, regular));
  DecodedField f(100);
  CaptureSink con, log;
  bool onefld = false;
  std::int32_t position = 0;
  ASSERT_EQ(CNV21(message, f, onefld, position, false, LatLonRows::south_first, Io{con, log}).iret, Cnv21Status::kField)
      << log.bytes();
  ASSERT_TRUE(onefld);
  EXPECT_EQ(f.kgds(20), 33);
  EXPECT_EQ(f.kgds(22), 4);
  EXPECT_EQ(f.kgds(23), 6);
  EXPECT_EQ(f.kgds(26), 4);
  ASSERT_EQ(CNV21(message, f, onefld, position, false, LatLonRows::south_first, Io{con, log}).iret, Cnv21Status::kField);
  EXPECT_EQ(f.kgds(2), 4);
  EXPECT_EQ(f.kgds(20), 255);
  for (int w = 21; w <= 99; ++w) EXPECT_EQ(f.kgds(w), 0) << "KGDS(" << w << ")";
}

// A field whose every point is missing (no value coded, a bit map of zeros)
// is delivered as such, whatever its packing and the width its data
// representation gives the values it does not code.
TEST(Cnv21Fields, FieldWithoutValuesComesAsAllMissing) {
  for (const char* packing : {"grid_simple", "grid_complex", "grid_complex_spatial_differencing", "grid_jpeg",
                              "grid_png"}) {
    SCOPED_TRACE(packing);
    const std::string message = test::make_grib(
        "GRIB2", grid_4x3(48, 50, 64) + "set bitmapPresent = 1; set missingValue = 9999;\nset packingType = \"" +
                     packing + "\";\nset bitsPerValue = 16;\n" + test::values_rule(std::vector<double>(12, M)) +
                     "write;\n");
    DecodedField f(100);
    f.data().assign(100, 5.0f);
    f.kbms().assign(100, 1);
    CaptureSink con, log;
    bool onefld = false;
    std::int32_t position = 0;
    ASSERT_EQ(CNV21(bytes_of(message), f, onefld, position, false, LatLonRows::south_first, Io{con, log}).iret,
              Cnv21Status::kField)
        << log.bytes();
    EXPECT_EQ(std::vector<float>(f.data().begin(), f.data().begin() + 12), std::vector<float>(12, 0.0f));
    EXPECT_EQ(std::vector<std::uint8_t>(f.kbms().begin(), f.kbms().begin() + 12), std::vector<std::uint8_t>(12, 0));
  }
}

}  // namespace
}  // namespace ingest
