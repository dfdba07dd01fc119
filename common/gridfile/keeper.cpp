#include "gridfile/keeper.hpp"

#include "console/format.hpp"
#include "console/stop.hpp"
#include "gridfile/fexist.hpp"
#include "platform/paths.hpp"

namespace ingest {

std::string GridFileKeeper::current_name(const LetteredName& name) const {
  // The retry letter belongs to the file it was found for: a field whose own
  // name differs (if only in the day digit the letter replaces) names
  // another file.
  const std::string plain = name(0);
  return retry_ > 0 && plain == plain_name_ ? name(retry_) : plain;
}

std::string GridFileKeeper::log_path(const std::string& path) const {
  if (form_.cut_log_path || path.size() < form_.log_path_width) return pad_right(path, form_.log_path_width);
  return path;
}

KeeperOpen GridFileKeeper::open(const LetteredName& name_of, const std::string& directory,
                                const GridFileHeader& expected, const GridGeometry& geometry) {
  file_.close();
  const std::string plain = name_of(0);
  if (plain != plain_name_) retry_ = 0;
  std::string name = current_name(name_of);
  std::string path = directory + name;
  auto both = [&](std::string_view record) {
    con_.write(record);
    log_.write(record);
  };
  for (;;) {
    inventory_.clear();
    const FexistResult r = FEXIST(path, expected, form_.slot_limit, inventory_, file_, io_, 1, *form_.store);
    // Anything of that name that FEXIST cannot use (older layout, unreadable,
    // a folder, a link to nothing or a loop of links) is never overwritten:
    // it is a misfit like the others.
    const bool exists = entry_present(path);
    if (r.status == FexistStatus::kNoFile && !exists) {
      file_.start_new(expected, geometry, *form_.store);
      break;
    }
    if (r.status == FexistStatus::kMatch && lacks_constant_grids()) {
      // Its first grid was written but not all the grids every new file
      // gets after it (the run that made it stopped in between): it is made
      // again, as a run that had never stopped makes it.
      file_.close();
      if (remove_file(path)) {
        both(FreeLine(" OUTPUT FILE WITHOUT ALL ITS CONSTANT GRIDS - MADE AGAIN").str());
        inventory_.clear();
        file_.start_new(expected, geometry, *form_.store);
        break;
      }
    } else if (r.status == FexistStatus::kMatch) {
      both(FreeLine(" EXISTING OUTPUT FILE RE-OPENED").str());
      break;
    }
    both(FreeLine(" FILE ALREADY EXISTS WITH DIFFERENT MODEL SPECS").str());
    ++retry_;
    if (retry_ >= 26) {
      both(FreeLine(" UNIQUE FILE NAME NOT AVAILABLE - DELETE FILES").str());
      return KeeperOpen::no_unique_name;
    }
    name = name_of(retry_);
    path = directory + name;
    con_.write(" ***** ... TRYING OUTPUT FILE NAME >> " + name);
    log_.write(std::string(form_.trying_log_text) + log_path(path));
  }
  const bool reopened = file_.unit.is_open();
  made_ = false;
  name_ = name;
  plain_name_ = plain;
  path_ = path;
  date_ = GridDate{expected.year, expected.month, expected.day, expected.hour};
  return reopened ? KeeperOpen::reopened : KeeperOpen::created;
}

void GridFileKeeper::note_grid(const Name4& tag, const Kgds& kgds) {
  file_.header.tag = tag;
  file_.header.kgds = kgds;
}

bool GridFileKeeper::lacks_constant_grids() const {
  if (form_.last_constant_grid.empty()) return false;
  return inventory_.find(make_name4(form_.last_constant_grid), make_name4("0000"), 0, file_.nrec) == 0;
}

void GridFileKeeper::create_if_new() {
  if (file_.unit.is_open()) return;
  const int status = file_.create(path_);
  if (status == ios::kOk) {
    made_ = true;
    return;
  }
  const std::string shown = form_.open_error_path_trimmed ? std::string(trim_right(path_)) : path_;
  const FreeLine line = FreeLine("FILE OPEN ERROR:  ERROR,FILE=").i32(status).text(shown);
  con_.write(line);
  log_.write(line);
  throw ProgramStop{form_.open_error_stop_text ? std::optional<std::string>(*form_.open_error_stop_text) : std::nullopt,
                    exit_status::kFatalStop};
}

template <class Add>
AddedGrid GridFileKeeper::add_created(Add&& add) {
  create_if_new();
  const bool first = file_.nrec == 2;
  try {
    return {add(), first};
  } catch (...) {
    // A file holding no grid has no header to be finished with: it goes,
    // and the next run makes it under its own name.
    if (first && made_) remove_made_file();
    throw;
  }
}

void GridFileKeeper::remove_made_file() {
  file_.close();
  file_.finished = true;
  made_ = false;
  if (!remove_file(path_)) return;
  const FreeLine line = FreeLine("OUTPUT FILE REMOVED: ").text(trim_right(path_));
  con_.write(line);
  log_.write(line);
}

AddedGrid GridFileKeeper::add_grid(std::span<float> values, std::int32_t nx, std::int32_t ny, float scale,
                                   const Name4& pname, const Name4& lname, std::int32_t fhour,
                                   const PackedGrid* packed) {
  return add_created([&] {
    // A packing made ahead for the values as they stand is written alone:
    // the values are not read after, so they are not scaled.
    if (packed != nullptr && packed_for(*packed, nx, ny, scale, file_.form.packing_step, file_.recl))
      return ADDGRD(file_, inventory_, *packed, pname, lname, fhour, date_, form_.slot_limit, io_);
    return ADDGRD(file_, inventory_, values, nx, ny, scale, pname, lname, fhour, date_, form_.slot_limit, io_);
  });
}

AddedGrid GridFileKeeper::add_grid(const GridSegments& segments, std::int32_t nx, std::int32_t ny, float scale,
                                   const Name4& pname, const Name4& lname, std::int32_t fhour) {
  return add_created(
      [&] { return ADDGR3(file_, inventory_, segments, nx, ny, scale, pname, lname, fhour, date_, form_.slot_limit, io_); });
}

AddedGrid GridFileKeeper::add_grid(const PackedGrid& packed, const Name4& pname, const Name4& lname,
                                   std::int32_t fhour) {
  return add_created(
      [&] { return ADDGRD(file_, inventory_, packed, pname, lname, fhour, date_, form_.slot_limit, io_); });
}

std::int32_t GridFileKeeper::add_constant(std::string_view name, std::span<float> values, std::int32_t ni,
                                          std::int32_t nj) {
  return add_grid(values, ni, nj, 1.0f, make_name4(name), make_name4("0000"), 0).result.next;
}

std::int32_t GridFileKeeper::add_constant(std::string_view name, const PackedGrid& packed) {
  return add_grid(packed, make_name4(name), make_name4("0000"), 0).result.next;
}

std::int32_t GridFileKeeper::add_constant(std::string_view name, const GridSegments& segments, std::int32_t ni,
                                          std::int32_t nj) {
  return add_grid(segments, ni, nj, 1.0f, make_name4(name), make_name4("0000"), 0).result.next;
}

void GridFileKeeper::finish() {
  try {
    ADDINV(file_, inventory_, io_);
  } catch (...) {
    // Without its index the file is of no use to anyone, and under its
    // name it would turn the next run to another: one this run made goes.
    if (made_) remove_made_file();
    throw;
  }
  file_.close();
  made_ = false;
  retry_ = 0;
  name_.clear();
  plain_name_.clear();
  path_.clear();
}

std::vector<HourGrids> GridFileKeeper::grids_by_hour(int last_hour) const {
  const Name4& tag = file_.header.tag;
  constexpr int kFirstHour = -6;
  std::vector<std::vector<GridIndexEntry>> by_hour(static_cast<std::size_t>(last_hour - kFirstHour + 1));
  for (std::int32_t slot = 1; slot <= file_.nrec && slot <= inventory_.stored(); ++slot) {
    const GridIndexEntry e = inventory_.entry(slot);
    if (e.fhour < kFirstHour || e.fhour > last_hour) continue;
    if (e.pname == kBlankName || e.pname == kNulName || e.pname == tag) continue;
    by_hour[static_cast<std::size_t>(e.fhour - kFirstHour)].push_back(e);
  }
  std::vector<HourGrids> hours;
  for (std::size_t i = 0; i < by_hour.size(); ++i)
    if (!by_hour[i].empty()) hours.push_back({static_cast<int>(i) + kFirstHour, std::move(by_hour[i])});
  return hours;
}

}  // namespace ingest
