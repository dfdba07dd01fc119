#include "gridfile/fexist.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "console/format.hpp"
#include "platform/byte_order.hpp"
#include "platform/paths.hpp"

namespace ingest {

namespace {

FexistStatus compare(const GridFileHeader& file, const GridFileHeader& expected, const GridStoreForm& form) {
  if (file.tag != expected.tag) return FexistStatus::kTag;
  if (file.grw != expected.grw) return FexistStatus::kGridRecordsWord;
  if (file.first_column != expected.first_column) return FexistStatus::kFirstColumn;
  if (file.first_row != expected.first_row) return FexistStatus::kFirstRow;
  if (file.last_column != expected.last_column) return FexistStatus::kLastColumn;
  if (file.last_row != expected.last_row) return FexistStatus::kLastRow;
  if (file.year != expected.year) return FexistStatus::kYear;
  if (file.month != expected.month) return FexistStatus::kMonth;
  if (file.day != expected.day) return FexistStatus::kDay;
  if (form.fexist_tenth_item == FexistTenthItem::hour)
    return file.hour != expected.hour ? FexistStatus::kDescriptionOrHour : FexistStatus::kMatch;
  // The file holds the description as ADDINV wrote it.
  Kgds stored = expected.kgds;
  if (form.exchange_latitudes) exchange_latitudes(stored);
  if (file.kgds != stored) return FexistStatus::kDescriptionOrHour;
  return FexistStatus::kMatch;
}

// "  * TAG" and the header's numbers, the same record for console and log.
std::string header_line(const GridFileHeader& h) {
  std::string s = "  * ";
  s += view(h.tag);
  for (long long v : {static_cast<long long>(h.grw), static_cast<long long>(h.first_column),
                      static_cast<long long>(h.last_column), static_cast<long long>(h.first_row),
                      static_cast<long long>(h.last_row), static_cast<long long>(h.nperblk),
                      static_cast<long long>(h.last_record)})
    s += fmt_int(v, 8);
  s += ' ' + fmt_int(h.year, 4);
  s += fmt_int(h.month, 3);
  s += fmt_int(h.day, 3);
  s += fmt_int(h.hour, 3);
  return s;
}

// The collected form's header line, for the console only: "  * TAG", the
// numbers in 6 columns, the date.
std::string header_line_collected(const GridFileHeader& h) {
  std::string s = "   * ";
  s += view(h.tag);
  for (long long v : {static_cast<long long>(h.grw), static_cast<long long>(h.first_column),
                      static_cast<long long>(h.last_column), static_cast<long long>(h.first_row),
                      static_cast<long long>(h.last_row), static_cast<long long>(h.nperblk),
                      static_cast<long long>(h.last_record)})
    s += fmt_int(v, 6);
  s += ' ' + fmt_int(h.year, 4) + ' ';
  s += fmt_int(h.month, 3);
  s += fmt_int(h.day, 3);
  s += fmt_int(h.hour, 3);
  return s;
}

}  // namespace

FexistResult FEXIST(std::string_view fname, const GridFileHeader& expected, std::int32_t maxent,
                    GridInventory& inventory, OpenGridFile& file, Io io, int mode, const GridStoreForm& form) {
  FexistResult result;
  const std::string name(trim_right(fname));

  // Probe for the older layout: it holds a grid name where KGDS(2) now stands.
  {
    DirectFile probe;
    if (probe.open(name, 100, OpenMode::MustExist, true) != 0) return result;
    std::array<std::uint8_t, 4> marker{};
    if (probe.read_at(36, marker) != 0) return result;
    const std::string_view m(reinterpret_cast<const char*>(marker.data()), marker.size());
    if (m == "ALAT" || m == "MSG0") {
      io.log.write(FreeLine("FEXIST: FILE IS OLD FORMAT"));
      return result;
    }
  }

  {
    DirectFile probe;
    if (probe.open(name, 550, OpenMode::MustExist, true) != 0) return result;
    std::array<std::uint8_t, GridFileHeader::kBytes> bytes{};
    if (probe.read_at(0, bytes) != 0) {
      result.status = FexistStatus::kDamaged;
      return result;
    }
    result.file_header = GridFileHeader::decode(bytes);
  }

  result.status = compare(result.file_header, expected, form);
  if (mode < 0) {
    result.status = FexistStatus::kMatch;
    return result;
  }
  if (result.status != FexistStatus::kMatch || mode < 1) return result;

  const GridFileHeader& fh = result.file_header;
  const std::int64_t points = fh.window_points();
  const std::int64_t np = std::max<std::int64_t>(points, form.min_points);
  const std::int32_t k = records_from_grw(fh.grw, np);
  const std::int32_t recl = points >= 1 && k >= 1 ? record_length(np, k) : 0;
  result.recl = recl;
  if (recl == 0) {
    result.status = FexistStatus::kDamaged;
    return result;
  }

  auto fail = [&](FexistStatus status, DirectFile& unit) {
    unit.close();
    inventory.clear();
    result.status = status;
    result.irec = result.nrec = 0;
    return result;
  };

  DirectFile unit;
  if (unit.open(name, recl, OpenMode::MustExist) != 0) return fail(FexistStatus::kNoFile, unit);
  inventory.clear();

  std::vector<std::uint8_t> rec(static_cast<std::size_t>(recl));
  // The header alone: a file too short for a whole record fails the checks below.
  if (unit.read_at(0, std::span<std::uint8_t>(rec).first(GridFileHeader::kBytes)) != 0)
    return fail(FexistStatus::kDamaged, unit);
  const GridFileHeader h = GridFileHeader::decode(rec);
  const std::int32_t nperblk = h.nperblk;
  result.nperblk = nperblk;

  // Nothing of the header is trusted before it is checked against the file.
  const std::int64_t records_in_file = unit.size_bytes() / recl;
  const std::int32_t last_slot_allowed = std::min(maxent, inventory.capacity());
  const auto index_bytes = static_cast<std::int64_t>(GridFileHeader::kBytes) +
                           static_cast<std::int64_t>(GridIndexEntry::kBytes) * nperblk;
  if (nperblk < 2 || index_bytes > recl)
    return fail(FexistStatus::kDamaged, unit);
  if (h.last_record < 1 || h.last_record > records_in_file) return fail(FexistStatus::kDamaged, unit);
  if (slot_of_record(h.last_record, nperblk, k) > last_slot_allowed) return fail(FexistStatus::kDamaged, unit);

  if (form.reports == StoreReports::adding_grid) {
    io.con.write(header_line_collected(h));
  } else {
    const std::string line = header_line(h);
    io.con.write(line);
    io.log.write(line);
  }

  // The index, block by block, up to the last record in use.
  for (std::int64_t b = 1; index_record(b, nperblk, k) <= h.last_record; ++b) {
    if (unit.read(index_record(b, nperblk, k), rec) != 0) return fail(FexistStatus::kNoFile, unit);
    LeReader r(std::span<const std::uint8_t>(rec).subspan(GridFileHeader::kBytes));
    const std::int64_t first_slot = (b - 1) * nperblk + 1;
    const std::int64_t last = std::min<std::int64_t>(b * nperblk, last_slot_allowed);
    for (std::int64_t s = first_slot; s <= last; ++s) {
      GridIndexEntry e;
      e.pname = make_name4(r.chars(4));
      e.lname = make_name4(r.chars(4));
      e.fhour = r.i16();
      inventory.set(static_cast<std::int32_t>(s), e);
    }
  }

  // The last used slot is the one before the first empty entry; it must end
  // at the header's last record, or the index and the grids disagree.
  std::int32_t used = 0;
  while (used < inventory.stored() && !inventory.entry(used + 1).empty()) ++used;
  if (used < 1 || last_record_of_slot(used, nperblk, k) != h.last_record) return fail(FexistStatus::kDamaged, unit);

  std::int32_t nrec = used + 1;
  std::int32_t irec = h.last_record + 1;
  if (is_index_slot(nrec, nperblk)) {
    irec += 1;
    nrec += 1;
  }
  result.irec = irec;
  result.nrec = nrec;

  file.unit = std::move(unit);
  file.header = expected;
  // A file whose grid description is not compared keeps its own.
  if (form.fexist_tenth_item == FexistTenthItem::hour) file.header.kgds = h.kgds;
  file.header.nperblk = nperblk;
  file.header.last_record = h.last_record;
  file.k = k;
  file.recl = recl;
  file.nrec = nrec;
  file.irec = irec;
  file.finished = false;
  file.form = form;
  return result;
}

}  // namespace ingest
