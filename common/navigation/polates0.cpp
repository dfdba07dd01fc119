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

PolatesStatus POLATES0(const Kgds& kgdsi, const Kgds& kgdso, std::int32_t mi, std::int32_t mo, std::int32_t km,
                       std::span<const std::uint8_t> /*ibi*/, std::span<const float> gi, std::int32_t& no,
                       std::int32_t& ibo, std::span<std::uint8_t> lo, std::span<float> go, const Io& io, const NavSettings& behaviour) {
  no = 0;
  ibo = 0;
  const std::size_t m_out = mo > 0 ? static_cast<std::size_t>(mo) : 0;
  const std::size_t m_in = mi > 0 ? static_cast<std::size_t>(mi) : 0;
  const std::size_t fields = km > 0 ? static_cast<std::size_t>(km) : 0;
  require(gi.size() >= m_in * fields && lo.size() >= m_out * fields && go.size() >= m_out * fields,
          "POLATES0: field arrays shorter than MI or MO x KM");

  // Output points and their earth positions.
  std::vector<float> xpts(m_out);
  std::vector<float> ypts(m_out);
  std::vector<float> rlat(m_out);
  std::vector<float> rlon(m_out);
  if (nav::word(kgdso, 1) >= 0) {
    GDSWIZ(kgdso, kGridPointsToEarth, static_cast<std::int32_t>(m_out), kNavFill, xpts, ypts, no, rlat, rlon, io, behaviour);
  }
  if (no <= 0) {
    no = 0;
    return PolatesStatus::no_output_points;
  }
  const auto n_out = static_cast<std::size_t>(no);
  PolatesStatus status = PolatesStatus::ok;

  // The input grid reads east-positive longitudes.
  const LonSense sense = lon_sense(behaviour, nav::word(kgdso, 1));
  std::vector<float> rlon_east(n_out);
  for_point_parts(n_out, [&](std::size_t, std::size_t first, std::size_t last) {
    for (std::size_t n = first; n < last; ++n)
      rlon_east[n] = rlat[n] == kNavFill ? kNavFill : static_cast<float>(east_longitude(rlon[n], sense));
  });
  std::int32_t nv = 0;
  GDSWIZ(kgdsi, kEarthToGrid, no, kNavFill, std::span<float>(xpts).first(n_out), std::span<float>(ypts).first(n_out),
         nv, std::span<float>(rlat).first(n_out), rlon_east, io, behaviour);
  if (nv == 0) status = PolatesStatus::no_point_on_input;

  // Four neighbours and their weights, once for all fields, each point
  // alone and so in parts on the workers.
  std::vector<std::int32_t> n11(n_out), n21(n_out), n12(n_out), n22(n_out);
  std::vector<float> w11(n_out), w21(n_out), w12(n_out), w22(n_out);
  const FieldPositions input_positions(kgdsi);
  for_point_parts(n_out, [&](std::size_t, std::size_t first, std::size_t last) {
    for (std::size_t n = first; n < last; ++n) {
      n11[n] = n21[n] = n12[n] = n22[n] = 0;
      const float x = xpts[n];
      const float y = ypts[n];
      if (x == kNavFill || y == kNavFill) continue;
      const auto il = static_cast<std::int32_t>(x);
      const auto jl = static_cast<std::int32_t>(y);
      const float xf = x - static_cast<float>(il);
      const float yf = y - static_cast<float>(jl);
      const std::int32_t k11 = input_positions.at(il, jl);
      const std::int32_t k21 = input_positions.at(il + 1, jl);
      const std::int32_t k12 = input_positions.at(il, jl + 1);
      const std::int32_t k22 = input_positions.at(il + 1, jl + 1);
      // Every neighbour must be a point of the input field as given.
      if (std::min({k11, k21, k12, k22}) < 1 || std::max({k11, k21, k12, k22}) > mi) continue;
      n11[n] = k11;
      n21[n] = k21;
      n12[n] = k12;
      n22[n] = k22;
      w11[n] = (1.0f - xf) * (1.0f - yf);
      w21[n] = xf * (1.0f - yf);
      w12[n] = (1.0f - xf) * yf;
      w22[n] = xf * yf;
    }
  });

  for (std::size_t f = 0; f < fields; ++f) {
    const float* g = gi.data() + f * m_in;
    float* out = go.data() + f * m_out;
    std::uint8_t* flags = lo.data() + f * m_out;
    for_point_parts(n_out, [&](std::size_t, std::size_t first, std::size_t last) {
      for (std::size_t n = first; n < last; ++n) {
        if (n11[n] > 0) {
          out[n] = w11[n] * g[n11[n] - 1] + w21[n] * g[n21[n] - 1] + w12[n] * g[n12[n] - 1] + w22[n] * g[n22[n] - 1];
          flags[n] = kTrue;
        } else {
          out[n] = 0.0f;
          flags[n] = 0;
        }
      }
    });
  }
  ibo = 0;
  if (nav::word(kgdso, 1) == 0) {
    POLFIXS(no, static_cast<std::int32_t>(m_out), static_cast<std::int32_t>(fields), rlat, rlon_east, ibo, lo, go);
  }
  return status;
}

}  // namespace ingest
