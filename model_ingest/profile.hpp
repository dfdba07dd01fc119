#pragma once
// The fixed settings that make the one model-run driver into TEMBRIAL32 or
// into the MOS program VESKORALINE32. Nothing here changes at run time.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "convert/cnv21.hpp"
#include "gridfile/layout.hpp"
#include "navigation/gdswiz.hpp"

namespace ingest {

struct IngestProfile {
  std::string_view program;              // program name, as in messages
  std::string_view log_file;             // the program log in the working folder
  std::string_view version_line;
  bool version_to_log_first;             // order of the version line
  std::size_t mode_line_chars;           // characters of NMBMODE.DAT entry 2 read
  std::string_view parameter_table;      // the ParameterTable file
  std::string_view parameter_table_error;
  std::string_view input_folder;         // folder of each input file
  std::string_view listing_pattern;      // pattern of the input-folder listing
  bool edition_lines;                    // "GRIB EDITION n" log lines
  std::size_t message_buffer_bytes;
  std::size_t grid_point_limit;          // points per field and largest NX*NY
  std::int32_t inventory_slots;          // GridInventory slot limit
  std::int32_t record_cap;               // records of an output file
  std::size_t output_name_length;
  std::size_t summary_pairs_per_hour;
  std::string_view notice_program_word;  // program word of the NOTICE box
  std::string_view notice_box_line;      // the box line that names the program
  std::string_view system_word;          // system word of the grid-source and inventory messages

  // Behaviour the two programs differ in.
  LatLonRows lat_lon_rows;               // GRIB2 latitude/longitude rows as CNV21 orders them
  bool log_cnv21_complete;               // "CNV21 COMPLETE " after each converted GRIB2 field
  bool set_kgds100;                      // KGDS(100) := KPDS(3) after decoding
  bool log_all_ensemble_words;           // KPROB, KCLUST, KMEMBR logged besides KENS
  bool mercator_swap;                    // south-to-north Mercator latitudes exchanged
  std::span<const int> reversed_grids;   // grids turned by 180 degrees
  bool grid4_rows_reversed;              // grid 4: row order reversed (else rows mirrored)
  bool ensemble_labels;                  // EnsembleLabel in file names
  bool mos_names;                        // the MOS form of output file names
  std::size_t log_path_width;            // characters of the path in " OUTPUT FILE= " lines
  bool row_cut_115;                      // process 115's 303-row grid stored with 302 rows
  const GridStoreForm* store_form;
  NavSettings nav;
  bool surface_height;                   // HGHT among the geometry grids
};

// TEMBRIAL32, the model-run program.
extern const IngestProfile kModelRunProfile;

}  // namespace ingest
