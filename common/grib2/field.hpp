#pragma once
// One GRIB2 field as the GRIB2 library's field structure `gribfield` holds
// it, with the same member names, in owning form: the arrays are vectors, so
// GF_FREE only empties them.
//
// Integers are 64-bit as in the library: a 4-octet value that is all ones
// ("missing") reads 4294967295 where the template holds it unsigned, and
// -2147483647 where the template marks it as possibly negative (sign bit).

#include <cstdint>
#include <vector>

#include "platform/point_values.hpp"

namespace ingest {

using G2Int = std::int64_t;

struct GribField {
  G2Int version = 0;          // GRIB edition (2)
  G2Int discipline = 0;       // section 0 octet 7
  std::vector<G2Int> idsect;  // identification section, 13 values
  G2Int ifldnum = 0;          // field number within the message, from 1

  // Grid definition section: the 5-word summary, the template, and the
  // optional list of points per row or column.
  G2Int griddef = 0;
  G2Int ngrdpts = 0;
  G2Int numoct_opt = 0;
  G2Int interp_opt = 0;
  G2Int igdtnum = 0;
  std::vector<G2Int> igdtmpl;
  G2Int num_opt = 0;
  std::vector<G2Int> list_opt;

  // Product definition section: template number, values, coordinate list.
  G2Int ipdtnum = 0;
  std::vector<G2Int> ipdtmpl;
  std::vector<float> coord_list;

  // Data representation section: number of coded values, template.
  G2Int ndpts = 0;
  G2Int idrtnum = 0;
  std::vector<G2Int> idrtmpl;

  G2Int ibmap = 255;  // bit-map indicator: 0, 1-253 predefined, 254 earlier, 255 none

  // The data, once read (GETGB2R). With `expanded` true, `fld` holds one
  // value per grid point (`ngrdpts`) and `bmap` one flag per grid point
  // (1 = value present); an absent point has value 0.0. A field under a
  // predefined bit map (indicator 1 to 253) is not expanded: `fld` holds the
  // `ndpts` coded values and `bmap` is empty.
  bool unpacked = false;
  bool expanded = false;
  std::vector<std::uint8_t> bmap;
  PointValues fld;
};

// Releases the arrays of a field structure.
void GF_FREE(GribField& gfld);

}  // namespace ingest
