#include "composite.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <stdexcept>

#include "console/format.hpp"
#include "console/stop.hpp"
#include "platform/paths.hpp"

namespace ingest {

namespace {

constexpr float kDegreesToRadians = 0.01745328f;

// Index of a letter I..P, or -1.
int letter_index(char letter) { return letter >= 'I' && letter <= 'P' ? letter - 'I' : -1; }

// A longitude in millidegrees east of 180000 given as its western equivalent.
std::int32_t reduce_longitude(std::int32_t v) { return v > 180000 ? v - 360000 : v; }

}  // namespace

int thinned_row_points(int j, int nx, int iflag) {
  const float d = 90.0f / static_cast<float>(nx - 1);
  const float w = 90.0f / d;
  const float phi = iflag < 0 ? 90.0f - static_cast<float>(j) * d : static_cast<float>(j) * d;
  const int n = static_cast<int>(std::cos(phi * kDegreesToRadians) * w + 2.0f);
  return std::clamp(n, 1, nx);
}

namespace {

// The row lengths of thinned rows of nx points, rows counted from the pole
// when iflag < 0: the same few grids come again and again, so each thread
// keeps the lengths of the last one.
const std::vector<int>& thinned_row_lengths(int rows, int nx, int iflag) {
  struct Kept {
    int nx = 0;
    bool from_pole = false;
    std::vector<int> lengths;
  };
  thread_local Kept kept;
  if (kept.nx != nx || kept.from_pole != (iflag < 0)) {
    kept.nx = nx;
    kept.from_pole = iflag < 0;
    kept.lengths.clear();
  }
  for (int j = static_cast<int>(kept.lengths.size()); j < rows; ++j) kept.lengths.push_back(thinned_row_points(j, nx, iflag));
  return kept.lengths;
}

}  // namespace

ThicknStatus THICKN(std::span<const float> a, std::span<float> b, int nx, int ny, int iflag) {
  if (nx < 2 || ny < 1) return ThicknStatus::Expanded;
  const int rows = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(ny), b.size() / static_cast<std::size_t>(nx)));
  const std::vector<int>& lengths = thinned_row_lengths(rows, nx, iflag);
  std::size_t used = 0;
  for (int j = 0; j < rows; ++j) {
    const int n = lengths[static_cast<std::size_t>(j)];
    if (used + static_cast<std::size_t>(n) > a.size()) return ThicknStatus::OutOfValues;
    const std::span<const float> in = a.subspan(used, static_cast<std::size_t>(n));
    used += static_cast<std::size_t>(n);
    const std::span<float> out = b.subspan(static_cast<std::size_t>(j) * static_cast<std::size_t>(nx),
                                           static_cast<std::size_t>(nx));
    out[0] = in[0];
    out[static_cast<std::size_t>(nx - 1)] = in[static_cast<std::size_t>(n - 1)];
    if (n == nx) {
      std::copy(in.begin() + 1, in.end() - 1, out.begin() + 1);
      continue;
    }
    if (n == 1) {
      std::fill(out.begin(), out.end(), in[0]);
      continue;
    }
    // Positions advance by repeated addition, one interval on whenever their
    // whole part changes; the right end never goes past the row's last value.
    const float step = static_cast<float>(n - 1) / static_cast<float>(nx - 1);
    float pos = 1.0f + step;
    int whole = static_cast<int>(pos);
    std::size_t right_index = 1;
    float left = in[0], right = in[1];
    for (int i = 1; i < nx - 1; ++i) {
      out[static_cast<std::size_t>(i)] = left + (pos - static_cast<float>(static_cast<int>(pos))) * (right - left);
      pos += step;
      if (static_cast<int>(pos) != whole) {
        whole = static_cast<int>(pos);
        left = right;
        if (right_index + 1 < in.size()) right = in[++right_index];
      }
    }
  }
  return ThicknStatus::Expanded;
}

void THICKN(std::span<const float> a, std::span<float> b, int nx, int ny, int iflag, Io io) {
  if (THICKN(a, b, nx, ny, iflag) == ThicknStatus::Expanded) return;
  const FreeLine line("     ERROR EXPANDING GRID DATA");
  io.con.write(line);
  io.log.write(line);
  throw ProgramStop{std::nullopt, exit_status::kFatalStop};
}

OctantComposite::OctantComposite(int nxc, int nyc, float nxc_real)
    : nxc_(nxc), nyc_(nyc), nxc_real_(nxc_real), storage_(static_cast<std::size_t>(kSegmentPoints) * kSegments, 0.0f) {
  if (nxc < 1 || nyc < 1 || points() > static_cast<std::int64_t>(kSegmentPoints) * kSegments)
    throw std::invalid_argument("composite larger than its three segments");
}

// Point p lies in segment (p-1)/16000 + 1 at index p - 16000*(s-1); the
// segments follow one another, so that is element p-1 of the storage.
float& OctantComposite::at(std::int64_t p) {
  if (p < 1 || p > static_cast<std::int64_t>(storage_.size())) throw std::out_of_range("composite point");
  return storage_[static_cast<std::size_t>(p - 1)];
}

float OctantComposite::at(std::int64_t p) const { return const_cast<OctantComposite*>(this)->at(p); }

std::span<float> OctantComposite::segment(int s) {
  if (s < 1 || s > kSegments) throw std::out_of_range("composite segment");
  return std::span<float>(storage_).subspan(static_cast<std::size_t>(s - 1) * kSegmentPoints, kSegmentPoints);
}

std::span<const float> OctantComposite::segment(int s) const { return const_cast<OctantComposite*>(this)->segment(s); }

void OctantComposite::fill(float value) { std::fill(storage_.begin(), storage_.end(), value); }

void G2P_STUF(std::span<const float> a, int nxi, int nyi, OctantComposite& composite, float xoff, float yoff) {
  const float nxc = composite.nxc_real();
  const bool round_globe = composite.round_globe();
  const std::int64_t points = composite.points();
  float* const cells = &composite.at(1);  // points 1..points() lie in order
  // The target rounded half away from zero, as lround gives it (the fraction
  // of a float is exact); targets far off the composite are dropped first.
  auto store = [cells, points](float target, float value) {
    if (!(std::fabs(target) < 1.0e9f)) return;
    const std::int64_t toward_zero = static_cast<std::int64_t>(target);
    const float fraction = target - static_cast<float>(toward_zero);
    const std::int64_t p = toward_zero + (std::fabs(fraction) >= 0.5f ? (target < 0.0f ? -1 : 1) : 0);
    if (p >= 1 && p <= points) cells[p - 1] = value;
  };
  std::size_t k = 0;
  for (int j = 1; j <= nyi; ++j) {
    const float row = static_cast<float>(j) + yoff;
    const float row_base = (row - 1.0f) * nxc;
    for (int i = 1; i <= nxi && k < a.size(); ++i, ++k) {
      const float unwrapped = static_cast<float>(i) + xoff;
      const float col = unwrapped < 1.0f ? unwrapped + nxc - 1.0f : unwrapped;
      store(col + row_base, a[k]);
      // Elsewhere the last column lies at another longitude, where another
      // octant's values belong.
      if (round_globe && std::fabs(unwrapped - 1.0f) < 0.01f) store(unwrapped + row_base + nxc - 1.0f, a[k]);
    }
  }
}

void keep_octant_grid_words(KeptGridWords& kept, char letter, std::span<const std::int32_t, 100> kgds) {
  const int index = letter_index(letter);
  if (index < 0) return;
  auto& w = kept[static_cast<std::size_t>(index)].words;
  w = {kgds[3], reduce_longitude(kgds[4]), kgds[5], kgds[6], reduce_longitude(kgds[7]), kgds[10]};
  if (letter == 'K' || letter == 'O') w[1] = -210000;
}

bool composite_grid_description(std::string_view sector_letters, const KeptGridWords& kept, int nxc, int nyc,
                                std::array<std::int32_t, 100>& kgds, RecordSink& log) {
  const std::string_view s = trim_right(sector_letters);
  const char f = s.empty() ? ' ' : s[0];
  auto at = [&s](size_t i) { return i < s.size() ? s[i] : ' '; };
  auto pick = [f](std::string_view from, std::string_view to) {
    size_t i = from.find(f);
    return i == std::string_view::npos ? ' ' : to[i];
  };
  // Source octant of composite words 4, 5, 6, 7, 8 and 11.
  std::array<char, 6> src{};
  bool matched = false;
  auto use = [&](char w4, char w5, char w6, char w7, char w8, char w11) {
    src = {w4, w5, w6, w7, w8, w11};
    matched = true;
  };
  auto pair_in = [&](char second, std::initializer_list<std::string_view> pairs) {
    for (std::string_view p : pairs)
      if (p[0] == f && p[1] == second) return true;
    return false;
  };

  switch (s.size()) {
    case 8:
      if (f == 'O') use('O', 'O', 'J', 'J', 'O', 'O');
      else if (f == 'P') use('P', 'P', 'K', 'K', 'P', 'P');
      else if (f == 'M') use('M', 'M', 'L', 'L', 'M', 'M');
      else if (f == 'N') use('N', 'N', 'I', 'I', 'N', 'N');
      break;
    case 6:
      if (f == 'O') use('I', 'O', 'O', 'O', 'I', 'I');
      else if (f == 'P') use('J', 'P', 'P', 'P', 'J', 'J');
      else if (f == 'M') use('K', 'M', 'M', 'M', 'K', 'K');
      else if (f == 'N') use('L', 'N', 'N', 'N', 'L', 'L');
      break;
    case 4: {
      const char fourth = at(3);
      if (pair_in(fourth, {"IL", "JI", "KJ", "LK"}) || pair_in(fourth, {"MP", "NM", "ON", "PO"})) {
        use(fourth, f, f, f, fourth, fourth);
      } else if (pair_in(fourth, {"MJ", "NK", "OL", "PI"})) {
        const char x = pick("MNOP", "NOPM"), y = pick("MNOP", "IJKL");
        use(x, y, y, y, x, x);
      }
      break;
    }
    case 3: {
      const char third = at(2);
      if (pair_in(third, {"IK", "JL", "KI", "LJ"}) || pair_in(third, {"MO", "NP", "OM", "PN"}))
        use(third, f, f, f, third, third);
      break;
    }
    case 2: {
      const char second = at(1);
      if (pair_in(second, {"IJ", "JK", "KL", "LI"}) || pair_in(second, {"MN", "NO", "OP", "PM"}))
        use(second, f, f, f, second, second);
      else if (pair_in(second, {"MI", "NJ", "OK", "PL"}))
        use(f, second, second, second, f, f);
      break;
    }
    case 1:
      if (letter_index(f) >= 0) {
        log.write(FreeLine("OCTANTLNGTH"));
        if (f == 'P') log.write(FreeLine("\"P\"").text(" OCTANT"));
        use(f, f, f, f, f, f);
      }
      break;
    default:
      break;
  }

  if (matched) {
    constexpr int kWords[] = {4, 5, 6, 7, 8, 11};
    for (size_t k = 0; k < src.size(); ++k)
      kgds[static_cast<size_t>(kWords[k] - 1)] = kept[static_cast<size_t>(letter_index(src[k]))].words[k];
  }
  kgds[0] = 0;
  kgds[1] = nxc;
  kgds[2] = nyc;
  kgds[8] = 1250;
  kgds[9] = 1250;
  kgds[99] = 2;
  kgds[4] = reduce_longitude(kgds[4]);
  kgds[7] = reduce_longitude(kgds[7]);
  log.write(FreeLine("GDS(5) = ").i32(kgds[4]));
  log.write(FreeLine("GDS(8) = ").i32(kgds[7]));
  FreeLine all("GDS = ");
  for (std::int32_t w : kgds) all.i32(w);
  log.write(all);
  return matched;
}

}  // namespace ingest
