#include "order_inventory.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <compare>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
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
constexpr int kWorkUnit = 82;
// Records read with one read in the pass over the work inventory.
constexpr std::size_t kRecordsARead = 256;

// The values of one key word that the sort knows: candidates lo..hi scanned
// upwards, at most `capacity` of them entered.
class KeyList {
 public:
  KeyList(int lo, int hi, std::size_t capacity)
      : lo_(lo), hi_(hi), capacity_(capacity), present_(static_cast<std::size_t>(hi - lo + 1), false) {}

  bool candidate(std::int32_t v) const { return v >= lo_ && v <= hi_; }
  // A record holds `v`.
  void note(std::int32_t v) {
    if (candidate(v)) present_[static_cast<std::size_t>(v - lo_)] = true;
  }
  // Enters the values noted, ascending; logs each entered value after
  // `value_text` when that is not empty.
  void build(RecordSink& log, std::string_view value_text) {
    listed_.assign(present_.size(), false);
    for (int v = lo_; v <= hi_ && values_.size() < capacity_; ++v) {
      if (!present_[static_cast<std::size_t>(v - lo_)]) continue;
      values_.push_back(v);
      listed_[static_cast<std::size_t>(v - lo_)] = true;
      if (!value_text.empty()) log.write(FreeLine(value_text).i32(v));
    }
  }
  bool holds(std::int32_t v) const { return candidate(v) && listed_[static_cast<std::size_t>(v - lo_)]; }
  const std::vector<int>& values() const { return values_; }
  std::int32_t size() const { return static_cast<std::int32_t>(values_.size()); }

  // A candidate as a field of a packed key: bits() wide, in candidate order.
  int bits() const { return std::bit_width(static_cast<unsigned>(hi_ - lo_)); }
  std::uint64_t field(std::int32_t v) const { return static_cast<std::uint64_t>(v - lo_); }
  std::int32_t value(std::uint64_t place) const { return lo_ + static_cast<std::int32_t>(place); }

 private:
  int lo_, hi_;
  std::size_t capacity_;
  std::vector<bool> present_;
  std::vector<int> values_;
  std::vector<bool> listed_;
};

// The key lists in the order the key compares them: forecast hour,
// parameter, level type, level and, with ensembles, KENS(2) to KENS(4).
// The ensemble lists can hold every value a record gives.
enum KeyPart { kHour, kParameter, kLevelType, kLevel, kEnsembleType, kEnsembleId, kEnsembleProduct };
constexpr std::size_t kParts = 7;
constexpr std::size_t kPartsWithoutEnsemble = 4;
using KeyWords = std::array<std::int32_t, kParts>;
using KeyLists = std::array<KeyList, kParts>;

KeyLists key_lists() {
  return {KeyList{0, 384, 100}, KeyList{1, 256, 256}, KeyList{0, 1000, 256}, KeyList{0, 8000, 100},
          KeyList{0, 5, 6},     KeyList{0, 20, 21},   KeyList{0, 12, 13}};
}

KeyWords key_words(const InventoryRecord& r) {
  return {r.forecast_hour(), r.parameter(), r.level_type(), r.level(), r.kens(2), r.kens(3), r.kens(4)};
}

// A record's key words packed into one number that orders as the words do:
// each part's candidate place in its bits, the forecast hour highest. The
// lowest bit tells that the ensemble words lie outside their candidates
// (their parts then 0), which matters only when the inventory holds
// ensemble fields.
class KeyPacking {
 public:
  explicit KeyPacking(const KeyLists& lists) : lists_(lists) {
    int shift = kFlagBits;
    for (std::size_t i = kParts; i-- > 0;) {
      shift_[i] = shift;
      shift += lists_[i].bits();
    }
    ensemble_mask_ = (std::uint64_t{1} << shift_[kPartsWithoutEnsemble - 1]) - 1;
  }

  // None when a key word other than the ensemble words lies outside its candidates.
  std::optional<std::uint64_t> pack(const KeyWords& words) const {
    std::uint64_t key = 0;
    bool ensemble_outside = false;
    for (std::size_t i = 0; i < kParts; ++i) {
      const KeyList& list = lists_[i];
      if (list.candidate(words[i])) key |= list.field(words[i]) << shift_[i];
      else if (i < kPartsWithoutEnsemble) return std::nullopt;
      else ensemble_outside = true;
    }
    if (ensemble_outside) key = (key & ~ensemble_mask_) | 1u;
    return key;
  }
  std::int32_t word(std::uint64_t key, std::size_t part) const {
    const KeyList& list = lists_[part];
    return list.value((key >> shift_[part]) & ((std::uint64_t{1} << list.bits()) - 1));
  }
  bool ensemble_outside(std::uint64_t key) const { return (key & 1u) != 0; }
  // The key without its ensemble parts, as it is when the inventory holds
  // no ensemble field.
  std::uint64_t without_ensemble(std::uint64_t key) const { return key & ~ensemble_mask_; }

 private:
  static constexpr int kFlagBits = 1;
  const KeyLists& lists_;
  std::array<int, kParts> shift_{};
  std::uint64_t ensemble_mask_ = 0;
};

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

// What the sort holds of a record it can sort: its key, the place of its
// separation (among those met as they are met, then in their order), and
// its number. The whole record is read again when it is written.
struct Held {
  std::uint64_t key;
  std::uint32_t separation;
  std::uint32_t record;
  auto operator<=>(const Held&) const = default;
};

void both(Io io, const FreeLine& line) {
  io.log.write(line);
  io.con.write(line);
}

InventoryRecord read_again(const InventoryFile& work, std::uint32_t n) {
  InventoryRecord r;
  if (work.read(n, r) != ios::kOk) throw FatalIoError{kWorkUnit, std::string(kWorkInventory), "read error"};
  return r;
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

  // One pass over the records: the values each key list may enter, and
  // what the sort holds of each record.
  io.log.write(FreeLine("TOTAL RECORDS READ = ").i32(nrec));
  KeyLists lists = key_lists();
  const KeyPacking packing(lists);
  std::array<bool, kMaxOctants> octant_seen{};
  std::int32_t ensemble_records = 0;
  std::vector<Held> held;
  std::vector<std::uint32_t> unsortable;  // record numbers
  std::map<Separation, std::uint32_t> separations;
  std::int32_t read = 0;
  if (work_open && nrec > 0) {
    held.reserve(static_cast<std::size_t>(nrec));
    std::vector<InventoryRecord> block(std::min<std::size_t>(kRecordsARead, static_cast<std::size_t>(nrec)));
    while (read < nrec) {
      const std::size_t want = std::min<std::size_t>(block.size(), static_cast<std::size_t>(nrec - read));
      const std::size_t got = work.read_run(read + 1, std::span<InventoryRecord>(block).first(want));
      for (std::size_t i = 0; i < got; ++i) {
        const InventoryRecord& r = block[i];
        const auto n = static_cast<std::uint32_t>(++read);
        const bool on_octant = r.grid() >= kFirstOctantGrid && r.grid() <= kLastOctantGrid;
        if (on_octant) octant_seen[static_cast<std::size_t>(r.grid() - kFirstOctantGrid)] = true;
        const KeyWords words = key_words(r);
        for (std::size_t k = 0; k < kParts; ++k) lists[k].note(words[k]);
        if (r.kens(1) == 1) ++ensemble_records;
        const std::optional<std::uint64_t> key = packing.pack(words);
        if (!key || !on_octant) {
          unsortable.push_back(n);
          continue;
        }
        const auto next = static_cast<std::uint32_t>(separations.size());
        held.push_back(Held{*key, separations.try_emplace(separation_of(r), next).first->second, n});
      }
      if (got < want) break;
    }
    if (read < nrec) {
      both(io, FreeLine(" **** GRIBDATATMP.INV HOLDS ONLY").i32(read).text("OF").i32(nrec).text("INVENTORY RECORDS"));
      outcome.status = SortStatus::WorkInventoryShort;
    }
  }

  RecordSink& log = io.log;
  log.write(FreeLine("SEARCH OCTANTS"));
  std::int32_t octants = 0;
  for (int g = kFirstOctantGrid; g <= kLastOctantGrid; ++g) {
    if (!octant_seen[static_cast<std::size_t>(g - kFirstOctantGrid)]) continue;
    ++octants;
    log.write(FreeLine("GRID = ").i32(g));
  }
  log.write(FreeLine("TOTAL # OF OCTANTS = ").i32(octants));

  log.write(FreeLine("SEARCH FORCAST HOURS"));
  lists[kHour].build(log, "");
  log.write(FreeLine("TOTAL # OF FORCAST HOURS = ").i32(lists[kHour].size()));
  log.write(FreeLine("SEARCH PARAMETER TYPES"));
  lists[kParameter].build(log, "PARAMETER TYPE = ");
  log.write(FreeLine("TOTAL # OF PARAMETERS = ").i32(lists[kParameter].size()));
  log.write(FreeLine("SEARCH LEVEL TYPES"));
  lists[kLevelType].build(log, "LEVEL TYPE = ");
  log.write(FreeLine("TOTAL # OF LEVEL TYPES = ").i32(lists[kLevelType].size()));
  log.write(FreeLine("SEARCH LEVELS"));
  lists[kLevel].build(log, "LEVEL = ");
  log.write(FreeLine("TOTAL # OF LEVELS = ").i32(lists[kLevel].size()));

  log.write(FreeLine("SEARCH IF ENSEMBLE ******************"));
  log.write(FreeLine("SEARCH ENSEMBLE PARAMETERS"));
  const bool ensembles = ensemble_records > 0;
  if (!ensembles) {
    log.write(FreeLine("NO ENSEMBLE GRIDS FOUND"));
  } else {
    log.write(FreeLine("TOTAL # OF ENSEMBLE PARAMETERS = ").i32(ensemble_records));
    log.write(FreeLine("SEARCH ENSEMBLE TYPES"));
    lists[kEnsembleType].build(log, "ENS TYPE = ");
    log.write(FreeLine("TOTAL # OF ENSEMBLE TYPES = ").i32(lists[kEnsembleType].size()));
    log.write(FreeLine("SEARCH ENSEMBLE IDENTIFICATION NUMBERS"));
    lists[kEnsembleId].build(log, "ENS ID = ");
    log.write(FreeLine("TOTAL # OF ENSEMBLE ID NUMBERS = ").i32(lists[kEnsembleId].size()));
    log.write(FreeLine("SEARCH ENSEMBLE PRODUCT ID"));
    lists[kEnsembleProduct].build(log, "ENS PRODUCT ID = ");
    log.write(FreeLine("TOTAL # OF ENSEMBLE PRODUCT IDS = ").i32(lists[kEnsembleProduct].size()));
    log.write(FreeLine("TOTAL # OF ENSEMBLE GRIDS = ").i32(ensemble_records));
  }
  log.write(FreeLine("SORTING RECORDS..."));

  // Records whose every key value is listed, in key order; equal keys keep
  // their record order, so the first copy of an octant comes first.
  std::erase_if(held, [&](Held& h) {
    const std::size_t compared = ensembles ? kParts : kPartsWithoutEnsemble;
    bool listed = !(ensembles && packing.ensemble_outside(h.key));
    for (std::size_t i = 0; i < compared && listed; ++i) listed = lists[i].holds(packing.word(h.key, i));
    if (!listed) unsortable.push_back(h.record);
    if (!ensembles) h.key = packing.without_ensemble(h.key);
    return !listed;
  });
  std::sort(unsortable.begin(), unsortable.end());
  // The separations in their order, in place of the order they were met.
  {
    std::vector<std::uint32_t> place(separations.size());
    std::uint32_t next = 0;
    for (const auto& [separation, met] : separations) place[met] = next++;
    separations.clear();
    for (Held& h : held) h.separation = place[h.separation];
  }
  std::sort(held.begin(), held.end());

  std::int64_t written = 0;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> duplicates;  // (record, the copy kept)
  std::size_t next = 0;
  auto same_group = [](const Held& a, const Held& b) { return a.key == b.key && a.separation == b.separation; };
  for (int hour : lists[kHour].values()) {
    both(io, FreeLine("FORCAST HOUR = ").i32(hour));
    while (next < held.size() && packing.word(held[next].key, kHour) == hour) {
      const Held first = held[next];
      std::array<std::optional<InventoryRecord>, kMaxOctants> slot;
      std::array<std::uint32_t, kMaxOctants> slot_record{};
      // One record per octant: a second one with the same key, run, model
      // and time range is the same field received again.
      for (; next < held.size() && same_group(held[next], first); ++next) {
        const std::uint32_t n = held[next].record;
        InventoryRecord r = read_again(work, n);
        const auto k = static_cast<std::size_t>(r.grid() - kFirstOctantGrid);
        if (k >= slot.size()) throw FatalIoError{kWorkUnit, std::string(kWorkInventory), "record changed"};
        if (!slot[k]) {
          slot[k] = std::move(r);
          slot_record[k] = n;
        } else {
          duplicates.emplace_back(n, slot_record[k]);
        }
      }
      for (int k = 0; k < kMaxOctants; ++k) {
        const std::optional<InventoryRecord>& r = slot[static_cast<std::size_t>(k)];
        write_record(sorted, ++written, r ? *r : missing_octant_record(kFirstOctantGrid + k));
      }
      ++outcome.groups;
    }
  }

  for (std::uint32_t n : unsortable) {
    const InventoryRecord r = read_again(work, n);
    log.write(FreeLine(" **** INVENTORY RECORD")
                  .i32(static_cast<std::int32_t>(n))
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
  for (const auto& [n, kept] : duplicates) {
    log.write(FreeLine(" **** INVENTORY RECORD")
                  .i32(static_cast<std::int32_t>(n))
                  .text("NOT USED - DUPLICATE OF RECORD")
                  .i32(static_cast<std::int32_t>(kept))
                  .text(read_again(work, n).trimmed_path()));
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
