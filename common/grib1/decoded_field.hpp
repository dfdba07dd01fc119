#pragma once
// One decoded GRIB field in GRIB edition 1 terms: the product definition
// (KPDS), the grid description (KGDS), one presence flag and one value per
// grid point (KBMS, DATA), the GRIB1 decoder's section pointers (KPTR) and the
// ensemble extension (KENS, KPROB, KCLUST, KMEMBR).
//
// The word accessors are 1-based, as the GRIB1 tables count: kpds(5) is the
// parameter number. The caller owns one field for the whole run and gives its
// capacity, the largest grid it accepts; decoders hold the points they write.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/point_values.hpp"
#include "platform/packed_grid.hpp"

namespace ingest {

// Two octets of all ones: a value GRIB leaves missing. As KGDS(2) or KGDS(3)
// it marks the dimension of a thinned grid whose rows differ in length.
inline constexpr std::int32_t kMissing16 = 65535;
// KGDS(20) of a grid without a list of points per row, and the GDS octet at
// which such a list starts when no vertical coordinates precede it.
inline constexpr std::int32_t kNoRowList = 255;
inline constexpr std::int32_t kRowListOctet = 33;

class DecodedField {
 public:
  static constexpr int kPdsWords = 100;
  static constexpr int kGdsWords = 100;
  static constexpr int kPtrWords = 20;
  static constexpr int kEnsWords = 5;
  static constexpr int kProbWords = 2;
  static constexpr int kClustWords = 16;
  static constexpr int kMembrWords = 80;

  // Whether the point arrays are held whole from the start or grow with the
  // fields decoded into them, up to the capacity.
  enum class Points { whole, on_demand };

  // Capacity in grid points (7,500,000 in the model-run program, 2,500,000 in
  // the MOS program).
  explicit DecodedField(std::size_t capacity, Points points = Points::whole)
      : capacity_(capacity),
        kbms_(points == Points::whole ? capacity : 0, 0),
        data_(points == Points::whole ? capacity : 0, 0.0f) {}

  std::int32_t& kpds(int i) { return word(kpds_, i); }
  std::int32_t kpds(int i) const { return word(kpds_, i); }
  std::int32_t& kgds(int i) { return word(kgds_, i); }
  std::int32_t kgds(int i) const { return word(kgds_, i); }
  std::int32_t& kptr(int i) { return word(kptr_, i); }
  std::int32_t kptr(int i) const { return word(kptr_, i); }
  std::int32_t& kens(int i) { return word(kens_, i); }
  std::int32_t kens(int i) const { return word(kens_, i); }
  std::int32_t& kprob(int i) { return word(kprob_, i); }
  std::int32_t kprob(int i) const { return word(kprob_, i); }
  std::int32_t& kclust(int i) { return word(kclust_, i); }
  std::int32_t kclust(int i) const { return word(kclust_, i); }
  std::int32_t& kmembr(int i) { return word(kmembr_, i); }
  std::int32_t kmembr(int i) const { return word(kmembr_, i); }

  // Whole arrays, 0-based, for code that copies or clears them.
  std::array<std::int32_t, kPdsWords>& kpds_array() { return kpds_; }
  const std::array<std::int32_t, kPdsWords>& kpds_array() const { return kpds_; }
  std::array<std::int32_t, kGdsWords>& kgds_array() { return kgds_; }
  const std::array<std::int32_t, kGdsWords>& kgds_array() const { return kgds_; }
  std::array<std::int32_t, kPtrWords>& kptr_array() { return kptr_; }
  std::array<std::int32_t, kEnsWords>& kens_array() { return kens_; }
  const std::array<std::int32_t, kEnsWords>& kens_array() const { return kens_; }
  std::array<std::int32_t, kProbWords>& kprob_array() { return kprob_; }
  std::array<std::int32_t, kClustWords>& kclust_array() { return kclust_; }
  std::array<std::int32_t, kMembrWords>& kmembr_array() { return kmembr_; }

  // Point arrays, 0-based: point i of the grid is kbms()[i-1], data()[i-1].
  std::vector<std::uint8_t>& kbms() { return kbms_; }
  const std::vector<std::uint8_t>& kbms() const { return kbms_; }
  // Any access that can change the values drops their packing.
  PointValues& data() {
    packed_.reset();
    return data_;
  }
  const PointValues& data() const { return data_; }

  // The values packed for the GridFile, made once the field is decoded:
  // the packing belongs to the values as they stand, and every access that
  // can change a value drops it.
  const PackedGrid* packed() const { return packed_.get(); }
  void keep_packed(PackedGrid&& packed) { packed_ = std::make_unique<PackedGrid>(std::move(packed)); }
  // The packing, handed over (the field no longer holds it).
  std::unique_ptr<PackedGrid> take_packed() { return std::move(packed_); }
  std::size_t capacity() const { return capacity_; }
  // Makes the first n points (at most the capacity) usable; points never
  // written read 0, as in arrays held whole.
  void hold_points(std::size_t n) {
    n = n < capacity_ ? n : capacity_;
    if (data_.size() < n) {
      data_.resize(n, 0.0f);
      kbms_.resize(n, 0);
    }
  }
  // As hold_points, but the values newly held are owed their 0 until
  // settle_values() sets them or values_set() says the decoder set them:
  // a decoder that sets every value spares clearing them first.
  void hold_points_owing(std::size_t n) {
    n = n < capacity_ ? n : capacity_;
    if (data_.size() < n) {
      // A debt not reaching the end of what is held is settled first, so
      // that the one owed stays one range up to the end.
      if (owed_from_ < owed_to_ && owed_to_ != data_.size()) settle_values();
      owed_from_ = std::min(owed_from_, data_.size());
      owed_to_ = n;
      data_.resize(n);
      kbms_.resize(n, 0);
    }
  }
  // The values owed are set to 0 now.
  void settle_values() {
    if (owed_from_ < owed_to_) {
      packed_.reset();
      std::fill(data_.begin() + static_cast<std::ptrdiff_t>(owed_from_),
                data_.begin() + static_cast<std::ptrdiff_t>(owed_to_), 0.0f);
    }
    owed_from_ = kNothingOwed;
    owed_to_ = 0;
  }
  // The decoder has set the first n values: none of them is owed.
  void values_set(std::size_t n) {
    owed_from_ = std::max(owed_from_ == kNothingOwed ? 0 : owed_from_, n);
    if (owed_from_ >= owed_to_) {
      owed_from_ = kNothingOwed;
      owed_to_ = 0;
    }
  }

  // Makes the field as a new one of the same capacity with points held on
  // demand, keeping the arrays' storage for the next field decoded into it.
  void recycle() {
    kpds_.fill(0);
    kgds_.fill(0);
    kptr_.fill(0);
    clear_ensemble();
    kbms_.clear();
    data_.clear();
    owed_from_ = kNothingOwed;
    owed_to_ = 0;
    packed_.reset();
    ret = 0;
    rows_reversed = false;
  }

  // Turns the order of the rows of the KGDS(2) x KGDS(3) grid, values and
  // presence flags together.
  void reverse_rows() {
    const auto ni = static_cast<std::size_t>(kgds(2));
    const auto nj = static_cast<std::size_t>(kgds(3));
    if (nj < 2) return;
    packed_.reset();
    float* values = data_.data();
    std::uint8_t* flags = kbms_.data();
    for (std::size_t top = 0, bottom = nj - 1; top < bottom; ++top, --bottom) {
      std::swap_ranges(values + top * ni, values + (top + 1) * ni, values + bottom * ni);
      std::swap_ranges(flags + top * ni, flags + (top + 1) * ni, flags + bottom * ni);
    }
  }

  // Clears the four ensemble arrays.
  void clear_ensemble() {
    kens_.fill(0);
    kprob_.fill(0);
    kclust_.fill(0);
    kmembr_.fill(0);
  }

  // Return code of the last producer (KRET of the GRIB1 decoder).
  std::int32_t ret = 0;
  // Set by the decoder that filled the field: whether it delivered the rows
  // in reverse order (southernmost first), so that positions follow the
  // values whatever rule led there.
  bool rows_reversed = false;

 private:
  template <std::size_t N>
  static std::int32_t& word(std::array<std::int32_t, N>& a, int i) {
    if (i < 1 || static_cast<std::size_t>(i) > N) throw std::out_of_range("DecodedField word index");
    return a[static_cast<std::size_t>(i - 1)];
  }
  template <std::size_t N>
  static std::int32_t word(const std::array<std::int32_t, N>& a, int i) {
    if (i < 1 || static_cast<std::size_t>(i) > N) throw std::out_of_range("DecodedField word index");
    return a[static_cast<std::size_t>(i - 1)];
  }

  static constexpr std::size_t kNothingOwed = static_cast<std::size_t>(-1);
  std::size_t capacity_;
  std::size_t owed_from_ = kNothingOwed, owed_to_ = 0;  // values held but not yet set
  std::array<std::int32_t, kPdsWords> kpds_{};
  std::array<std::int32_t, kGdsWords> kgds_{};
  std::array<std::int32_t, kPtrWords> kptr_{};
  std::array<std::int32_t, kEnsWords> kens_{};
  std::array<std::int32_t, kProbWords> kprob_{};
  std::array<std::int32_t, kClustWords> kclust_{};
  std::array<std::int32_t, kMembrWords> kmembr_{};
  std::vector<std::uint8_t> kbms_;
  PointValues data_;
  std::unique_ptr<PackedGrid> packed_;
};

}  // namespace ingest
