#pragma once
// CORMADEL32: the collected-GRIB program. It inventories every GRIB message
// of the eight WAFS octant folders, sorts the inventory into one group of
// eight octant records per field, and assembles each field from the selected
// octants into one composite grid.
//
// The run: start-up (log, version line, the optional selection-file argument,
// output folder, parameter and model tables), the inventory pass and the
// sort, the octant selection, then the field loop and the end of the run.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "collected_store.hpp"
#include "composite.hpp"
#include "composite_layout.hpp"
#include "console/format.hpp"
#include "console/messages.hpp"
#include "naming/ensemble_label.hpp"
#include "grib1/decoded_field.hpp"
#include "gridfile/inventory.hpp"
#include "gridfile/keeper.hpp"
#include "gridfile/store.hpp"
#include "naming/field_naming.hpp"
#include "console/sinks.hpp"
#include "geometry/geometry_grids.hpp"
#include "inventory_record.hpp"
#include "octant_files.hpp"
#include "octant_stages.hpp"
#include "octant_selection.hpp"
#include "order_inventory.hpp"
#include "platform/clock.hpp"
#include "platform/paths.hpp"
#include "tables/config_tables.hpp"
#include "tables/level_names.hpp"
#include "tables/output_directory.hpp"

namespace ingest {

class CollectProgram {
 public:
  static constexpr std::string_view kVersionLine = "CORMADEL32 FOR NIMBULAR32 VERSION 3.7A 01/10/2008";
  static constexpr std::string_view kLogFile = "CORMADEL32.OUT";
  static constexpr std::string_view kDefaultSelectionFile = "OCTETS.DAT";
  static constexpr std::size_t kArgumentChars = 80;
  // Log bytes held before they are written together (the log is also
  // flushed after each group of the field loop, at the end of each stage,
  // before every pause and every stop). The console holds as much in its
  // stream and is passed on at the same points.
  static constexpr std::size_t kLogHold = 64 * 1024;
  static constexpr std::size_t kParameterLimit = 99;
  static constexpr std::size_t kModelLimit = 50;
  static constexpr std::int32_t kSlotLimit = 1'000'000;
  // Entry 2 of NMBMODE.DAT: 60 columns read, a 50-character field, at most
  // 38 characters with the final backslash.
  static constexpr OutputDirectoryRule kDirectoryRule{60, 50, 38};

  // `args` as the command line gives them, the program name first;
  // `log_hold` bytes of log records are held before they are written;
  // `console` is flushed wherever the log is.
  CollectProgram(std::vector<std::string> args, RecordSink& console, Clock& clock, std::size_t log_hold = kLogHold);

  // Runs the program to its end; every end is a stop (console/stop.hpp).
  [[noreturn]] void run();

  // The stages of run(), in order; the log and the console are complete at
  // the end of each.
  // Log, version line, selection-file name, removal of the old sorted
  // inventory, output folder and tables; stops on a fatal condition.
  void start_up();
  // GRIBINV over the octant folders; returns NREC. Its refusals make its own
  // total; work files it could not open count in the run's total, a failed
  // write of one ends the run.
  std::int32_t inventory_pass();
  // ORDERINVENTORY on the pass's records; a work file that fails counts one error.
  void sort_inventory(std::int32_t nrec);
  // The OctantSelectionFile (stops when it is missing or refused),
  // SectorLetters, the composite size, and GRIBDATA.INV opened for the loop.
  void select_octants();
  // The loop over the groups of GRIBDATA.INV; ends the run.
  [[noreturn]] void field_loop();

  // For the last handler of the program: finishes the output file in use
  // when it holds grids its index does not show yet, and writes a log line;
  // the log is complete after each.
  void finish_open_file() {
    if (file_in_use()) finish_file(false);
    log_.flush();
  }
  void log_line(std::string_view record) {
    log_.write(record);
    log_.flush();
  }

  // Start-up results, for the stages that follow and for tests.
  const std::string& selection_file() const { return selection_file_; }
  const std::string& output_directory() const { return output_dir_.text; }
  const ParameterTable& parameters() const { return parameters_; }
  ModelTable& models() { return models_; }
  const ModelTable& models() const { return models_; }
  const OctantSelection& selection() const { return selection_; }
  const std::string& sector_letters() const { return sector_letters_; }
  const OctantComposite& composite() const { return *composite_; }
  std::int32_t error_total() const { return error_total_; }
  bool onefld() const { return onefld_; }
  bool hdronly() const { return hdronly_; }

 private:
  // The end of the run: the open file finished, the totals, the stop with
  // the exit status (0: the run went through its input; 1: it ends on a
  // fault it reports itself).
  [[noreturn]] void end_run(int status = 0);
  // A fatal stop: the open file is finished first.
  [[noreturn]] void fatal_stop(std::optional<std::string> text = std::nullopt);

  // Field loop (field_loop.cpp).
  // Record `slot` of `group`; a failed read ends the run.
  const InventoryRecord& group_record(InventoryGroup& group, int slot);
  // The selected octants of `group`, placed and written, or refused at the
  // first octant that fails.
  void process_group(InventoryGroup& group);
  // One octant through the stages; the first of its group names the output
  // file. The match of the octant placed; none when it is refused.
  std::optional<MatchedField> handle_octant(const OctantPlacement& octant, const InventoryRecord& record,
                                            std::int64_t group_first, bool names_file);
  [[noreturn]] void level_table_unreadable();

  // Composite output (composite_output.cpp).
  // Reports the output name (`plain`: without a retry letter); finishes the
  // file in use when the name changes; opens (or prepares) the file of the
  // new name, trying retry letters.
  void name_output_file(const std::string& plain, const MatchedField& matched);
  void open_output_file(const std::string& plain, const MatchedField& matched);
  // The composite into its file, named and scaled as `matched`; a new file's
  // first grid brings the composite grid description and the geometry grids.
  void write_composite(const MatchedField& matched);
  // The composite grid description: the selection table's row when it
  // describes the layout, the layout's own otherwise.
  void describe_composite();
  // Index records, close, summary (with its pauses at the end of the run).
  void finish_file(bool at_end);
  void summary(bool at_end, const std::string& path);
  // The path of the file in use.
  std::string output_path() const { return std::string(trim_right(keeper_.path())); }
  // A file holds grids that its index does not show yet.
  bool file_in_use() const { return keeper_.holds_unindexed(); }

  void both(const FreeLine& line);
  void both(std::string_view record);

  // Passes on the log's and the console's held lines when a stage or a
  // group of the field loop ends, however it ends.
  struct LinesPassedOnAtExit {
    explicit LinesPassedOnAtExit(CollectProgram& program) : program(program) {}
    LinesPassedOnAtExit(const LinesPassedOnAtExit&) = delete;
    LinesPassedOnAtExit& operator=(const LinesPassedOnAtExit&) = delete;
    ~LinesPassedOnAtExit() { program.pass_on_lines(); }
    CollectProgram& program;
  };
  void pass_on_lines() {
    log_.flush();
    con_.flush();
  }

  std::vector<std::string> args_;
  RecordSink& con_;
  LogSink log_;
  std::size_t log_hold_;
  Io io_;
  MessageServices msgs_;
  LevelNames levels_;

  std::string selection_file_;         // system name of the OctantSelectionFile
  OutputDirectory output_dir_;
  ParameterTable parameters_;
  ModelTable models_;
  OctantSelection selection_;
  CompositeLayout layout_;             // where the composite's points lie
  std::string sector_letters_ = std::string(8, ' ');
  std::optional<OctantComposite> composite_;
  InventoryFile sorted_;               // GRIBDATA.INV, open for the field loop

  std::int32_t error_total_ = 0;
  bool onefld_ = false;                // GRIB2 continuation flag of the inventory pass
  bool hdronly_ = true;                // header-only decoding: the inventory pass only

  // What the field loop carries from octant to octant and group to group.
  LoopCounts counts_;
  OctantFiles octant_files_;           // the input files of the last messages read
  // The field every octant is decoded into: the words a message does not
  // give stay as the octant before left them.
  DecodedField field_;
  KeptGridWords kept_words_{};         // each octant's last grid words, for the composite description
  std::optional<FieldDate> run_date_;  // the reference run: fields of other runs are refused
  EnsembleLabeler labeler_{false};     // keeps the last ensemble product code
  std::string matched_tag_ = "    ";   // file tag of the last octant matched to a model
  std::string placed_tag_ = "    ";    // file tag of the last octant placed

  // Output state.
  GridGeometry geometry_;
  GridFileKeeper keeper_{
      KeeperForm{&kCollectedStore, kSlotLimit, 50, false, " ... TRYING OUTPUT FILE= ", std::nullopt, true,
                 kLastGeometryGrid},
      con_, log_, io_};
  std::optional<std::string> name_in_force_;  // unset at the start; blanks after a file is finished
  Kgds composite_kgds_{};
};

// The whole program: the console keeps the first character of every record;
// the exit status of each way the run ends is decided here.
int run_collect_program(int argc, char** argv);

}  // namespace ingest
