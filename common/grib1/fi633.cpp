// FI633: the grid description section.

#include "grib1/grib1_sections.hpp"
#include "grib1/w3fi63_steps.hpp"

namespace ingest {

namespace {

// KGDS(22) to KGDS(100) hold the row lengths of a thinned grid.
constexpr int kMaxThinnedRows = 79;

}  // namespace

Kret FI633(const BitSpan& msg, DecodedField& f) {
  const Grib1Section gds = sections_from_kptr(msg, f).gds;
  auto u = [&](std::uint32_t n, unsigned count = 1) { return static_cast<std::int32_t>(gds.octets(n, count)); };
  auto s = [&](std::uint32_t n, unsigned count) { return gds.signed_octets(n, count); };

  // Vertical coordinate count and place, and the grid type.
  f.kgds(19) = u(4);
  f.kgds(20) = u(5);
  f.kgds(1) = u(6);

  // By type; each layout needs the octets it reads.
  const int type = f.kgds(1);
  switch (type) {
    case 0: case 4: case 201: case 202:  // latitude/longitude, Gaussian, rotated E grids
      if (!gds.has(1, 32)) return Kret::BadStructure;
      f.kgds(2) = u(7, 2);
      f.kgds(3) = u(9, 2);
      f.kgds(4) = s(11, 3);
      f.kgds(5) = s(14, 3);
      f.kgds(6) = u(17);
      f.kgds(7) = s(18, 3);
      f.kgds(8) = s(21, 3);
      f.kgds(9) = u(24, 2);
      f.kgds(10) = u(26, 2);
      f.kgds(11) = u(28);
      f.kgds(12) = u(29, 4);
      break;
    case 1:  // Mercator
      if (!gds.has(1, 34)) return Kret::BadStructure;
      f.kgds(2) = u(7, 2);
      f.kgds(3) = u(9, 2);
      f.kgds(4) = s(11, 3);
      f.kgds(5) = s(14, 3);
      f.kgds(6) = u(17);
      f.kgds(7) = s(18, 3);
      f.kgds(8) = s(21, 3);
      f.kgds(9) = s(24, 3);
      f.kgds(10) = u(27);
      f.kgds(11) = u(28);
      f.kgds(12) = s(29, 3);
      f.kgds(13) = s(32, 3);
      break;
    case 2: case 5:  // gnomonic, polar stereographic
      if (!gds.has(1, 32)) return Kret::BadStructure;
      f.kgds(2) = u(7, 2);
      f.kgds(3) = u(9, 2);
      f.kgds(4) = s(11, 3);
      f.kgds(5) = s(14, 3);
      f.kgds(6) = u(17);
      f.kgds(7) = s(18, 3);
      f.kgds(8) = s(21, 3);
      f.kgds(9) = s(24, 3);
      f.kgds(10) = u(27);
      f.kgds(11) = u(28);
      f.kgds(12) = u(29, 4);
      break;
    case 3:  // Lambert conformal
      if (!gds.has(1, 40)) return Kret::BadStructure;
      f.kgds(2) = u(7, 2);
      f.kgds(3) = u(9, 2);
      f.kgds(4) = s(11, 3);
      f.kgds(5) = s(14, 3);
      f.kgds(6) = u(17);
      f.kgds(7) = s(18, 3);
      f.kgds(8) = u(21, 3);
      f.kgds(9) = u(24, 3);
      f.kgds(10) = u(27);
      f.kgds(11) = u(28);
      f.kgds(12) = s(29, 3);
      f.kgds(13) = s(32, 3);
      f.kgds(14) = s(35, 3);
      f.kgds(15) = s(38, 3);
      // Octets 41-42 (reserved) when the section has them.
      f.kgds(16) = gds.has(41, 2) ? u(41, 2) : 0;
      break;
    case 50:  // spherical harmonic coefficients
      if (!gds.has(1, 14)) return Kret::BadStructure;
      f.kgds(2) = u(7, 2);
      f.kgds(3) = u(9, 2);
      f.kgds(4) = u(11, 2);
      f.kgds(5) = u(13);
      f.kgds(6) = u(14);
      break;
    default:
      return Kret::GdsTypeNotSupported;
  }

  // Points per row of a thinned grid, at octet PV/PL, when there are no
  // vertical coordinates there.
  const int nv = f.kgds(19);
  const int pvpl = f.kgds(20);
  const bool thinned = f.kgds(2) == kMissing16 || f.kgds(3) == kMissing16;
  // A thinned grid's point count is the sum of its list; none without one.
  if (thinned) f.kgds(21) = 0;
  if ((nv == 0 || nv == 255) && pvpl != 255) {
    const int rows = f.kgds(3);
    const bool fits_kgds = rows >= 0 && rows <= kMaxThinnedRows;
    const bool fits_gds = pvpl >= 1 && gds.has(static_cast<std::uint32_t>(pvpl), 2u * static_cast<std::uint32_t>(rows));
    if (thinned) {
      if (!fits_kgds) return Kret::TooLarge;
      if (!fits_gds) return Kret::BadStructure;
    }
    // A regular grid whose PV/PL points at no list is read as it stands.
    if (fits_kgds && fits_gds) {
      std::int32_t sum = 0;
      for (int r = 0; r < rows; ++r) {
        const auto n = static_cast<std::int32_t>(gds.octets(static_cast<std::uint32_t>(pvpl + 2 * r), 2));
        f.kgds(22 + r) = n;
        sum += n;
      }
      f.kgds(21) = sum;
    }
  }
  return Kret::Ok;
}

}  // namespace ingest
