#pragma once
// The gridded-data file (GridFile): fixed records of RECL bytes, little-endian
// numbers, one index record at the start of every block of NPERBLK slots and
// K records for every grid slot.
//
// Record n (1-based) lies at byte (n-1)*RECL. Slot s is an index slot when
// s mod NPERBLK = 1; block b holds slots (b-1)*NPERBLK+1 to b*NPERBLK, its index
// record first, then K records for each of its NPERBLK-1 grid slots.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace ingest {

// A 4-character name of the file (tag, parameter, level), blank padded.
using Name4 = std::array<char, 4>;

// The text cut or blank padded to 4 characters.
Name4 make_name4(std::string_view text);
inline std::string_view view(const Name4& n) { return {n.data(), n.size()}; }
inline constexpr Name4 kBlankName{' ', ' ', ' ', ' '};
inline constexpr Name4 kNulName{'\0', '\0', '\0', '\0'};

inline constexpr int kGdsWords = 100;
using Kgds = std::array<std::int32_t, kGdsWords>;

// The report lines of the store routines.
enum class StoreReports {
  // ADDGRD: " --- ADDING GRID->" to console and log, the slot-limit line to
  // the log; ADDINV: the saving line to console and log; FEXIST: the header
  // line of an existing file to console and log.
  detailed,
  // ADDGRD: "     +++ ADDING GRID->", the slot-limit line to the console
  // too; ADDINV: a banner of asterisks in the log before the saving line
  // (the console gets the saving line alone); FEXIST: a shorter header line,
  // on the console only.
  adding_grid,
};

// What FEXIST compares as its tenth item (status 10).
enum class FexistTenthItem {
  grid_description,  // KGDS(1)..KGDS(100), as ADDINV stored them
  hour,              // the hour; the file keeps its own grid description
};

// How the packer takes its step from GRX and GRN: RANGE := (GRX - GRN)/178
// with divisions by RANGE, or RANGE := (GRX - GRN) * 0.0056179776 (1/178 in
// single precision) with multiplications by RINV := 1/RANGE in single
// precision. A difference at a
// step boundary can get the neighbouring code in the second form; readers
// decode both alike.
enum class PackingStep { divide, reciprocal };

// The rules in which the programs' files differ, set by each program's
// profile. NP, NPERBLK and the GridRecordsWord follow from the layout words;
// the other settings choose the behaviour of ADDGRD, ADDINV, FEXIST and WRTGRD.
// (A check of an existing file with NPERBLK = RECL / 20 takes NP without the
// floor; files of that layout have at least 73 x 73 points, so the floor
// never applies to them.)
struct GridStoreForm {
  std::int32_t min_points = 2000;  // NP := max(NX*NY, min_points)
  std::int32_t nperblk_divisor = 10;
  std::int32_t nperblk_offset = 44;  // NPERBLK := RECL / divisor - offset
  bool grw_points_when_one_record = true;  // GridRecordsWord NP when K = 1, else K
  std::string_view inventory_owner = "SKYTHORNE";  // " SAVING <owner> INVENTORY RECORDS"
  StoreReports reports = StoreReports::detailed;
  // ADDINV stores KGDS with its latitude words exchanged (and FEXIST compares
  // the expected description exchanged alike).
  bool exchange_latitudes = true;
  FexistTenthItem fexist_tenth_item = FexistTenthItem::grid_description;
  PackingStep packing_step = PackingStep::divide;  // how WRTGRD takes its step
  bool packing_log_lines = true;  // WRTGRD logs "A,NX,NY=" and "GRN,GRX,RANGE="
};

// The default settings.
inline constexpr GridStoreForm kDefaultStore{};

// What a file's point count fixes: NP, records per grid, record length,
// slots per block and the GridRecordsWord of its header.
struct GridGeometry {
  std::int32_t np = 0;
  std::int32_t k = 0;
  std::int32_t recl = 0;
  std::int32_t nperblk = 0;
  std::int32_t grw = 0;
};

// K := integer part of (NP + 12.0 - 0.99) / 4000.0, plus 1.
std::int32_t records_per_grid(std::int64_t np);
// RECL from NP and K: A := NP/2 rounded up, B := (2A + 12 + K - 1)/K + 0.01
// truncated, RECL := B made even. Each step in double from the
// single-precision constants, truncated: for large K, B can exceed the
// integer ceiling by one, and every reader and writer computes it so.
// 0 when NP or K is below 1 or the length would not fit 32 bits.
std::int32_t record_length(std::int64_t np, std::int32_t k);
std::int32_t slots_per_block(std::int32_t recl, const GridStoreForm& form = kDefaultStore);
// The whole rule for a window of `points` = NX*NY points.
GridGeometry grid_geometry(std::int64_t points, const GridStoreForm& form = kDefaultStore);
// K as a reader takes it from the header: 1 when the GridRecordsWord lies
// within 0.1 of NP, else the word itself.
std::int32_t records_from_grw(std::int32_t grw, std::int64_t np);
// Records a grid of `points` values takes: 12 bytes of packing values, then
// one byte per point, RECL bytes to a record.
std::int64_t records_for_points(std::int64_t points, std::int32_t recl);

// Slot and record arithmetic (64-bit, so that damaged headers cannot overflow).
inline bool is_index_slot(std::int64_t slot, std::int32_t nperblk) { return slot % nperblk == 1; }
inline std::int64_t block_of_slot(std::int64_t slot, std::int32_t nperblk) { return (slot - 1) / nperblk + 1; }
// The index record of block b.
inline std::int64_t index_record(std::int64_t block, std::int32_t nperblk, std::int32_t k) {
  return 1 + (block - 1) * (1 + static_cast<std::int64_t>(nperblk - 1) * k);
}
// The first record of slot s (the index record for an index slot).
std::int64_t first_record_of_slot(std::int64_t slot, std::int32_t nperblk, std::int32_t k);
// The last record of slot s.
std::int64_t last_record_of_slot(std::int64_t slot, std::int32_t nperblk, std::int32_t k);
// The slot that record r belongs to.
std::int64_t slot_of_record(std::int64_t record, std::int32_t nperblk, std::int32_t k);

// The 432 bytes at the start of every index record.
struct GridFileHeader {
  static constexpr std::size_t kBytes = 432;

  Name4 tag = kBlankName;
  std::int32_t grw = 0;  // GridRecordsWord
  std::int16_t first_column = 0;
  std::int16_t last_column = 0;
  std::int16_t first_row = 0;
  std::int16_t last_row = 0;
  std::int32_t nperblk = 0;
  std::int32_t last_record = 0;  // last record of the last grid written
  std::int16_t year = 0;
  std::int16_t month = 0;
  std::int16_t day = 0;
  std::int16_t hour = 0;
  Kgds kgds{};

  // KGDS(i), 1-based as the grid description counts.
  std::int32_t& gds(int i) { return kgds.at(static_cast<std::size_t>(i - 1)); }
  std::int32_t gds(int i) const { return kgds.at(static_cast<std::size_t>(i - 1)); }
  // NX*NY of the window.
  std::int64_t window_points() const {
    return (static_cast<std::int64_t>(last_column) - first_column + 1) *
           (static_cast<std::int64_t>(last_row) - first_row + 1);
  }

  void encode(std::span<std::uint8_t> out) const;  // out.size() >= kBytes
  static GridFileHeader decode(std::span<const std::uint8_t> in);  // in.size() >= kBytes
};

// One 10-byte entry of an index record: parameter, level, forecast hour.
struct GridIndexEntry {
  static constexpr std::size_t kBytes = 10;

  Name4 pname = kBlankName;
  Name4 lname = kBlankName;
  std::int16_t fhour = 0;

  // Empty: both names blank, or both names NUL bytes.
  bool empty() const {
    return (pname == kBlankName && lname == kBlankName) || (pname == kNulName && lname == kNulName);
  }
  bool operator==(const GridIndexEntry&) const = default;
};

// The latitude exchange of a latitude/longitude grid description scanned
// from south to north: KGDS(4) and KGDS(7) swapped so that the northern
// latitude comes first. Returns whether it exchanged.
bool exchange_latitudes(Kgds& kgds);

// One description for one polar stereographic or Lambert grid however its
// message codes it: the first point's longitude and the orientation
// longitude (KGDS(5), KGDS(7)) in [0, 360) degrees, as GRIB2 codes them, and
// the southern-pole words of a Lambert grid that is not bipolar (KGDS(14),
// KGDS(15), which carry no geometry there) zero. Other grids are unchanged.
void canonical_projection_words(Kgds& kgds);

}  // namespace ingest
