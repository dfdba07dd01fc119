#pragma once
// The grid position of the north pole of a polar stereographic grid, and the
// grid positions of two earth points for a projection code.

#include <cstdint>
#include <string>
#include <string_view>

#include "navigation/gdswiz.hpp"

namespace ingest {

// Grid column and row of the north pole of a polar stereographic grid, or
// -9999.0 for both when the pole lies off the grid (beyond 0..IM+1, 0..JM+1),
// when the grid is centred on the south pole, when the description is
// degenerate or not polar stereographic.
void GDSWIZ5(const Kgds& kgds, float& xpole, float& ypole);

// Normalises the projection code (four blanks become "NPST") and the spacing
// ("LTLN" and "MERC": degrees to kilometres, x 111.11111), clears the offsets
// for "NLCC", and gives the grid positions of (LAT1, LON1) and (LAT2, LON2),
// longitudes east-positive, plus the offsets: (X1, Y1) and (X2, Y2). A point
// off the grid comes back as -9999.0 plus the offsets. TAG, V1, V5, NX and NY
// are not used; the projection code and values stand where MKLTLN takes them.
void CNRPTS(std::string_view tag, const Kgds& kgds, float v1, float& xoff, float& yoff, float& spacing, float v5,
            std::int16_t nx, std::int16_t ny, std::string& code, float lat1, float lon1, float lat2, float lon2,
            float& x1, float& y1, float& x2, float& y2, const NavSettings& behaviour);

}  // namespace ingest
