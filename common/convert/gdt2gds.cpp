#include "convert/gdt2gds.hpp"

#include <cmath>
#include <numbers>
#include <cstddef>
#include <cstdlib>
#include <vector>

#include "console/format.hpp"
#include "convert/predefined_grids.hpp"
#include "grib1/decoded_field.hpp"

namespace ingest {

namespace {

constexpr int kHighestGrid = 254;
constexpr std::int32_t kTrueLatitude60 = 60000000;  // millionths of a degree
constexpr std::int32_t kRightAngle = 90000000;

// Template values needed by each known template (highest word read).
int template_words(std::int32_t gdtnum) {
  switch (gdtnum) {
    case 0:
    case 40:
      return 19;
    case 10:
      return 19;
    case 20:
      return 18;
    case 30:
      return 22;
    default:
      return 0;
  }
}

// Angles in millionths of a degree and lengths in millimetres become
// thousandths of a degree and metres, truncating toward zero.
constexpr std::int32_t milli(std::int32_t v) { return v / 1000; }

// Resolution and component flags from the template's flag word and shape of
// the earth.
std::int32_t resolution_flags(std::int32_t shape, std::int32_t fl) {
  std::int32_t flags = 0;
  if (shape == 2) flags += 64;
  if ((fl & 32) != 0 || (fl & 16) != 0) flags += 128;
  if ((fl & 8) != 0) flags += 8;
  return flags;
}

// Longitudes of a predefined description made non-negative, by type.
void normalise_longitudes(W72Gds& a) {
  auto fix = [&a](int k) {
    std::int32_t& v = a[static_cast<std::size_t>(k - 1)];
    if (v < 0) v += 360000;
  };
  switch (a[2]) {
    case 0:
    case 1:
    case 4:
      fix(7);
      fix(10);
      break;
    case 3:
      fix(7);
      fix(9);
      fix(18);
      break;
    case 5:
      fix(7);
      fix(9);
      break;
    default:
      break;
  }
}

// The southern-pole words of a Lambert grid that is not bipolar carry no
// geometry; centres code them as they like (NCEP: 0, 0), so they are left out
// of the comparison on both sides.
void clear_unused_pole(W72Gds& g, const std::array<std::int32_t, 100>& kgds) {
  constexpr std::int32_t kBipolar = 64;
  if (kgds[0] != 3 || (kgds[9] & kBipolar) != 0) return;
  g[16] = 0;
  g[17] = 0;
}

// Words of the converted description the predefined table does not carry.
void clear_uncompared(W72Gds& b) {
  auto zero = [&b](int from, int to) {
    for (int k = from; k <= to; ++k) b[static_cast<std::size_t>(k - 1)] = 0;
  };
  switch (b[2]) {
    case 3:
      zero(14, 14);
      break;
    case 1:
      zero(15, 18);
      break;
    case 5:
      zero(14, 18);
      break;
    default:
      break;
  }
}

}  // namespace

namespace {

// The predefined descriptions with their longitudes made non-negative, in
// the order of the search (highest grid number first), made once.
struct NormalisedGrid {
  std::int32_t number;
  W72Gds words;
};

const std::vector<NormalisedGrid>& normalised_predefined_grids() {
  static const std::vector<NormalisedGrid> grids = [] {
    std::vector<NormalisedGrid> out;
    for (int n = kHighestGrid; n >= 1; --n) {
      W72Gds a{};
      if (W3FI71(n, a) != kGridDefined) continue;
      normalise_longitudes(a);
      out.push_back({n, a});
    }
    return out;
  }();
  return grids;
}

}  // namespace

std::int32_t find_predefined_grid(const std::array<std::int32_t, 100>& kgds) {
  W72Gds b{};
  r63w72_grid(kgds, b);
  clear_uncompared(b);
  clear_unused_pole(b, kgds);
  for (const NormalisedGrid& grid : normalised_predefined_grids()) {
    W72Gds a = grid.words;
    clear_unused_pole(a, kgds);
    if (a == b) return grid.number;
  }
  return 255;
}

Gdt2GdsStatus GDT2GDS(const GridHeader& gridhdr, std::span<const std::int32_t> gdtval, std::span<const std::int32_t> rowlist,
            std::array<std::int32_t, 100>& kgds, std::int32_t& gridnum, RecordSink& log) {
  // Words 1 to 99: a field's description never keeps words of the field
  // before it (the row lengths of a thinned grid from word 22 on among them).
  // Word 100 is the caller's.
  auto clear = [&kgds] {
    for (int i = 0; i < 99; ++i) kgds[static_cast<std::size_t>(i)] = 0;
  };
  const std::int32_t gdtnum = gridhdr[4];
  const int needed = template_words(gdtnum);
  if (needed == 0) {
    log.write(FreeLine("gdt2gds: Unrecognized GRIB2 GDT = 3.").i32(gdtnum));
    clear();
    return kGdsUnknownTemplate;
  }
  if (gdtval.size() < static_cast<std::size_t>(needed)) {
    log.write(FreeLine("gdt2gds: GRIB2 GDT 3.").i32(gdtnum).text("has too few values:").i32(
        static_cast<long long>(gdtval.size())));
    clear();
    return kGdsShortTemplate;
  }
  const auto t = [&gdtval](int word) { return gdtval[static_cast<std::size_t>(word - 1)]; };
  const auto g = [&kgds](int word) -> std::int32_t& { return kgds[static_cast<std::size_t>(word - 1)]; };

  clear();
  switch (gdtnum) {
    case 0:
    case 40:
      g(1) = gdtnum == 0 ? 0 : 4;
      g(2) = t(8);
      g(3) = t(9);
      g(4) = milli(t(12));
      g(5) = milli(t(13));
      g(6) = resolution_flags(t(1), t(14));
      g(7) = milli(t(15));
      g(8) = milli(t(16));
      g(9) = milli(t(17));
      g(10) = gdtnum == 0 ? milli(t(18)) : t(18);
      g(11) = t(19);
      break;
    case 10:
      g(1) = 1;
      g(2) = t(8);
      g(3) = t(9);
      g(4) = milli(t(10));
      g(5) = milli(t(11));
      g(6) = resolution_flags(t(1), t(12));
      g(7) = milli(t(14));
      g(8) = milli(t(15));
      g(9) = milli(t(13));
      g(10) = 0;
      g(11) = t(16);
      g(12) = milli(t(18));
      g(13) = milli(t(19));
      break;
    case 20:
    case 30:
      g(1) = gdtnum == 20 ? 5 : 3;
      g(2) = t(8);
      g(3) = t(9);
      g(4) = milli(t(10));
      g(5) = milli(t(11));
      g(6) = resolution_flags(t(1), t(12));
      g(7) = milli(t(14));
      g(8) = milli(t(15));
      g(9) = milli(t(16));
      g(10) = t(17);
      g(11) = t(18);
      if (gdtnum == 30) {
        g(12) = milli(t(19));
        g(13) = milli(t(20));
        g(14) = milli(t(21));
        g(15) = milli(t(22));
      } else if (t(13) < -kRightAngle || t(13) > kRightAngle) {
        log.write(FreeLine("gdt2gds: polar stereographic latitude of true scale out of range:").i32(t(13)));
        clear();
        return kGdsBadTrueLatitude;
      } else if (std::abs(t(13)) != kTrueLatitude60) {
        // KGDS describes grids true at 60: the same grid, its lengths scaled.
        const double rad = std::numbers::pi / 180.0;
        const double scale = (1.0 + std::sin(60.0 * rad)) / (1.0 + std::sin(std::fabs(t(13) * 1e-6) * rad));
        g(8) = static_cast<std::int32_t>(std::llround(t(15) * scale / 1000.0));
        g(9) = static_cast<std::int32_t>(std::llround(t(16) * scale / 1000.0));
        log.write(FreeLine("gdt2gds: polar stereographic grid true at").real(static_cast<float>(t(13) * 1e-6))
                      .text("carried as true at 60 with grid lengths")
                      .i32(g(8))
                      .i32(g(9)));
      }
      break;
    default:
      break;
  }
  g(20) = kNoRowList;

  // A thinned grid, latitude/longitude or Gaussian, as a GRIB1 description
  // gives it: the missing dimension and its increment as 65535, the point
  // count and the row lengths.
  const bool gaussian = gdtnum == 40;
  const bool thinned = (gdtnum == 0 || gaussian) && !rowlist.empty();
  if (thinned) {
    const bool list_fits = rowlist.size() <= static_cast<std::size_t>(kMaxThinnedRows);
    if (!list_fits) {
      log.write(FreeLine("gdt2gds: points-per-row list too long:").i32(static_cast<long long>(rowlist.size())));
      // A thinned Gaussian grid is refused by its description alone (its
      // words 8 and 9 differ), which needs no row lengths; a thinned
      // latitude/longitude grid is built from them.
      if (!gaussian) {
        clear();
        return kGdsTooManyRows;
      }
    }
    if (t(8) == -1) {
      g(2) = kMissing16;
      g(9) = kMissing16;
    }
    if (t(9) == -1) {
      g(3) = kMissing16;
      if (!gaussian) g(10) = kMissing16;  // a Gaussian grid's word 10 is N
    }
    g(19) = 0;
    g(21) = gridhdr[1];
    if (list_fits) {
      g(20) = kRowListOctet;
      for (std::size_t r = 0; r < rowlist.size(); ++r) kgds[21 + r] = rowlist[r];
    }
  } else if (t(8) == -1 || t(9) == -1) {
    // A regular grid needs both dimensions; a missing one would become a
    // negative size downstream.
    log.write(FreeLine("gdt2gds: grid size missing in GRIB2 GDT 3.").i32(gdtnum));
    clear();
    return kGdsNoSize;
  }

  gridnum = find_predefined_grid(kgds);
  return kGdsOk;
}

}  // namespace ingest
