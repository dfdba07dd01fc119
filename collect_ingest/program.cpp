#include "program.hpp"

#include <cstdio>
#include <filesystem>
#include <new>
#include <system_error>

#include "console/format.hpp"
#include "console/program_end.hpp"
#include "console/stop.hpp"
#include "inventory_pass.hpp"
#include "platform/io_status.hpp"
#include "platform/paths.hpp"

namespace ingest {

CollectProgram::CollectProgram(std::vector<std::string> args, RecordSink& console, Clock& clock, std::size_t log_hold)
    : args_(std::move(args)),
      con_(console),
      log_hold_(log_hold),
      io_{console, log_},
      msgs_(console, clock),
      field_(kThinnedPoints) {
  msgs_.flush_before_waits(log_);  // and the console
}

void CollectProgram::both(const FreeLine& line) { both(line.str()); }

void CollectProgram::both(std::string_view record) {
  con_.write(record);
  log_.write(record);
}

void CollectProgram::fatal_stop(std::optional<std::string> text) {
  if (file_in_use()) finish_file(false);
  log_.flush();
  throw ProgramStop{std::move(text), exit_status::kFatalStop};
}

std::int32_t CollectProgram::inventory_pass() {
  const LinesPassedOnAtExit passed_on{*this};
  const InventoryPassOutcome outcome = GRIBINV(onefld_, hdronly_, io_, msgs_);
  error_total_ += outcome.work_file_failures;
  return outcome.nrec;
}

void CollectProgram::run() {
  start_up();
  const std::int32_t nrec = inventory_pass();
  hdronly_ = false;
  sort_inventory(nrec);
  select_octants();
  field_loop();
}

void CollectProgram::start_up() {
  const LinesPassedOnAtExit passed_on{*this};
  (void)log_.open(kLogFile);  // a log that cannot be opened goes unnoticed
  log_.hold_up_to(log_hold_);
  both(FreeLine(kVersionLine));
  both(FreeLine());
  error_total_ = 0;
  onefld_ = false;
  hdronly_ = true;

  // The selection file: GRIB\ and argument 1 (80 characters), or OCTETS.DAT
  // in the working folder.
  std::string name(kDefaultSelectionFile);
  if (args_.size() >= 2) {
    name = args_[1].substr(0, kArgumentChars);
    selection_file_ = "GRIB\\" + std::string(trim_right(name));
  } else {
    selection_file_ = name;
  }
  log_.write(FreeLine("SECTOR = ").text(pad_right(name, kArgumentChars)));

  std::error_code ec;
  std::filesystem::remove(host_path(kSortedInventory), ec);

  output_dir_ = take_output_directory(kDirectoryRule, msgs_, io_);
  if (output_dir_.too_long) fatal_stop();

  TableLoad load = read_parameter_table("GRIB\\GRIBPARM.DAT", kParameterLimit, MalformedLine::EndsTable, parameters_);
  if (load == TableLoad::NotOpened) {
    both(FreeLine(" ERROR READING PARMETER INFO FROM  GRIBPARM.DAT"));
    fatal_stop();
  }
  if (load == TableLoad::Full)
    con_.write(" ** " + fmt_int(static_cast<long long>(kParameterLimit), 3) +
               " PARAMETER SPECIFICATION LIMIT EXCEEDED **");

  load = read_model_table("GRIB\\GRIBMODL.DAT", kModelLimit, MalformedLine::EndsTable, models_);
  if (load == TableLoad::NotOpened) {
    both(FreeLine(" ERROR READING MODEL INFO FROM  GRIBMODL.DAT"));
    fatal_stop();
  }
  if (load == TableLoad::Full)
    con_.write(" *** " + fmt_int(static_cast<long long>(kModelLimit), 2) + " MODEL SPECIFICATION LIMIT EXCEEDED ***");
}

void CollectProgram::sort_inventory(std::int32_t nrec) {
  const LinesPassedOnAtExit passed_on{*this};
  const SortOutcome outcome = ORDERINVENTORY(nrec, io_);
  if (outcome.status != SortStatus::Sorted) ++error_total_;
}

void CollectProgram::select_octants() {
  const LinesPassedOnAtExit passed_on{*this};
  if (read_octant_selection(selection_file_, selection_) != SelectionStatus::Read) {
    con_.write(FreeLine(" OCTETS.DAT ERROR ").text("-- CHECK FORMAT WAFS/QEN"));
    log_.write(FreeLine(" OCTETS.DAT ERROR").text("-- CHECK FORMAT WAFS/QEN"));
    fatal_stop();
  }
  // A selection whose octants do not make one latitude/longitude grid has no
  // description that tells where its data lie.
  if (const std::optional<std::string> refusal = composite_layout(selection_, layout_)) {
    both(FreeLine(" **** OCTANT LAYOUT NOT USABLE - ").text(*refusal));
    con_.write(FreeLine(" OCTETS.DAT ERROR ").text("-- CHECK FORMAT WAFS/QEN"));
    log_.write(FreeLine(" OCTETS.DAT ERROR").text("-- CHECK FORMAT WAFS/QEN"));
    fatal_stop();
  }
  sector_letters_ = selection_.sector_letters();
  log_.write(FreeLine("OCTANTS TO BE USED = ").text(sector_letters_));
  composite_.emplace(selection_.nxc(), selection_.nyc(), selection_.nxc_real());
  geometry_ = grid_geometry(composite_->points(), kCollectedStore);

  if (sorted_.open(kSortedInventory) != ios::kOk) {
    both(FreeLine(" **** WORK FILE NOT OPENED: ").text(kSortedInventory));
    ++error_total_;
  }
  log_.write(FreeLine("NLOOP = ").i32(selection_.noct));
}

void CollectProgram::end_run(int status) {
  if (file_in_use()) finish_file(true);
  sorted_.close();
  octant_files_.clear();
  const FreeLine dashes(" -------------------------------");
  const FreeLine total = FreeLine("   TOTAL INGEST ERRORS =").i32(error_total_);
  log_.write(dashes);
  log_.write(total);
  con_.write(dashes);
  con_.write(total);
  if (counts_.missing_files != 0 || error_total_ != 0) con_.write(FreeLine(" ----- ADDITIONAL ERROR MESSAGES IN CORMADEL.OUT"));
  log_.flush();
  throw ProgramStop{std::nullopt, status};
}

int run_collect_program(int argc, char** argv) {
  // Console records are held in the stream and passed on with the log's.
  std::setvbuf(stdout, nullptr, _IOFBF, CollectProgram::kLogHold);
  ConsoleSink console(stdout, false);
  console.hold_records();
  return run_program_until_stop<CollectProgram>(console, false, [&](std::optional<CollectProgram>& program) {
    program.emplace(std::vector<std::string>(argv, argv + argc), console, process_clock());
  });
}

}  // namespace ingest
