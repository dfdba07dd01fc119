#pragma once
// GRIB2 parameter (discipline, category, number) to GRIB1 parameter number
// and parameter table version (PARAM_G2_TO_G1).

#include <cstdint>
#include <span>

#include "console/sinks.hpp"

namespace ingest {

struct ParamCorrespondence {
  std::int32_t discipline, category, number;  // GRIB2
  std::int32_t g1_param, g1_table;            // GRIB1
};

// The correspondences in table order; the first one matching a GRIB2
// parameter gives its GRIB1 number.
std::span<const ParamCorrespondence> param_table();

// GRIB1 parameter and table version of a GRIB2 parameter. A parameter the
// table does not hold gives 255 and 255 and the console notice
// "param_g2_to_g1:GRIB2 param " discipline category number " not found.".
// Returns true when the parameter was found.
bool PARAM_G2_TO_G1(std::int32_t discipline, std::int32_t category, std::int32_t number,
                    std::int32_t& g1_param, std::int32_t& g1_table, RecordSink& con);

}  // namespace ingest
