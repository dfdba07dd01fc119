#pragma once
// Inventory file bytes written out by hand for the tests: 80 path characters,
// then 22 little-endian 32-bit words; the end marker's records.

#include <array>
#include <cstdint>
#include <string>

namespace ingest::test {

inline std::string le32(std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  return {static_cast<char>(u & 0xFF), static_cast<char>((u >> 8) & 0xFF), static_cast<char>((u >> 16) & 0xFF),
          static_cast<char>((u >> 24) & 0xFF)};
}

inline std::string path80(const std::string& folder_letter_file) {
  std::string p = folder_letter_file;
  p.resize(80, ' ');
  return p;
}

// One octant record as the inventory pass writes it.
struct Octant {
  char letter;                 // I to P: folder and grid 37 to 44
  std::string file;            // file name in the octant folder
  std::int32_t hour = 0;       // P1
  std::int32_t p2 = 0;
  std::int32_t centre = 7;
  std::int32_t process = 96;   // the model
  std::int32_t year = 8, month = 1, day = 15, run_hour = 12;  // the run
  std::int32_t param = 11;
  std::int32_t ltype = 100;
  std::int32_t level = 500;
  std::array<std::int32_t, 5> kens{};
  std::int32_t istrec = 1;
  std::int32_t istbyt = 1;
  std::int32_t length = 3500;
  std::int32_t fields_before = -1;  // GRIB2: fields of the message before this one
  std::int32_t onefld = 0;          // GRIB2: -1 while further fields may follow
  std::int32_t grid() const { return 37 + (letter - 'I'); }
  std::string path() const {
    return path80(std::string("\\NIMBULAR32\\GRIB\\WAFS\\Octant") + letter + "\\" + file);
  }
  std::string bytes() const {
    std::string b = path();
    for (std::int32_t w : {centre, process, param, ltype, level, year, month, day, run_hour, hour, p2}) b += le32(w);
    for (std::int32_t k : kens) b += le32(k);
    for (std::int32_t w : {grid(), istrec, istbyt, length, fields_before, onefld}) b += le32(w);
    return b;
  }
};

inline std::string missing_record(std::int32_t grid) {
  std::string b(80, ' ');
  for (int i = 0; i < 11; ++i) b += le32(0);
  b += le32(grid);
  for (int i = 0; i < 10; ++i) b += le32(0);
  return b;
}

inline std::string blank_record() { return std::string(48, ' ') + std::string(120, '\0'); }

inline std::string end_record() {
  return "STOPHERESTOPHERESTOPHERESTOPHERESTOPHERESTOPHERE" + std::string(120, '\0');
}

inline std::string end_marker() {
  std::string b;
  for (int i = 0; i < 8; ++i) b += blank_record();
  return b + end_record();
}

}  // namespace ingest::test
