// FI636: second-order packing of grid-point values.
//
// The section holds P1 first-order values of B1 bits (from octet N1), one
// width octet per first-order value (or a single width for all when the
// widths are constant, octet 22), an optional secondary bit map right after
// the widths, and the second-order values (from octet N2), one per point with
// a value. A group is a run of points with a value sharing one first-order
// value and one width; the secondary bit map marks with a 1 the point (among
// those with a value) where each group starts. Without it the groups are the
// rows of the grid (its columns when the j direction is consecutive), one
// first-order value and width per row in grid order, also for rows that have
// no value. A value is ((FO + SO) * 2^E + R) * 10^-D.
//
// Everything is checked before DATA is written; nothing carries over from one
// field to the next.

#include <cmath>
#include <vector>

#include "console/format.hpp"
#include "grib1/grib1_sections.hpp"
#include "grib1/w3fi63_steps.hpp"

namespace ingest {

namespace {

constexpr int kSecondaryMap = 32;
constexpr int kDifferentWidths = 16;
constexpr int kConsecutiveJ = 32;  // scanning mode: adjacent points run in j

// The rows (or columns) of the grid as runs of grid positions: row r covers
// positions starts[r] to starts[r+1]-1.
bool grid_lines(const DecodedField& f, std::size_t npoints, std::vector<std::size_t>& starts, RecordSink& con,
                Kret& kret) {
  starts.clear();
  const std::int64_t ni = f.kgds(2);
  const std::int64_t nj = f.kgds(3);
  if ((f.kpds(4) & 128) == 0) {
    kret = Kret::BadStructure;
    return false;
  }
  if (ni == kMissing16) {
    // Thinned grid: the row lengths of the grid description.
    if (f.kgds(20) == 255) {
      con.write(FreeLine().text("CANNOT BE USED HERE"));
      con.write(FreeLine().text(" NOT PROCESSED - NOT PROCESSED - NOT PROCESSED"));
      kret = Kret::PackingNotSupported;
      return false;
    }
    if (nj < 0 || nj > 79) {
      kret = Kret::BadStructure;
      return false;
    }
    std::size_t pos = 0;
    for (int r = 0; r < nj; ++r) {
      starts.push_back(pos);
      pos += static_cast<std::size_t>(std::max(0, f.kgds(22 + r)));
    }
    starts.push_back(pos);
  } else {
    if (ni <= 0 || nj <= 0 || nj == kMissing16) {
      kret = Kret::BadStructure;
      return false;
    }
    const bool columns = (f.kgds(11) & kConsecutiveJ) != 0;
    const auto lines = static_cast<std::size_t>(columns ? ni : nj);
    const auto length = static_cast<std::size_t>(columns ? nj : ni);
    starts.reserve(lines + 1);
    for (std::size_t r = 0; r <= lines; ++r) starts.push_back(r * length);
  }
  if (starts.back() != npoints) {
    kret = Kret::BadStructure;
    return false;
  }
  return true;
}

}  // namespace

Kret FI636(const BitSpan& msg, DecodedField& f, RecordSink& con) {
  const Grib1Section bds = sections_from_kptr(msg, f).bds;
  const auto npoints = static_cast<std::size_t>(f.kptr(10));
  const std::uint8_t* kbms = f.kbms().data();
  float* data = f.data().data();

  // Descriptors. All reads are bounded by the section itself.
  const auto first_byte = static_cast<std::size_t>(bds.start >> 3);
  const BitSpan sec(msg.bytes().subspan(first_byte, bds.length));
  auto at = [](std::uint32_t octet) { return 8u * (static_cast<std::uint64_t>(octet) - 1u); };
  const int e = bds.signed_octets(5, 2);
  const double reference = bds.ibm(7);
  const double binary = std::ldexp(1.0, e);
  const double decimal = std::pow(10.0, -static_cast<double>(f.kpds(22)));
  const auto b1 = static_cast<unsigned>(bds.octets(11));
  const std::uint32_t n1 = bds.octets(12, 2);
  const int ext = static_cast<int>(bds.octets(14));
  const std::uint32_t n2 = bds.octets(15, 2);
  const std::uint32_t p1 = bds.octets(17, 2);
  const bool different = (ext & kDifferentWidths) != 0;
  const bool secondary = (ext & kSecondaryMap) != 0;
  const std::uint32_t nwidths = different ? p1 : 1;
  const std::uint64_t width_pos = at(22);
  const std::uint64_t map_pos = at(22 + nwidths);
  if (n1 < 1 || n2 < 1 || b1 > 32) return Kret::BadStructure;
  const std::uint64_t fo_pos = at(n1);
  std::uint64_t so_pos = at(n2);

  std::vector<std::uint8_t> widths(nwidths);
  for (std::uint32_t g = 0; g < nwidths; ++g) {
    std::uint32_t w = 0;
    if (!sec.gbyte(width_pos + 8u * g, 8, w) || w > 32) return Kret::BadStructure;
    widths[g] = static_cast<std::uint8_t>(w);
  }
  std::vector<std::uint32_t> first_order(p1);
  if (!sec.gbytes(fo_pos, b1, 0, first_order)) return Kret::BadStructure;

  // The group of every point with a value: from the secondary bit map, or
  // the grid's rows.
  std::vector<std::uint32_t> group(npoints, 0);
  if (secondary) {
    std::int64_t g = -1;
    std::uint64_t j = 0;
    for (std::size_t i = 0; i < npoints; ++i) {
      if (!kbms[i]) continue;
      std::uint32_t starts_group = 0;
      if (!sec.gbyte(map_pos + j++, 1, starts_group)) return Kret::BadStructure;
      if (starts_group) ++g;
      if (g < 0 || g >= static_cast<std::int64_t>(p1)) return Kret::BadStructure;
      group[i] = static_cast<std::uint32_t>(g);
    }
  } else {
    std::vector<std::size_t> starts;
    Kret kret = Kret::Ok;
    if (!grid_lines(f, npoints, starts, con, kret)) return kret;
    const std::size_t lines = starts.size() - 1;
    if (lines > p1) return Kret::BadStructure;
    for (std::size_t r = 0; r < lines; ++r)
      for (std::size_t i = starts[r]; i < starts[r + 1]; ++i) group[i] = static_cast<std::uint32_t>(r);
  }

  // The second-order values must all lie in the section.
  std::uint64_t so_bits = 0;
  for (std::size_t i = 0; i < npoints; ++i)
    if (kbms[i]) so_bits += widths[different ? group[i] : 0];
  if (so_bits != 0 && !sec.holds(so_pos, 1, so_bits, 1)) return Kret::BadStructure;

  // The values, one console line a point. A point without a value shows
  // the first-order value, second-order value and width last taken. The width
  // pointer shown is the bit position in the buffer just past the group's
  // width octet.
  const std::uint64_t width_base = bds.start + width_pos;
  std::uint32_t fo = 0, so = 0;
  unsigned w = 0;
  std::uint64_t width_pointer = width_base;
  for (std::size_t i = 0; i < npoints; ++i) {
    if (!kbms[i]) {
      data[i] = 0.0f;
    } else {
      const std::uint32_t g = group[i];
      const std::uint32_t wi = different ? g : 0;
      w = widths[wi];
      fo = first_order[g];
      so = 0;
      if (w != 0) {
        so = sec.get_or_zero(so_pos, w);
        so_pos += w;
      }
      width_pointer = width_base + 8u * (wi + 1u);
      data[i] = static_cast<float>(((static_cast<double>(fo) + static_cast<double>(so)) * binary + reference) * decimal);
    }
    con.write(FreeLine()
                  .i32(static_cast<long long>(i + 1))
                  .real(data[i])
                  .i32(fo)
                  .i32(so)
                  .i32(static_cast<long long>(width_pointer))
                  .i32(w));
  }
  return Kret::Ok;
}

}  // namespace ingest
