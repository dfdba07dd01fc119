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

std::int32_t IJKGDS(std::int32_t i, std::int32_t j, const Kgds& kgds) {
  const std::int32_t type = nav::word(kgds, 1);
  std::int64_t im = 0;
  std::int64_t jm = 0;
  std::int64_t kscan = 0;
  std::int64_t is1 = 0;
  if (type == 201) {
    im = 2 * static_cast<std::int64_t>(nav::word(kgds, 7)) - 1;
    jm = nav::word(kgds, 8);
    kscan = nav::kscan(kgds);
    is1 = kscan == 0 ? (jm + 1) / 2 : jm / 2;
  } else if (type == 202) {
    im = nav::word(kgds, 7);
    jm = nav::word(kgds, 8);
  } else {
    im = nav::word(kgds, 2);
    jm = nav::word(kgds, 3);
  }
  std::int64_t ii = i;
  std::int64_t jj = j;

  // Global grids: columns wrap round; rows beyond a pole reflect over it,
  // half way round the earth.
  if (type == 0 || type == 1 || type == 4) {
    const auto columns = nav::LongitudeColumns::from_kgds(kgds);
    const auto ig = columns ? nav::nint(360.0 / std::fabs(columns->dlon)) : std::nullopt;
    if (ig && *ig >= 1 && im >= *ig) {
      const std::int64_t g = *ig;
      ii = irem(i + g - 1, g) + 1;
      if (g % 2 == 0 && (j <= 0 || j >= jm + 1)) {
        std::int64_t jg = 0;
        if (type == 0 && jm >= 2) {
          const double dlat = std::fabs(nav::degrees(nav::word(kgds, 4)) - nav::degrees(nav::word(kgds, 7))) /
                              static_cast<double>(jm - 1);
          if (dlat > 0.0) {
            if (const auto n = nav::nint(180.0 / dlat); n && (jm == *n || jm == *n + 1)) jg = *n;
          }
        } else if (type == 4 && jm == 2 * static_cast<std::int64_t>(nav::word(kgds, 10))) {
          jg = jm;
        }
        if (jg > 0) {
          jj = std::min(std::max<std::int64_t>(j, jm - j + 1 - jg), jm - j + 1 + jg);
          ii = irem(ii + g / 2 - 1, g) + 1;
        }
      }
    }
  }

  if (type == 201) {
    const std::int64_t i0 = ii;
    const std::int64_t j0 = jj;
    ii = i0 - is1 + j0;
    jj = j0 - i0 + is1 + kscan;
  }
  std::int64_t k = 0;
  if (jj >= 1 && jj <= jm && ii >= 1 && ii <= im) {
    k = nav::nscan(kgds) == 0 ? ii + (jj - 1) * im : jj + (ii - 1) * jm;
  }
  if (type == 201) k = (k - kscan + 1) / 2;
  if (k > std::numeric_limits<std::int32_t>::max()) return 0;
  return static_cast<std::int32_t>(k);
}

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
      const std::int32_t k11 = IJKGDS(il, jl, kgdsi);
      const std::int32_t k21 = IJKGDS(il + 1, jl, kgdsi);
      const std::int32_t k12 = IJKGDS(il, jl + 1, kgdsi);
      const std::int32_t k22 = IJKGDS(il + 1, jl + 1, kgdsi);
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
