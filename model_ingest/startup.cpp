// Start-up: the log, the version line, the output folder from entry 2 of the
// mode file, and the parameter and model tables.

#include "console/format.hpp"
#include "console/stop.hpp"
#include "driver.hpp"
#include "platform/workers.hpp"
#include "tables/config_tables.hpp"
#include "tables/output_directory.hpp"

namespace ingest {

ModelRunDriver::ModelRunDriver(const IngestProfile& profile, RecordSink& console, Clock& clock)
    : profile_(profile),
      con_(console),
      io_{console, log_},
      msgs_(console, clock),
      // With one worker the packing of a decoded field would only come
      // earlier, not beside the stages.
      pack_decoded_ahead_(worker_count() >= 2),
      made_grid_packing_(MadeGridPacking::for_workers(worker_count())),
      read_ahead_(ReadAheadLimits::for_workers(worker_count())),
      keeper_(KeeperForm{profile.store_form, profile.inventory_slots, profile.log_path_width, true,
                         "  ... TRYING OUTPUT FILE= ", " ", false, kLastGeometryGrid},
              console, log_, io_),
      gatherer_(profile.message_buffer_bytes, profile.edition_lines) {
  msgs_.flush_before_waits(log_);
}

void ModelRunDriver::both(std::string_view record) {
  con_.write(record);
  log_.write(record);
}

void ModelRunDriver::both(const FreeLine& line) { both(line.str()); }

void ModelRunDriver::open_log_and_announce() {
  (void)log_.open(profile_.log_file);  // a log that cannot be opened goes unnoticed
  log_.hold_up_to(kLinesHeld);
  FreeLine version(profile_.version_line);
  if (profile_.version_to_log_first) {
    log_.write(version);
    con_.write(version);
  } else {
    con_.write(version);
    log_.write(version);
  }
  con_.write(FreeLine());
  log_.write(FreeLine());
}

void ModelRunDriver::take_output_directory() {
  const OutputDirectoryRule rule{profile_.mode_line_chars, kDirectoryField, kMaxDirectory};
  OutputDirectory dir = ingest::take_output_directory(rule, msgs_, io_);
  if (dir.too_long) throw ProgramStop{std::string(" "), exit_status::kFatalStop};
  output_dir_ = dir.text;
}

void ModelRunDriver::load_parameter_table() {
  TableLoad load = read_parameter_table(profile_.parameter_table, kTableLimit, MalformedLine::Fatal, parameters_);
  if (load == TableLoad::NotOpened) {
    both(profile_.parameter_table_error);
    throw ProgramStop{std::nullopt, exit_status::kFatalStop};
  }
  if (load == TableLoad::Full)
    con_.write(" ** " + fmt_int(static_cast<long long>(kTableLimit), 5) + " PARAMETER SPECIFICATION LIMIT EXCEEDED **");
}

void ModelRunDriver::load_model_table() {
  TableLoad load = read_model_table("GRIB\\GRIBMODL.DAT", kTableLimit, MalformedLine::Fatal, models_);
  if (load == TableLoad::NotOpened) {
    both(" ****ERROR READING MODEL INFO FROM  GRIBMODL.DAT");
    throw ProgramStop{std::nullopt, exit_status::kFatalStop};
  }
  if (load == TableLoad::Full)
    con_.write(" *** " + fmt_int(static_cast<long long>(kTableLimit), 5) + " MODEL SPECIFICATION LIMIT EXCEEDED ***");
}

}  // namespace ingest
