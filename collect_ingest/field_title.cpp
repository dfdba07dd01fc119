#include "field_title.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

#include "console/format.hpp"
#include "naming/field_naming.hpp"
#include "platform/byte_order.hpp"

namespace ingest {

namespace {

struct Coded {
  int code;
  std::string_view text;
};

// GRIB1 parameter abbreviations (WMO code table 2 with the NCEP additions).
constexpr Coded kParameters[] = {
    {1, "PRES"}, {2, "PRMSL"}, {3, "PTEND"}, {4, "PVORT"}, {5, "ICAHT"}, {6, "GP"},
    {7, "HGT"}, {8, "DIST"}, {9, "HSTDV"}, {10, "TOZNE"}, {11, "TMP"}, {12, "VTMP"},
    {13, "POT"}, {14, "EPOT"}, {15, "T MAX"}, {16, "T MIN"}, {17, "DPT"}, {18, "BRTMP"},
    {19, "LWRAD"}, {20, "SWRAD"}, {21, "RDSP1"}, {22, "RDSP2"}, {23, "RDSP3"}, {24, "PLI"},
    {25, "TMP A"}, {26, "PRESA"}, {27, "GP A"}, {28, "WVSP1"}, {29, "WVSP2"}, {30, "WVSP3"},
    {31, "WDIR"}, {32, "WIND"}, {33, "U GRD"}, {34, "V GRD"}, {35, "STRM"}, {36, "V POT"},
    {37, "MNTSF"}, {38, "SGCVV"}, {39, "V VEL"}, {40, "DZDT"}, {41, "ABS V"}, {42, "ABS D"},
    {43, "REL V"}, {44, "REL D"}, {45, "VUCSH"}, {46, "VVCSH"}, {47, "DIR C"}, {48, "SP C"},
    {49, "UOGRD"}, {50, "VOGRD"}, {51, "SPF H"}, {52, "R H"}, {53, "MIXR"}, {54, "P WAT"},
    {55, "VAPP"}, {56, "SAT D"}, {57, "EVP"}, {58, "C ICE"}, {59, "PRATE"}, {60, "TSTM"},
    {61, "A PCP"}, {62, "NCPCP"}, {63, "ACPCP"}, {64, "SRWEQ"}, {65, "WEASD"}, {66, "SNO D"},
    {67, "MIXHT"}, {68, "TTHDP"}, {69, "MTHD"}, {70, "MTH A"}, {71, "T CDC"}, {72, "CDCON"},
    {73, "L CDC"}, {74, "M CDC"}, {75, "H CDC"}, {76, "C WAT"}, {77, "BLI"}, {78, "SNO C"},
    {79, "SNO L"}, {80, "WTMP"}, {81, "LAND"}, {82, "DSL M"}, {83, "SFC R"}, {84, "ALBDO"},
    {85, "TSOIL"}, {86, "SOILM"}, {87, "VEG"}, {88, "SALTY"}, {89, "DEN"}, {90, "WATR"},
    {91, "ICE C"}, {92, "ICETK"}, {93, "DICED"}, {94, "SICED"}, {95, "U ICE"}, {96, "V ICE"},
    {97, "ICE G"}, {98, "ICE D"}, {99, "SNO M"}, {100, "HTSGW"}, {101, "WVDIR"}, {102, "WVHGT"},
    {103, "WVPER"}, {104, "SWDIR"}, {105, "SWELL"}, {106, "SWPER"}, {107, "DIRPW"}, {108, "PERPW"},
    {109, "DIRSW"}, {110, "PERSW"}, {111, "NSWRS"}, {112, "NLWRS"}, {113, "NSWRT"}, {114, "NLWRT"},
    {115, "LWAVR"}, {116, "SWAVR"}, {117, "G RAD"}, {118, "BRTMP"}, {119, "LWRAD"}, {120, "SWRAD"},
    {121, "LHTFL"}, {122, "SHTFL"}, {123, "BLYDP"}, {124, "U FLX"}, {125, "V FLX"}, {126, "WMIXE"},
    {127, "IMG D"}, {128, "MSLSA"}, {129, "MSLMA"}, {130, "MSLET"}, {131, "LFT X"}, {132, "4LFTX"},
    {133, "K X"}, {134, "S X"}, {135, "MCONV"}, {136, "VW SH"}, {137, "TSLSA"}, {138, "BVF2"},
    {139, "PV MW"}, {140, "CRAIN"}, {141, "CRFZR"}, {142, "CICEP"}, {143, "CSNOW"}, {144, "SOILW"},
    {145, "PEVPR"}, {146, "CWORK"}, {147, "U-GWD"}, {148, "V-GWD"}, {149, "PV"}, {150, "COVMZ"},
    {151, "COVTZ"}, {152, "COVTM"}, {153, "CLWMR"}, {154, "O3MR"}, {155, "GFLUX"}, {156, "CIN"},
    {157, "CAPE"}, {158, "TKE"}, {159, "CONDP"}, {160, "CSUSF"}, {161, "CSDSF"}, {162, "CSULF"},
    {163, "CSDLF"}, {164, "CFNSF"}, {165, "CFNLF"}, {166, "VBDSF"}, {167, "VDDSF"}, {168, "NBDSF"},
    {169, "NDDSF"}, {170, "RWMR"}, {171, "SNMR"}, {172, "M FLX"}, {173, "LMH"}, {174, "LMV"},
    {175, "MLYNO"}, {176, "NLAT"}, {177, "ELON"}, {178, "ICMR"}, {179, "GRMR"}, {181, "LPS X"},
    {182, "LPS Y"}, {183, "HGT X"}, {184, "HGT Y"}, {185, "TURB"}, {186, "ICNG"}, {187, "LTNG"},
    {189, "VPTMP"}, {190, "HLCY"}, {191, "PROB"}, {192, "PROBN"}, {193, "POP"}, {194, "CPOFP"},
    {195, "CPOZP"}, {196, "USTM"}, {197, "VSTM"}, {198, "NCIP"}, {199, "EVBS"}, {200, "EVCW"},
    {201, "ICWAT"}, {204, "DSWRF"}, {205, "DLWRF"}, {206, "UVI"}, {207, "MSTAV"}, {208, "SFEXC"},
    {209, "MIXLY"}, {211, "USWRF"}, {212, "ULWRF"}, {213, "CDLYR"}, {214, "CPRAT"}, {215, "TTDIA"},
    {216, "TTRAD"}, {217, "TTPHY"}, {218, "PREIX"}, {219, "TSD1D"}, {220, "NLGSP"}, {221, "HPBL"},
    {222, "5WAVH"}, {223, "C WAT"}, {224, "SOTYP"}, {225, "VGTYP"}, {226, "BMIXL"}, {227, "AMIXL"},
    {228, "PEVAP"}, {229, "SNOHF"}, {230, "5WAVA"}, {231, "MFLUX"}, {232, "DTRF"}, {233, "UTRF"},
    {234, "BGRUN"}, {235, "SSRUN"}, {237, "O3TOT"}, {238, "SNO C"}, {239, "SNO T"}, {241, "LRGHR"},
    {242, "CNVHR"}, {243, "CNVMR"}, {244, "SHAHR"}, {245, "SHAMR"}, {246, "VDFHR"}, {247, "VDFUA"},
    {248, "VDFVA"}, {249, "VDFMR"}, {250, "SWHR"}, {251, "LWHR"}, {252, "CD"}, {253, "FRICV"},
    {254, "RI"}, {255, "MISS"}
};

// GRIB1 level types (WMO code table 3 with the NCEP additions).
constexpr Coded kLevelTypes[] = {
    {1, "SFC"}, {2, "CBL"}, {3, "CTL"}, {4, "0DEG"}, {5, "ADCL"}, {6, "MWSL"}, {7, "TRO"}, {8, "NTAT"},
    {9, "SEAB"}, {20, "TMPL"}, {100, "ISBL"}, {101, "ISBY"}, {102, "MSL"}, {103, "GPML"}, {104, "GPMY"}, {105, "HTGL"},
    {106, "HTGY"}, {107, "SIGL"}, {108, "SIGY"}, {109, "HYBL"}, {110, "HYBY"}, {111, "DBLL"}, {112, "DBLY"}, {113, "THEL"},
    {114, "THEY"}, {115, "SPDL"}, {116, "SPDY"}, {117, "PVL"}, {119, "ETAL"}, {120, "ETAY"}, {121, "IBY"}, {125, "HHGL"},
    {128, "HSGY"}, {141, "HIBY"}, {160, "MDBS"}, {200, "LEAT"}, {201, "MEOC"}, {204, "NHTF"}, {212, "LCBL"}, {213, "LCTL"},
    {214, "LCY"}, {222, "MCBL"}, {223, "MCTL"}, {224, "MCY"}, {232, "HCBL"}, {233, "HCTL"}, {234, "HCY"}, {209, "BCBL"},
    {210, "BCTL"}, {211, "BCY"}, {242, "CCBL"}, {243, "CCTL"}, {244, "CCY"}
};

constexpr int kSingleValueLevels[] = {4, 5, 20, 100, 103, 105, 107, 109, 111, 113, 115, 117, 119, 125, 160};
constexpr int kNoValueLevels[] = {1,   6,   7,   8,   9,   102, 200, 201, 204, 209, 210, 211,
                                  212, 213, 214, 222, 223, 224, 232, 233, 234, 242, 243, 244};
constexpr int kLayerLevels[] = {101, 104, 106, 108, 110, 112, 114, 116, 120, 121, 128, 141};
// Cloud and vertically integrated parameters that carry no level.
constexpr int kLevelFreeParameters[] = {71, 72, 73, 74, 75, 173, 174, 176, 177, 213};
// Generating processes whose analyses are titled as zero-hour forecasts.
constexpr int kZeroHourProcesses[] = {10, 39, 45, 53, 68, 69, 70, 73, 74, 75, 76, 77, 78, 79,
                                      80, 83, 84, 85, 86, 87, 88, 90, 91, 92, 105, 110, 150, 151};

// Time units 1 to 12 (WMO code table 4).
constexpr std::array<std::string_view, 12> kUnits2 = {"HR", "DY", "MO", "YR", "DC", "NO",
                                                      "CN", "--", "--", "3H", "6H", "HD"};
constexpr std::array<std::string_view, 12> kUnits3 = {"HRS", "DAY", "MOS", "YRS", "DEC", "NOR",
                                                      "CEN", "---", "---", "3HR", "6HR", "HDY"};

// Originating centres (WMO common code table C-1).
constexpr Coded kCentres[] = {
    {7, "US NWS - NCEP"},           {8, "US NWS - NWSTG"},           {9, "US NWS - OTHER"},
    {34, "JAPAN MET AGENCY TOKYO"}, {52, "NHC MIAMI"},               {54, "CANADIAN MET SERVICE"},
    {57, "US AIR FORCE GWC"},       {58, "US NAVY FNMOC"},           {59, "NOAA FSL BOULDER"},
    {60, "NCAR BOULDER"},           {74, "UK MET OFFICE EXETER"},    {85, "METEO FRANCE TOULOUSE"},
    {97, "EUROPEAN SPACE AGENCY"},  {98, "ECMWF READING"},           {99, "KNMI DE BILT"},
};

// Sub-centres of centre 7 (NCEP) and centre 9 (the river forecast centres
// and one forecast office of the NWS).
constexpr Coded kNcepSubcentres[] = {
    {1, "NCEP REANALYSIS PROJECT"},  {2, "NCEP ENSEMBLE PRODUCTS"}, {3, "NCEP CENTRAL OPERATIONS"},
    {4, "ENVIRONMENTAL MODELING CT"}, {5, "HYDROMET PREDICTION CTR"}, {6, "OCEAN PREDICTION CENTER"},
    {7, "CLIMATE PREDICTION CENTER"}, {8, "AVIATION WEATHER CENTER"}, {9, "STORM PREDICTION CENTER"},
    {10, "TROPICAL PREDICTION CTR"},  {11, "TECHNIQUES DEVELOP LAB"},
};
constexpr Coded kNwsSubcentres[] = {
    {150, "ABRFC TULSA OK"},       {151, "AKRFC ANCHORAGE AK"},    {152, "CBRFC SALT LAKE CITY UT"},
    {153, "CNRFC SACRAMENTO CA"},  {154, "LMRFC SLIDELL LA"},      {155, "MARFC STATE COLLEGE PA"},
    {156, "MBRFC KANSAS CITY MO"}, {157, "NCRFC CHANHASSEN MN"},   {158, "NERFC TAUNTON MA"},
    {159, "NWRFC PORTLAND OR"},    {160, "OHRFC WILMINGTON OH"},   {161, "SERFC PEACHTREE CITY GA"},
    {162, "WGRFC FORT WORTH TX"},  {170, "WFO NORMAN OK"},
};

template <std::size_t N>
const Coded* find_code(const Coded (&table)[N], int code) {
  for (const Coded& c : table)
    if (c.code == code) return &c;
  return nullptr;
}

template <std::size_t N>
bool listed(const int (&list)[N], int v) {
  return std::find(std::begin(list), std::end(list), v) != std::end(list);
}

// Writes `text` into the title from column `col` (1-based), never past it.
void put(std::string& title, std::size_t col, std::string_view text) {
  for (std::size_t i = 0; i < text.size() && col - 1 + i < title.size(); ++i) title[col - 1 + i] = text[i];
}

}  // namespace

TitleStatus W3FP11(std::span<const std::uint8_t> ipds0, std::span<const std::uint8_t> ipds, std::string& title,
                   RecordSink& log) {
  title.assign(kTitleChars, ' ');
  if (ipds0.size() < 4 || ipds0[0] != 'G' || ipds0[1] != 'R' || ipds0[2] != 'I' || ipds0[3] != 'B')
    return TitleStatus::NotGrib;
  const int edition = ipds0.size() >= 8 ? static_cast<int>(octet(ipds0, 8)) : -1;
  // Octet n of the product definition, 0 when it is not there.
  auto o = [&ipds](std::size_t n) { return static_cast<int>(octet(ipds, n)); };
  const auto length = static_cast<std::int32_t>(octets(ipds, 1, 3));
  if (edition == 1) {
    log.write(FreeLine("GRIB VERSION 1"));
  } else if (edition == 2) {
    log.write(FreeLine("GRIB VERSION 2"));
    log.write(FreeLine("LENPDS = ").i32(length));
  } else {
    return TitleStatus::UnknownEdition;
  }
  if (length < 28 || ipds.size() < 28) return TitleStatus::ShortPds;
  const int version = o(4);
  if (version > 127) return TitleStatus::LocalParameterTable;

  // Parameter.
  const int parameter = o(9);
  const Coded* p = find_code(kParameters, parameter);
  if (p == nullptr) return TitleStatus::UnknownParameter;
  put(title, 21, pad_right(p->text, 6));
  put(title, 27, " ");
  if (parameter == 77) put(title, 21, " CONDP ");
  if (parameter == 24) put(title, 21, " TOTO3 ");
  if (version == 1 && parameter == 137) put(title, 21, " VISIB ");

  // Level.
  const int type = o(10);
  if (!(type == 0 && listed(kLevelFreeParameters, parameter))) {
    const Coded* l = find_code(kLevelTypes, type);
    if (l == nullptr) return TitleStatus::UnknownLevelType;
    if (listed(kSingleValueLevels, type)) {
      put(title, 16, l->text);
      const auto value = static_cast<int>(octets(ipds, 11, 2));
      if (type == 107 || type == 119) put(title, 9, fmt_fixed(static_cast<float>(value) * 0.0001f, 6, 4));
      else if (type != 5) put(title, 11, fmt_int(value, 4));
    } else if (listed(kNoValueLevels, type)) {
      put(title, 16, l->text);
    } else if (listed(kLayerLevels, type)) {
      put(title, 6, l->text);
      put(title, 16, l->text);
      put(title, 1, fmt_int(o(11), 4));
      put(title, 11, fmt_int(o(12), 4));
    }
  }

  // Time.
  put(title, 58, fmt_int(100 * (o(25) - 1) + o(13), 4));
  put(title, 51, fmt_int(o(15), 2));
  put(title, 37, "AFTER " + fmt_zero(o(16), 2) + " Z");
  if (o(14) >= 1 && o(14) <= 12) put(title, 54, month_name(o(14)));
  const int unit = o(18);
  const bool unit_known = unit >= 1 && unit <= 12;
  if (unit_known) put(title, 33, kUnits3[static_cast<std::size_t>(unit - 1)]);
  const int range = o(21);
  int p1 = o(19), p2 = o(20);
  if (range == 10) {
    p1 = static_cast<int>(octets(ipds, 19, 2));
    p2 = 0;
  }
  if (range == 2) {
    const std::string moved = title.substr(10, 17);
    put(title, 4, moved);
    put(title, 21, " ");
    put(title, 22, fmt_int(p1, 3));
    put(title, 25, " TO ");
    put(title, 29, fmt_int(p2, 3));
  } else if (range == 3 || range == 4) {
    put(title, 29, fmt_int(p2, 3));
    put(title, 2, fmt_int(p2 - p1, 3));
    if (unit_known) put(title, 6, kUnits2[static_cast<std::size_t>(unit - 1)]);
    put(title, 8, range == 4 ? " ACUM" : " AVG ");
  } else {
    put(title, 29, fmt_int(p1, 3));
  }
  if (p1 == 0 && range == 0)
    put(title, 29, listed(kZeroHourProcesses, o(6)) ? " 00-HR FCST  " : " ANALYSIS VT ");
  else if (p1 == 0 && range == 1)
    put(title, 29, " 00-HR FCST  ");

  // Originating centre, or the sub-centre when it is known.
  TitleStatus status = TitleStatus::Complete;
  const int centre = o(5), subcentre = o(26);
  if (subcentre != 0 && (centre == 7 || centre == 9)) {
    const Coded* s = centre == 7 ? find_code(kNcepSubcentres, subcentre) : find_code(kNwsSubcentres, subcentre);
    if (s != nullptr) {
      put(title, 62, pad_right(s->text, 25));
      return status;
    }
    status = centre == 7 ? TitleStatus::UnknownNcepSubcentre : TitleStatus::UnknownNwsSubcentre;
  }
  const Coded* c = find_code(kCentres, centre);
  if (c == nullptr) return TitleStatus::UnknownCentre;
  put(title, 62, pad_right(c->text, 25));
  return status;
}

std::string record_label(std::int32_t counter) {
  std::string s = fmt_int(counter, 5);
  s[0] = 'N';
  return s.substr(0, 4);
}

std::string pds_dump(std::span<const std::uint8_t> ipds) {
  std::string out;
  for (std::size_t g = 0; g < 7; ++g) {
    std::uint32_t word = 0;
    for (std::size_t b = 0; b < 4; ++b) {
      const std::size_t n = 4 * g + b;
      if (n < ipds.size()) word |= static_cast<std::uint32_t>(ipds[n]) << (8 * b);
    }
    char hex[16];
    std::snprintf(hex, sizeof hex, "%8X", word);
    out += ' ';
    out += hex;
  }
  return out;
}

std::vector<std::string> title_log_lines(TitleStatus status, std::string_view label,
                                         std::span<const std::uint8_t> ipds, std::string_view title,
                                         std::int32_t message_length) {
  const std::string label4 = pad_right(label, 4);
  if (status != TitleStatus::Complete)
    return {" ERROR EXIT W3FP11 = " + fmt_int(static_cast<int>(status), 2) + ", RECORD  = " + label4 + pds_dump(ipds) +
            ", BYTES  = " + fmt_int(message_length, 6)};
  const std::string t = pad_right(title, kTitleChars);
  return {"     " + label4 + pds_dump(ipds),
          std::string(10, ' ') + t.substr(1, 43) + t.substr(45, 2) + t.substr(50, 11) + fmt_int(message_length, 6)};
}

}  // namespace ingest
