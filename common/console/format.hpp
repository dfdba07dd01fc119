#pragma once
// The formatter every console and log line goes through.
//
// Free-format lines: text items stand unchanged, with one blank before a text
// that opens the line or follows a number; 16-bit integers take 7 columns,
// 32-bit integers 12, reals 15 (general form, 7 significant digits), logicals
// 2 (T or F). A line without items is a single blank.
//
// Fixed-layout fields: numbers right-aligned, blank or zero filled, and
// asterisks filling the field when a number does not fit.

#include <cstdint>
#include <string>
#include <string_view>

namespace ingest {

// Iw (min_digits 1) and Iw.m: an integer right-aligned in w columns with at
// least m digits (zero filled); asterisks when it does not fit.
std::string fmt_int(long long value, int width, int min_digits = 1);
// Iw.w: zero filled to the whole width.
inline std::string fmt_zero(long long value, int width) { return fmt_int(value, width, width); }
// Fw.d, Ew.d and Gw.d as the system's run-time writes them.
std::string fmt_fixed(double value, int width, int decimals);
std::string fmt_exp(double value, int width, int decimals);
std::string fmt_general(double value, int width, int digits);
// Aw: the text cut to w characters, or right-aligned in w columns.
std::string fmt_text(std::string_view text, int width);
// Lw.
std::string fmt_logical(bool value, int width);
// The text blank padded (or cut) to exactly `width` characters, left-aligned.
std::string pad_right(std::string_view text, size_t width);

class FreeLine {
 public:
  FreeLine() = default;
  explicit FreeLine(std::string_view text) { this->text(text); }
  FreeLine& text(std::string_view s);
  FreeLine& i16(int v);
  FreeLine& i32(long long v);
  // An unsigned 32-bit count (a message length) in the 12 columns of a
  // 32-bit integer, never shown negative.
  FreeLine& u32(std::uint32_t v);
  FreeLine& real(float v);
  FreeLine& logical(bool v);
  std::string str() const { return line_.empty() ? std::string(" ") : line_; }
  operator std::string() const { return str(); }

 private:
  std::string line_;
  bool after_number_ = false;
};

}  // namespace ingest
