// FI634: the bit map, from the message's bit-map section or, without one,
// from what the decoder knows of the predefined grids; FI637, the size check
// of a predefined grid against the grid description.

#include <algorithm>

#include "console/format.hpp"
#include "grib1/grib1_sections.hpp"
#include "grib1/predefined_grids.hpp"
#include "grib1/w3fi63_steps.hpp"

namespace ingest {

namespace {

bool in(int v, int lo, int hi) { return v >= lo && v <= hi; }

bool has_gds(const DecodedField& f) { return (f.kpds(4) & 128) != 0; }

// Copies `count` map bits starting at bit `pos` into out[0..count).
void expand_bits(const BitSpan& msg, std::uint64_t pos, std::size_t count, std::uint8_t* out) {
  if ((pos & 7u) == 0) {
    const std::uint8_t* p = msg.bytes().data() + (pos >> 3);
    std::size_t k = 0;
    for (; k + 8 <= count; k += 8, ++p) {
      const unsigned byte = *p;
      for (unsigned b = 0; b < 8; ++b) out[k + b] = static_cast<std::uint8_t>((byte >> (7 - b)) & 1u);
    }
    for (unsigned b = 0; k < count; ++k, ++b) out[k] = static_cast<std::uint8_t>((*p >> (7 - b)) & 1u);
    return;
  }
  msg.for_each_field(pos, 1, count, [&](std::size_t k, std::uint32_t v) { out[k] = static_cast<std::uint8_t>(v); });
}

// All of the first `n` points have a value.
Kret all_points(DecodedField& f, std::int64_t n) {
  if (n < 0 || static_cast<std::uint64_t>(n) > f.capacity()) return Kret::TooLarge;
  // The values are set when they are unpacked (or cleared then).
  f.hold_points_owing(static_cast<std::size_t>(n));
  std::fill_n(f.kbms().begin(), static_cast<std::size_t>(n), std::uint8_t{1});
  f.kptr(10) = static_cast<std::int32_t>(n);
  return Kret::Ok;
}

// Every point of the grid description has a value; a description of no
// points describes nothing to decode.
Kret all_described(DecodedField& f) {
  const std::int64_t n = gds_point_count(f);
  if (n <= 0) return Kret::BadStructure;
  return all_points(f, n);
}

// The bit map of a message that has a bit-map section.
Kret map_from_section(const BitSpan& msg, DecodedField& f, BitMapLayout& layout, RecordSink& con) {
  const Grib1Section bms = sections_from_kptr(msg, f).bms;
  f.kptr(11) = static_cast<std::int32_t>(bms.octets(4));
  f.kptr(12) = static_cast<std::int32_t>(bms.octets(5, 2));
  if (f.kptr(12) != 0) {
    con.write(FreeLine().text("FI634-NO PREDEFINED BIT MAP PROVIDED BY THIS CENTER"));
    return Kret::PredefinedBitMap;
  }
  const std::int64_t mapbits = 8 * static_cast<std::int64_t>(bms.length) - f.kptr(11) - 48;
  if (mapbits < 0) return Kret::BadStructure;
  const auto bits = static_cast<std::size_t>(mapbits);
  const std::uint64_t first = bms.bit(7);
  const std::uint64_t capacity = f.capacity();
  // The flags of the first n points, held before they are written.
  auto held_flags = [&f](std::size_t n) {
    f.hold_points(n);
    return f.kbms().data();
  };
  const int grid = f.kpds(3);

  // The pole row is laid out as the predefined grid's, unless a grid
  // description of another size says how the map's points lie.
  auto pole = pole_row_grid(grid);
  if (pole && (f.kpds(4) & 128) != 0 && gds_point_count(f) != pole->points) pole.reset();
  if (pole) {
    const auto n = static_cast<std::size_t>(pole->n);
    if (pole->north) {
      // The map, then the n copies of the pole.
      if (bits + n > capacity) return Kret::TooLarge;
      std::uint8_t* kbms = held_flags(bits + n);
      expand_bits(msg, first, bits, kbms);
      std::fill_n(kbms + bits, n, std::uint8_t{0});
      f.kptr(10) = static_cast<std::int32_t>(bits + n);
    } else {
      // The pole's bit, the n-1 copies, then the rest of the map.
      if (bits < 1) return Kret::BadStructure;
      if (bits + n - 1 > capacity) return Kret::TooLarge;
      std::uint8_t* kbms = held_flags(bits + n - 1);
      expand_bits(msg, first, 1, kbms);
      std::fill_n(kbms + 1, n - 1, std::uint8_t{0});
      expand_bits(msg, first + 1, bits - 1, kbms + n);
      f.kptr(10) = static_cast<std::int32_t>(bits + n - 1);
    }
    layout.pole_copies = true;
    return Kret::Ok;
  }

  if (grid == 50) {
    // The map bits fill the points of the grid-50 pattern that carry values.
    if (bits < static_cast<std::size_t>(grid50_points_with_value())) return Kret::BadStructure;
    if (static_cast<std::uint64_t>(kGrid50Points) > capacity) return Kret::TooLarge;
    std::uint8_t* kbms = held_flags(kGrid50Points);
    std::uint64_t pos = first;
    std::size_t i = 0;
    for (int row = 1; row <= kGrid50Rows; ++row) {
      const auto margin = static_cast<std::size_t>(grid50_row_margin(row));
      const std::size_t inner = kGrid50Columns - 2 * margin;
      std::fill_n(kbms + i, margin, std::uint8_t{0});
      expand_bits(msg, pos, inner, kbms + i + margin);
      std::fill_n(kbms + i + margin + inner, margin, std::uint8_t{0});
      pos += inner;
      i += kGrid50Columns;
    }
    f.kptr(10) = kGrid50Points;
    return Kret::Ok;
  }

  // Any other grid: one bit a point. With a grid description the map must
  // cover its points; bits beyond them are padding.
  std::size_t count = bits;
  if (has_gds(f) && f.kgds(1) != 50) {
    const std::int64_t points = gds_point_count(f);
    if (points > 0) {
      if (static_cast<std::int64_t>(bits) < points) return Kret::BadStructure;
      count = static_cast<std::size_t>(points);
    }
  }
  if (count > capacity) return Kret::TooLarge;
  expand_bits(msg, first, count, held_flags(count));
  f.kptr(10) = static_cast<std::int32_t>(count);
  return Kret::Ok;
}

// The last resort of the predefined-grid rules: every point of the grid
// description has a value. KRET stays as the size check left it.
Kret use_description(DecodedField& f, Kret kret, RecordSink& con) {
  con.write(FreeLine().text("THE GDS TO UNPACK THE DATA, MAP TYPE = ").i32(f.kpds(3)));
  if (!has_gds(f)) return Kret::GridNotDefined;
  const Kret k = all_described(f);
  return k == Kret::Ok ? kret : k;
}

// The predefined map of a pole-row grid of `points` points.
Kret pole_map(DecodedField& f, const PoleRowGrid& pole, BitMapLayout& layout) {
  const auto n = static_cast<std::size_t>(pole.n);
  const auto points = static_cast<std::size_t>(pole.points);
  if (points > f.capacity()) return Kret::TooLarge;
  f.hold_points(points);
  std::uint8_t* kbms = f.kbms().data();
  std::fill_n(kbms, points, std::uint8_t{1});
  if (pole.north) std::fill_n(kbms + points - n, n, std::uint8_t{0});
  else std::fill_n(kbms + 1, n - 1, std::uint8_t{0});
  f.kptr(10) = pole.points;
  layout.pole_copies = true;
  return Kret::Ok;
}

// The bit map of a message without a bit-map section.
Kret map_without_section(DecodedField& f, BitMapLayout& layout, RecordSink& con) {
  const int centre = f.kpds(1);
  const int grid = f.kpds(3);
  const bool gds = has_gds(f);

  // A grid given only by its description.
  if (grid == 255) {
    con.write(FreeLine().text("NON STANDARD GRID, CENTER = ").i32(centre));
    if (!gds) return Kret::GridNotDefined;
    return all_described(f);
  }

  // Pole-row grids.
  if (auto pole = pole_row_grid(grid)) {
    const SizeCheck check = FI637(pole->points, f);
    if (check.result == 0) return pole_map(f, *pole, layout);
    con.write(FreeLine().text("U.K. MET PREDEFINED MAP SIZE DOES NOT MATCH, I WILL USE"));
    return use_description(f, check.kret, con);
  }

  // The WAFS octants.
  if (in(grid, 37, 44)) {
    const SizeCheck check = FI637(*predefined_point_count(centre, grid), f);
    if (check.result == 0) return all_points(f, check.npred);
    con.write(FreeLine().text("ECMWF PREDEFINED MAP SIZE DOES NOT MATCH, I WILL USE"));
    return use_description(f, check.kret, con);
  }

  // Grid 50 of centre 7.
  if (grid == 50 && centre == 7) {
    const SizeCheck check = FI637(kGrid50Points, f);
    if (check.result == 0) {
      if (static_cast<std::uint64_t>(kGrid50Points) > f.capacity()) return Kret::TooLarge;
      f.hold_points(kGrid50Points);
      fill_grid50_map(std::span<std::uint8_t>(f.kbms().data(), kGrid50Points));
      f.kptr(10) = kGrid50Points;
      return Kret::Ok;
    }
    con.write(FreeLine().text("PREDEFINED MAP SIZE DOES NOT MATCH, I WILL USE"));
    return use_description(f, check.kret, con);
  }

  // Centre 7's other predefined grids.
  if (centre == 7) {
    if (auto count = predefined_point_count(centre, grid)) {
      const SizeCheck check = FI637(*count, f);
      if (check.result == 0) {
        const Kret k = all_points(f, check.npred);
        return k == Kret::Ok ? check.kret : k;
      }
      con.write(FreeLine().text("ECMWF PREDEFINED MAP SIZE DOES NOT MATCH, I WILL USE"));
      return use_description(f, check.kret, con);
    }
    if (in(grid, 100, 199) && gds) return use_description(f, Kret::Ok, con);
  }

  // By centre.
  auto described = [&](const char* first_line) {
    con.write(FreeLine().text(first_line));
    con.write(FreeLine().text("BE USED TO UNPACK THE DATA, MAP = ").i32(grid));
    return all_described(f);
  };
  if ((centre == 34 || centre == 54) && gds)
    return described(centre == 34 ? "JMA MAP IS NOT PREDEFINED, THE GDS WILL"
                                  : "CANADIAN MAP IS NOT PREDEFINED, THE GDS WILL");
  if (centre == 58) {
    if (grid == 220 || grid == 221 || grid == 223) return all_points(f, *predefined_point_count(centre, grid));
    if (gds) return described("FNOC MAP IS NOT PREDEFINED, THE GDS WILL");
  }
  if (centre == 74 && gds) {
    con.write(FreeLine().text("U.K. MET PREDEFINED MAP SIZE DOES NOT MATCH, I WILL USE"));
    return use_description(f, Kret::Ok, con);
  }
  if (centre == 98) {
    if (in(grid, 1, 16)) {
      const SizeCheck check = FI637(*predefined_point_count(centre, grid), f);
      if (check.result == 0) {
        const Kret k = all_points(f, check.npred);
        return k == Kret::Ok ? check.kret : k;
      }
      con.write(FreeLine().text("ECMWF PREDEFINED MAP SIZE DOES NOT MATCH, I WILL USE"));
      return use_description(f, check.kret, con);
    }
    if (!gds) return Kret::GridNotDefined;
    con.write(FreeLine().text("ECMWF PREDEFINED MAP SIZE DOES NOT MATCH, I WILL USE"));
    return use_description(f, Kret::Ok, con);
  }

  // Any other centre, and the cases above without a grid description.
  con.write(FreeLine().text("CENTER ").i32(centre).text(" IS NOT DEFINED"));
  if (!gds) return Kret::CentreNotDefined;
  con.write(FreeLine().text("GDS WILL BE USED TO UNPACK THE DATA").text(" MAP = ").i32(grid));
  return all_described(f);
}

}  // namespace

std::int64_t gds_point_count(const DecodedField& f) {
  const std::int64_t ni = f.kgds(2);
  const std::int64_t nj = f.kgds(3);
  if (ni == kMissing16 || nj == kMissing16) return f.kgds(21) > 0 ? f.kgds(21) : 0;
  return (ni > 0 && nj > 0) ? ni * nj : 0;
}

SizeCheck FI637(std::int32_t npred, const DecodedField& f) {
  SizeCheck c{0, npred, Kret::Ok};
  // Nothing to check against.
  if (!has_gds(f) || f.kgds(2) == kMissing16) return c;
  const std::int64_t described = static_cast<std::int64_t>(f.kgds(2)) * f.kgds(3);
  const int grid = f.kpds(3);
  // Pole-row grids, octants, grid 50.
  if (in(grid, 21, 26) || in(grid, 37, 44) || grid == 50 || in(grid, 61, 64)) {
    c.result = described == npred ? 0 : 1;
    return c;
  }
  // Centre 98.
  if (f.kpds(1) == 98) {
    if (!in(grid, 1, 16)) return {1, npred, Kret::GridNotDefined};
    if (described == npred) return c;
    if (grid != 2) return {0, npred, Kret::SizeMismatch};
    if (described == 10512) return {0, 10512, Kret::Ok};
    return {1, npred, Kret::SizeMismatch};
  }
  // Centre 7.
  if (f.kpds(1) == 7) {
    const bool listed = in(grid, 1, 6) || in(grid, 27, 30) || in(grid, 33, 34) || grid == 45 || in(grid, 55, 56) ||
                        in(grid, 67, 77) || in(grid, 85, 87) || in(grid, 90, 98) || in(grid, 100, 101) ||
                        in(grid, 103, 107) || grid == 126 || in(grid, 201, 252);
    if (!listed) return {1, npred, Kret::GridNotDefined};
    return described == npred ? c : SizeCheck{1, npred, Kret::SizeMismatch};
  }
  return c;
}

Kret FI634(const BitSpan& msg, DecodedField& f, BitMapLayout& layout, RecordSink& con) {
  layout = BitMapLayout{};
  if (f.kpds(4) & 64) return map_from_section(msg, f, layout, con);
  return map_without_section(f, layout, con);
}

}  // namespace ingest
