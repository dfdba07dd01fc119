#pragma once
// Test helper: a GRIB2 fixture decoded by the GRIB2 library into a field
// structure, released at the end of the test, and the conversion routines
// applied to such a structure (its words narrowed to 32 bits), as an
// independent decoding of the same message.

#include <array>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <grib2.h>
}

#include "console/sinks.hpp"
#include "convert/g2field.hpp"
#include "convert/gdt2gds.hpp"
#include "convert/makepds.hpp"
#include "scratch.hpp"

namespace ingest {

// A library array of `n` words (null or n <= 0: empty), narrowed.
inline std::vector<std::int32_t> narrow_words(const g2int* words, g2int n) {
  std::vector<std::int32_t> out;
  if (words == nullptr || n <= 0) return out;
  out.reserve(static_cast<std::size_t>(n));
  for (g2int i = 0; i < n; ++i) out.push_back(narrow_word(words[i]));
  return out;
}

inline Gdt2GdsStatus GDT2GDS(const gribfield& gfld, std::array<std::int32_t, 100>& kgds, std::int32_t& gridnum,
                   RecordSink& log) {
  const GridHeader hdr{narrow_word(gfld.griddef), narrow_word(gfld.ngrdpts), narrow_word(gfld.numoct_opt),
                       narrow_word(gfld.interp_opt), narrow_word(gfld.igdtnum)};
  const std::vector<std::int32_t> gdt = narrow_words(gfld.igdtmpl, gfld.igdtlen);
  const std::vector<std::int32_t> rows =
      gfld.numoct_opt != 0 ? narrow_words(gfld.list_opt, gfld.num_opt) : std::vector<std::int32_t>{};
  return GDT2GDS(hdr, gdt, rows, kgds, gridnum, log);
}

inline MakePdsStatus MAKEPDS(const gribfield& gfld, std::array<std::int32_t, 100>& kpds, Io io) {
  const std::vector<std::int32_t> ident = narrow_words(gfld.idsect, gfld.idsectlen);
  const std::vector<std::int32_t> pdt = narrow_words(gfld.ipdtmpl, gfld.ipdtlen);
  const std::vector<std::int32_t> drt = narrow_words(gfld.idrtmpl, gfld.idrtlen);
  return MAKEPDS(narrow_word(gfld.discipline), ident, narrow_word(gfld.ipdtnum), pdt, narrow_word(gfld.ibmap),
                 narrow_word(gfld.idrtnum), drt, kpds, io);
}

inline MakePdsEnsStatus MAKEPDSENS(const gribfield& gfld, std::array<std::int32_t, 100>& kpds, std::array<std::int32_t, 5>& kens,
                      std::array<std::int32_t, 2>& kprob, std::array<float, 2>& xprob,
                      std::array<std::int32_t, 16>& kclust, std::array<std::int32_t, 80>& kmembr, RecordSink& con) {
  const std::vector<std::int32_t> pdt = narrow_words(gfld.ipdtmpl, gfld.ipdtlen);
  return MAKEPDSENS(narrow_word(gfld.ipdtnum), pdt, kpds, kens, kprob, xprob, kclust, kmembr, con);
}

}  // namespace ingest

namespace ingest::test {

struct G2FieldDeleter {
  void operator()(gribfield* g) const { g2_free(g); }
};
using G2Field = std::unique_ptr<gribfield, G2FieldDeleter>;

// Field `n` (1-based) of the GRIB2 message in tests/fixtures/convert/<name>,
// unpacked and expanded to the grid; null when the library refuses it.
inline G2Field load_g2_field(const std::string& name, int n = 1) {
  std::string bytes = read_file(fixture("convert/" + name));
  std::vector<unsigned char> buf(bytes.begin(), bytes.end());
  gribfield* g = nullptr;
  if (g2_getfld(buf.data(), n, 1, 1, &g) != 0) {
    if (g != nullptr) g2_free(g);
    return nullptr;
  }
  return G2Field(g);
}

}  // namespace ingest::test
