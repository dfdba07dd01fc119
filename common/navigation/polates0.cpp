#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

#include "navigation/nav_common.hpp"
#include "navigation/point_parts.hpp"
#include "navigation/polates.hpp"

namespace ingest {

namespace {

constexpr std::uint8_t kTrue = 0xFF;

// Integer remainder with the sign of the dividend.
std::int64_t irem(std::int64_t a, std::int64_t b) { return a % b; }

void require(bool ok, const char* what) {
  if (!ok) throw std::invalid_argument(what);
}

// The fields in and out must hold KM fields of MI and of MO points.
void check_field_arrays(std::int32_t mi, std::int32_t mo, std::int32_t km, std::span<const float> gi,
                        std::span<const std::uint8_t> lo, std::span<const float> go) {
  const std::size_t m_out = mo > 0 ? static_cast<std::size_t>(mo) : 0;
  const std::size_t m_in = mi > 0 ? static_cast<std::size_t>(mi) : 0;
  const std::size_t fields = km > 0 ? static_cast<std::size_t>(km) : 0;
  require(gi.size() >= m_in * fields && lo.size() >= m_out * fields && go.size() >= m_out * fields,
          "POLATES0: field arrays shorter than MI or MO x KM");
}

}  // namespace

namespace {

// The field positions of a grid's points: what IJKGDS works out from the
// description once, then each point's position from its column and row.
class FieldPositions {
 public:
  explicit FieldPositions(const Kgds& kgds) {
    type_ = nav::word(kgds, 1);
    if (type_ == 201) {
      im_ = 2 * static_cast<std::int64_t>(nav::word(kgds, 7)) - 1;
      jm_ = nav::word(kgds, 8);
      kscan_ = nav::kscan(kgds);
      is1_ = kscan_ == 0 ? (jm_ + 1) / 2 : jm_ / 2;
    } else if (type_ == 202) {
      im_ = nav::word(kgds, 7);
      jm_ = nav::word(kgds, 8);
    } else {
      im_ = nav::word(kgds, 2);
      jm_ = nav::word(kgds, 3);
    }
    by_rows_ = nav::nscan(kgds) == 0;

    // Global grids: columns wrap round; rows beyond a pole reflect over it,
    // half way round the earth.
    if (type_ == 0 || type_ == 1 || type_ == 4) {
      const auto columns = nav::LongitudeColumns::from_kgds(kgds);
      const auto ig = columns ? nav::nint(360.0 / std::fabs(columns->dlon)) : std::nullopt;
      if (ig && *ig >= 1 && im_ >= *ig) {
        round_ = *ig;
        if (round_ % 2 == 0) {
          if (type_ == 0 && jm_ >= 2) {
            const double dlat = std::fabs(nav::degrees(nav::word(kgds, 4)) - nav::degrees(nav::word(kgds, 7))) /
                                static_cast<double>(jm_ - 1);
            if (dlat > 0.0) {
              if (const auto n = nav::nint(180.0 / dlat); n && (jm_ == *n || jm_ == *n + 1)) pole_rows_ = *n;
            }
          } else if (type_ == 4 && jm_ == 2 * static_cast<std::int64_t>(nav::word(kgds, 10))) {
            pole_rows_ = jm_;
          }
        }
      }
    }
  }

  std::int32_t at(std::int32_t i, std::int32_t j) const {
    std::int64_t ii = i;
    std::int64_t jj = j;
    if (round_ > 0) {
      const std::int64_t g = round_;
      ii = irem(i + g - 1, g) + 1;
      if (pole_rows_ > 0 && (j <= 0 || j >= jm_ + 1)) {
        jj = std::min(std::max<std::int64_t>(j, jm_ - j + 1 - pole_rows_), jm_ - j + 1 + pole_rows_);
        ii = irem(ii + g / 2 - 1, g) + 1;
      }
    }
    if (type_ == 201) {
      const std::int64_t i0 = ii;
      const std::int64_t j0 = jj;
      ii = i0 - is1_ + j0;
      jj = j0 - i0 + is1_ + kscan_;
    }
    std::int64_t k = 0;
    if (jj >= 1 && jj <= jm_ && ii >= 1 && ii <= im_) k = by_rows_ ? ii + (jj - 1) * im_ : jj + (ii - 1) * jm_;
    if (type_ == 201) k = (k - kscan_ + 1) / 2;
    if (k > std::numeric_limits<std::int32_t>::max()) return 0;
    return static_cast<std::int32_t>(k);
  }

 private:
  std::int32_t type_ = 0;
  std::int64_t im_ = 0, jm_ = 0, kscan_ = 0, is1_ = 0;
  bool by_rows_ = true;
  std::int64_t round_ = 0;      // columns once round the earth; 0 when they do not wrap
  std::int64_t pole_rows_ = 0;  // rows from pole to pole when rows reflect over the poles; 0 when not
};

}  // namespace

std::int32_t IJKGDS(std::int32_t i, std::int32_t j, const Kgds& kgds) { return FieldPositions(kgds).at(i, j); }

void POLFIXS(std::int32_t nm, std::int32_t nx, std::int32_t km, std::span<const float> rlat,
             std::span<const float> /*rlon*/, std::int32_t ib, std::span<std::uint8_t> lo, std::span<float> go) {
  if (nm <= 0 || km <= 0) return;
  const auto points = static_cast<std::size_t>(nm);
  const auto stride = static_cast<std::size_t>(nx);
  const auto fields = static_cast<std::size_t>(km);
  require(nx >= nm && rlat.size() >= points && lo.size() >= stride * fields && go.size() >= stride * fields,
          "POLFIXS: arrays shorter than NM or NX x KM");
  constexpr float kNorth = 89.9995f;
  constexpr float kSouth = -89.9995f;
  for (std::size_t f = 0; f < fields; ++f) {
    std::uint8_t* l = lo.data() + f * stride;
    float* g = go.data() + f * stride;
    float gnp = 0.0f, wnp = 0.0f, tnp = 0.0f;
    float gsp = 0.0f, wsp = 0.0f, tsp = 0.0f;
    for (std::size_t n = 0; n < points; ++n) {
      if (rlat[n] >= kNorth) {
        tnp += 1.0f;
        if (ib == 0 || l[n] != 0) {
          gnp += g[n];
          wnp += 1.0f;
        }
      } else if (rlat[n] <= kSouth) {
        tsp += 1.0f;
        if (ib == 0 || l[n] != 0) {
          gsp += g[n];
          wsp += 1.0f;
        }
      }
    }
    const auto settle = [&](float total, float sum, float weight, bool north) {
      if (!(total > 1.0f)) return;
      const bool enough = weight >= 0.5f * total;
      const float value = enough ? sum / weight : 0.0f;
      for (std::size_t n = 0; n < points; ++n) {
        if (north ? rlat[n] >= kNorth : rlat[n] <= kSouth) {
          g[n] = value;
          if (ib != 0) l[n] = enough ? kTrue : 0;
        }
      }
    };
    settle(tnp, gnp, wnp, true);
    settle(tsp, gsp, wsp, false);
  }
}

PolatesStatus interpolate_navigated(const Kgds& kgdsi, std::int32_t mi, std::int32_t mo, std::int32_t km,
                                    std::span<const float> gi, const NavigatedPoints& out,
                                    std::span<std::uint8_t> lo, std::span<float> go, const NavSettings& behaviour,
                                    std::size_t block) {
  const std::size_t m_out = mo > 0 ? static_cast<std::size_t>(mo) : 0;
  const std::size_t m_in = mi > 0 ? static_cast<std::size_t>(mi) : 0;
  const std::size_t fields = km > 0 ? static_cast<std::size_t>(km) : 0;
  check_field_arrays(mi, mo, km, gi, lo, go);
  if (out.grid_type < 0 || out.no <= 0) return PolatesStatus::no_output_points;
  const auto n_out = static_cast<std::size_t>(out.no);
  require(n_out <= m_out && out.rlat.size() >= n_out && out.rlon.size() >= n_out,
          "POLATES0: more output points than MO or than their positions");

  // Each output point is worked alone: its longitude turned east-positive,
  // its place on the input grid, its four neighbours and their weights, and
  // its value in every field. The points go in parts on the workers and
  // each part in blocks, so that no array of the whole grid is held.
  const FieldPositions input_positions(kgdsi);
  const std::size_t step = std::max<std::size_t>(block, 1);
  const std::size_t parts = point_parts(n_out);
  std::vector<std::int32_t> placed(parts, 0);
  for_point_parts(n_out, parts, [&](std::size_t part, std::size_t first, std::size_t last) {
    const std::size_t room = std::min(step, last - first);
    std::vector<float> lat(room), lon_east(room), xpts(room), ypts(room);
    NullSink quiet;  // the earth-to-grid direction writes no lines
    for (std::size_t b = first; b < last; b += room) {
      const std::size_t count = std::min(room, last - b);
      for (std::size_t k = 0; k < count; ++k) {
        lat[k] = out.rlat[b + k];
        lon_east[k] =
            lat[k] == kNavFill ? kNavFill : static_cast<float>(east_longitude(out.rlon[b + k], out.sense));
      }
      std::int32_t nv = 0;
      GDSWIZ(kgdsi, kEarthToGrid, static_cast<std::int32_t>(count), kNavFill, xpts, ypts, nv, lat, lon_east,
             Io{quiet, quiet}, behaviour);
      placed[part] += nv;
      for (std::size_t k = 0; k < count; ++k) {
        const std::size_t n = b + k;
        const float x = xpts[k];
        const float y = ypts[k];
        std::int32_t k11 = 0, k21 = 0, k12 = 0, k22 = 0;
        float w11 = 0.0f, w21 = 0.0f, w12 = 0.0f, w22 = 0.0f;
        if (x != kNavFill && y != kNavFill) {
          const auto il = static_cast<std::int32_t>(x);
          const auto jl = static_cast<std::int32_t>(y);
          const float xf = x - static_cast<float>(il);
          const float yf = y - static_cast<float>(jl);
          k11 = input_positions.at(il, jl);
          k21 = input_positions.at(il + 1, jl);
          k12 = input_positions.at(il, jl + 1);
          k22 = input_positions.at(il + 1, jl + 1);
          // Every neighbour must be a point of the input field as given.
          if (std::min({k11, k21, k12, k22}) < 1 || std::max({k11, k21, k12, k22}) > mi) {
            k11 = 0;
          } else {
            w11 = (1.0f - xf) * (1.0f - yf);
            w21 = xf * (1.0f - yf);
            w12 = (1.0f - xf) * yf;
            w22 = xf * yf;
          }
        }
        for (std::size_t f = 0; f < fields; ++f) {
          const float* g = gi.data() + f * m_in;
          const std::size_t at = f * m_out + n;
          if (k11 > 0) {
            go[at] = w11 * g[k11 - 1] + w21 * g[k21 - 1] + w12 * g[k12 - 1] + w22 * g[k22 - 1];
            lo[at] = kTrue;
          } else {
            go[at] = 0.0f;
            lo[at] = 0;
          }
        }
      }
    }
  });
  std::int32_t nv = 0;
  for (std::int32_t p : placed) nv += p;

  if (out.grid_type == 0) {
    POLFIXS(out.no, static_cast<std::int32_t>(m_out), static_cast<std::int32_t>(fields), out.rlat, out.rlon, 0, lo,
            go);
  }
  return nv == 0 ? PolatesStatus::no_point_on_input : PolatesStatus::ok;
}

PolatesStatus POLATES0(const Kgds& kgdsi, const Kgds& kgdso, std::int32_t mi, std::int32_t mo, std::int32_t km,
                       std::span<const std::uint8_t> /*ibi*/, std::span<const float> gi, std::int32_t& no,
                       std::int32_t& ibo, std::span<std::uint8_t> lo, std::span<float> go, const Io& io,
                       const NavSettings& behaviour) {
  no = 0;
  ibo = 0;
  check_field_arrays(mi, mo, km, gi, lo, go);
  const std::size_t m_out = mo > 0 ? static_cast<std::size_t>(mo) : 0;

  // The output points' earth positions; their grid coordinates are not
  // needed once those are known.
  std::vector<float> rlat(m_out);
  std::vector<float> rlon(m_out);
  const std::int32_t type = nav::word(kgdso, 1);
  if (type >= 0) {
    std::vector<float> xpts(m_out);
    std::vector<float> ypts(m_out);
    GDSWIZ(kgdso, kGridPointsToEarth, static_cast<std::int32_t>(m_out), kNavFill, xpts, ypts, no, rlat, rlon, io,
           behaviour);
  }
  if (no <= 0) {
    no = 0;
    return PolatesStatus::no_output_points;
  }
  const NavigatedPoints out{type, lon_sense(behaviour, type), no, rlat, rlon};
  return interpolate_navigated(kgdsi, mi, mo, km, gi, out, lo, go, behaviour);
}

}  // namespace ingest
