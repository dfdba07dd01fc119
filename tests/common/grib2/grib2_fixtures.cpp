#include "grib2_fixtures.hpp"

#include <fstream>
#include <stdexcept>

#include "scratch.hpp"

namespace ingest::test {

Message grib2_fixture(const std::string& name) {
  const std::string bytes = read_file(fixture("grib2/" + name));
  if (bytes.empty()) throw std::runtime_error("missing fixture " + name);
  return Message(bytes.begin(), bytes.end());
}

std::vector<double> grib2_expected(const std::string& name) {
  const std::string stem = name.substr(0, name.rfind('.'));
  std::ifstream in(fixture("grib2/" + stem + ".values"));
  if (!in) throw std::runtime_error("missing values of " + name);
  std::vector<double> v;
  for (double x; in >> x;) v.push_back(x);
  return v;
}

std::uint32_t read_u32(const Message& msg, std::size_t at) { return static_cast<std::uint32_t>(octets(msg, at + 1, 4)); }

void write_u32(Message& msg, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) msg[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

void write_u16(Message& msg, std::size_t at, std::uint16_t value) {
  msg[at] = static_cast<std::uint8_t>(value >> 8);
  msg[at + 1] = static_cast<std::uint8_t>(value);
}

std::size_t section_offset(const Message& msg, int number, int nth) {
  std::size_t at = 16;
  while (at + 5 <= msg.size() && !(msg[at] == '7' && msg[at + 1] == '7' && msg[at + 2] == '7' && msg[at + 3] == '7')) {
    if (msg[at + 4] == number && --nth == 0) return at;
    const std::uint32_t length = read_u32(msg, at);
    if (length == 0) break;
    at += length;
  }
  return msg.size();
}

}  // namespace ingest::test
