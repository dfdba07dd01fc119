#pragma once
// Test helper: the GRIB2 library's section-7 unpackers, exported by the
// library but not declared in its header, declared here as the library
// defines them. They serve the tests as an independent check of our own.

#include "grib2/g2c_api.hpp"

extern "C" {
g2int simunpack(unsigned char* cpack, g2int* idrstmpl, g2int ndpts, float* fld);
int comunpack(unsigned char* cpack, g2int lensec, g2int idrsnum, g2int* idrstmpl, g2int ndpts, float* fld);
g2int specunpack(unsigned char* cpack, g2int* idrstmpl, g2int ndpts, g2int JJ, g2int KK, g2int MM, float* fld);
void rdieee(g2int* rieee, float* a, g2int num);
}
