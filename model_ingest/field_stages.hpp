#pragma once
// The stages a decoded field goes through in the model-run driver, each a
// function of its inputs that returns its result: checking, matching,
// placing and storing. Each writes its lines and counts its refusals in the
// StageReport it is given; what carries over from one field to the next
// (the last accumulation span, the last placement) goes in and comes out
// as a value.

#include <cstdint>
#include <optional>
#include <string>

#include "console/messages.hpp"
#include "gridfile/keeper.hpp"
#include "gridfile/made_grids.hpp"
#include "gridspec_table.hpp"
#include "grib1/decoded_field.hpp"
#include "naming/ensemble_label.hpp"
#include "profile.hpp"
#include "stages.hpp"
#include "tables/config_tables.hpp"
#include "tables/level_names.hpp"
#include "tables/match_tables.hpp"

namespace ingest {

// Checking: the grid checks of a decoded field (irregular grids, a grid
// without its size), its ensemble words and KPDS in the log, and how its
// values lie; none when it is refused.
std::optional<DecodedGrid> check_field(const DecodedField& field, DecodedGrid decoded, const IngestProfile& profile,
                                       StageReport& report);

// Matching: date and forecast hour, level name, parameter and model.
struct Matching {
  std::optional<MatchedField> matched;  // none: the field is refused
  int accum_span = 0;                   // the span of the last accumulation met, as the next field's ACCUM line shows it
  bool level_table_unreadable = false;  // the run ends (counted already)
};
Matching match_field(const DecodedField& field, const MatchTables& tables, int accum_span, StageReport& report);

// The " INPUT YR/MO/DY/HR/FHR/LVL=" line with the given year.
std::string input_line(const DecodedField& field, const MatchedField& matched, int year);

// Placing: the GridSpecEntry of the field's grid (the table of its kind
// loaded), its window and sub-window, codes, file tag and projection
// values. A field on the grid of the field before keeps that field's
// sub-window, a field without a grid description its projection values:
// the placement comes back whether the field is placed or refused, for the
// next field.
struct Placing {
  GridPlacement placement;
  bool placed = false;
};
Placing place_field(const DecodedField& field, const DecodedGrid& grid, const MatchedField& matched,
                    const GridSpecTable& table, const GridPlacement& previous, const IngestProfile& profile,
                    StageReport& report);

// The refusal of a grid larger than the program's arrays.
void refuse_grid_area(const IngestProfile& profile, StageReport& report);

// Storing: the file of the field chosen (the file in use finished when the
// field names another), the field written in its storage order with the
// missing points filled, and a new file's masks and geometry grids. The
// field's values are reordered, filled and scaled in place, and then serve
// as the geometry's work space. The placement comes back as it carries to
// the next field: the geometry grids convert the grid length of a
// latitude/longitude or Mercator grid in its projection values in place.
struct StoreServices {
  const IngestProfile& profile;
  const std::string& output_dir;  // the used part of the OutputDataDirectory
  GridFileKeeper& keeper;
  EnsembleLabeler& labeler;
  Io io;
  // How a new file's masks and geometry grids are packed, chosen at start-up.
  const MadeGridPacking& packing;
};
enum class Stored {
  stored,
  already_in_file,  // not counted
  slot_limit,       // counted
  not_square,       // a quarter turn of a grid that is not square; counted
  record_cap,       // stored; the file is full: the run ends
  no_unique_name,   // no retry letter left: the run stops
};
struct Storing {
  Stored outcome = Stored::stored;
  GridPlacement placement;
  Storing& set(Stored o) {
    outcome = o;
    return *this;
  }
};
// The field's values go to the packing with the row statistics they carry,
// which stand only while nothing has changed them.
Storing store_field(DecodedField& field, const DecodedGrid& grid, const MatchedField& matched,
                    GridPlacement placement, const std::string& input_name, StoreServices& services,
                    StageReport& report);

// Finishing the file in use: its index records and the summary of its grids
// by forecast hour (after a line of hyphens unless at the record cap).
void finish_file(GridFileKeeper& keeper, const IngestProfile& profile, Io io, bool at_record_cap);

// The notice of a file full at the record cap, with its pauses.
void record_cap_notice(const IngestProfile& profile, MessageServices& msgs, Io io);

}  // namespace ingest
