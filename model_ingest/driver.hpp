#pragma once
// The model-run driver: start-up, the input loop over every GRIB file of the
// input folder, field decoding, matching, output and the run summary. Built
// with the model-run profile it is TEMBRIAL32, with the MOS profile
// VESKORALINE32.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/direct_file.hpp"

#include "tables/config_tables.hpp"
#include "ensemble_label.hpp"
#include "geometry/mkltln.hpp"
#include "convert/cnv21.hpp"
#include "grib1/decoded_field.hpp"
#include "grib1/w3fi63_kret.hpp"
#include "gridfile/inventory.hpp"
#include "gridfile/store.hpp"
#include "gridspec_table.hpp"
#include "console/messages.hpp"
#include "console/sinks.hpp"
#include "profile.hpp"
#include "tables/level_names.hpp"

namespace ingest {

class ModelRunDriver {
 public:
  static constexpr std::size_t kTableLimit = 10'000;
  static constexpr std::size_t kDirectoryField = 60;
  static constexpr std::size_t kMaxDirectory = 48;

  ModelRunDriver(const IngestProfile& profile, RecordSink& console, Clock& clock);

  // Runs the program from start-up to its end. Every end is a stop thrown as
  // ProgramStop (or another stop of console/stop.hpp).
  [[noreturn]] void run();

  // For the last handler of the program: finishes the GridFile in use when
  // it holds grids its index does not show yet, and writes a log line.
  void finish_open_file();
  void log_line(std::string_view record) { log_.write(record); }

  // Start-up results, for the stages that follow and for tests.
  const std::string& output_directory() const { return output_dir_; }
  const ParameterTable& parameters() const { return parameters_; }
  const ModelTable& models() const { return models_; }

 private:
  // Start-up.
  void open_log_and_announce();
  void take_output_directory();
  void load_parameter_table();
  void load_model_table();
  // Input stage: the file loop and the message scan of one file.
  [[noreturn]] void input_stage();
  void process_file(const std::string& name);
  void scan_file();
  int read_record(std::int64_t record, std::size_t chunk);
  void restore_window();
  // A gathered message: buffer bytes p to p+n-1 (1-based), edition e.
  void handle_message(std::size_t p, std::size_t n, int edition);
  // Decoding, checks and matching of one field.
  [[nodiscard]] std::optional<Kret> decode_edition1(std::span<const std::uint8_t> message);
  [[nodiscard]] Cnv21Status convert_edition2(std::span<const std::uint8_t> message);
  void report_decoder_error(int kret);
  bool check_field();
  void reorder_global_grid();
  bool match_field();
  // Grid definition: the grid tables, the lookups and the projection values.
  void load_grid_table(bool with_description);
  bool define_grid();
  void refuse_grid_area();
  // Output: naming and selecting the file, writing the field, masks and
  // geometry grids; finishing a file with its index and summary.
  void store_field();
  std::string lettered_output_name(int letter_index) const;  // 0: no letter
  std::string plain_output_name() const;  // without the retry letter
  std::string output_name() const;
  void report_name(std::string_view label, const std::string& name, const std::string& path, bool console);
  void open_output_file(std::string& name, std::string& path);
  void write_field(const std::string& path);
  void add_masks_and_geometry();
  void add_geometry_grids();
  std::vector<std::int32_t> storage_origin() const;
  GeometrySettings geometry_settings();
  void finish_file(bool at_record_cap);
  void record_cap_notice();
  // The end-of-field step of stored, duplicate and slot-limit fields: the
  // grid is saved as that of the file in use.
  void save_grid();
  // An unreadable level table ends the run.
  [[noreturn]] void level_table_unreadable();
  // The " INPUT YR/MO/DY/HR/FHR/LVL=" line with the given year.
  std::string input_line(int year) const;
  // A fatal stop: the open output file is finished first.
  [[noreturn]] void fatal_stop(std::optional<std::string> text);
  // End of the run, with the exit status: 0 when the run went through its
  // input, 1 when it ends on a fault it reports itself.
  [[noreturn]] void end_run(int status = 0);

  // Console and log lines.
  void both(std::string_view record);
  void both(const FreeLine& line);

  const IngestProfile& profile_;
  RecordSink& con_;
  LogSink log_;
  Io io_;
  MessageServices msgs_;
  LevelNames levels_;

  std::string output_dir_;     // used part of the OutputDataDirectory, ending in "\"
  ParameterTable parameters_;
  ModelTable models_;
  std::int32_t error_total_ = 0;
  std::int32_t messages_in_run_ = 0;
  std::string current_output_name_;
  DecodedField field_;
  bool onefld_ = false;          // the GRIB2 message in the buffer has further fields
  std::int32_t cnv21_position_ = 0;  // the field of that message returned last
  bool decoder_reversed_rows_ = false;  // the decoder delivered the rows south first
  bool whole_reversed_ = false;         // the field was turned by 180 degrees as a listed grid
  bool rows_mirrored_ = false;          // each row of the field was then reversed
  Kgds nav_kgds_{};                     // the grid description as the navigation reads it

  // The current field, as matching names it.
  std::int32_t nx_ = 0, ny_ = 0;
  std::int64_t npts_ = 0;
  int level_type_ = 0;
  std::string level_name_;
  std::string param_name_;
  int scale_exponent_ = 0;
  int accum_span_ = 0;
  std::string model_code_;
  int year_ = 0, year2_ = 0, month_ = 0, day_ = 0, hour_ = 0, fhour_ = 0;
  EnsembleLabeler labeler_;

  // Grid definition of the current field.
  GridSpecTable grid_table_;
  bool spec_loaded_in_file_ = false, grid_loaded_in_file_ = false;
  std::int16_t win_col1_ = 0, win_col2_ = 0, win_row1_ = 0, win_row2_ = 0;
  std::int16_t sub_col1_ = 0, sub_col2_ = 0, sub_row1_ = 0, sub_row2_ = 0;
  std::int32_t nxs_ = 0, nys_ = 0;
  std::int64_t nps_ = 0;
  char code1_ = ' ', code2_ = ' ', letter_ = ' ';
  std::string grid_key_ = "@@@";
  std::string file_tag_;
  std::string proj_code_ = std::string(4, '\0');
  std::array<float, 5> proj_values_{};

  // The output file in use.
  GridInventory inventory_;
  OpenGridFile file_;
  std::string open_name_;        // blank when no file is in use
  std::string open_plain_name_;  // its name without the retry letter
  std::string open_path_;
  int retry_ = 0;                // retry letter index, 0 to 25
  Kgds saved_kgds_{};
  std::string saved_tag_ = "    ";
  bool grid_changed_ = false;
  std::int32_t last_next_record_ = 0;  // record number ADDGRD returned last
  GridDate file_date_;           // the date the file in use was opened with
  std::string current_label_;    // the EnsembleLabel of the current field

  // Message gathering: the buffer (bytes 1-200 are the search window, viewed
  // as 100-byte chunks), the two window copies and the per-file scan state.
  static constexpr std::size_t kRecord = 100;
  std::vector<std::uint8_t> buffer_;
  std::array<std::uint8_t, kRecord> window1_{};
  std::array<std::uint8_t, kRecord> window2_{};
  DirectFile input_;
  std::string input_name_;       // the name from the input list, 80 characters
  std::int64_t window_record_ = 1;  // r: the record in the first half of the window
  std::size_t scan_pos_ = 0;        // p: 0 before the first byte
  bool end_of_data_ = false;
  std::int32_t messages_in_file_ = 0;
  std::int64_t last_chunk_ = 1;     // k of the message gathered last
};

// The whole program: console set-up, the driver, and the exit status of each
// way the run ends.
int run_ingest_program(const IngestProfile& profile);

}  // namespace ingest
