#pragma once
// Where a stage of a field's handling reports what it finds: the console,
// the log and the run's error total, to which each counted refusal adds one.

#include <cstdint>
#include <string_view>

#include "console/format.hpp"
#include "console/sinks.hpp"

namespace ingest {

struct StageReport {
  RecordSink& con;
  RecordSink& log;
  std::int32_t& errors;
  void both(std::string_view record) {
    con.write(record);
    log.write(record);
  }
  void both(const FreeLine& line) { both(line.str()); }
  // The two sinks, for the routines that take them as a pair.
  Io io() const { return Io{con, log}; }
};

}  // namespace ingest
