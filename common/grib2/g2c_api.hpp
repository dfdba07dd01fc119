#pragma once
// The GRIB2 library (g2c) as C++ sees it. Its header has no C++ guard, and
// the template tables it exports (getgridtemplate, getpdstemplate,
// getdrstemplate and their `gtemplate` record) are not declared there; they
// are declared here as the library defines them. Within the library only
// grib2/ includes this.

extern "C" {
#include <grib2.h>

// A template's octet map: one entry per value, its width in octets, negative
// when the value may be negative (sign bit, then magnitude).
struct gtemplate {
  g2int type;  // 3 grid, 4 product, 5 data representation
  g2int num;
  g2int maplen;
  g2int* map;
  g2int needext;  // 1 when the length depends on the template's own values
  g2int extlen;
  g2int* ext;
};

// Allocated with malloc; the map points into the library's static tables.
// Each prints a notice on standard output for a number it does not know, so
// they are only ever asked about numbers known to be in their tables.
gtemplate* getgridtemplate(g2int number);
gtemplate* getpdstemplate(g2int number);
gtemplate* getdrstemplate(g2int number);

}
