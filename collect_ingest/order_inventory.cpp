#include "order_inventory.hpp"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "console/format.hpp"
#include "console/stop.hpp"
#include "inventory_record.hpp"
#include "naming/field_naming.hpp"
#include "octant_selection.hpp"
#include "platform/io_status.hpp"
#include "platform/paths.hpp"

namespace ingest {

namespace {

constexpr int kSortedUnit = 81;

// The values of one key word that the sort knows: candidates lo..hi scanned
// upwards, at most `capacity` of them entered.
class KeyList {
 public:
  KeyList(int lo, int hi, std::size_t capacity) : lo_(lo), hi_(hi), capacity_(capacity) {}

  // Builds the list from the records' values of `word`; logs each entered
  // value after `value_text` when that is not empty.
  void build(const std::vector<InventoryRecord>& records, int word, RecordSink& log, std::string_view value_text) {
    std::vector<bool> present(static_cast<std::size_t>(hi_ - lo_ + 1), false);
    for (const auto& r : records) {
      std::int32_t v = r.word(word);
      if (v >= lo_ && v <= hi_) present[static_cast<std::size_t>(v - lo_)] = true;
    }
    listed_.assign(present.size(), false);
    for (int v = lo_; v <= hi_ && values_.size() < capacity_; ++v) {
      if (!present[static_cast<std::size_t>(v - lo_)]) continue;
      values_.push_back(v);
      listed_[static_cast<std::size_t>(v - lo_)] = true;
      if (!value_text.empty()) log.write(FreeLine(value_text).i32(v));
    }
  }
  bool holds(std::int32_t v) const { return v >= lo_ && v <= hi_ && listed_[static_cast<std::size_t>(v - lo_)]; }
  const std::vector<int>& values() const { return values_; }
  std::int32_t size() const { return static_cast<std::int32_t>(values_.size()); }

 private:
  int lo_, hi_;
  std::size_t capacity_;
  std::vector<int> values_;
  std::vector<bool> listed_;
};

void both(Io io, const FreeLine& line) {
  io.log.write(line);
  io.con.write(line);
}

// The key words of a record: forecast hour, parameter, level type, level and,
// with ensembles, KENS(2) to KENS(4).
using Key = std::array<std::int32_t, 7>;

Key key_of(const InventoryRecord& r, bool ensembles) {
  return {r.forecast_hour(), r.parameter(), r.level_type(), r.level(), ensembles ? r.kens(2) : 0,
          ensembles ? r.kens(3) : 0,      ensembles ? r.kens(4) : 0};
}

// What else tells two fields of one key apart: their run (newest first),
// their model (process, then centre), P2, and the rest of the ensemble words.
// These only separate groups: records that differ in any of them are never
// grouped together, and groups of different keys keep the key order.
using Separation = std::array<std::int32_t, 13>;

Separation separation_of(const InventoryRecord& r) {
  const FieldDate run = run_date(r.year_of_century(), r.month(), r.day(), r.hour());
  return {-run.year, -run.month, -run.day,  -run.hour, r.process(), r.centre(),         r.p2(),
          r.kens(1), r.kens(2),  r.kens(3), r.kens(4), r.kens(5),   r.year_of_century()};
}

void write_record(InventoryFile& out, std::int64_t n, const InventoryRecord& r) {
  if (out.write(n, r) != ios::kOk) throw FatalIoError{kSortedUnit, std::string(kSortedInventory), "write error"};
}

}  // namespace

SortOutcome ORDERINVENTORY(std::int32_t nrec, Io io) {
  SortOutcome outcome;
  both(io, FreeLine("SORTING GRIB INVENTORY "));

  InventoryFile work, sorted;
  const bool work_open = work.open(kWorkInventory) == ios::kOk;
  if (sorted.open(kSortedInventory) != ios::kOk) {
    both(io, FreeLine(" **** WORK FILE NOT OPENED: ").text(kSortedInventory));
    outcome.status = SortStatus::SortedInventoryNotOpened;
    return outcome;
  }
  if (!work_open) {
    both(io, FreeLine(" **** WORK FILE NOT OPENED: ").text(kWorkInventory));
    outcome.status = SortStatus::WorkInventoryNotOpened;
  }

  io.log.write(FreeLine("TOTAL RECORDS READ = ").i32(nrec));
  std::vector<InventoryRecord> records;
  if (work_open && nrec > 0) {
    records.reserve(static_cast<std::size_t>(nrec));
    for (std::int32_t n = 1; n <= nrec; ++n) {
      InventoryRecord r;
      if (work.read(n, r) != ios::kOk) break;
      records.push_back(std::move(r));
    }
    if (static_cast<std::int32_t>(records.size()) < nrec) {
      both(io, FreeLine(" **** GRIBDATATMP.INV HOLDS ONLY")
                   .i32(static_cast<std::int32_t>(records.size()))
                   .text("OF")
                   .i32(nrec)
                   .text("INVENTORY RECORDS"));
      outcome.status = SortStatus::WorkInventoryShort;
    }
  }

  RecordSink& log = io.log;
  log.write(FreeLine("SEARCH OCTANTS"));
  std::int32_t octants = 0;
  for (int g = kFirstOctantGrid; g <= kLastOctantGrid; ++g) {
    if (std::none_of(records.begin(), records.end(), [g](const InventoryRecord& r) { return r.grid() == g; }))
      continue;
    ++octants;
    log.write(FreeLine("GRID = ").i32(g));
  }
  log.write(FreeLine("TOTAL # OF OCTANTS = ").i32(octants));

  KeyList hours(0, 384, 100), params(1, 256, 256), level_types(0, 1000, 256), levels(0, 8000, 100);
  log.write(FreeLine("SEARCH FORCAST HOURS"));
  hours.build(records, 10, log, "");
  log.write(FreeLine("TOTAL # OF FORCAST HOURS = ").i32(hours.size()));
  log.write(FreeLine("SEARCH PARAMETER TYPES"));
  params.build(records, 3, log, "PARAMETER TYPE = ");
  log.write(FreeLine("TOTAL # OF PARAMETERS = ").i32(params.size()));
  log.write(FreeLine("SEARCH LEVEL TYPES"));
  level_types.build(records, 4, log, "LEVEL TYPE = ");
  log.write(FreeLine("TOTAL # OF LEVEL TYPES = ").i32(level_types.size()));
  log.write(FreeLine("SEARCH LEVELS"));
  levels.build(records, 5, log, "LEVEL = ");
  log.write(FreeLine("TOTAL # OF LEVELS = ").i32(levels.size()));

  log.write(FreeLine("SEARCH IF ENSEMBLE ******************"));
  log.write(FreeLine("SEARCH ENSEMBLE PARAMETERS"));
  const std::int32_t ensemble_records = static_cast<std::int32_t>(
      std::count_if(records.begin(), records.end(), [](const InventoryRecord& r) { return r.kens(1) == 1; }));
  const bool ensembles = ensemble_records > 0;
  const std::size_t any = std::max<std::size_t>(records.size(), 1);
  KeyList ens_types(0, 5, any), ens_ids(0, 20, any), ens_products(0, 12, any);
  if (!ensembles) {
    log.write(FreeLine("NO ENSEMBLE GRIDS FOUND"));
  } else {
    log.write(FreeLine("TOTAL # OF ENSEMBLE PARAMETERS = ").i32(ensemble_records));
    log.write(FreeLine("SEARCH ENSEMBLE TYPES"));
    ens_types.build(records, 13, log, "ENS TYPE = ");
    log.write(FreeLine("TOTAL # OF ENSEMBLE TYPES = ").i32(ens_types.size()));
    log.write(FreeLine("SEARCH ENSEMBLE IDENTIFICATION NUMBERS"));
    ens_ids.build(records, 14, log, "ENS ID = ");
    log.write(FreeLine("TOTAL # OF ENSEMBLE ID NUMBERS = ").i32(ens_ids.size()));
    log.write(FreeLine("SEARCH ENSEMBLE PRODUCT ID"));
    ens_products.build(records, 15, log, "ENS PRODUCT ID = ");
    log.write(FreeLine("TOTAL # OF ENSEMBLE PRODUCT IDS = ").i32(ens_products.size()));
    log.write(FreeLine("TOTAL # OF ENSEMBLE GRIDS = ").i32(ensemble_records));
  }
  log.write(FreeLine("SORTING RECORDS..."));

  // Records whose every key value is listed, in key order; equal keys keep
  // their record order, so the first copy of an octant comes first.
  std::vector<std::size_t> sortable;
  std::vector<std::size_t> unsortable;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const InventoryRecord& r = records[i];
    bool listed = hours.holds(r.forecast_hour()) && params.holds(r.parameter()) &&
                  level_types.holds(r.level_type()) && levels.holds(r.level()) &&
                  r.grid() >= kFirstOctantGrid && r.grid() <= kLastOctantGrid;
    if (listed && ensembles)
      listed = ens_types.holds(r.kens(2)) && ens_ids.holds(r.kens(3)) && ens_products.holds(r.kens(4));
    (listed ? sortable : unsortable).push_back(i);
  }
  auto group_of = [&](std::size_t i) { return std::pair(key_of(records[i], ensembles), separation_of(records[i])); };
  std::stable_sort(sortable.begin(), sortable.end(),
                   [&](std::size_t a, std::size_t b) { return group_of(a) < group_of(b); });

  std::int64_t written = 0;
  std::vector<std::pair<std::size_t, std::size_t>> duplicates;  // (record, the copy kept)
  std::size_t next = 0;
  for (int hour : hours.values()) {
    both(io, FreeLine("FORCAST HOUR = ").i32(hour));
    while (next < sortable.size() && records[sortable[next]].forecast_hour() == hour) {
      const auto group = group_of(sortable[next]);
      std::array<std::size_t, kMaxOctants> slot;
      slot.fill(records.size());
      // One record per octant: a second one with the same key, run, model
      // and time range is the same field received again.
      for (; next < sortable.size() && group_of(sortable[next]) == group; ++next) {
        std::size_t i = sortable[next];
        std::size_t& s = slot[static_cast<std::size_t>(records[i].grid() - kFirstOctantGrid)];
        if (s == records.size()) s = i;
        else duplicates.emplace_back(i, s);
      }
      for (int k = 0; k < kMaxOctants; ++k) {
        std::size_t i = slot[static_cast<std::size_t>(k)];
        write_record(sorted, ++written, i < records.size() ? records[i] : missing_octant_record(kFirstOctantGrid + k));
      }
      ++outcome.groups;
    }
  }

  for (std::size_t i : unsortable) {
    const InventoryRecord& r = records[i];
    log.write(FreeLine(" **** INVENTORY RECORD")
                  .i32(static_cast<std::int32_t>(i + 1))
                  .text("NOT SORTED - FHR/PARAM/LTYPE/LEVEL/ENS/GRID =")
                  .i32(r.forecast_hour())
                  .i32(r.parameter())
                  .i32(r.level_type())
                  .i32(r.level())
                  .i32(r.kens(2))
                  .i32(r.kens(3))
                  .i32(r.kens(4))
                  .i32(r.grid())
                  .text(r.trimmed_path()));
  }
  std::sort(duplicates.begin(), duplicates.end());
  for (const auto& [i, kept] : duplicates) {
    log.write(FreeLine(" **** INVENTORY RECORD")
                  .i32(static_cast<std::int32_t>(i + 1))
                  .text("NOT USED - DUPLICATE OF RECORD")
                  .i32(static_cast<std::int32_t>(kept + 1))
                  .text(records[i].trimmed_path()));
  }
  outcome.not_sorted = static_cast<std::int32_t>(unsortable.size());
  outcome.duplicates = static_cast<std::int32_t>(duplicates.size());
  if (outcome.not_sorted != 0) log.write(FreeLine(" **** RECORDS NOT SORTED =").i32(outcome.not_sorted));
  if (outcome.duplicates != 0) log.write(FreeLine(" **** DUPLICATE RECORDS NOT USED =").i32(outcome.duplicates));

  both(io, FreeLine("TOTAL RECORDS SORTED = ").i32(static_cast<std::int32_t>(written)));
  if (sorted.blanki(written) != ios::kOk)
    throw FatalIoError{kSortedUnit, std::string(kSortedInventory), "write error"};
  sorted.close();
  if (work_open && outcome.status == SortStatus::Sorted) {
    work.close();
    std::error_code ec;
    std::filesystem::remove(host_path(kWorkInventory), ec);
  }
  both(io, FreeLine("SORTING COMPLETE"));
  return outcome;
}

}  // namespace ingest
