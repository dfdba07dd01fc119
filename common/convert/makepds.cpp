#include "convert/makepds.hpp"

#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>

#include "console/format.hpp"
#include "convert/param_table.hpp"

namespace ingest {

namespace {

constexpr std::int32_t kNoSurface = 255;

// GRIB2 marks a missing signed 1-octet scale factor and a missing signed
// 4-octet scaled value with all bits set; the library returns them as
// sign-and-magnitude values (-127, -2147483647), an unsigned reading as 255.
constexpr bool missing_scale(std::int32_t s) { return s == -127 || s == 255; }
constexpr bool missing_scaled_value(std::int32_t v) { return v == -2147483647; }

// v x 10^-s, dividing by the exact power of ten where s is positive.
double unscale(std::int32_t v, std::int32_t s) {
  const double p = std::pow(10.0, std::abs(static_cast<double>(s)));
  return s >= 0 ? static_cast<double>(v) / p : static_cast<double>(v) * p;
}

// Rounded to the nearest integer, halves away from zero; nullopt when the
// result does not fit 32 bits.
std::optional<std::int32_t> nearest(double x) {
  const double r = std::round(x);
  if (!(r >= static_cast<double>(std::numeric_limits<std::int32_t>::min()) &&
        r <= static_cast<double>(std::numeric_limits<std::int32_t>::max()))) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(r);
}

std::int32_t word(std::span<const std::int32_t> v, int k) {
  return k >= 1 && static_cast<std::size_t>(k) <= v.size() ? v[static_cast<std::size_t>(k - 1)] : 0;
}

// Word of the type of statistical processing of the first time range, by
// statistical template.
int statistics_word(std::int32_t pdtnum) {
  switch (pdtnum) {
    case 8:
      return 24;
    case 9:
      return 31;
    case 10:
      return 25;
    case 11:
      return 27;
    case 12:
      return 26;
    case 13:
      return 40;
    case 14:
      return 39;
    default:
      return 0;
  }
}

// Words each product template must hold for the conversion.
int pds_words_needed(std::int32_t pdtnum) {
  const int j = statistics_word(pdtnum);
  if (j != 0) return j + 3;
  switch (pdtnum) {
    case 1:
    case 2:
      return 17;
    case 5:
      return 22;
    default:
      return 15;
  }
}

// A time unit (code table 4.4) as a count of seconds (fixed units) or of
// months (calendar units); `calendar` says which.
struct TimeUnit {
  long long size;
  bool calendar;
};

std::optional<TimeUnit> time_unit(std::int32_t code) {
  switch (code) {
    case 0:
      return TimeUnit{60, false};
    case 1:
      return TimeUnit{3600, false};
    case 2:
      return TimeUnit{86400, false};
    case 10:
      return TimeUnit{10800, false};
    case 11:
      return TimeUnit{21600, false};
    case 12:
      return TimeUnit{43200, false};
    case 13:
      return TimeUnit{1, false};
    case 3:
      return TimeUnit{1, true};
    case 4:
      return TimeUnit{12, true};
    case 5:
      return TimeUnit{120, true};
    case 6:
      return TimeUnit{360, true};
    case 7:
      return TimeUnit{1200, true};
    default:
      return std::nullopt;
  }
}

// A code table 4.4 unit as GRIB1 codes it: the second is 254 there. GRIB2
// has no unit 14, which GRIB1 reads as 30 minutes: it goes as missing (255).
std::int32_t grib1_time_unit(std::int32_t code) {
  if (code == 13) return 254;
  return code == 14 ? 255 : code;
}

// `length` in unit `from` expressed in unit `to`, when exact.
std::optional<long long> convert_length(long long length, std::int32_t from, std::int32_t to) {
  if (from == to) return length;
  const auto f = time_unit(from);
  const auto t = time_unit(to);
  if (!f || !t || f->calendar != t->calendar) return std::nullopt;
  const long long scaled = length * f->size;
  if (scaled % t->size != 0) return std::nullopt;
  return scaled / t->size;
}

}  // namespace

void LEVELCNV(std::span<const std::int32_t> pdtval, std::int32_t& levtype, std::int32_t& levval, RecordSink& log) {
  levtype = 255;
  levval = 0;
  const std::int32_t t1 = word(pdtval, 10);
  const std::int32_t t2 = word(pdtval, 13);
  const auto not_recognized = [&] {
    log.write(FreeLine("levelcnv: GRIB2 Levels ").i32(t1).i32(t2).text(" not recognized."));
  };

  // The rows of the conversion: the surface pair, the GRIB1 type, and how
  // the value is formed from x1 and x2.
  enum class Form { Zero, X1, Layer, Word12, Isentropic };
  struct Row {
    std::int32_t t1, t2, type;
    Form form;
    double m1, m2;  // factors applied to x1 and x2
  };
  static constexpr Row kRows[] = {
      {100, kNoSurface, 100, Form::X1, 0.01, 0},       {100, 100, 101, Form::Layer, 0.001, 0.001},
      {101, kNoSurface, 102, Form::Zero, 0, 0},        {102, kNoSurface, 103, Form::X1, 1, 0},
      {102, 102, 104, Form::Layer, 1, 1},              {103, kNoSurface, 105, Form::X1, 1, 0},
      {103, 103, 106, Form::Layer, 0.01, 0.01},        {104, kNoSurface, 107, Form::X1, 10000, 0},
      {104, 104, 108, Form::Layer, 100, 100},          {105, kNoSurface, 109, Form::Word12, 0, 0},
      {105, 105, 110, Form::Layer, 1, 1},              {106, kNoSurface, 111, Form::X1, 100, 0},
      {106, 106, 112, Form::Layer, 100, 100},          {107, kNoSurface, 113, Form::X1, 1, 0},
      {107, 107, 114, Form::Isentropic, 1, 1},         {108, kNoSurface, 115, Form::X1, 0.01, 0},
      {108, 108, 116, Form::Layer, 0.01, 0.01},        {109, kNoSurface, 117, Form::X1, 1000000, 0},
      {111, kNoSurface, 119, Form::X1, 10000, 0},      {111, 111, 120, Form::Layer, 100, 100},
      {160, kNoSurface, 160, Form::X1, 1, 0},
  };

  if ((t1 < 100 || t1 >= 200) && t2 == kNoSurface) {
    levtype = t1;
    return;
  }
  const Row* row = nullptr;
  for (const Row& r : kRows) {
    if (r.t1 == t1 && r.t2 == t2) {
      row = &r;
      break;
    }
  }
  if (row == nullptr) {
    not_recognized();
    return;
  }

  const bool uses_x1 = row->form == Form::X1 || row->form == Form::Layer || row->form == Form::Isentropic;
  const bool uses_x2 = row->form == Form::Layer || row->form == Form::Isentropic;
  const bool uses_word12 = uses_x1 || row->form == Form::Word12;
  if ((uses_x1 && missing_scale(word(pdtval, 11))) || (uses_word12 && missing_scaled_value(word(pdtval, 12))) ||
      (uses_x2 && (missing_scale(word(pdtval, 14)) || missing_scaled_value(word(pdtval, 15))))) {
    not_recognized();  // a level without its value
    return;
  }
  const double x1 = unscale(word(pdtval, 12), word(pdtval, 11));
  const double x2 = unscale(word(pdtval, 15), word(pdtval, 14));

  std::optional<std::int32_t> value;
  switch (row->form) {
    case Form::Zero:
      value = 0;
      break;
    case Form::Word12:
      value = word(pdtval, 12);
      break;
    case Form::X1:
      value = nearest(x1 * row->m1);
      break;
    case Form::Layer: {
      const auto top = nearest(x1 * row->m1);
      const auto bottom = nearest(x2 * row->m2);
      if (top && bottom) value = nearest(static_cast<double>(*top) * 256.0 + static_cast<double>(*bottom));
      break;
    }
    case Form::Isentropic: {
      const auto a = nearest(x1);
      const auto b = nearest(x2);
      if (a && b) value = nearest((475.0 - *a) * 256.0 + (475.0 - *b));
      break;
    }
  }
  if (!value) {
    not_recognized();  // a level beyond the 32-bit value
    return;
  }
  levtype = row->type;
  levval = *value;
}

MakePdsStatus MAKEPDS(std::int32_t discipline, std::span<const std::int32_t> ident, std::int32_t pdtnum,
            std::span<const std::int32_t> pdtval, std::int32_t bmapind, std::int32_t /*drtnum*/,
            std::span<const std::int32_t> drtval, std::array<std::int32_t, 100>& kpds, Io io) {
  for (int i = 0; i < 24; ++i) kpds[static_cast<std::size_t>(i)] = 0;
  const auto k = [&kpds](int i) -> std::int32_t& { return kpds[static_cast<std::size_t>(i - 1)]; };
  const auto p = [&pdtval](int i) { return word(pdtval, i); };

  if (pdtnum < 0 || pdtnum > 14) {
    io.log.write(FreeLine("makepds: Don:t know GRIB2 PDT 4.").i32(pdtnum));
    return kPdsUnknownTemplate;
  }
  if (pdtval.size() < static_cast<std::size_t>(pds_words_needed(pdtnum))) {
    io.log.write(FreeLine("makepds: GRIB2 PDT 4.").i32(pdtnum).text("has too few values:").i32(
        static_cast<long long>(pdtval.size())));
    return kPdsShortTemplate;
  }

  k(1) = word(ident, 1);
  k(2) = p(5);
  k(3) = 255;
  k(4) = bmapind == 255 ? 128 : 192;
  if (bmapind >= 1 && bmapind <= 253) {
    io.log.write(FreeLine("makepds: Don:t know about predefined bit-map ").i32(bmapind));
    return kPdsPredefinedBitmap;
  }

  PARAM_G2_TO_G1(discipline, p(1), p(2), k(5), k(19), io.con);
  LEVELCNV(pdtval, k(6), k(7), io.log);

  const std::int32_t year = word(ident, 6);
  k(8) = year % 100 == 0 ? 100 : year % 100;
  k(9) = word(ident, 7);
  k(10) = word(ident, 8);
  k(11) = word(ident, 9);
  k(12) = word(ident, 10);
  k(13) = grib1_time_unit(p(8));
  k(14) = p(9);

  const int j = statistics_word(pdtnum);
  if (j == 0) {
    // A point in time.
    k(15) = 0;
    k(16) = k(14) > 255 ? 10 : (k(14) == 0 ? 1 : 0);
    switch (p(5)) {
      case 77:
      case 80:
      case 81:
      case 82:
      case 96:
        k(16) = 10;
        break;
      default:
        break;
    }
    k(20) = 0;
  } else {
    // Statistics over a period: the period ends its length after the
    // forecast time. Both count in the forecast time's unit, or in the
    // length's where only that one holds both (a period of 30 minutes after
    // 6 hours: 360 to 390 minutes).
    std::int32_t unit = p(8);
    std::optional<long long> start = p(9);
    std::optional<long long> length = convert_length(p(j + 3), p(j + 2), unit);
    if (!length) {
      unit = p(j + 2);
      start = convert_length(p(9), p(8), unit);
      length = p(j + 3);
    }
    const auto fits = [](long long v) {
      return v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
    };
    if (!start || !fits(*start) || !fits(*start + *length)) {
      io.log.write(FreeLine("makepds: GRIB2 time range of").i32(p(j + 3)).text("in unit").i32(p(j + 2)).text(
          "not expressible in unit").i32(p(8)));
      return kPdsBadTimeRange;
    }
    k(13) = grib1_time_unit(unit);
    k(14) = static_cast<std::int32_t>(*start);
    k(15) = static_cast<std::int32_t>(*start + *length);
    switch (p(j)) {
      case 0:
        k(16) = 3;
        break;
      case 1:
        k(16) = 4;
        break;
      case 2:
      case 3:
      case 255:
        k(16) = 2;
        break;
      case 4:
        k(16) = 5;
        break;
      default:
        k(16) = 0;
        break;
    }
    k(20) = p(j - 1);
  }

  k(17) = 0;
  k(18) = 2;
  k(21) = year % 100 == 0 ? year / 100 : year / 100 + 1;
  k(22) = word(drtval, 3);
  k(23) = word(ident, 2);
  return kPdsOk;
}

MakePdsEnsStatus MAKEPDSENS(std::int32_t pdtnum, std::span<const std::int32_t> pdtval, std::array<std::int32_t, 100>& kpds,
               std::array<std::int32_t, 5>& kens, std::array<std::int32_t, 2>& kprob, std::array<float, 2>& xprob,
               std::array<std::int32_t, 16>& kclust, std::array<std::int32_t, 80>& kmembr, RecordSink& con) {
  kpds[22] = 2;
  kens.fill(0);
  kprob.fill(0);
  xprob.fill(0.0f);
  kclust.fill(0);
  kmembr.fill(0);
  const auto p = [&pdtval](int i) { return word(pdtval, i); };

  switch (pdtnum) {
    case 1:
    case 11:
      kens[0] = 1;
      kens[3] = 1;
      kens[4] = 255;
      switch (p(16)) {
        case 0:
          kens[1] = 1;
          kens[2] = 1;
          break;
        case 1:
          kens[1] = 1;
          kens[2] = 2;
          break;
        case 2:
          kens[1] = 2;
          kens[2] = p(17);
          break;
        case 3:
          kens[1] = 3;
          kens[2] = p(17);
          break;
        default:
          break;
      }
      return kEnsOk;
    case 2:
    case 12:
      kens[0] = 1;
      kens[1] = 5;
      kens[2] = 0;
      kens[4] = 0;
      switch (p(16)) {
        case 0:
          kens[3] = 1;
          break;
        case 1:
          kens[3] = 2;
          break;
        case 2:
          kens[3] = 11;
          break;
        case 3:
          kens[3] = 12;
          break;
        default:
          kens[3] = 0;
          break;
      }
      kclust[0] = p(17);
      return kEnsOk;
    case 5:
    case 9: {
      kens[0] = 1;
      kens[1] = 5;
      kens[2] = 0;
      kens[3] = 0;
      kens[4] = 255;
      kprob[0] = kpds[4];
      kpds[4] = 191;
      kprob[1] = p(18) + 1;
      kclust[0] = p(17);
      // The limits, where given.
      if (!missing_scale(p(19)) && !missing_scaled_value(p(20))) xprob[0] = static_cast<float>(unscale(p(20), p(19)));
      if (!missing_scale(p(21)) && !missing_scaled_value(p(22))) xprob[1] = static_cast<float>(unscale(p(22), p(21)));
      return kEnsOk;
    }
    default:
      con.write(FreeLine("makepdsens: Don:t know GRIB2 PDT 4.").i32(pdtnum));
      return kEnsUnknownTemplate;
  }
}

}  // namespace ingest
