#pragma once
// The geometry grids of a composite that vary along one axis only, as
// functions of the composite's first point: its rows (or columns) 1.25
// degrees apart, the first and last of them nudged 0.02 degrees outward, the
// values advanced by repeated addition as the rows are. GRDX and GRDY are
// the common grid_columns and grid_rows of the whole composite.

#include <vector>

namespace ingest {

// ALAT of each row: the first row 0.02 degrees below `la1`, the last 0.02
// degrees above la1 + 1.25 (nyc - 1), the rows between 1.25 degrees apart.
std::vector<float> composite_latitudes(float la1, int nyc);
// ALON of each column, east-positive in (-180, 180]: the first column 0.02
// degrees west of `lo1`, the last 0.02 degrees east of its place, the
// columns between 1.25 degrees apart.
std::vector<float> composite_longitudes(float lo1, int nxc);
// FFFF of each row from `first_row_latitude` on, 1.25 degrees apart: the
// Coriolis parameter, within about 10 degrees of the equator halved and
// moved half the value at 10 degrees away from zero.
std::vector<float> composite_coriolis(float first_row_latitude, int nyc);
// DMAP of each row from la1 - 0.02 on, 1.25 degrees apart: one 1.25-degree
// step along the row in metres, at least 6058.4062.
std::vector<float> composite_grid_lengths(float la1, int nyc);
// CSLT of each row from la1 - 0.02 on, 1.25 degrees apart: the cosine of
// its latitude.
std::vector<float> composite_latitude_cosines(float la1, int nyc);

}  // namespace ingest
