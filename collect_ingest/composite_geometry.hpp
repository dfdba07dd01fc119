#pragma once
// The geometry grids of a new composite file: ALAT, ALON, HGHT, FFFF, DMAP,
// EDIR, CSLT, GRDX and GRDY, computed directly from the composite grid
// description (a regular 1.25-degree latitude/longitude grid) and added through
// the file's keeper as grids held in segments, level "0000", forecast hour 0,
// scale 1. Only the surface height is interpolated, from DATA\TOPO.GRB.

#include <cstdint>
#include <span>
#include <vector>

#include "composite.hpp"
#include "console/sinks.hpp"
#include "geometry/mkltln.hpp"
#include "gridfile/constant_grids.hpp"
#include "gridfile/layout.hpp"

namespace ingest {

inline constexpr std::string_view kTopographyFile = "DATA\\TOPO.GRB";
inline constexpr std::int64_t kTopographyBytes = 130'404;  // the one record the file is read as

// The description the surface height is interpolated onto: the composite's
// first point and its 1.25-degree spacing, with the last row and column
// where NXC x NYC points of that spacing end (the composite description's
// words 7 and 8 are those of other octants, and for a composite round the
// globe do not mark its last column).
Kgds composite_navigation(const Kgds& composite_kgds, int nxc, int nyc);

// The surface height at the composite's points (row by row), interpolated
// from DATA\TOPO.GRB; empty when the file is missing, short of a message or
// not a latitude/longitude field that decodes.
std::vector<float> composite_topography(const Kgds& composite_kgds, int nxc, int nyc, Io io);

// The nine grids, in that order, after the console line " CALCULATING ..."
// with the file's next slot. A topography that cannot be had gives one log
// line and an HGHT of zeros. `first_row_latitude` (the selection file's) is
// the start of the Coriolis grid; the others start from KGDS(4).
void add_composite_geometry(OctantComposite& composite, const Kgds& composite_kgds, float first_row_latitude,
                            ConstantGridSink& grids, Io io);

}  // namespace ingest
