#pragma once
// Big-endian reading of GRIB octets by their 1-based octet numbers, and
// field-by-field little-endian encoding of file records (never raw structs).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ingest {

// Octet n of `msg` (a message or one of its sections), numbered from 1 as the
// WMO tables count; 0 for an octet outside `msg`.
inline std::uint32_t octet(std::span<const std::uint8_t> msg, std::size_t n) {
  return n >= 1 && n <= msg.size() ? msg[n - 1] : 0u;
}

// Octets n to n+count-1 (count 0 to 8) as one unsigned big-endian number; an
// octet outside `msg` counts as 0.
inline std::uint64_t octets(std::span<const std::uint8_t> msg, std::size_t n, int count) {
  std::uint64_t v = 0;
  if (count <= 0) return v;
  const auto width = static_cast<std::size_t>(count);
  if (n >= 1 && n - 1 <= msg.size() && width <= msg.size() - (n - 1)) {
    const std::uint8_t* p = msg.data() + (n - 1);
    for (std::size_t i = 0; i < width; ++i) v = (v << 8) | p[i];
    return v;
  }
  for (std::size_t i = 0; i < width; ++i) v = (v << 8) | octet(msg, n + i);
  return v;
}

// The same octets read as a sign bit followed by the magnitude.
inline std::int64_t signed_octets(std::span<const std::uint8_t> msg, std::size_t n, int count) {
  if (count <= 0) return 0;
  const std::uint64_t raw = octets(msg, n, count);
  const std::uint64_t sign = std::uint64_t{1} << (8 * count - 1);
  const auto magnitude = static_cast<std::int64_t>(raw & (sign - 1));
  return (raw & sign) != 0 ? -magnitude : magnitude;
}

// The bytes of `file` from byte p (1-based) on, where a message starts;
// empty for p outside the file.
inline std::span<const std::uint8_t> from_byte(std::span<const std::uint8_t> file, std::int64_t p) {
  const auto at = static_cast<std::size_t>(p - 1);
  return at <= file.size() ? file.subspan(at) : std::span<const std::uint8_t>{};
}

class LeWriter {
 public:
  explicit LeWriter(std::span<std::uint8_t> out) : out_(out) {}
  void u8(std::uint8_t v) { put(&v, 1); }
  void i16(std::int16_t v) { u(static_cast<std::uint16_t>(v), 2); }
  void i32(std::int32_t v) { u(static_cast<std::uint32_t>(v), 4); }
  void u32(std::uint32_t v) { u(v, 4); }
  void f32(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    u(bits, 4);
  }
  // Writes exactly `width` characters: the text, cut or blank padded.
  void chars(std::string_view s, size_t width, char pad = ' ') {
    for (size_t i = 0; i < width; ++i) {
      std::uint8_t c = static_cast<std::uint8_t>(i < s.size() ? s[i] : pad);
      put(&c, 1);
    }
  }
  size_t position() const { return pos_; }
  void seek(size_t pos) { pos_ = pos; }

 private:
  void u(std::uint64_t v, int n) {
    std::uint8_t b[8];
    for (int i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(v >> (8 * i));
    put(b, static_cast<size_t>(n));
  }
  void put(const std::uint8_t* p, size_t n) {
    for (size_t i = 0; i < n && pos_ < out_.size(); ++i) out_[pos_++] = p[i];
  }
  std::span<std::uint8_t> out_;
  size_t pos_ = 0;
};

class LeReader {
 public:
  explicit LeReader(std::span<const std::uint8_t> in) : in_(in) {}
  std::uint8_t u8() { return static_cast<std::uint8_t>(u(1)); }
  std::int16_t i16() { return static_cast<std::int16_t>(u(2)); }
  std::int32_t i32() { return static_cast<std::int32_t>(u(4)); }
  std::uint32_t u32() { return static_cast<std::uint32_t>(u(4)); }
  float f32() {
    std::uint32_t bits = static_cast<std::uint32_t>(u(4));
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
  }
  std::string chars(size_t width) {
    std::string s;
    for (size_t i = 0; i < width; ++i) s.push_back(static_cast<char>(pos_ < in_.size() ? in_[pos_++] : 0));
    return s;
  }
  size_t position() const { return pos_; }
  void seek(size_t pos) { pos_ = pos; }
  bool overrun() const { return overrun_; }

 private:
  std::uint64_t u(int n) {
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i) {
      std::uint64_t b = 0;
      if (pos_ < in_.size()) b = in_[pos_++]; else overrun_ = true;
      v |= b << (8 * i);
    }
    return v;
  }
  std::span<const std::uint8_t> in_;
  size_t pos_ = 0;
  bool overrun_ = false;
};

}  // namespace ingest
