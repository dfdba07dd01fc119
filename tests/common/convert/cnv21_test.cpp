#include "convert/cnv21.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "scratch.hpp"

namespace ingest {
namespace {

std::vector<std::uint8_t> fixture_bytes(const std::string& name) {
  const std::string s = test::read_file(test::fixture(name));
  return std::vector<std::uint8_t>(s.begin(), s.end());
}

std::uint32_t be32(const std::vector<std::uint8_t>& m, size_t at) {
  return (std::uint32_t{m[at]} << 24) | (std::uint32_t{m[at + 1]} << 16) | (std::uint32_t{m[at + 2]} << 8) | m[at + 3];
}

// Byte offset of the n-th section of number `section` (1-based n).
size_t section_offset(const std::vector<std::uint8_t>& m, int section, int n) {
  size_t at = 16;
  while (at + 5 <= m.size() && std::string(m.begin() + static_cast<long>(at), m.begin() + static_cast<long>(at) + 4) != "7777") {
    if (m[at + 4] == section && --n == 0) return at;
    at += be32(m, at);
  }
  return 0;
}

struct Call {
  int iret;
  bool onefld;
  std::int32_t position;
};

std::vector<Call> convert_all(const std::vector<std::uint8_t>& msg, DecodedField& f, bool hdronly, LatLonRows rows,
                              CaptureSink& log) {
  CaptureSink con;
  bool onefld = false;
  std::int32_t position = 0;
  std::vector<Call> calls;
  for (int guard = 0; guard < 10; ++guard) {
    const Cnv21Result r = CNV21(msg, f, onefld, position, hdronly, rows, Io{con, log});
    calls.push_back({static_cast<int>(r.iret), onefld, position});
    if (r.iret == Cnv21Status::kNoField || !onefld) break;
  }
  return calls;
}

TEST(Cnv21Test, FieldsOfAMessageOnePerCall) {
  DecodedField f(10000);
  CaptureSink log;
  auto calls = convert_all(fixture_bytes("grib2/multi_field.grib2"), f, false, LatLonRows::south_first, log);
  ASSERT_EQ(calls.size(), 4u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(calls[static_cast<size_t>(i)].iret, 0);
    EXPECT_TRUE(calls[static_cast<size_t>(i)].onefld);
    EXPECT_EQ(calls[static_cast<size_t>(i)].position, i + 1);
  }
  EXPECT_EQ(calls[3].iret, 99);
  EXPECT_FALSE(calls[3].onefld);
  // Header-only, as the inventory pass calls it: the same fields, no data read.
  DecodedField h(10000);
  h.data()[0] = 12345.0f;
  auto headers = convert_all(fixture_bytes("grib2/multi_field.grib2"), h, true, LatLonRows::as_coded, log);
  ASSERT_EQ(headers.size(), 4u);
  EXPECT_EQ(headers[2].position, 3);
  EXPECT_EQ(h.data()[0], 12345.0f);
}

TEST(Cnv21Test, SingleFieldMessageReturnsOnceWithOnefldFalse) {
  DecodedField f(70000);
  CaptureSink log;
  auto calls = convert_all(fixture_bytes("convert/same_tmp500.grib2"), f, false, LatLonRows::south_first, log);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].iret, 0);
  EXPECT_FALSE(calls[0].onefld);
  EXPECT_EQ(calls[0].position, 1);
}

TEST(Cnv21Test, FieldThatCannotBeConvertedIsPassedOver) {
  auto msg = fixture_bytes("grib2/multi_field.grib2");
  const size_t s4 = section_offset(msg, 4, 2);
  ASSERT_NE(s4, 0u);
  msg[s4 + 7] = 0;
  msg[s4 + 8] = 20;  // product template 4.20: not convertible
  DecodedField f(10000);
  CaptureSink log;
  auto calls = convert_all(msg, f, false, LatLonRows::south_first, log);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].position, 1);
  EXPECT_EQ(calls[1].position, 3);
  EXPECT_EQ(calls[1].iret, 0);
  EXPECT_EQ(calls[2].iret, 99);
  // The field is passed over whichever step refuses its template.
  EXPECT_TRUE(log.bytes().find("could not create pds") != std::string::npos ||
              log.bytes().find("Cannot unpack Section") != std::string::npos);
}

TEST(Cnv21Test, ReturningToARecordedField) {
  // Field 2 again, as the field loop asks for it after the inventory.
  DecodedField f(10000);
  CaptureSink con, log;
  bool onefld = true;
  std::int32_t position = 1;
  const auto msg = fixture_bytes("grib2/multi_field.grib2");
  const Cnv21Result r = CNV21(msg, f, onefld, position, false, LatLonRows::as_coded, Io{con, log});
  EXPECT_EQ(static_cast<int>(r.iret), 0);
  EXPECT_EQ(position, 2);
  // A single-field message with a stale counter starts again at its field.
  onefld = false;
  position = 5;
  DecodedField g(70000);
  EXPECT_EQ(static_cast<int>(CNV21(fixture_bytes("convert/same_tmp500.grib2"), g, onefld, position, false,
                                   LatLonRows::as_coded, Io{con, log})
                                 .iret),
            0);
  EXPECT_EQ(position, 1);
}

TEST(Cnv21Test, EnsembleWordsBelongToTheirOwnField) {
  DecodedField f(70000);
  CaptureSink log;
  auto calls = convert_all(fixture_bytes("convert/ens_member.grib2"), f, true, LatLonRows::as_coded, log);
  ASSERT_EQ(calls[0].iret, 0);
  EXPECT_EQ(f.kens(1), 1);
  calls = convert_all(fixture_bytes("convert/same_tmp500.grib2"), f, true, LatLonRows::as_coded, log);
  ASSERT_EQ(calls[0].iret, 0);
  EXPECT_EQ(f.kens(1), 0);
  EXPECT_EQ(f.kens(2), 0);
}

TEST(Cnv21Test, FieldLargerThanTheArraysIsRefused) {
  DecodedField f(100);
  CaptureSink log;
  auto calls = convert_all(fixture_bytes("convert/same_tmp500.grib2"), f, false, LatLonRows::south_first, log);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].iret, 99);
  EXPECT_NE(log.bytes().find("cnv21: field"), std::string::npos);
}

}  // namespace
}  // namespace ingest
