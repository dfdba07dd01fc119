#pragma once
// The stages one octant of a field goes through in CORMADEL32's field loop,
// each a function of its inputs that returns its result: reading the message
// its inventory record names, decoding and checking it, matching it against
// the tables, naming the output file of its field and placing it into the
// composite. Each writes its lines and counts its refusals in the
// StageReport it is given.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "composite.hpp"
#include "console/stage_report.hpp"
#include "grib1/decoded_field.hpp"
#include "gridfile/keeper.hpp"
#include "inventory_record.hpp"
#include "naming/field_naming.hpp"
#include "octant_files.hpp"
#include "octant_selection.hpp"
#include "tables/match_tables.hpp"

namespace ingest {

// The field loop's counts besides the error total.
struct LoopCounts {
  std::int32_t missing_files = 0;   // octant files that could not be opened (not errors)
  std::int32_t messages_found = 0;  // messages found at their recorded offsets
  // The record labels' counter: 2 more for each message found, 1 for each
  // search that found none.
  std::int32_t label_counter = 0;
};

// Where an octant's record stands in GRIBDATA.INV: the first record of its
// group and its slot (1 for I to 8 for P).
struct OctantPlace {
  std::int64_t group = 1;
  int slot = 1;
};

// Reading: the message `record` names, found again at its recorded offset
// in its file (the files stay open in `files` from one message to the
// next). Its head is read first and the rest only when the message is
// longer. None when the file is missing (counted in `counts`, not an error),
// or when no message of the recorded length starts at the offset (an error).
struct RecordedMessage {
  std::vector<std::uint8_t> bytes;  // the message, as far as the file holds it
  int edition = 0;                  // 1 or 2; 0 while none is found
  std::int64_t length = 0;  // as its own octets give it
};
std::optional<RecordedMessage> read_recorded_message(const InventoryRecord& record, OctantPlace place,
                                                     OctantFiles& files, LoopCounts& counts, StageReport& report);

// The refusal of a message that is not its record's octant: one error and
// the read-error line.
void refuse_as_read_error(StageReport& report);

// Decoding: the message decoded in full into `field`, the field the octant
// before was decoded into (KPDS is cleared; the decoders write over the
// other words a message gives, so a GRIB1 octant without a grid description
// keeps the grid words before it), and checked to be the thinned octant of
// its slot and the field its record names; its longitudes above 180000
// reduced by 360000. A GRIB1 octant's title goes to the log with the record
// label of `label_counter`. The field comes back whether it is refused or
// not: the next octant is decoded over it.
struct OctantDecode {
  DecodedField field;
  bool decoded = false;  // false: refused as a read error (its lines written, counted)
};
OctantDecode decode_octant(const RecordedMessage& message, const InventoryRecord& record, int slot,
                           DecodedField field, std::int32_t label_counter, StageReport& report);

// Matching: date (the same run as `run_date`, which the first octant that
// reaches the date sets), level name, parameter and model. `file_name20`:
// the first 20 characters of the input file's name, for the INFILE line.
struct OctantMatching {
  std::optional<MatchedField> matched;  // none: the octant is refused
  std::optional<FieldDate> run_date;    // the reference run afterwards
  bool level_table_unreadable = false;  // the run ends (counted already)
};
OctantMatching match_octant(const DecodedField& field, std::string_view file_name20, const MatchTables& tables,
                            std::optional<FieldDate> run_date, StageReport& report);

// The file tag of a matched field: its model code and the selection's tag
// character.
std::string file_tag(const MatchedField& matched, char tag_character);

// Naming: the 24-character name of a field's output file: date, model code
// and the selected octants' letters (SectorLetters), or for an ensemble
// member its label and the first and the last letter.
inline constexpr std::size_t kOutputNameChars = 24;
std::string output_file_name(const MatchedField& matched, std::string_view sector_letters,
                             const std::optional<std::string>& ensemble_label);
// The name with the letter of retry n (none for 0) as its fifth character.
std::string with_retry_letter(std::string name, int retry);

// Placing: the slot limit and the grids of the file in use checked, then
// the thinned octant expanded and placed at its offsets into the composite.
enum class Placing {
  placed,
  already_stored,  // the file holds the field: refused, not counted
  slots_full,      // counted: the run ends
  not_expanded,    // the thinned values ran out: the run stops
};
Placing place_octant(const DecodedField& field, const MatchedField& matched, const OctantPlacement& octant,
                     const GridFileKeeper& keeper, OctantComposite& composite, StageReport& report);

}  // namespace ingest
