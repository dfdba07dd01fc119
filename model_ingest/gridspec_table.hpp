#pragma once
// The GridSpecTable (GRIB\GRIBSPEC.DAT for fields without a grid description,
// GRIB\GRID.DAT for fields with one) and the transformations applied to a
// field just before it is written: the reorientation codes and the sub-window.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "console/sinks.hpp"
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

enum class GridTableKind {
  gribspec,  // GRIB\GRIBSPEC.DAT: grid, window, letter, sub-window, codes
  grid,      // GRIB\GRID.DAT: grid, letter, codes
};

struct GridTableLoad {
  int status = 0;  // io status of the open or of the first read of an empty table
  int count = 0;   // entries read
};

// Reads a grid table into `table` (at most kSlots entries; its spec_count
// or grid_count is set). A code the program does not know acts as a blank
// and is reported to `both`; entries past the limit are reported to
// `console`. A field that is not a number stops the run (FatalIoError 97).
GridTableLoad read_grid_table(GridTableKind kind, GridSpecTable& table, RecordSink& console, RecordSink& both);

// Whether a reorientation code is one the program knows.
bool known_reorientation_code(char code);

// Applies one reorientation code to an nx by ny field held row after row;
// values and presence flags move together. Returns false (and leaves the
// field) for a quarter turn of a grid that is not square.
template <typename T>
bool reorient(char code, std::span<T> data, std::span<std::uint8_t> present, int nx, int ny);

// Keeps the points of the sub-window `keep` of the field that covers
// `window` (both in columns and rows of the grid; storage row after row) at
// the start of the arrays; returns the number of kept points whose flag
// says missing.
template <typename T>
std::int64_t cut_sub_window(std::span<T> data, std::span<std::uint8_t> present, const SubWindow& window,
                            const SubWindow& keep);

// The listed-grid turns over the decoded grid: for each of `places` places,
// the decoded point it holds after them.
std::vector<std::int32_t> listed_turns(const DecodedGrid& decoded, std::size_t places);

// The one order in which a field's points are stored: the listed-grid turns
// over the decoded grid, the reorientation codes over the window, then the
// sub-window; built on point numbers once and applied alike to values,
// presence flags and positions. `places`: the length of the maps (at least
// every point the steps reach).
StorageOrder storage_order(const DecodedGrid& decoded, const GridPlacement& placement, std::size_t places);

// Whether that order leaves every point where it is: no listed-grid turn, no
// reorientation code, the whole window kept. The places kept are then the
// window's points.
bool keeps_every_point(const DecodedGrid& decoded, const GridPlacement& placement);
std::int64_t kept_in_place(const GridPlacement& placement);

}  // namespace ingest
