// GRIB2-to-GRIB1 parameter correspondences.
//
// Facts: WMO FM 92 GRIB edition 1 Code Table 2 (parameter table version 2,
// parameters 1-127) and NCEP Office Note 388 Table 2 (its local parameters
// 128-254 of version 2), against WMO FM 92 GRIB edition 2 Code Table 4.2 and
// the NCEP local entries of Table 4.2 (numbers 192 and up), as the NCEP
// "GRIB2 - GRIB1 parameter conversion table" pairs them. Ordered by GRIB1
// parameter number within each table version (version 2 first, then NCEP's
// local versions 129 and 133); where two GRIB1 parameters share one GRIB2
// parameter the first entry wins.

#include "convert/param_table.hpp"

#include <iterator>

#include "console/format.hpp"

namespace ingest {

namespace {

struct ParamCorrespondence {
  std::int32_t discipline, category, number;  // GRIB2
  std::int32_t g1_param, g1_table;            // GRIB1
};

constexpr ParamCorrespondence kTable[] = {
    // discipline, category, number -> GRIB1 parameter, table version
    {0, 3, 0, 1, 2},      // PRES pressure
    {0, 3, 1, 2, 2},      // PRMSL pressure reduced to MSL
    {0, 3, 2, 3, 2},      // PTEND pressure tendency
    {0, 2, 14, 4, 2},     // PVORT potential vorticity
    {0, 3, 3, 5, 2},      // ICAHT ICAO standard atmosphere reference height
    {0, 3, 4, 6, 2},      // GP geopotential
    {0, 3, 5, 7, 2},      // HGT geopotential height
    {0, 3, 6, 8, 2},      // DIST geometric height
    {0, 3, 7, 9, 2},      // HSTDV standard deviation of height
    {0, 14, 0, 10, 2},    // TOZNE total ozone
    {0, 0, 0, 11, 2},     // TMP temperature
    {0, 0, 1, 12, 2},     // VTMP virtual temperature
    {0, 0, 2, 13, 2},     // POT potential temperature
    {0, 0, 3, 14, 2},     // EPOT pseudo-adiabatic potential temperature
    {0, 0, 4, 15, 2},     // TMAX maximum temperature
    {0, 0, 5, 16, 2},     // TMIN minimum temperature
    {0, 0, 6, 17, 2},     // DPT dew point temperature
    {0, 0, 7, 18, 2},     // DEPR dew point depression
    {0, 0, 8, 19, 2},     // LAPR lapse rate
    {0, 19, 0, 20, 2},    // VIS visibility
    {0, 15, 6, 21, 2},    // RDSP1 radar spectra (1)
    {0, 15, 7, 22, 2},    // RDSP2 radar spectra (2)
    {0, 15, 8, 23, 2},    // RDSP3 radar spectra (3)
    {0, 7, 0, 24, 2},     // PLI parcel lifted index (to 500 hPa)
    {0, 0, 9, 25, 2},     // TMPA temperature anomaly
    {0, 3, 8, 26, 2},     // PRESA pressure anomaly
    {0, 3, 9, 27, 2},     // GPA geopotential height anomaly
    {10, 0, 0, 28, 2},    // WVSP1 wave spectra (1)
    {10, 0, 1, 29, 2},    // WVSP2 wave spectra (2)
    {10, 0, 2, 30, 2},    // WVSP3 wave spectra (3)
    {0, 2, 0, 31, 2},     // WDIR wind direction
    {0, 2, 1, 32, 2},     // WIND wind speed
    {0, 2, 2, 33, 2},     // UGRD u-component of wind
    {0, 2, 3, 34, 2},     // VGRD v-component of wind
    {0, 2, 4, 35, 2},     // STRM stream function
    {0, 2, 5, 36, 2},     // VPOT velocity potential
    {0, 2, 6, 37, 2},     // MNTSF Montgomery stream function
    {0, 2, 7, 38, 2},     // SGCVV sigma coordinate vertical velocity
    {0, 2, 8, 39, 2},     // VVEL vertical velocity (pressure)
    {0, 2, 9, 40, 2},     // DZDT vertical velocity (geometric)
    {0, 2, 10, 41, 2},    // ABSV absolute vorticity
    {0, 2, 11, 42, 2},    // ABSD absolute divergence
    {0, 2, 12, 43, 2},    // RELV relative vorticity
    {0, 2, 13, 44, 2},    // RELD relative divergence
    {0, 2, 15, 45, 2},    // VUCSH vertical u-component shear
    {0, 2, 16, 46, 2},    // VVCSH vertical v-component shear
    {10, 1, 0, 47, 2},    // DIRC direction of current
    {10, 1, 1, 48, 2},    // SPC speed of current
    {10, 1, 2, 49, 2},    // UOGRD u-component of current
    {10, 1, 3, 50, 2},    // VOGRD v-component of current
    {0, 1, 0, 51, 2},     // SPFH specific humidity
    {0, 1, 1, 52, 2},     // RH relative humidity
    {0, 1, 2, 53, 2},     // MIXR humidity mixing ratio
    {0, 1, 3, 54, 2},     // PWAT precipitable water
    {0, 1, 4, 55, 2},     // VAPP vapour pressure
    {0, 1, 5, 56, 2},     // SATD saturation deficit
    {0, 1, 6, 57, 2},     // EVP evaporation
    {0, 6, 0, 58, 2},     // CICE cloud ice
    {0, 1, 7, 59, 2},     // PRATE precipitation rate
    {0, 19, 2, 60, 2},    // TSTM thunderstorm probability
    {0, 1, 8, 61, 2},     // APCP total precipitation
    {0, 1, 9, 62, 2},     // NCPCP large-scale precipitation
    {0, 1, 10, 63, 2},    // ACPCP convective precipitation
    {0, 1, 12, 64, 2},    // SRWEQ snowfall rate water equivalent
    {0, 1, 13, 65, 2},    // WEASD water equivalent of accumulated snow depth
    {0, 1, 11, 66, 2},    // SNOD snow depth
    {0, 19, 3, 67, 2},    // MIXHT mixed layer depth
    {10, 4, 2, 68, 2},    // TTHDP transient thermocline depth
    {10, 4, 0, 69, 2},    // MTHD main thermocline depth
    {10, 4, 1, 70, 2},    // MTHA main thermocline anomaly
    {0, 6, 1, 71, 2},     // TCDC total cloud cover
    {0, 6, 2, 72, 2},     // CDCON convective cloud cover
    {0, 6, 3, 73, 2},     // LCDC low cloud cover
    {0, 6, 4, 74, 2},     // MCDC medium cloud cover
    {0, 6, 5, 75, 2},     // HCDC high cloud cover
    {0, 6, 6, 76, 2},     // CWAT cloud water
    {0, 7, 1, 77, 2},     // BLI best lifted index (to 500 hPa)
    {0, 1, 14, 78, 2},    // SNOC convective snow
    {0, 1, 15, 79, 2},    // SNOL large-scale snow
    {10, 3, 0, 80, 2},    // WTMP water temperature
    {2, 0, 0, 81, 2},     // LAND land cover
    {10, 3, 1, 82, 2},    // DSLM deviation of sea level from mean
    {2, 0, 1, 83, 2},     // SFCR surface roughness
    {0, 19, 1, 84, 2},    // ALBDO albedo
    {2, 0, 2, 85, 2},     // TSOIL soil temperature
    {2, 0, 3, 86, 2},     // SOILM soil moisture content
    {2, 0, 4, 87, 2},     // VEG vegetation
    {10, 4, 3, 88, 2},    // SALTY salinity
    {0, 3, 10, 89, 2},    // DEN density
    {2, 0, 5, 90, 2},     // WATR water runoff
    {10, 2, 0, 91, 2},    // ICEC ice cover
    {10, 2, 1, 92, 2},    // ICETK ice thickness
    {10, 2, 2, 93, 2},    // DICED direction of ice drift
    {10, 2, 3, 94, 2},    // SICED speed of ice drift
    {10, 2, 4, 95, 2},    // UICE u-component of ice drift
    {10, 2, 5, 96, 2},    // VICE v-component of ice drift
    {10, 2, 6, 97, 2},    // ICEG ice growth rate
    {10, 2, 7, 98, 2},    // ICED ice divergence
    {0, 1, 16, 99, 2},    // SNOM snow melt
    {10, 0, 3, 100, 2},   // HTSGW significant height of wind waves and swell
    {10, 0, 4, 101, 2},   // WVDIR direction of wind waves
    {10, 0, 5, 102, 2},   // WVHGT significant height of wind waves
    {10, 0, 6, 103, 2},   // WVPER mean period of wind waves
    {10, 0, 7, 104, 2},   // SWDIR direction of swell waves
    {10, 0, 8, 105, 2},   // SWELL significant height of swell waves
    {10, 0, 9, 106, 2},   // SWPER mean period of swell waves
    {10, 0, 10, 107, 2},  // DIRPW primary wave direction
    {10, 0, 11, 108, 2},  // PERPW primary wave mean period
    {10, 0, 12, 109, 2},  // DIRSW secondary wave direction
    {10, 0, 13, 110, 2},  // PERSW secondary wave mean period
    {0, 4, 0, 111, 2},    // NSWRS net short-wave radiation flux (surface)
    {0, 5, 0, 112, 2},    // NLWRS net long-wave radiation flux (surface)
    {0, 4, 1, 113, 2},    // NSWRT net short-wave radiation flux (top)
    {0, 5, 1, 114, 2},    // NLWRT net long-wave radiation flux (top)
    {0, 5, 2, 115, 2},    // LWAVR long-wave radiation flux
    {0, 4, 2, 116, 2},    // SWAVR short-wave radiation flux
    {0, 4, 3, 117, 2},    // GRAD global radiation flux
    {0, 4, 4, 118, 2},    // BRTMP brightness temperature
    {0, 4, 5, 119, 2},    // LWRAD radiance (with respect to wave number)
    {0, 4, 6, 120, 2},    // SWRAD radiance (with respect to wave length)
    {0, 0, 10, 121, 2},   // LHTFL latent heat net flux
    {0, 0, 11, 122, 2},   // SHTFL sensible heat net flux
    {0, 2, 20, 123, 2},   // BLYDP boundary layer dissipation
    {0, 2, 17, 124, 2},   // UFLX momentum flux, u-component
    {0, 2, 18, 125, 2},   // VFLX momentum flux, v-component
    {0, 2, 19, 126, 2},   // WMIXE wind mixing energy
    // NCEP local parameters of table version 2.
    {0, 3, 192, 130, 2},  // MSLET MSL pressure (Eta model reduction)
    {0, 7, 192, 131, 2},  // LFTX surface lifted index
    {0, 7, 193, 132, 2},  // 4LFTX best (4-layer) lifted index
    {0, 1, 197, 135, 2},  // MCONV horizontal moisture divergence
    {0, 2, 192, 136, 2},  // VWSH vertical speed shear
    {0, 1, 192, 140, 2},  // CRAIN categorical rain
    {0, 1, 193, 141, 2},  // CFRZR categorical freezing rain
    {0, 1, 194, 142, 2},  // CICEP categorical ice pellets
    {0, 1, 195, 143, 2},  // CSNOW categorical snow
    {2, 0, 192, 144, 2},  // SOILW volumetric soil moisture content
    {0, 1, 200, 145, 2},  // PEVPR potential evaporation rate
    {0, 6, 193, 146, 2},  // CWORK cloud work function
    {0, 3, 194, 147, 2},  // U-GWD zonal flux of gravity wave stress
    {0, 3, 195, 148, 2},  // V-GWD meridional flux of gravity wave stress
    {0, 1, 22, 153, 2},   // CLWMR cloud mixing ratio
    {0, 14, 192, 154, 2}, // O3MR ozone mixing ratio
    {2, 0, 193, 155, 2},  // GFLUX ground heat flux
    {0, 7, 7, 156, 2},    // CIN convective inhibition
    {0, 7, 6, 157, 2},    // CAPE convective available potential energy
    {0, 19, 11, 158, 2},  // TKE turbulent kinetic energy
    {0, 1, 24, 170, 2},   // RWMR rain mixing ratio
    {0, 1, 25, 171, 2},   // SNMR snow mixing ratio
    {0, 2, 193, 172, 2},  // MFLX momentum flux
    {0, 1, 23, 178, 2},   // ICMR ice mixing ratio
    {0, 1, 32, 179, 2},   // GRLE graupel
    {0, 2, 22, 180, 2},   // GUST wind speed (gust)
    {0, 7, 8, 190, 2},    // HLCY storm relative helicity
    {0, 2, 194, 196, 2},  // USTM u-component of storm motion
    {0, 2, 195, 197, 2},  // VSTM v-component of storm motion
    {2, 0, 200, 203, 2},  // RSMIN minimal stomatal resistance
    {0, 4, 192, 204, 2},  // DSWRF downward short-wave radiation flux
    {0, 5, 192, 205, 2},  // DLWRF downward long-wave radiation flux
    {2, 0, 194, 207, 2},  // MSTAV moisture availability
    {2, 0, 195, 208, 2},  // SFEXC exchange coefficient
    {0, 4, 193, 211, 2},  // USWRF upward short-wave radiation flux
    {0, 5, 193, 212, 2},  // ULWRF upward long-wave radiation flux
    {0, 6, 192, 213, 2},  // CDLYR non-convective cloud cover
    {0, 1, 196, 214, 2},  // CPRAT convective precipitation rate
    {0, 3, 196, 221, 2},  // HPBL planetary boundary layer height
    {0, 3, 193, 222, 2},  // 5WAVH 5-wave geopotential height
    {2, 0, 196, 223, 2},  // CNWAT plant canopy surface water
    {2, 3, 0, 224, 2},    // SOTYP soil type
    {2, 0, 198, 225, 2},  // VGTYP vegetation type
    {2, 0, 197, 226, 2},  // BMIXL blackadar mixing length scale
    {0, 1, 199, 228, 2},  // PEVAP potential evaporation
    {0, 0, 192, 229, 2},  // SNOHF snow phase change heat flux
    {0, 3, 197, 230, 2},  // 5WAVA 5-wave geopotential height anomaly
    {1, 0, 5, 234, 2},    // BGRUN baseflow-groundwater runoff
    {1, 0, 6, 235, 2},    // SSRUN storm surface runoff
    {0, 1, 201, 238, 2},  // SNOWC snow cover
    {0, 0, 195, 241, 2},  // LRGHR large scale condensate heating rate
    {0, 0, 196, 242, 2},  // CNVHR deep convective heating rate
    {0, 2, 196, 252, 2},  // CD drag coefficient
    {0, 2, 197, 253, 2},  // FRICV friction velocity
    {0, 7, 194, 254, 2},  // RI Richardson number
    // NCEP local parameters of table version 129.
    {0, 3, 200, 141, 129},  // PLPL pressure of level from which parcel was lifted
    {0, 4, 194, 200, 129},  // DUVB UV-B downward solar flux
    {0, 4, 195, 201, 129},  // CDUVB clear sky UV-B downward solar flux
    {0, 16, 195, 211, 129}, // REFD reflectivity
    {0, 16, 196, 212, 129}, // REFC composite reflectivity
    {0, 2, 224, 241, 129},  // VRATE ventilation rate
    // NCEP local parameters of table version 133.
    {0, 6, 201, 191, 133},  // SUNSD sunshine duration
};

}  // namespace

bool PARAM_G2_TO_G1(std::int32_t discipline, std::int32_t category, std::int32_t number,
                    std::int32_t& g1_param, std::int32_t& g1_table, RecordSink& con) {
  for (const ParamCorrespondence& p : kTable) {
    if (p.discipline == discipline && p.category == category && p.number == number) {
      g1_param = p.g1_param;
      g1_table = p.g1_table;
      return true;
    }
  }
  g1_param = 255;
  g1_table = 255;
  con.write(FreeLine("param_g2_to_g1:GRIB2 param ").i32(discipline).i32(category).i32(number).text(" not found."));
  return false;
}

}  // namespace ingest
