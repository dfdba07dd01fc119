#include "composite.hpp"

#include <algorithm>
#include <array>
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

}  // namespace

int thinned_row_points(int j, int nx, int iflag) {
  const float d = 90.0f / static_cast<float>(nx - 1);
  const float w = 90.0f / d;
  const float phi = iflag < 0 ? 90.0f - static_cast<float>(j) * d : static_cast<float>(j) * d;
  const int n = static_cast<int>(std::cos(phi * kDegreesToRadians) * w + 2.0f);
  return std::clamp(n, 1, nx);
}

namespace {

// How a row of n thinned values expands to nx points (1 < n < nx): for
// each inner point i = 1..nx-2, the fraction of the way from value `left`
// to value `right`. Positions advance by repeated addition, one interval on
// whenever their whole part changes; the right end never goes past the
// row's last value.
struct RowPlan {
  std::vector<float> fraction;
  std::vector<std::int32_t> left, right;
};

RowPlan row_plan(int n, int nx) {
  RowPlan plan;
  const auto inner = static_cast<std::size_t>(nx - 2);
  plan.fraction.reserve(inner);
  plan.left.reserve(inner);
  plan.right.reserve(inner);
  const float step = static_cast<float>(n - 1) / static_cast<float>(nx - 1);
  float pos = 1.0f + step;
  int whole = static_cast<int>(pos);
  std::int32_t left = 0, right = 1;
  for (int i = 1; i < nx - 1; ++i) {
    plan.fraction.push_back(pos - static_cast<float>(static_cast<int>(pos)));
    plan.left.push_back(left);
    plan.right.push_back(right);
    pos += step;
    if (static_cast<int>(pos) != whole) {
      whole = static_cast<int>(pos);
      left = right;
      if (right + 1 < n) ++right;
    }
  }
  return plan;
}

// The row lengths and row plans of thinned rows of nx points, rows counted
// from the pole when iflag < 0: the same few grids come again and again, so
// each thread keeps those of the last northern and the last southern one.
struct ThinnedRows {
  int nx = 0;
  bool from_pole = false;
  std::vector<int> lengths;
  std::vector<RowPlan> plans;  // by row; empty for rows copied or filled
};

const ThinnedRows& thinned_rows(int rows, int nx, int iflag) {
  thread_local std::array<ThinnedRows, 2> by_order;
  ThinnedRows& kept = by_order[iflag < 0 ? 1 : 0];
  if (kept.nx != nx || kept.from_pole != (iflag < 0)) {
    kept.nx = nx;
    kept.from_pole = iflag < 0;
    kept.lengths.clear();
    kept.plans.clear();
  }
  for (int j = static_cast<int>(kept.lengths.size()); j < rows; ++j) {
    const int n = thinned_row_points(j, nx, iflag);
    kept.lengths.push_back(n);
    kept.plans.push_back(n > 1 && n < nx ? row_plan(n, nx) : RowPlan{});
  }
  return kept;
}

}  // namespace

ThicknStatus THICKN(std::span<const float> a, std::span<float> b, int nx, int ny, int iflag) {
  if (nx < 2 || ny < 1) return ThicknStatus::Expanded;
  const int rows = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(ny), b.size() / static_cast<std::size_t>(nx)));
  const ThinnedRows& plan = thinned_rows(rows, nx, iflag);
  std::size_t used = 0;
  for (int j = 0; j < rows; ++j) {
    const int n = plan.lengths[static_cast<std::size_t>(j)];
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
    const RowPlan& row = plan.plans[static_cast<std::size_t>(j)];
    const float* const values = in.data();
    float* const inner = out.data() + 1;
    for (std::size_t i = 0; i < row.fraction.size(); ++i) {
      const float left = values[row.left[i]], right = values[row.right[i]];
      inner[i] = left + row.fraction[i] * (right - left);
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

namespace {

// Whole numbers below 2**22 in size: sums of two of them are exact in single
// precision, so a target made of them is its own rounding.
bool small_whole(float v) { return std::fabs(v) < 4194304.0f && v == std::trunc(v); }

}  // namespace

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
  // The column of each point of a row, and the column that repeats the
  // first meridian, are the same on every row.
  std::vector<float> unwrapped(static_cast<std::size_t>(std::max(nxi, 0)));
  std::vector<float> cols(unwrapped.size());
  bool whole_columns = small_whole(nxc) && nxi < 4194304;
  bool consecutive = true;  // columns 1..nxi land on one run of columns
  std::size_t meridian = unwrapped.size();  // the point on column 1 (none: the size)
  for (int i = 1; i <= nxi; ++i) {
    const float u = static_cast<float>(i) + xoff;
    const float col = u < 1.0f ? u + nxc - 1.0f : u;
    if (u == 1.0f) meridian = static_cast<std::size_t>(i - 1);
    unwrapped[static_cast<std::size_t>(i - 1)] = u;
    cols[static_cast<std::size_t>(i - 1)] = col;
    whole_columns = whole_columns && small_whole(u) && small_whole(col);
    if (i > 1 && col != cols[static_cast<std::size_t>(i - 2)] + 1.0f) consecutive = false;
  }
  std::size_t k = 0;
  for (int j = 1; j <= nyi; ++j) {
    const float row = static_cast<float>(j) + yoff;
    const float row_base = (row - 1.0f) * nxc;
    if (whole_columns && small_whole(row_base)) {
      // Every target is a whole number: the point itself. A row whose
      // points land side by side within the composite is copied at once;
      // the first meridian's second place lies outside that run.
      const std::int64_t base = static_cast<std::int64_t>(row_base);
      const std::size_t n = std::min(static_cast<std::size_t>(nxi), a.size() - std::min(k, a.size()));
      if (nxi > 0 && consecutive && n == static_cast<std::size_t>(nxi)) {
        const std::int64_t first = base + static_cast<std::int64_t>(cols[0]);
        const std::int64_t last = first + nxi - 1;
        const bool repeats = round_globe && meridian < unwrapped.size();
        const std::int64_t again = base + static_cast<std::int64_t>(nxc);
        if (first >= 1 && last <= points && !(repeats && again >= first && again <= last)) {
          std::copy_n(a.begin() + static_cast<std::ptrdiff_t>(k), n, cells + (first - 1));
          if (repeats && again >= 1 && again <= points) cells[again - 1] = a[k + meridian];
          k += n;
          continue;
        }
      }
      for (std::size_t i = 0; i < static_cast<std::size_t>(nxi) && k < a.size(); ++i, ++k) {
        const std::int64_t p = base + static_cast<std::int64_t>(cols[i]);
        if (p >= 1 && p <= points) cells[p - 1] = a[k];
        if (round_globe && unwrapped[i] == 1.0f) {
          const std::int64_t q = base + static_cast<std::int64_t>(nxc);
          if (q >= 1 && q <= points) cells[q - 1] = a[k];
        }
      }
      continue;
    }
    for (int i = 1; i <= nxi && k < a.size(); ++i, ++k) {
      const float u = unwrapped[static_cast<std::size_t>(i - 1)];
      store(cols[static_cast<std::size_t>(i - 1)] + row_base, a[k]);
      // Elsewhere the last column lies at another longitude, where another
      // octant's values belong.
      if (round_globe && std::fabs(u - 1.0f) < 0.01f) store(u + row_base + nxc - 1.0f, a[k]);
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
