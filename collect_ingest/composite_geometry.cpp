#include "composite_geometry.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string_view>

#include "composite_grids.hpp"
#include "console/format.hpp"
#include "geometry/geometry_grids.hpp"
#include "grib1/decoded_field.hpp"
#include "grib1/w3fi63.hpp"
#include "gridfile/store.hpp"
#include "navigation/polates.hpp"
#include "platform/direct_file.hpp"
#include "platform/io_status.hpp"

namespace ingest {

namespace {

constexpr std::size_t kTopographyPoints = 360 * 181;

// The composites' navigation: latitude/longitude grids only, longitudes
// east-positive, the progress percentage from the reciprocal of the total.
constexpr NavSettings kCompositeNavigation{
    .lon_sense = LonSense::east_positive,
    .lambert_lon_sense = LonSense::east_positive,
    .rotated_lon_sense = LonSense::east_positive,
    .lat_lon_grids_only = true,
    .progress = ProgressArithmetic::n_times_reciprocal,
};

std::int32_t wrap_longitude(std::int64_t v) {
  while (v > 180000) v -= 360000;
  while (v <= -180000) v += 360000;
  return static_cast<std::int32_t>(v);
}

}  // namespace

Kgds composite_navigation(const Kgds& composite_kgds, int nxc, int nyc) {
  Kgds k = composite_kgds;
  k[0] = 0;
  k[1] = nxc;
  k[2] = nyc;
  k[6] = static_cast<std::int32_t>(static_cast<std::int64_t>(k[3]) + 1250LL * (nyc - 1));
  k[7] = wrap_longitude(static_cast<std::int64_t>(k[4]) + 1250LL * (nxc - 1));
  k[8] = 1250;
  k[9] = 1250;
  return k;
}

std::vector<float> composite_topography(const Kgds& composite_kgds, int nxc, int nyc, Io io) {
  DirectFile file;
  if (file.open(kTopographyFile, kTopographyBytes, OpenMode::MustExist, true) != ios::kOk) return {};
  const std::int64_t size = std::min(file.size_bytes(), kTopographyBytes);
  if (size <= 0) return {};
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(size));
  if (file.read_at(0, buffer) != ios::kOk) return {};
  file.close();

  DecodedField topo(kTopographyPoints);
  if (W3FI63(buffer, topo, io, false) != Kret::Ok || topo.kgds(1) != 0) return {};
  const std::int64_t mi = static_cast<std::int64_t>(topo.kgds(2)) * topo.kgds(3);
  if (mi < 4 || mi > static_cast<std::int64_t>(topo.capacity())) return {};

  const std::size_t mo = static_cast<std::size_t>(nxc) * static_cast<std::size_t>(nyc);
  std::vector<float> go(mo, 0.0f);
  std::vector<std::uint8_t> lo(mo, 0);
  std::int32_t no = 0, ibo = 0;
  const auto n = static_cast<std::size_t>(mi);
  const PolatesStatus status =
      POLATES0(topo.kgds_array(), composite_navigation(composite_kgds, nxc, nyc), static_cast<std::int32_t>(mi),
               static_cast<std::int32_t>(mo), 1, std::span<const std::uint8_t>(topo.kbms()).first(n),
               std::span<const float>(topo.data()).first(n), no, ibo, lo, go, io, kCompositeNavigation);
  if (status != PolatesStatus::ok) return {};
  return go;
}

void add_composite_geometry(OctantComposite& composite, const Kgds& composite_kgds, float first_row_latitude,
                            ConstantGridSink& grids, Io io) {
  const int nxc = composite.nxc();
  const int nyc = composite.nyc();
  const float la1 = static_cast<float>(composite_kgds[3]) / 1000.0f;
  const float lo1 = static_cast<float>(composite_kgds[4]) / 1000.0f;

  // Each grid is made in the composite, from zeros.
  auto add = [&](const char* progress, std::string_view name, const std::function<void()>& fill) {
    io.con.write(FreeLine(progress).i32(grids.next_slot()));
    composite.fill(0.0f);
    fill();
    (void)grids.add_constant(name, composite.segments(), nxc, nyc);
  };
  auto by_row = [&](const std::vector<float>& rows) {
    return [&composite, nxc, rows] {
      for (int r = 1; r <= static_cast<int>(rows.size()); ++r)
        for (int c = 1; c <= nxc; ++c) composite.at(r, c) = rows[static_cast<std::size_t>(r - 1)];
    };
  };
  // GRDX and GRDY: the column and row of each point of the whole composite.
  const SubWindow whole{1, nxc, 1, nyc};
  auto by_point = [&](void (*grid)(const SubWindow&, const NamedPlaces&, std::size_t, std::size_t, float*)) {
    return [&composite, &whole, nxc, nyc, grid] {
      std::vector<float> row(static_cast<std::size_t>(nxc));
      for (int r = 1; r <= nyc; ++r) {
        grid(whole, NamedPlaces{}, static_cast<std::size_t>(r - 1) * row.size(), row.size(), row.data());
        for (int c = 1; c <= nxc; ++c) composite.at(r, c) = row[static_cast<std::size_t>(c - 1)];
      }
    };
  };

  add(" CALCULATING LATITUDE", "ALAT", by_row(composite_latitudes(la1, nyc)));
  add(" CALCULATING LONGITUDE", "ALON", [&] {
    const std::vector<float> columns = composite_longitudes(lo1, nxc);
    for (int c = 1; c <= nxc; ++c)
      for (int r = 1; r <= nyc; ++r) composite.at(r, c) = columns[static_cast<std::size_t>(c - 1)];
  });
  add(" CALCULATING ELEVATION", "HGHT", [&] {
    const std::vector<float> height = composite_topography(composite_kgds, nxc, nyc, io);
    if (height.empty()) {
      io.log.write(FreeLine(" **** ELEVATION NOT READ FROM DATA\\TOPO.GRB - HGHT SET TO 0"));
      return;
    }
    G2P_STUF(height, nxc, nyc, composite, 0.0f, 0.0f);
  });
  add(" CALCULATING CORIOLIS", "FFFF", by_row(composite_coriolis(first_row_latitude, nyc)));
  add(" CALCULATING MAP FACTOR", "DMAP", by_row(composite_grid_lengths(la1, nyc)));
  // EDIR: 0 everywhere.
  add(" CALCULATING WIND DIRECTION OFFSET", "EDIR", [] {});
  add(" CALCULATING COS(LATITUDE)", "CSLT", by_row(composite_latitude_cosines(la1, nyc)));
  add(" CALCULATING GRID X DIRECTION", "GRDX", by_point(grid_columns));
  add(" CALCULATING GRID Y DIRECTION", kLastGeometryGrid, by_point(grid_rows));
}

}  // namespace ingest
