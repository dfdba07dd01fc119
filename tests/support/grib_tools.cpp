#include "grib_tools.hpp"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "scratch.hpp"

namespace ingest::test {

namespace fs = std::filesystem;

std::string make_grib(const std::string& sample, const std::string& rules) {
  ScratchDir work;
  const fs::path rules_file = work.path() / "rules.filter";
  const fs::path out = work.path() / "out.grib";
  work.write("rules.filter", rules);
  const std::string cmd = "grib_filter -o '" + out.string() + "' '" + rules_file.string() +
                          "' /usr/share/eccodes/samples/" + sample + ".tmpl > /dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) throw std::runtime_error("grib_filter failed: " + rules.substr(0, 200));
  return read_file(out);
}

std::vector<GribPoint> grib_points(const std::string& message) {
  ScratchDir work;
  work.write("m.grib", message);
  const std::string cmd = "grib_get_data -m MISSING -F '%.10g' '" + (work.path() / "m.grib").string() + "' > '" +
                          (work.path() / "points.txt").string() + "'";
  if (std::system(cmd.c_str()) != 0) throw std::runtime_error("grib_get_data failed");
  std::istringstream in(work.read("points.txt"));
  std::string line;
  std::getline(in, line);  // the heading
  std::vector<GribPoint> points;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    GribPoint p;
    std::string value;
    if (!(fields >> p.lat >> p.lon >> value)) throw std::runtime_error("grib_get_data line: " + line);
    p.missing = value == "MISSING";
    if (!p.missing) p.value = std::stod(value);
    points.push_back(p);
  }
  return points;
}

std::string values_rule(const std::vector<double>& values) {
  std::ostringstream s;
  s.precision(10);
  s << "set values = {";
  for (size_t i = 0; i < values.size(); ++i) s << (i ? "," : "") << values[i];
  s << "};\n";
  return s.str();
}

std::vector<double> latlon_values(int ni, int nj, double lat1, double lon1, double dlat, double dlon,
                                  const std::function<double(double, double)>& f) {
  std::vector<double> v;
  v.reserve(static_cast<size_t>(ni) * static_cast<size_t>(nj));
  for (int j = 0; j < nj; ++j)
    for (int i = 0; i < ni; ++i) v.push_back(f(lat1 + dlat * j, lon1 + dlon * i));
  return v;
}

}  // namespace ingest::test
