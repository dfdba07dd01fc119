#include "navigation/pole_corners.hpp"

#include <array>
#include <cmath>

#include "navigation/polar_stereographic.hpp"

namespace ingest {

void GDSWIZ5(const Kgds& kgds, float& xpole, float& ypole) {
  xpole = kNavFill;
  ypole = kNavFill;
  const auto grid = nav::PolarStereographicGrid::from_kgds(kgds);
  if (!grid || grid->h < 0.0) return;
  // The north pole is the centre pole, where the distance from it is zero.
  const double xp = grid->xp;
  const double yp = grid->yp;
  const double im = nav::word(kgds, 2);
  const double jm = nav::word(kgds, 3);
  if (yp > jm + 1.0 || yp < 0.0 || xp < 0.0 || xp > im + 1.0) return;
  xpole = static_cast<float>(xp);
  ypole = static_cast<float>(yp);
}

void CNRPTS(std::string_view /*tag*/, const Kgds& kgds, float /*v1*/, float& xoff, float& yoff, float& spacing,
            float /*v5*/, std::int16_t /*nx*/, std::int16_t /*ny*/, std::string& code, float lat1, float lon1,
            float lat2, float lon2, float& x1, float& y1, float& x2, float& y2, const NavSettings& behaviour) {
  if (code == "    ") code = "NPST";
  if (code == "LTLN" || code == "MERC") spacing = spacing * 111.11111f;
  if (code == "NLCC") {
    xoff = 0.0f;
    yoff = 0.0f;
  }
  // Earth to grid writes no progress lines.
  NullSink quiet;
  const Io io{quiet, quiet};
  const auto place = [&](float lat, float lon, float& x, float& y) {
    std::array<float, 1> xs{};
    std::array<float, 1> ys{};
    std::array<float, 1> lats{lat};
    std::array<float, 1> lons{lon};
    std::int32_t nret = 0;
    GDSWIZ(kgds, kEarthToGrid, 1, kNavFill, xs, ys, nret, lats, lons, io, behaviour);
    x = xs[0] + xoff;
    y = ys[0] + yoff;
  };
  place(lat1, lon1, x1, y1);
  place(lat2, lon2, x2, y2);
}

}  // namespace ingest
