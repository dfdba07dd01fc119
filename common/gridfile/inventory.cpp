#include "gridfile/inventory.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace ingest {

namespace {

const GridIndexEntry kBlankEntry{};

}  // namespace

void GridInventory::check(std::int32_t slot) const {
  if (slot < 1 || slot > capacity_)
    throw std::out_of_range("grid inventory slot " + std::to_string(slot) + " outside 1.." +
                            std::to_string(capacity_));
}

GridIndexEntry GridInventory::entry(std::int32_t slot) const {
  check(slot);
  return slot <= stored() ? entries_[static_cast<std::size_t>(slot - 1)] : GridIndexEntry{};
}

void GridInventory::clear() {
  entries_.clear();
  table_.clear();
  keyed_ = 0;
  stale_ = false;
}

void GridInventory::set(std::int32_t slot, const GridIndexEntry& e) {
  check(slot);
  if (slot <= stored()) {
    GridIndexEntry& old = entries_[static_cast<std::size_t>(slot - 1)];
    if (old == e) return;
    old = e;
    // Rare (a grid whose write failed is blanked): the table is built again.
    stale_ = true;
    return;
  }
  // Grow geometrically: files fill their slots one by one.
  if (static_cast<std::size_t>(slot) > entries_.capacity())
    entries_.reserve(std::max(static_cast<std::size_t>(slot), entries_.capacity() * 2));
  entries_.resize(static_cast<std::size_t>(slot));
  entries_[static_cast<std::size_t>(slot - 1)] = e;
  if (!stale_ && !(e == kBlankEntry)) index(slot);
}

std::uint64_t GridInventory::hash(const GridIndexEntry& e) {
  std::uint64_t h = 0;
  for (char c : e.pname) h = (h << 8) | static_cast<unsigned char>(c);
  for (char c : e.lname) h = (h << 8) | static_cast<unsigned char>(c);
  h ^= static_cast<std::uint64_t>(static_cast<std::uint16_t>(e.fhour)) * 0x9E3779B97F4A7C15ull;
  // Mixing of the bits (splitmix64's finaliser).
  h ^= h >> 30;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 27;
  h *= 0x94D049BB133111EBull;
  h ^= h >> 31;
  return h;
}

void GridInventory::index(std::int32_t slot) const {
  if ((keyed_ + 1) * 2 > table_.size()) {
    // Twice as large, filled again in slot order so that each key keeps its
    // first slot.
    std::vector<std::int32_t> old;
    old.swap(table_);
    table_.assign(std::max<std::size_t>(64, old.size() * 2), 0);
    keyed_ = 0;
    std::vector<std::int32_t> slots;
    slots.reserve(old.size());
    for (std::int32_t s : old)
      if (s != 0) slots.push_back(s);
    std::sort(slots.begin(), slots.end());
    for (std::int32_t s : slots) index(s);
  }
  const GridIndexEntry& e = entries_[static_cast<std::size_t>(slot - 1)];
  const std::size_t mask = table_.size() - 1;
  for (std::size_t i = hash(e) & mask;; i = (i + 1) & mask) {
    std::int32_t& t = table_[i];
    if (t == 0) {
      t = slot;
      ++keyed_;
      return;
    }
    // The key is there already, in an earlier slot: the first one stands.
    if (entries_[static_cast<std::size_t>(t - 1)] == e) return;
  }
}

void GridInventory::rebuild() const {
  table_.clear();
  keyed_ = 0;
  stale_ = false;
  for (std::int32_t s = 1; s <= stored(); ++s)
    if (!(entries_[static_cast<std::size_t>(s - 1)] == kBlankEntry)) index(s);
}

std::int32_t GridInventory::first_slot(const GridIndexEntry& e) const {
  if (stale_) rebuild();
  if (table_.empty()) return 0;
  const std::size_t mask = table_.size() - 1;
  for (std::size_t i = hash(e) & mask;; i = (i + 1) & mask) {
    const std::int32_t t = table_[i];
    if (t == 0) return 0;
    if (entries_[static_cast<std::size_t>(t - 1)] == e) return t;
  }
}

std::int32_t GridInventory::find(const Name4& pname, const Name4& lname, std::int16_t fhour,
                                 std::int32_t last_slot) const {
  const std::int32_t end = std::min({last_slot, stored(), capacity_});
  const GridIndexEntry wanted{pname, lname, fhour};
  if (!(wanted == kBlankEntry)) {
    const std::int32_t s = first_slot(wanted);
    return s != 0 && s <= end ? s : 0;
  }
  // Blank names at hour 0 are those of every slot not in use: looked for in
  // slot order, and past the stored slots.
  for (std::int32_t s = 1; s <= end; ++s)
    if (entries_[static_cast<std::size_t>(s - 1)] == wanted) return s;
  if (last_slot > end && end < capacity_) return end + 1;
  return 0;
}

}  // namespace ingest
