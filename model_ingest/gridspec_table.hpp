#pragma once
// The GridSpecTable (GRIB\GRIBSPEC.DAT for fields without a grid description,
// GRIB\GRID.DAT for fields with one) and the transformations applied to a
// field just before it is written: the reorientation codes and the sub-window.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "stages.hpp"

namespace ingest {

struct GridSpecEntry {
  std::int32_t grid = 0;
  std::int16_t col1 = 0, col2 = 0, row1 = 0, row2 = 0;    // window (GRIBSPEC.DAT only)
  char letter = ' ';
  std::int16_t scol1 = 0, scol2 = 0, srow1 = 0, srow2 = 0;  // sub-window (GRIBSPEC.DAT only)
  char code1 = ' ', code2 = ' ';
};

struct GridSpecTable {
  static constexpr int kSlots = 99;
  std::array<GridSpecEntry, kSlots> slots{};
  int spec_count = 0;  // entries of the last GRIBSPEC.DAT load
  int grid_count = 0;  // entries of the last GRID.DAT load
};

// Whether a reorientation code is one the program knows.
bool known_reorientation_code(char code);

// Applies one reorientation code to an nx by ny field held row after row;
// values and presence flags move together. Returns false (and leaves the
// field) for a quarter turn of a grid that is not square.
template <typename T>
bool reorient(char code, std::span<T> data, std::span<std::uint8_t> present, int nx, int ny);

// Keeps the points of the sub-window (columns i1..i2, rows j1..j2 of the
// window, storage row after row) at the start of the arrays; returns the
// number of kept points whose flag says missing.
template <typename T>
std::int64_t cut_sub_window(std::span<T> data, std::span<std::uint8_t> present, int first_col, int nx, int first_row,
                            int ny, int i1, int i2, int j1, int j2);

// The one order in which a field's points are stored: the listed-grid turns
// over the decoded grid, the reorientation codes over the window, then the
// sub-window; built on point numbers once and applied alike to values,
// presence flags and positions. `places`: the length of the maps (at least
// every point the steps reach).
StorageOrder storage_order(const DecodedGrid& decoded, const GridPlacement& placement, std::size_t places);

}  // namespace ingest
