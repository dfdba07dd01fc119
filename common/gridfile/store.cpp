#include "gridfile/store.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "console/format.hpp"
#include "console/stop.hpp"
#include "gridfile/wrtgrd.hpp"
#include "platform/byte_order.hpp"

namespace ingest {

void OpenGridFile::start_new(const GridFileHeader& file_header, const GridGeometry& geometry,
                             const GridStoreForm& store_form) {
  unit.close();
  header = file_header;
  header.nperblk = geometry.nperblk;
  header.last_record = 0;
  k = geometry.k;
  recl = geometry.recl;
  nrec = 2;
  irec = 2;
  finished = false;
  form = store_form;
}

int OpenGridFile::create(std::string_view system_name) {
  return unit.open(system_name, recl, OpenMode::CreateNew);
}

namespace {

// " --- ADDING GRID->" slot, names, date, forecast hour and first record.
std::string adding_line(std::int32_t nrec, const Name4& pname, const Name4& lname, const GridDate& date,
                        std::int32_t fhour, std::int32_t irec) {
  std::string s = " --- ADDING GRID->";
  s += fmt_int(nrec, 7);
  s += ' ';
  s += view(pname);
  s += view(lname);
  s += ' ' + fmt_int(date.year, 4);
  s += ' ' + fmt_int(date.month, 2);
  s += ' ' + fmt_int(date.day, 2);
  s += ' ' + fmt_int(date.hour, 2);
  s += ' ' + fmt_int(fhour, 3);
  s += ' ' + fmt_int(irec, 7);
  return s;
}

// "     +++ ADDING GRID->", the line of the adding-grid reports.
std::string adding_grid_line(std::int32_t nrec, const Name4& pname, const Name4& lname, const GridDate& date,
                                  std::int32_t fhour, std::int32_t irec) {
  std::string s = "     +++ ADDING GRID->";
  s += fmt_int(nrec, 4);
  s += ' ';
  s += view(pname);
  s += view(lname);
  for (std::int32_t v : {date.year, date.month, date.day, date.hour, fhour}) s += ' ' + fmt_int(v, 4);
  s += ' ' + fmt_int(irec, 6);
  return s;
}

}  // namespace

namespace {

// ADDGRD with the grid's records written by `write` (WRTGRD on the values
// or on their packing).
template <class Write>
AddgrdResult add_grid(OpenGridFile& file, GridInventory& inventory, std::int32_t nx, std::int32_t ny,
                      const Name4& pname, const Name4& lname, std::int32_t fhour, const GridDate& date,
                      std::int32_t maxrec, Io io, Write&& write) {
  if (file.finished) throw std::logic_error("grid added to a finished grid file");
  if (file.header.nperblk < 2) throw std::logic_error("grid file without a block layout");
  const bool adding_grid_reports = file.form.reports == StoreReports::adding_grid;
  const std::int32_t limit = std::min(maxrec, inventory.capacity());
  if (file.nrec > limit) {
    // Keep what the file holds: its index is written before the run stops.
    ADDINV(file, inventory, io);
    if (adding_grid_reports) {
      const std::string line = " **** PROGRAM STOPPED - MORE THAN" + fmt_int(limit, 8) + " REQUESTED";
      io.con.write(line);
      io.log.write(line);
    } else {
      io.log.write(" PROGRAM STOPPED - MORE THAN" + fmt_int(limit, 7) + " REQUESTED");
    }
    throw ProgramStop{" ", exit_status::kFatalStop};
  }
  if (nx < 1 || ny < 1 ||
      records_for_points(static_cast<std::int64_t>(nx) * ny, file.recl) > file.k)
    throw std::invalid_argument("grid of " + std::to_string(nx) + " x " + std::to_string(ny) +
                                " points does not fit the file's " + std::to_string(file.k) + " records of " +
                                std::to_string(file.recl) + " bytes");

  // Before the first grid of a block, the block's index record takes its
  // place in the file (blank until ADDINV), so that the index can always be
  // written over it, even when the file system fills up later.
  if (is_index_slot(file.nrec - 1, file.header.nperblk)) {
    const std::int64_t index_rec = file.irec - 1;
    if (file.unit.size_bytes() < index_rec * file.recl) {
      const std::vector<std::uint8_t> zeros(static_cast<std::size_t>(file.recl), 0);
      if (file.unit.write(index_rec, zeros) != 0)
        throw FatalIoError{4, file.unit.name(), "write of index record " + std::to_string(index_rec) + " failed"};
    }
  }
  inventory.set(file.nrec, GridIndexEntry{pname, lname, static_cast<std::int16_t>(fhour)});
  const std::string line = adding_grid_reports ? adding_grid_line(file.nrec, pname, lname, date, fhour, file.irec)
                                               : adding_line(file.nrec, pname, lname, date, fhour, file.irec);
  io.con.write(line);
  io.log.write(line);

  const std::int32_t first = file.irec;
  std::int32_t irec = first;
  WrtgrdResult w;
  try {
    w = write(irec);
  } catch (...) {
    // A grid not written whole is not entered in the index.
    inventory.set(file.nrec, GridIndexEntry{});
    throw;
  }
  // Every grid slot is K records long, whatever the grid took.
  file.irec = first + file.k;

  file.nrec += 1;
  if (is_index_slot(file.nrec, file.header.nperblk)) {
    file.irec += 1;
    file.nrec += 1;
  }
  return AddgrdResult{w.afirst, w.grn, w.grx, w.next};
}

}  // namespace

AddgrdResult ADDGRD(OpenGridFile& file, GridInventory& inventory, std::span<float> a, std::int32_t nx,
                    std::int32_t ny, float scale, const Name4& pname, const Name4& lname, std::int32_t fhour,
                    const GridDate& date, std::int32_t maxrec, Io io) {
  return add_grid(file, inventory, nx, ny, pname, lname, fhour, date, maxrec, io, [&](std::int32_t& irec) {
    return WRTGRD(a, nx, ny, scale, file.unit, irec, file.recl, file.words, io, file.form);
  });
}

AddgrdResult ADDGRD(OpenGridFile& file, GridInventory& inventory, const PackedGrid& packed, const Name4& pname,
                    const Name4& lname, std::int32_t fhour, const GridDate& date, std::int32_t maxrec, Io io) {
  return add_grid(file, inventory, packed.nx, packed.ny, pname, lname, fhour, date, maxrec, io,
                  [&](std::int32_t& irec) { return WRTGRD(packed, file.unit, irec, file.recl, io, file.form); });
}

AddgrdResult ADDGR3(OpenGridFile& file, GridInventory& inventory, const GridSegments& segments, std::int32_t nx,
                    std::int32_t ny, float scale, const Name4& pname, const Name4& lname, std::int32_t fhour,
                    const GridDate& date, std::int32_t maxrec, Io io) {
  if (nx < 1 || ny < 1) throw std::invalid_argument("grid without points");
  std::vector<float> a = gather_segments(segments, static_cast<std::int64_t>(nx) * ny);
  const AddgrdResult r = ADDGRD(file, inventory, a, nx, ny, scale, pname, lname, fhour, date, maxrec, io);
  scatter_segments(a, segments);
  return r;
}

void ADDINV(OpenGridFile& file, const GridInventory& inventory, Io io) {
  if (file.finished) return;
  if (file.header.nperblk < 2) throw std::logic_error("grid file without a block layout");
  if (file.form.reports == StoreReports::adding_grid) {
    const std::string stars = " " + std::string(51, '*');
    for (const std::string& line : {std::string(" "), stars, stars, std::string(" ")}) io.log.write(line);
  }
  const FreeLine saving(" SAVING " + std::string(file.form.inventory_owner) + " INVENTORY RECORDS");
  io.con.write(saving);
  io.log.write(saving);

  GridFileHeader& h = file.header;
  if (file.form.exchange_latitudes) exchange_latitudes(h.kgds);

  const std::int32_t nperblk = h.nperblk;
  file.nrec -= 1;
  file.irec -= 1;
  if (is_index_slot(file.nrec, nperblk)) {
    file.nrec -= 1;
    file.irec -= 1;
  }
  h.last_record = file.irec;
  file.finished = true;

  const std::int64_t blocks = (static_cast<std::int64_t>(file.nrec) + nperblk - 1) / nperblk;
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(file.recl), 0);
  for (std::int64_t b = 1; b <= blocks; ++b) {
    std::fill(rec.begin(), rec.end(), 0);
    h.encode(rec);
    LeWriter w(std::span<std::uint8_t>(rec).subspan(GridFileHeader::kBytes));
    w.chars(view(h.tag), 4);
    w.chars("", 6);
    const std::int64_t first_slot = (b - 1) * nperblk + 1;
    for (std::int64_t s = first_slot + 1; s <= b * nperblk; ++s) {
      const GridIndexEntry e =
          s <= inventory.capacity() ? inventory.entry(static_cast<std::int32_t>(s)) : GridIndexEntry{};
      w.chars(view(e.pname), 4);
      w.chars(view(e.lname), 4);
      w.i16(e.fhour);
    }
    const std::int64_t r = index_record(b, nperblk, file.k);
    if (file.unit.write(r, rec) != 0)
      throw FatalIoError{4, file.unit.name(), "write of index record " + std::to_string(r) + " failed"};
  }
}

}  // namespace ingest
