#pragma once
// The model-run driver: start-up, then every GRIB file of the input folder,
// each field passed through the stages (gathering, decoding, checking,
// matching, placing, storing; the values between them in stages.hpp), and
// the run summary. It keeps what lives for the whole run: tables, the file
// in use, counts. Built with the model-run profile it is TEMBRIAL32, with
// the MOS profile VESKORALINE32.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/direct_file.hpp"

#include "tables/config_tables.hpp"
#include "naming/ensemble_label.hpp"
#include "geometry/mkltln.hpp"
#include "convert/cnv21.hpp"
#include "grib1/decoded_field.hpp"
#include "grib1/w3fi63_kret.hpp"
#include "gridfile/inventory.hpp"
#include "gridfile/keeper.hpp"
#include "gridfile/store.hpp"
#include "gridspec_table.hpp"
#include "console/messages.hpp"
#include "console/sinks.hpp"
#include "field_decode.hpp"
#include "field_stages.hpp"
#include "gather.hpp"
#include "profile.hpp"
#include "read_ahead.hpp"
#include "stages.hpp"
#include "tables/level_names.hpp"

namespace ingest {

class ModelRunDriver {
 public:
  static constexpr std::size_t kTableLimit = 10'000;
  static constexpr std::size_t kDirectoryField = 60;
  static constexpr std::size_t kMaxDirectory = 48;
  // Console and log bytes held before they are passed on (they are passed
  // on after each field in any case).
  static constexpr std::size_t kLinesHeld = 64 * 1024;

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
  // Input stage: the file loop; the messages of one file, gathered.
  [[noreturn]] void input_stage();
  void process_file(const std::string& name);
  // What the fields of one input file share: its name from the input list
  // (80 characters) and the grid tables loaded in it.
  struct InputFile {
    std::string name;
    bool spec_loaded = false, grid_loaded = false;
  };
  // The messages of the open input file: gathered in order, each handed
  // to the workers for decoding, as many ahead as there are workers, and
  // taken through the stages in order.
  void process_messages(InputFile& file);
  // A gathered message: each of its fields goes through the stages:
  // decoding (most done ahead), checks, matching, placing and storing.
  void handle_message(MessageAhead& message, InputFile& file);
  // The stages after decoding, for one field.
  void run_stages(FieldDecode& decoded, int edition, InputFile& file);
  DecodeSettings decode_settings() const { return {profile_.grid_point_limit, profile_.lat_lon_rows}; }
  // As decode_settings, with the plan by which fields decoded ahead are
  // also packed for the GridFile there, when the run does so.
  DecodeSettings ahead_settings() const;
  // The grid table of one kind, loaded once in each input file that needs it.
  void load_grid_table(bool with_description, InputFile& file);
  // An unreadable level table ends the run.
  [[noreturn]] void level_table_unreadable();
  // A fatal stop: the open output file is finished first.
  [[noreturn]] void fatal_stop(std::optional<std::string> text);
  // End of the run, with the exit status: 0 when the run went through its
  // input, 1 when it ends on a fault it reports itself.
  [[noreturn]] void end_run(int status = 0);

  // Console and log lines. The lines held are passed on after each field and
  // each message, before every pause and at every end.
  void both(std::string_view record);
  void both(const FreeLine& line);
  void pass_on_lines();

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
  // The storage of the last field done with, for a field decoded later.
  std::optional<DecodedField> retired_field_;
  // Chosen at start-up by the number of workers: whether fields decoded
  // ahead are also packed for the GridFile there, and how a new file's masks
  // and geometry grids are packed.
  const bool pack_decoded_ahead_;
  const MadeGridPacking made_grid_packing_;
  // The messages after the one in hand, read and decoded ahead.
  MessageReadAhead read_ahead_;
  EnsembleLabeler labeler_;
  int accum_span_ = 0;  // the span of the last accumulation met, as the ACCUM log line shows it

  // The grid tables, loaded again in each input file that needs them, and
  // the placement of the last field placed (its sub-window and projection
  // values carry over to the next field).
  GridSpecTable grid_table_;
  GridPlacement placement_;

  // The output file in use, with its own tag and grid description.
  GridFileKeeper keeper_;

  // Message gathering over the input file in use (its buffer serves every
  // file).
  MessageGatherer gatherer_;
};

// The whole program: console set-up, the driver, and the exit status of each
// way the run ends.
int run_ingest_program(const IngestProfile& profile);

}  // namespace ingest
