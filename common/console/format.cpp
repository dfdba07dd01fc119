#include "console/format.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace ingest {

namespace {

std::string stars(int width) { return std::string(static_cast<size_t>(width > 0 ? width : 0), '*'); }

std::string right(const std::string& s, int width) {
  if (static_cast<int>(s.size()) > width) return stars(width);
  return std::string(static_cast<size_t>(width) - s.size(), ' ') + s;
}

}  // namespace

std::string fmt_int(long long value, int width, int min_digits) {
  unsigned long long mag = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                     : static_cast<unsigned long long>(value);
  std::string digits = std::to_string(mag);
  if (min_digits == 0 && mag == 0) digits.clear();
  if (static_cast<int>(digits.size()) < min_digits)
    digits.insert(0, static_cast<size_t>(min_digits) - digits.size(), '0');
  if (value < 0) digits.insert(0, 1, '-');
  return right(digits, width);
}

std::string fmt_fixed(double value, int width, int decimals) {
  if (!std::isfinite(value)) return right(std::isnan(value) ? "NaN" : (value < 0 ? "-Infinity" : "Infinity"), width);
  char buf[512];
  std::snprintf(buf, sizeof buf, "%#.*f", decimals, value);
  std::string s(buf);
  // The run-time drops the leading zero of a fraction when the field is full.
  if (static_cast<int>(s.size()) > width) {
    if (s.rfind("0.", 0) == 0) s.erase(0, 1);
    else if (s.rfind("-0.", 0) == 0) s.erase(1, 1);
  }
  return right(s, width);
}

std::string fmt_exp(double value, int width, int decimals) {
  if (!std::isfinite(value)) return right(std::isnan(value) ? "NaN" : (value < 0 ? "-Infinity" : "Infinity"), width);
  std::string mant;
  int exponent = 0;
  if (value != 0.0 && decimals > 0) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*E", decimals - 1, std::fabs(value));
    // buf is "d.dddE+xx": the digits become 0.dddd with the exponent one up.
    std::string b(buf);
    size_t e = b.find('E');
    mant = b.substr(0, 1) + b.substr(2, e - 2);
    exponent = std::atoi(b.c_str() + e + 1) + 1;
  } else {
    mant = std::string(static_cast<size_t>(decimals), '0');
  }
  std::string s = value < 0 ? "-" : "";
  s += "0." + mant;
  char ebuf[16];
  if (std::abs(exponent) <= 99) std::snprintf(ebuf, sizeof ebuf, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
  else std::snprintf(ebuf, sizeof ebuf, "%c%03d", exponent < 0 ? '-' : '+', std::abs(exponent));
  s += ebuf;
  if (static_cast<int>(s.size()) > width && s.rfind("0.", 0) == 0) s.erase(0, 1);
  if (static_cast<int>(s.size()) > width && s.rfind("-0.", 0) == 0) s.erase(1, 1);
  return right(s, width);
}

std::string fmt_general(double value, int width, int digits) {
  const int tail = 4;  // the blanks that stand for the exponent in fixed form
  if (!std::isfinite(value)) return right(std::isnan(value) ? "NaN" : (value < 0 ? "-Infinity" : "Infinity"), width);
  if (value == 0.0) return fmt_fixed(0.0, width - tail, digits - 1) + std::string(tail, ' ');
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*E", digits - 1, std::fabs(value));
  int e10 = std::atoi(std::string(buf).substr(std::string(buf).find('E') + 1).c_str());
  int n = e10 + 1;  // 10**(n-1) <= |value| < 10**n after rounding
  if (n >= 0 && n <= digits) return fmt_fixed(value, width - tail, digits - n) + std::string(tail, ' ');
  return fmt_exp(value, width, digits);
}

std::string fmt_text(std::string_view text, int width) {
  if (width <= 0) return {};
  if (static_cast<int>(text.size()) >= width) return std::string(text.substr(0, static_cast<size_t>(width)));
  return std::string(static_cast<size_t>(width) - text.size(), ' ') + std::string(text);
}

std::string fmt_logical(bool value, int width) {
  return std::string(static_cast<size_t>(width > 1 ? width - 1 : 0), ' ') + (value ? "T" : "F");
}

std::string pad_right(std::string_view text, size_t width) {
  std::string s(text.substr(0, std::min(text.size(), width)));
  s.resize(width, ' ');
  return s;
}

FreeLine& FreeLine::text(std::string_view s) {
  if (line_.empty() || after_number_) line_ += ' ';
  line_ += s;
  after_number_ = false;
  return *this;
}

FreeLine& FreeLine::i16(int v) {
  line_ += fmt_int(static_cast<std::int16_t>(v), 7);
  after_number_ = true;
  return *this;
}

FreeLine& FreeLine::i32(long long v) {
  line_ += fmt_int(static_cast<std::int32_t>(v), 12);
  after_number_ = true;
  return *this;
}

FreeLine& FreeLine::u32(std::uint32_t v) {
  line_ += fmt_int(static_cast<long long>(v), 12);
  after_number_ = true;
  return *this;
}

FreeLine& FreeLine::real(float v) {
  line_ += fmt_general(static_cast<double>(v), 15, 7);
  after_number_ = true;
  return *this;
}

FreeLine& FreeLine::logical(bool v) {
  line_ += fmt_logical(v, 2);
  after_number_ = true;
  return *this;
}

}  // namespace ingest
