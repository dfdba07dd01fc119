#include "grib2/sections.hpp"

#include <array>
#include <cstdlib>
#include <string_view>

#include "console/format.hpp"
#include "grib2/templates.hpp"

namespace ingest {
namespace {

// Identification section values, octets 6 to 21.
constexpr std::array<int, 13> kSection1Map = {2, 2, 1, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1};

// The section's bytes as far as its own length says, never beyond the copy.
// Empty when the copy cannot hold the length and number octets or the
// section number differs.
SectionStatus frame(Bytes copy, int number, std::size_t minimum, Bytes& section) {
  if (copy.size() < 5) return SectionStatus::kInconsistent;
  if (octet(copy, 5) != static_cast<std::uint32_t>(number)) return SectionStatus::kWrongSection;
  const std::uint64_t length = octets(copy, 1, 4);
  if (length < minimum || length > copy.size()) return SectionStatus::kInconsistent;
  section = copy.first(static_cast<std::size_t>(length));
  return SectionStatus::kOk;
}

// Reads one value per map entry from `at` onwards; false when they do not fit.
bool read_values(Bytes section, std::size_t& at, std::span<const int> map, std::vector<G2Int>& out) {
  for (int width : map) {
    const auto n = static_cast<std::size_t>(std::abs(width));
    if (n > 8 || n > section.size() - at) return false;
    out.push_back(width < 0 ? signed_octets(section, at + 1, static_cast<int>(n))
                            : static_cast<G2Int>(octets(section, at + 1, static_cast<int>(n))));
    at += n;
  }
  return true;
}

// A template's values: the fixed part and, where the template grows with
// its own values, the extension.
SectionStatus read_template(Bytes section, std::size_t& at, TemplateKind kind, G2Int number, const TemplateMap& tmpl,
                            std::vector<G2Int>& out) {
  out.clear();
  out.reserve(tmpl.map.size());
  if (!read_values(section, at, tmpl.map, out)) return SectionStatus::kInconsistent;
  if (tmpl.needs_extension) {
    const auto ext = template_extension(kind, number, out, section.size() - at);
    if (!ext || !read_values(section, at, *ext, out)) return SectionStatus::kInconsistent;
  }
  return SectionStatus::kOk;
}

void not_defined(const Io& io, std::string_view what, G2Int number) {
  io.log.write(FreeLine(what).i32(number).text(" not defined."));
}

}  // namespace

SectionStatus GF_UNPACK1(Bytes copy, GribField& gfld) {
  gfld.idsect.clear();
  Bytes section;
  if (const auto st = frame(copy, 1, 21, section); st != SectionStatus::kOk) return st;
  std::size_t at = 5;
  std::vector<G2Int> values;
  if (!read_values(section, at, kSection1Map, values)) return SectionStatus::kInconsistent;
  gfld.idsect = std::move(values);
  return SectionStatus::kOk;
}

SectionStatus GF_UNPACK3(Bytes copy, GribField& gfld, const Io& io) {
  gfld.igdtmpl.clear();
  gfld.list_opt.clear();
  gfld.num_opt = 0;
  Bytes section;
  if (const auto st = frame(copy, 3, 14, section); st != SectionStatus::kOk) return st;
  gfld.griddef = static_cast<G2Int>(octet(section, 6));
  gfld.ngrdpts = static_cast<G2Int>(octets(section, 7, 4));
  gfld.numoct_opt = static_cast<G2Int>(octet(section, 11));
  gfld.interp_opt = static_cast<G2Int>(octet(section, 12));
  gfld.igdtnum = static_cast<G2Int>(octets(section, 13, 2));

  std::size_t at = 14;
  if (gfld.igdtnum != 65535) {  // 65535: no template
    const auto tmpl = library_template(TemplateKind::kGrid, gfld.igdtnum);
    if (!tmpl) {
      not_defined(io, "getgridtemplate: Grid Template ", gfld.igdtnum);
      return SectionStatus::kUnknownTemplate;
    }
    if (const auto st = read_template(section, at, TemplateKind::kGrid, gfld.igdtnum, *tmpl, gfld.igdtmpl);
        st != SectionStatus::kOk) {
      return st;
    }
  }
  // The optional list of points per row or column fills the rest.
  if (gfld.numoct_opt != 0) {
    if (gfld.numoct_opt > 4) return SectionStatus::kInconsistent;
    const auto width = static_cast<std::size_t>(gfld.numoct_opt);
    const std::size_t count = (section.size() - at) / width;
    gfld.list_opt.reserve(count);
    for (std::size_t i = 0; i < count; ++i, at += width) {
      gfld.list_opt.push_back(static_cast<G2Int>(octets(section, at + 1, static_cast<int>(width))));
    }
    gfld.num_opt = static_cast<G2Int>(count);
  }
  return SectionStatus::kOk;
}

SectionStatus GF_UNPACK4(Bytes copy, GribField& gfld, const Io& io) {
  gfld.ipdtmpl.clear();
  gfld.coord_list.clear();
  Bytes section;
  if (const auto st = frame(copy, 4, 9, section); st != SectionStatus::kOk) return st;
  const auto ncoord = static_cast<std::size_t>(octets(section, 6, 2));
  gfld.ipdtnum = static_cast<G2Int>(octets(section, 8, 2));
  const auto tmpl = library_template(TemplateKind::kProduct, gfld.ipdtnum);
  if (!tmpl) {
    not_defined(io, "getpdstemplate: PDS Template ", gfld.ipdtnum);
    return SectionStatus::kUnknownTemplate;
  }
  std::size_t at = 9;
  if (const auto st = read_template(section, at, TemplateKind::kProduct, gfld.ipdtnum, *tmpl, gfld.ipdtmpl);
      st != SectionStatus::kOk) {
    return st;
  }
  // Vertical coordinate values, IEEE 32-bit reals.
  if (ncoord > (section.size() - at) / 4) return SectionStatus::kInconsistent;
  gfld.coord_list.reserve(ncoord);
  for (std::size_t i = 0; i < ncoord; ++i, at += 4) gfld.coord_list.push_back(ieee_real(octets(section, at + 1, 4)));
  return SectionStatus::kOk;
}

SectionStatus GF_UNPACK5(Bytes copy, GribField& gfld, const Io& io) {
  gfld.idrtmpl.clear();
  Bytes section;
  if (const auto st = frame(copy, 5, 11, section); st != SectionStatus::kOk) return st;
  gfld.ndpts = static_cast<G2Int>(octets(section, 6, 4));
  gfld.idrtnum = static_cast<G2Int>(octets(section, 10, 2));
  const auto tmpl = library_template(TemplateKind::kDataRepresentation, gfld.idrtnum);
  if (!tmpl) {
    not_defined(io, "getdrstemplate: DRS Template ", gfld.idrtnum);
    return SectionStatus::kUnknownDrsTemplate;
  }
  std::size_t at = 11;
  return read_template(section, at, TemplateKind::kDataRepresentation, gfld.idrtnum, *tmpl, gfld.idrtmpl);
}

}  // namespace ingest
