// FI632: the product definition section and its ensemble extension.

#include "console/format.hpp"
#include "grib1/grib1_sections.hpp"
#include "grib1/w3fi63_steps.hpp"

namespace ingest {

namespace {

bool in(int v, int lo, int hi) { return v >= lo && v <= hi; }

// Grid numbers a centre is known to send with a bit map; any other (not 255,
// not a pole-row grid or a WAFS octant) earns the new-grid notice.
bool known_grid(int centre, int grid) {
  switch (centre) {
    case 7:
      return grid == 2 || grid == 3 || grid == 5 || grid == 6 || in(grid, 27, 34) || grid == 50 ||
             in(grid, 70, 77) || grid == 98 || in(grid, 100, 105) || grid == 126 || in(grid, 201, 252);
    case 98: return in(grid, 1, 16);
    case 74: return in(grid, 1, 12) || in(grid, 70, 77);
    case 58: return in(grid, 1, 12);
    default: return true;
  }
}

// The centre's words on the first line of the new-grid notice.
const char* new_grid_words(int centre) {
  switch (centre) {
    case 7: return " NCEP WITHOUT A GRID DESCRIPTION SECTION";
    case 98: return " ECMWF WITHOUT A GRID DESCRIPTION SECTION";
    case 74: return " U.K. MET OFFICE, BRACKNELL WITHOUT A GRID DESCRIPTION SECTION";
    default: return " FNOC WITHOUT A GRID DESCRIPTION SECTION";
  }
}

void new_grid_notice(const DecodedField& f, RecordSink& con) {
  const int centre = f.kpds(1);
  const int grid = f.kpds(3);
  if ((f.kpds(4) & 192) != 192 || grid == 255) return;
  if (in(grid, 21, 26) || in(grid, 37, 44) || in(grid, 61, 64)) return;
  if (known_grid(centre, grid)) return;
  con.write(FreeLine().text(" HAVE ENCOUNTERED A NEW GRID FOR").text(new_grid_words(centre)));
  con.write(FreeLine().text(" PLEASE CONTACT THE MAINTAINERS OF THIS DECODER"));
  con.write(FreeLine().text(" SO THAT THE GRID CAN BE ADDED TO ITS TABLES:"));
  con.write(FreeLine().text(" CENTER").i32(centre).text(" GRID").i32(grid));
}

}  // namespace

void FI632(const BitSpan& msg, DecodedField& f, RecordSink& con) {
  const Grib1Section pds = sections_from_kptr(msg, f).pds;
  const std::uint32_t length = pds.length;
  auto o = [&](std::uint32_t n) { return static_cast<std::int32_t>(pds.octets(n)); };

  // Fixed octets.
  f.kpds(19) = o(4);
  f.kpds(1) = o(5);
  f.kpds(2) = o(6);
  f.kpds(3) = o(7);
  f.kpds(5) = o(9);
  f.kpds(6) = o(10);
  f.kpds(7) = static_cast<std::int32_t>(pds.octets(11, 2));
  for (int word = 8; word <= 16; ++word) f.kpds(word) = o(static_cast<std::uint32_t>(word + 5));
  // Time range 10 carries P1 in octets 19 and 20.
  if (f.kpds(16) == 10) {
    f.kpds(14) = f.kpds(14) * 256 + f.kpds(15);
    f.kpds(15) = 0;
  }
  // The counts of values in and missing from an average, and the century
  // (octets 22 to 25).
  f.kpds(17) = static_cast<std::int32_t>(pds.octets(22, 2));
  f.kpds(20) = o(24);
  f.kpds(21) = o(25);

  // Optional octets. Octets 30 and 31 are taken only when the section
  // holds them.
  if (length > 25) f.kpds(23) = o(26);
  if (length >= 28) {
    f.kpds(22) = pds.signed_octets(27, 2);
    f.kpds(24) = pds.has(30) ? o(30) : 0;
    f.kpds(25) = pds.has(31) ? o(31) : 0;
  }
  if (length > 40) {
    // Four octets a word from octet 41; the last word is padded with the
    // octets that follow the section (FI631 has capped the length at 300).
    const std::uint32_t words = (length - 40 + 3) / 4;
    for (std::uint32_t w = 0; w < words; ++w)
      f.kpds(static_cast<int>(36 + w)) = static_cast<std::int32_t>(pds.octets(41 + 4 * w, 4));
  }

  // Ensemble extension of sub-centre 2. Each array is taken only when the
  // section holds all its octets; the others stay cleared.
  if (length > 25 && f.kpds(23) == 2) {
    if (pds.has(41, 5))
      for (int i = 1; i <= 5; ++i) f.kens(i) = o(static_cast<std::uint32_t>(40 + i));
    if (pds.has(46, 2)) {
      f.kprob(1) = o(46);
      f.kprob(2) = o(47);
    }
    if (pds.has(61, 16))
      for (int i = 1; i <= 16; ++i) f.kclust(i) = o(static_cast<std::uint32_t>(60 + i));
    if (pds.has(77, 10))
      for (int i = 1; i <= 80; ++i)
        f.kmembr(i) = static_cast<std::int32_t>(msg.get_or_zero(pds.bit(77) + static_cast<std::uint64_t>(i - 1), 1));
  }

  // Notice of a grid number the centre is not known to use.
  new_grid_notice(f, con);
}

}  // namespace ingest
