#pragma once
// GRIB2 parameter (discipline, category, number) to GRIB1 parameter number
// and parameter table version (PARAM_G2_TO_G1).

#include <cstdint>

#include "console/sinks.hpp"

namespace ingest {

// GRIB1 parameter and table version of a GRIB2 parameter. A parameter the
// table does not hold gives 255 and 255 and the console notice
// "param_g2_to_g1:GRIB2 param " discipline category number " not found.".
// Returns true when the parameter was found.
bool PARAM_G2_TO_G1(std::int32_t discipline, std::int32_t category, std::int32_t number,
                    std::int32_t& g1_param, std::int32_t& g1_table, RecordSink& con);

}  // namespace ingest
