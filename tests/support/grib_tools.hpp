#pragma once
// Test support: GRIB messages made with ecCodes' grib_filter at test time.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace ingest::test {

// Runs grib_filter with `rules` (which end with a write) on the sample
// template `sample` (e.g. "GRIB1", "GRIB2", "lambert_bf_grib2") and returns
// the message bytes. Throws when grib_filter fails.
std::string make_grib(const std::string& sample, const std::string& rules);

// The points of a message of one field as ecCodes' grib_get_data gives
// them, in the message's order: latitude, east longitude, value, and whether
// the bit map leaves the point without a value.
struct GribPoint {
  double lat = 0, lon = 0, value = 0;
  bool missing = false;
};
std::vector<GribPoint> grib_points(const std::string& message);

// "set values = {...};" for the given values.
std::string values_rule(const std::vector<double>& values);

// Values of a regular latitude/longitude grid from a function of latitude and
// east longitude, row by row from (lat1, lon1) with the given steps.
std::vector<double> latlon_values(int ni, int nj, double lat1, double lon1, double dlat, double dlon,
                                  const std::function<double(double, double)>& f);

}  // namespace ingest::test
