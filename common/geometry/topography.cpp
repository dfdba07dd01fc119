#include "geometry/topography.hpp"

#include <algorithm>
#include <vector>

#include "console/format.hpp"
#include "grib1/decoded_field.hpp"
#include "grib1/w3fi63.hpp"
#include "navigation/polates.hpp"
#include "platform/direct_file.hpp"
#include "platform/io_status.hpp"

namespace ingest {

namespace {
constexpr std::int32_t kTopographyCapacity = 66000;
}  // namespace

bool interpolate_topography(const NavigatedPoints& grid, std::span<float> height, DeferredLines& navigation_lines,
                            const Io& io, const NavSettings& behaviour) {
  std::fill(height.begin(), height.end(), 0.0f);
  auto fail = [&](std::string_view why) {
    io.log.write(FreeLine(" ****SURFACE HEIGHT SET TO 0 - DATA\\TOPO.GRB ").text(why));
    return false;
  };
  DirectFile file;
  if (file.open("DATA\\TOPO.GRB", kTopographyRecord, OpenMode::MustExist, true) != ios::kOk)
    return fail("CANNOT BE OPENED");
  // The message is read from the file's first record, or from all of a file
  // shorter than that record; the decoder judges whether it is whole.
  std::vector<std::uint8_t> record(kTopographyRecord, 0);
  const std::int64_t length = std::min<std::int64_t>(file.size_bytes(), kTopographyRecord);
  if (length <= 0 || file.read_at(0, std::span<std::uint8_t>(record).first(static_cast<std::size_t>(length))) != ios::kOk)
    return fail("CANNOT BE READ");
  file.close();

  DecodedField topo(kTopographyCapacity);
  NullSink quiet;
  if (kret_value(W3FI63(record, topo, Io{quiet, quiet})) != 0) return fail("CANNOT BE DECODED");
  if (topo.kgds(1) != 0 || static_cast<std::int64_t>(topo.kgds(2)) * topo.kgds(3) != kTopographyPoints ||
      topo.kptr(10) != kTopographyPoints)
    return fail("IS NOT A 360 X 181 GRID");

  navigation_lines.replay(io);
  const auto n = static_cast<std::int32_t>(height.size());
  std::vector<std::uint8_t> lo(height.size());
  (void)interpolate_navigated(topo.kgds_array(), kTopographyPoints, n, 1,
                              std::span<const float>(topo.data().data(), kTopographyPoints), grid, lo, height,
                              behaviour);
  return true;
}

}  // namespace ingest
