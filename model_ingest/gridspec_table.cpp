#include "gridspec_table.hpp"

#include <algorithm>
#include <vector>

#include "console/format.hpp"
#include "console/stop.hpp"
#include "platform/io_status.hpp"
#include "platform/text_file.hpp"
#include "tables/fixed_fields.hpp"

namespace ingest {

namespace {

std::int16_t column_int(const std::string& rec, size_t first, size_t last, bool& ok) {
  long long v = 0;
  if (!read_fixed_int(column_field(rec, first, last), v)) ok = false;
  return static_cast<std::int16_t>(v);
}

}  // namespace

GridTableLoad read_grid_table(GridTableKind kind, GridSpecTable& table, RecordSink& console, RecordSink& both) {
  const bool with_description = kind == GridTableKind::grid;
  const std::string file = with_description ? "GRIB\\GRID.DAT" : "GRIB\\GRIBSPEC.DAT";
  TextReader in;
  int status = in.open(file);
  int count = 0;
  int read_status = ios::kOk;
  std::string rec;
  while (status == ios::kOk && count < GridSpecTable::kSlots && (read_status = in.read(rec)) == ios::kOk) {
    GridSpecEntry& e = table.slots[static_cast<size_t>(count)];
    bool ok = true;
    long long grid = 0;
    ok = read_fixed_int(column_field(rec, 1, 3), grid);
    e.grid = static_cast<std::int32_t>(grid);
    if (with_description) {
      e.letter = column_field(rec, 5, 5)[0];
      e.code1 = column_field(rec, 8, 8)[0];
      e.code2 = column_field(rec, 9, 9)[0];
    } else {
      e.col1 = column_int(rec, 4, 6, ok);
      e.col2 = column_int(rec, 7, 9, ok);
      e.row1 = column_int(rec, 10, 12, ok);
      e.row2 = column_int(rec, 13, 15, ok);
      e.letter = column_field(rec, 17, 17)[0];
      e.scol1 = column_int(rec, 19, 21, ok);
      e.scol2 = column_int(rec, 22, 24, ok);
      e.srow1 = column_int(rec, 25, 27, ok);
      e.srow2 = column_int(rec, 28, 30, ok);
      e.code1 = column_field(rec, 33, 33)[0];
      e.code2 = column_field(rec, 34, 34)[0];
    }
    if (!ok) throw FatalIoError{97, file, "input conversion error"};
    // Codes the program does not know are reported here and act as blanks.
    for (char* code : {&e.code1, &e.code2}) {
      if (!known_reorientation_code(*code)) {
        both.write(FreeLine(" ****UNKNOWN REORIENTATION CODE ").text(std::string(1, *code)).text(" IN ").text(file).text(
            " - IGNORED"));
        *code = ' ';
      }
    }
    ++count;
  }
  if (count >= GridSpecTable::kSlots)
    console.write(FreeLine(" *** GRID SPECIFICATION LIMIT.  EXTRA ").text("VALUES IGNORED.  LIMIT=").i32(GridSpecTable::kSlots));
  // An empty table reports the status of its first read: the end of the file.
  if (status == ios::kOk && count == 0) status = read_status;
  if (status == ios::kOk && count > 0) (with_description ? table.grid_count : table.spec_count) = count;
  return {status, count};
}

bool known_reorientation_code(char code) {
  return code == ' ' || code == 'N' || code == 'S' || code == '>' || code == '^' || code == 'X';
}

template <typename T>
bool reorient(char code, std::span<T> data, std::span<std::uint8_t> present, int nx, int ny) {
  const std::size_t n = static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny);
  if (nx <= 0 || ny <= 0 || data.size() < n || present.size() < n) return true;
  auto at = [nx](int i, int j) { return static_cast<std::size_t>(j) * static_cast<std::size_t>(nx) + static_cast<std::size_t>(i); };
  switch (code) {
    case 'N':
      std::fill(data.begin() + static_cast<std::ptrdiff_t>(at(0, ny - 1)), data.begin() + static_cast<std::ptrdiff_t>(n),
                data[at(0, ny - 1)]);
      return true;
    case 'S':
      std::fill(data.begin(), data.begin() + nx, data[0]);
      return true;
    case '>':
      for (int j = 0; j < ny; ++j) {
        std::reverse(data.begin() + static_cast<std::ptrdiff_t>(at(0, j)), data.begin() + static_cast<std::ptrdiff_t>(at(0, j) + nx));
        std::reverse(present.begin() + static_cast<std::ptrdiff_t>(at(0, j)),
                     present.begin() + static_cast<std::ptrdiff_t>(at(0, j) + nx));
      }
      return true;
    case '^':
      for (int j = 0; j < ny / 2; ++j) {
        std::swap_ranges(data.begin() + static_cast<std::ptrdiff_t>(at(0, j)), data.begin() + static_cast<std::ptrdiff_t>(at(0, j) + nx),
                         data.begin() + static_cast<std::ptrdiff_t>(at(0, ny - 1 - j)));
        std::swap_ranges(present.begin() + static_cast<std::ptrdiff_t>(at(0, j)),
                         present.begin() + static_cast<std::ptrdiff_t>(at(0, j) + nx),
                         present.begin() + static_cast<std::ptrdiff_t>(at(0, ny - 1 - j)));
      }
      return true;
    case 'X': {
      if (nx != ny) return false;
      // Point k (0-based) moves to nx*(ny-1-(k mod ny)) + (k div ny).
      std::vector<T> v(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(n));
      std::vector<std::uint8_t> f(present.begin(), present.begin() + static_cast<std::ptrdiff_t>(n));
      for (std::size_t k = 0; k < n; ++k) {
        std::size_t to = static_cast<std::size_t>(nx) * (static_cast<std::size_t>(ny) - 1 - k % static_cast<std::size_t>(ny)) +
                         k / static_cast<std::size_t>(ny);
        data[to] = v[k];
        present[to] = f[k];
      }
      return true;
    }
    default:
      return true;
  }
}

template <typename T>
std::int64_t cut_sub_window(std::span<T> data, std::span<std::uint8_t> present, const SubWindow& window,
                            const SubWindow& keep) {
  const int first_col = window.i1, first_row = window.j1;
  const int nx = window.i2 - window.i1 + 1, ny = window.j2 - window.j1 + 1;
  const int i1 = keep.i1, i2 = keep.i2, j1 = keep.j1, j2 = keep.j2;
  const std::size_t n = static_cast<std::size_t>(std::max(nx, 0)) * static_cast<std::size_t>(std::max(ny, 0));
  std::int64_t missing = 0;
  const bool whole = i1 == first_col && i2 == first_col + nx - 1 && j1 == first_row && j2 == first_row + ny - 1;
  if (whole) {
    for (std::size_t k = 0; k < n && k < present.size(); ++k) missing += present[k] ? 0 : 1;
    return missing;
  }
  // Storage is row after row: the k-th point lies in column first_col + k mod nx
  // of row first_row + k div nx.
  std::size_t out = 0;
  for (std::size_t k = 0; k < n && k < data.size(); ++k) {
    const int i = first_col + static_cast<int>(k % static_cast<std::size_t>(nx));
    const int j = first_row + static_cast<int>(k / static_cast<std::size_t>(nx));
    if (i < i1 || i > i2 || j < j1 || j > j2) continue;
    data[out] = data[k];
    present[out] = present[k];
    missing += present[out] ? 0 : 1;
    ++out;
  }
  return missing;
}

std::vector<std::int32_t> listed_turns(const DecodedGrid& d, std::size_t places) {
  std::vector<std::int32_t> turned(places);
  for (std::size_t i = 0; i < places; ++i) turned[i] = static_cast<std::int32_t>(i);
  if (d.npts > 0 && static_cast<std::size_t>(d.npts) <= places) {
    const auto all = std::span<std::int32_t>(turned).first(static_cast<std::size_t>(d.npts));
    if (d.whole_reversed) std::reverse(all.begin(), all.end());
    if (d.rows_mirrored)
      for (std::int64_t row = 0; row < d.ny; ++row)
        std::reverse(all.begin() + row * d.nx, all.begin() + (row + 1) * d.nx);
  }
  return turned;
}

namespace {

bool moves_points(char code) { return code == '>' || code == '^' || code == 'X'; }

}  // namespace

StorageOrder storage_order(const DecodedGrid& d, const GridPlacement& p, std::size_t places) {
  StorageOrder order;
  auto span_of = [places](std::vector<std::int32_t>& v, std::int64_t n) {
    return std::span<std::int32_t>(v).first(static_cast<std::size_t>(std::clamp<std::int64_t>(n, 0, static_cast<std::int64_t>(places))));
  };
  auto window_places = [places] {
    std::vector<std::int32_t> v(places);
    for (std::size_t i = 0; i < places; ++i) v[i] = static_cast<std::int32_t>(i);
    return v;
  };
  // The place of the window each stored point takes: through the codes that
  // move points for the flags and positions, through every code for the
  // values (the pole-row fills copy values only).
  std::vector<std::int32_t> held = window_places(), value_held = window_places();
  std::vector<std::uint8_t> flags(places, 1);
  for (char code : {p.code1, p.code2}) {
    if (!reorient(code, span_of(value_held, p.npts), std::span<std::uint8_t>(flags), p.nx, p.ny)) {
      order.refused = true;
      return order;
    }
    if (moves_points(code)) (void)reorient(code, span_of(held, p.npts), std::span<std::uint8_t>(flags), p.nx, p.ny);
  }
  // The sub-window; cut with every flag "missing", it counts the places kept.
  std::vector<std::uint8_t> none(places, 0);
  order.kept = cut_sub_window(span_of(held, p.npts), std::span<std::uint8_t>(none), p.window, p.sub);
  std::fill(none.begin(), none.end(), 0);
  (void)cut_sub_window(span_of(value_held, p.npts), std::span<std::uint8_t>(none), p.window, p.sub);
  if (moves_points(p.code1) || moves_points(p.code2)) order.held = held;
  // The decoded point at each place: the listed-grid turns come first.
  if (d.whole_reversed || d.rows_mirrored) {
    const std::vector<std::int32_t> turned = listed_turns(d, places);
    for (std::vector<std::int32_t>* map : {&held, &value_held})
      for (std::int32_t& place : *map) place = turned[static_cast<std::size_t>(place)];
  }
  order.source = std::move(held);
  order.value_source = std::move(value_held);
  return order;
}

bool keeps_every_point(const DecodedGrid& d, const GridPlacement& p) {
  const SubWindow& w = p.window;
  const SubWindow& s = p.sub;
  return !d.whole_reversed && !d.rows_mirrored && p.code1 == ' ' && p.code2 == ' ' && s.i1 == w.i1 && s.i2 == w.i2 &&
         s.j1 == w.j1 && s.j2 == w.j2;
}

std::int64_t kept_in_place(const GridPlacement& p) {
  const std::int64_t nx = std::max(p.window.i2 - p.window.i1 + 1, 0);
  const std::int64_t ny = std::max(p.window.j2 - p.window.j1 + 1, 0);
  return nx * ny;
}

template bool reorient<float>(char, std::span<float>, std::span<std::uint8_t>, int, int);
template bool reorient<std::int32_t>(char, std::span<std::int32_t>, std::span<std::uint8_t>, int, int);
template std::int64_t cut_sub_window<float>(std::span<float>, std::span<std::uint8_t>, const SubWindow&,
                                            const SubWindow&);
template std::int64_t cut_sub_window<std::int32_t>(std::span<std::int32_t>, std::span<std::uint8_t>, const SubWindow&,
                                                   const SubWindow&);

}  // namespace ingest
