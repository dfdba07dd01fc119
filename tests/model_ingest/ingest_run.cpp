#include "ingest_run.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace ingest::test {

namespace fs = std::filesystem;

namespace {

const char* kSamples = "/usr/share/eccodes/samples/";

void write_bytes(const fs::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + p.string());
}

}  // namespace

EcCodes::EcCodes(fs::path work) : work_(std::move(work)) { fs::create_directories(work_); }

void EcCodes::run(const std::string& command) {
  if (std::system(command.c_str()) != 0) throw std::runtime_error("ecCodes command failed: " + command);
}

std::string EcCodes::make(const std::string& sample, const std::string& rules) {
  const std::string n = std::to_string(++serial_);
  const fs::path rules_file = work_ / ("rules" + n);
  const fs::path out = work_ / ("made" + n + ".grib");
  write_bytes(rules_file, rules);
  const std::string source = sample.find('/') == std::string::npos ? kSamples + sample : sample;
  run("grib_filter -o " + out.string() + " " + rules_file.string() + " " + source);
  return read_file(out);
}

std::string EcCodes::set(const std::string& message, const std::string& settings) {
  const std::string n = std::to_string(++serial_);
  const fs::path in = work_ / ("set" + n + ".grib");
  const fs::path out = work_ / ("set" + n + ".out.grib");
  write_bytes(in, message);
  run("grib_set -s " + settings + " " + in.string() + " " + out.string());
  return read_file(out);
}

std::optional<std::string> EcCodes::get(const std::string& message, const std::string& keys, const std::string& settings) {
  const std::string n = std::to_string(++serial_);
  const fs::path in = work_ / ("get" + n + ".grib");
  const fs::path out = work_ / ("get" + n + ".txt");
  write_bytes(in, message);
  const std::string command = "grib_get " + (settings.empty() ? "" : "-s " + settings + " ") + "-p " + keys + " " +
                              in.string() + " > " + out.string() + " 2> /dev/null";
  if (std::system(command.c_str()) != 0) return std::nullopt;
  std::string text = read_file(out);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

std::vector<EcCodes::Point> EcCodes::points(const std::string& message) {
  auto each = points_each(message);
  if (each.size() != 1) throw std::runtime_error("grib_get_data gave " + std::to_string(each.size()) + " fields");
  return std::move(each.front());
}

std::vector<std::vector<EcCodes::Point>> EcCodes::points_each(const std::string& messages) {
  const std::string n = std::to_string(++serial_);
  const fs::path in = work_ / ("oracle" + n + ".grib");
  const fs::path out = work_ / ("oracle" + n + ".txt");
  write_bytes(in, messages);
  run("grib_get_data -m MISSING -L '%.6f %.6f' -F '%.9g' " + in.string() + " > " + out.string());
  // Lines of "lat lon value"; each field starts with a heading line. Read
  // with from_chars: a large set has millions of lines.
  const std::string text = read_file(out);
  std::vector<std::vector<Point>> fields;
  const char* at = text.data();
  const char* const end = at + text.size();
  auto skip_blanks = [&] {
    while (at < end && (*at == ' ' || *at == '\t')) ++at;
  };
  auto number = [&](double& v) {
    skip_blanks();
    const auto r = std::from_chars(at, end, v);
    if (r.ec != std::errc()) return false;
    at = r.ptr;
    return true;
  };
  while (at < end) {
    const char* eol = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
    if (eol == nullptr) eol = end;
    skip_blanks();
    if (at < eol && std::isalpha(static_cast<unsigned char>(*at))) {
      fields.emplace_back();  // the heading of the next field
    } else if (at < eol) {
      Point p;
      bool ok = number(p.lat) && number(p.lon);
      skip_blanks();
      p.missing = ok && eol - at >= 7 && std::memcmp(at, "MISSING", 7) == 0;
      ok = ok && (p.missing || number(p.value));
      if (!ok || fields.empty()) throw std::runtime_error("grib_get_data: unexpected line in " + out.string());
      p.lon = std::fmod(std::fmod(p.lon, 360.0) + 360.0, 360.0);
      fields.back().push_back(p);
    }
    at = eol + (eol < end ? 1 : 0);
  }
  return fields;
}

std::vector<double> EcCodes::values(const std::string& message) {
  const std::string n = std::to_string(++serial_);
  const fs::path in = work_ / ("oracle" + n + ".grib");
  const fs::path out = work_ / ("oracle" + n + ".txt");
  write_bytes(in, message);
  run("grib_get_data -F '%.9g' " + in.string() + " > " + out.string());
  // A heading line, then one value a line.
  std::istringstream text(read_file(out));
  std::string heading;
  std::getline(text, heading);
  std::vector<double> values;
  for (double v; text >> v;) values.push_back(v);
  if (!text.eof()) throw std::runtime_error("grib_get_data: unexpected line in " + out.string());
  return values;
}

Installation::Installation(Program program) : program_(program), eccodes_(dir_.path() / "eccodes") {
  copy_examples(dir_.path());
  fs::create_directories(dir_.path() / "GRIDDATA");
  fs::remove(dir_.path() / "GRIDDATA" / ".keep");
  fs::create_directories(input_folder());
}

fs::path Installation::input_folder() const {
  return dir_.drive() / "NIMBULAR32" / "GRIB" / (program_ == Program::mos ? "MOS" : "QEN");
}

std::string Installation::parameter_table() const {
  return program_ == Program::mos ? "MOSGRIBPARM.DAT" : "GRIBPARM.DAT";
}

void Installation::add_input(const std::string& name, std::string_view bytes) const {
  write_bytes(input_folder() / name, bytes);
}

void Installation::remove_inputs() const {
  for (const auto& e : fs::directory_iterator(input_folder())) fs::remove_all(e.path());
}

void Installation::table(const std::string& name, const std::vector<std::string>& lines) const {
  dir_.write_lines("GRIB/" + name, lines);
}

const RunResult& Installation::run() {
  result_ = run_program(program_ == Program::mos ? "mos_ingest/VESKORALINE32" : "model_ingest/TEMBRIAL32", dir_.path(),
                        dir_.drive());
  return result_;
}

const RunResult& Installation::run(const std::string& program,
                                   const std::vector<std::pair<std::string, std::string>>& env,
                                   const std::function<void(int pid)>& while_running) {
  result_ = run_program(program, dir_.path(), dir_.drive(), {}, env, while_running);
  return result_;
}

std::vector<std::string> Installation::log() const {
  return records(dir_.read(program_ == Program::mos ? "VESKORALINE32.OUT" : "TEMBRIAL32.OUT"));
}

std::vector<std::string> Installation::outputs() const {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir_.path() / "GRIDDATA")) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string Installation::output(const std::string& name) const { return dir_.read("GRIDDATA/" + name); }

std::map<std::string, std::string> Installation::snapshot() const {
  std::map<std::string, std::string> files;
  for (const auto& name : outputs()) files[name] = output(name);
  return files;
}

std::vector<StoredGrid> stored_grids(const RefGridFile& file) {
  std::vector<StoredGrid> grids;
  const auto& entries = file.entries();
  const int nperblk = file.header().nperblk;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const int slot = static_cast<int>(i) + 1;
    if (slot % nperblk == 1) continue;
    const RefEntry& e = entries[i];
    if (e.pname == "    " || e.pname == std::string(4, '\0')) continue;
    if (file.first_record(slot) > file.header().last_record) continue;
    grids.push_back(StoredGrid{e.pname, e.lname, e.fhour, file.grid(slot)});
  }
  return grids;
}

const StoredGrid& find_grid(const std::vector<StoredGrid>& grids, const std::string& pname, const std::string& lname,
                            int fhour) {
  for (const auto& g : grids)
    if (g.pname == pname && g.lname == lname && g.fhour == fhour) return g;
  throw std::runtime_error("no grid " + pname + " " + lname + " " + std::to_string(fhour));
}

std::vector<std::string> segment(const std::vector<std::string>& lines, const std::string& first,
                                 const std::string& next_prefix) {
  auto begin = std::find(lines.begin(), lines.end(), first);
  if (begin == lines.end()) return {};
  auto end = std::find_if(begin + 1, lines.end(), [&](const std::string& l) { return l.starts_with(next_prefix); });
  return std::vector<std::string>(begin, end);
}

namespace {

std::string value_list(const std::vector<double>& values, bool& bitmap) {
  std::ostringstream out;
  out.precision(10);
  bitmap = false;
  for (std::size_t i = 0; i < values.size(); ++i) {
    out << (i ? "," : "") << values[i];
    bitmap = bitmap || values[i] == kMissing;
  }
  return out.str();
}

std::string data_rules(const FieldCode& f) {
  bool bitmap = false;
  const std::string list = value_list(f.values, bitmap);
  std::string rules = "set bitsPerValue = " + std::to_string(f.bits) + "; set decimalScaleFactor = 0;\n";
  if (bitmap) rules += "set bitmapPresent = 1; set missingValue = 9999;\n";
  rules += "set values = {" + list + "};\n";
  // Set after the values, so that ecCodes packs the values given.
  if (!f.packing.empty()) rules += "set packingType = \"" + f.packing + "\";\n";
  return rules + "write;\n";
}

}  // namespace

std::vector<double> ramp(int ni, int nj, double base) {
  std::vector<double> v;
  for (int j = 0; j < nj; ++j)
    for (int i = 0; i < ni; ++i) v.push_back(base + i + 10 * j);
  return v;
}

std::string grib1_rules(const FieldCode& f, const std::string& grid_rules) {
  return "set centre = 7; set subCentre = 0; set table2Version = 2;\n"
         "set generatingProcessIdentifier = " + std::to_string(f.process) + ";\n"
         "set indicatorOfParameter = " + std::to_string(f.param1) + ";\n"
         "set indicatorOfTypeOfLevel = 100; set level = 500;\n"
         "set dataDate = 20080105; set dataTime = 1200; set unitOfTimeRange = 1;\n"
         "set P1 = " + std::to_string(f.fhour) + "; set P2 = 0; set timeRangeIndicator = 0;\n" +
         grid_rules + "\n" + f.extra1 + "\n" + data_rules(f);
}

std::string grib2_rules(const FieldCode& f, const std::string& grid_rules) {
  return "set centre = 7; set subCentre = 0; set discipline = 0;\n"
         "set generatingProcessIdentifier = " + std::to_string(f.process) + ";\n"
         "set parameterCategory = " + std::to_string(f.category) + "; set parameterNumber = " +
         std::to_string(f.number) + ";\n"
         "set typeOfFirstFixedSurface = 100; set scaleFactorOfFirstFixedSurface = 0;\n"
         "set scaledValueOfFirstFixedSurface = 50000;\n"
         "set dataDate = 20080105; set dataTime = 1200; set stepUnits = 1;\n"
         "set forecastTime = " + std::to_string(f.fhour) + ";\n" +
         grid_rules + "\n" + f.extra2 + "\n" + data_rules(f);
}

std::string latlon_rules(int ni, int nj, double la1, double lo1, double la2, double lo2, double di, double dj) {
  std::ostringstream r;
  r << "set Ni = " << ni << "; set Nj = " << nj << ";\n";
  if (la1 < la2) r << "set jScansPositively = 1;\n";
  r << "set latitudeOfFirstGridPointInDegrees = " << la1 << "; set longitudeOfFirstGridPointInDegrees = " << lo1
    << ";\n"
    << "set latitudeOfLastGridPointInDegrees = " << la2 << "; set longitudeOfLastGridPointInDegrees = " << lo2 << ";\n"
    << "set iDirectionIncrementInDegrees = " << di << "; set jDirectionIncrementInDegrees = " << dj << ";";
  return r.str();
}

namespace {

const char* const kSphere =
    "set shapeOfTheEarth = 1; set scaleFactorOfRadiusOfSphericalEarth = 0;\n"
    "set scaledValueOfRadiusOfSphericalEarth = 6371200;\n";

// Degrees in the GRIB2 unit of 10^-6 degree.
long long micro(double degrees) { return std::llround(degrees * 1e6); }

}  // namespace

std::string lambert_rules(int edition, int nx, int ny, double la1, double lo1, double lov, int dx_m, double latin1,
                          double latin2, bool south) {
  std::ostringstream r;
  if (edition == 1) {
    r << "set gridType = \"lambert\"; set Nx = " << nx << "; set Ny = " << ny << "; set scanningMode = 64;\n"
      << "set projectionCentreFlag = " << (south ? 128 : 0) << ";\n"
      << "set latitudeOfFirstGridPointInDegrees = " << la1 << "; set longitudeOfFirstGridPointInDegrees = " << lo1
      << ";\n"
      << "set LoVInDegrees = " << lov << "; set DxInMetres = " << dx_m << "; set DyInMetres = " << dx_m << ";\n"
      << "set Latin1InDegrees = " << latin1 << "; set Latin2InDegrees = " << latin2 << ";";
  } else {
    r << kSphere << "set gridDefinitionTemplateNumber = 30; set Nx = " << nx << "; set Ny = " << ny
      << "; set scanningMode = 64;\n"
      << "set projectionCentreFlag = " << (south ? 128 : 0) << ";\n"
      << "set latitudeOfFirstGridPoint = " << micro(la1) << "; set longitudeOfFirstGridPoint = " << micro(lo1) << ";\n"
      << "set LaD = " << micro(latin1) << "; set LoV = " << micro(lov) << "; set Dx = " << dx_m * 1000LL
      << "; set Dy = " << dx_m * 1000LL << ";\n"
      << "set Latin1 = " << micro(latin1) << "; set Latin2 = " << micro(latin2) << ";";
  }
  return r.str();
}

std::string polar_rules(int edition, int nx, int ny, double la1, double lo1, double lov, int dx_m, bool south,
                        double true_lat, long long dx_mm) {
  std::ostringstream r;
  if (true_lat == 0) true_lat = south ? -60 : 60;
  if (dx_mm == 0) dx_mm = dx_m * 1000LL;
  if (edition == 1) {
    r << "set Nx = " << nx << "; set Ny = " << ny << "; set scanningMode = 64;\n"
      << "set projectionCentreFlag = " << (south ? 128 : 0) << ";\n"
      << "set latitudeOfFirstGridPointInDegrees = " << la1 << "; set longitudeOfFirstGridPointInDegrees = " << lo1
      << ";\n"
      << "set orientationOfTheGridInDegrees = " << lov << "; set DxInMetres = " << dx_m << "; set DyInMetres = " << dx_m
      << ";";
  } else {
    r << kSphere << "set Nx = " << nx << "; set Ny = " << ny << "; set scanningMode = 64;\n"
      << "set projectionCentreFlag = " << (south ? 128 : 0) << ";\n"
      << "set resolutionAndComponentFlags = 48;\n"
      << "set latitudeOfFirstGridPoint = " << micro(la1) << "; set longitudeOfFirstGridPoint = " << micro(lo1) << ";\n"
      << "set LaD = " << micro(true_lat) << "; set orientationOfTheGrid = " << micro(lov) << "; set Dx = " << dx_mm
      << "; set Dy = " << dx_mm << ";";
  }
  return r.str();
}

std::string ncep_lambert_rules(int edition, int grid, int nx, int ny, double la1, double lo1, double lov, int dx_m,
                               double latin) {
  std::ostringstream r;
  if (edition == 1) {
    r << "set gridType = \"lambert\"; set Nx = " << nx << "; set Ny = " << ny << "; set scanningMode = 64;\n"
      << "set projectionCentreFlag = 0; set resolutionAndComponentFlags = 8;\n"
      << "set latitudeOfFirstGridPointInDegrees = " << la1 << "; set longitudeOfFirstGridPointInDegrees = "
      << lo1 - 360 << ";\n"
      << "set LoVInDegrees = " << lov - 360 << "; set DxInMetres = " << dx_m << "; set DyInMetres = " << dx_m
      << ";\n"
      << "set Latin1InDegrees = " << latin << "; set Latin2InDegrees = " << latin << ";\n"
      << "set latitudeOfSouthernPoleInDegrees = -90; set longitudeOfSouthernPoleInDegrees = 0;\n"
      << "set gridDefinition = " << grid << ";";
  } else {
    r << "set shapeOfTheEarth = 6; set gridDefinitionTemplateNumber = 30; set Nx = " << nx << "; set Ny = " << ny
      << "; set scanningMode = 64;\n"
      << "set projectionCentreFlag = 0; set resolutionAndComponentFlags = 8;\n"
      << "set latitudeOfFirstGridPoint = " << micro(la1) << "; set longitudeOfFirstGridPoint = " << micro(lo1)
      << ";\n"
      << "set LaD = " << micro(latin) << "; set LoV = " << micro(lov) << "; set Dx = " << dx_m * 1000LL
      << "; set Dy = " << dx_m * 1000LL << ";\n"
      << "set Latin1 = " << micro(latin) << "; set Latin2 = " << micro(latin) << ";\n"
      << "set latitudeOfSouthernPole = 0; set longitudeOfSouthernPole = 0;";
  }
  return r.str();
}

std::vector<std::string> split_messages(const std::string& bytes) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at + 16 <= bytes.size()) {
    if (bytes.compare(at, 4, "GRIB") != 0) throw std::runtime_error("no GRIB message at " + std::to_string(at));
    const int edition = static_cast<unsigned char>(bytes[at + 7]);
    const std::size_t n = edition == 2 ? get_be(bytes, at + 8, 8) : get_be(bytes, at + 4, 3);
    out.push_back(bytes.substr(at, n));
    at += n;
  }
  return out;
}

std::string grib2_multi_field(const std::vector<std::string>& messages) {
  std::string head, fields;
  for (std::size_t m = 0; m < messages.size(); ++m) {
    const std::string& msg = messages[m];
    if (m == 0) head = msg.substr(0, 16);
    std::size_t at = 16;
    while (at + 4 <= msg.size() && msg.compare(at, 4, "7777") != 0) {
      const std::size_t len = get_be(msg, at, 4);
      const int number = static_cast<unsigned char>(msg.at(at + 4));
      if (number >= 4) fields += msg.substr(at, len);
      else if (m == 0) head += msg.substr(at, len);
      at += len;
    }
  }
  std::string out = head + fields + "7777";
  put_be(out, 8, out.size(), 8);
  return out;
}

PointsNear::PointsNear(const std::vector<EcCodes::Point>& pts) : pts_(pts) {
  for (std::size_t i = 0; i < pts.size(); ++i) cells_[key(cell(pts[i].lat), cell(pts[i].lon))].push_back(i);
}

std::vector<std::size_t> PointsNear::find(double lat, double lon, double dlat, double dlon) const {
  std::vector<std::pair<double, std::size_t>> found;
  const int ci = cell(lat), cj = cell(lon);
  const int ri = static_cast<int>(std::ceil(dlat)) + 1, rj = static_cast<int>(std::ceil(dlon)) + 1;
  for (int di = -ri; di <= ri; ++di)
    for (int dj = -rj; dj <= rj; ++dj) {
      auto it = cells_.find(key(ci + di, cj + dj));
      if (it == cells_.end()) continue;
      for (std::size_t i : it->second) {
        const double a = std::fabs(lat - pts_[i].lat), b = lon_apart(lon, pts_[i].lon);
        if (a <= dlat && b <= dlon) found.push_back({std::hypot(a, b), i});
      }
    }
  std::sort(found.begin(), found.end());
  std::vector<std::size_t> out;
  for (const auto& f : found) out.push_back(f.second);
  return out;
}

double PointsNear::lon_apart(double a, double b) {
  const double d = std::fabs(a - b);
  return std::min(d, 360.0 - d);
}

int PointsNear::cell(double deg) { return static_cast<int>(std::floor(deg)); }

long PointsNear::key(int a, int b) { return (a + 1000L) * 1000L + ((b % 360) + 360) % 360; }

double half_step(const RefGrid& g) { return (double(g.grx) - double(g.grn)) / 178.0 / 2.0; }

double east(double alon) { return std::fmod(std::fmod(-alon, 360.0) + 360.0, 360.0); }

void put_be(std::string& bytes, std::size_t offset, std::uint64_t value, int count) {
  for (int i = 0; i < count; ++i)
    bytes.at(offset + static_cast<std::size_t>(i)) = static_cast<char>(value >> (8 * (count - 1 - i)));
}

std::uint64_t get_be(const std::string& bytes, std::size_t offset, int count) {
  std::uint64_t v = 0;
  for (int i = 0; i < count; ++i) v = (v << 8) | static_cast<unsigned char>(bytes.at(offset + static_cast<std::size_t>(i)));
  return v;
}

}  // namespace ingest::test
