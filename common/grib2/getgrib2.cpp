#include "grib2/getgrib2.hpp"

#include <bit>
#include <new>
#include <string_view>

#include "console/format.hpp"
#include "grib2/sections.hpp"
#include "grib2/unpack7.hpp"

namespace ingest {
namespace {

// Where the GRIB2 index is looked for in the caller's buffer.
constexpr std::size_t kFirstSearch = 32000;
constexpr std::size_t kFurtherSearch = 4000;

// Every request word that is not kAnyValue equals the unpacked value.
bool words_match(std::span<const G2Int> request, const std::vector<G2Int>& values) {
  for (std::size_t i = 0; i < values.size() && i < request.size(); ++i) {
    if (request[i] != kAnyValue && request[i] != values[i]) return false;
  }
  return true;
}

// The template number of a section copy, from its octets n and n + 1.
G2Int template_number(const std::vector<std::uint8_t>& copy, std::size_t n) {
  return copy.size() >= n + 1 ? static_cast<G2Int>(octets(copy, n, 2)) : -2;
}

void cannot_unpack(const Io& io, int section, int field) {
  io.log.write(FreeLine("getgb2s: Cannot unpack Section ").i32(section).text("of field").i32(field));
}

void cannot_read(const Io& io, G2Int field, std::string_view why) {
  io.log.write(FreeLine("getgb2r: Field").i32(field).text(why));
}

}  // namespace

const G2IndexRecord* record_at(const G2Index& index, std::size_t lpos) {
  std::size_t pos = 1;
  for (const auto& r : index.records) {
    if (pos == lpos) return &r;
    pos += r.length();
  }
  return nullptr;
}

Getgb2sStatus GETGB2S(const G2Index& index, int j, const Grib2Request& request, int& k, GribField& gfld,
                      std::size_t& lpos, const Io& io) {
  k = 0;
  lpos = 0;
  gfld = GribField{};
  std::size_t pos = 1;
  for (const G2IndexRecord& rec : index.records) {
    ++k;
    const std::size_t here = pos;
    pos += rec.length();
    if (k <= j) continue;

    gfld.discipline = rec.discipline;
    io.log.write(FreeLine("DISCIPLINE = ").i32(gfld.discipline));
    if (request.jdisc != kAnyNumber && request.jdisc != gfld.discipline) continue;

    if (GF_UNPACK1(rec.section1, gfld) != SectionStatus::kOk || !words_match(request.jids, gfld.idsect)) {
      gfld.idsect.clear();
      continue;
    }
    if (request.jgdtn != kAnyNumber) {
      const bool match = template_number(rec.section3, 13) == request.jgdtn &&
                         GF_UNPACK3(rec.section3, gfld, io) == SectionStatus::kOk &&
                         words_match(request.jgdt, gfld.igdtmpl);
      if (!match) {
        gfld.igdtmpl.clear();
        gfld.list_opt.clear();
        continue;
      }
    }
    if (request.jpdtn != kAnyNumber) {
      const bool match = template_number(rec.section4, 8) == request.jpdtn &&
                         GF_UNPACK4(rec.section4, gfld, io) == SectionStatus::kOk &&
                         words_match(request.jpdt, gfld.ipdtmpl);
      if (!match) {
        gfld.ipdtmpl.clear();
        gfld.coord_list.clear();
        continue;
      }
    }

    // Found: the rest of its description.
    lpos = here;
    gfld.version = rec.edition;
    gfld.ifldnum = rec.field_number;
    gfld.unpacked = false;
    if (request.jgdtn == kAnyNumber) {
      const SectionStatus st = GF_UNPACK3(rec.section3, gfld, io);
      if (st != SectionStatus::kOk) {
        if (st != SectionStatus::kUnknownTemplate) cannot_unpack(io, 3, k);
        return Getgb2sStatus::kCannotUnpack;
      }
    }
    if (request.jpdtn == kAnyNumber) {
      const SectionStatus st = GF_UNPACK4(rec.section4, gfld, io);
      if (st != SectionStatus::kOk) {
        if (st != SectionStatus::kUnknownTemplate) cannot_unpack(io, 4, k);
        return Getgb2sStatus::kCannotUnpack;
      }
    }
    if (const SectionStatus st = GF_UNPACK5(rec.section5, gfld, io); st != SectionStatus::kOk) {
      if (st != SectionStatus::kUnknownDrsTemplate) cannot_unpack(io, 5, k);
      return Getgb2sStatus::kCannotUnpack;
    }
    gfld.ibmap = rec.section6_head.size() >= 6 ? rec.section6_head[5] : 255;
    return Getgb2sStatus::kFound;
  }
  return Getgb2sStatus::kNone;
}

Getgb2rStatus GETGB2R(Bytes cgrib, const G2IndexRecord& rec, GribField& gfld, const Io& io) {
  gfld.bmap.clear();
  gfld.fld.clear();
  gfld.expanded = false;
  gfld.unpacked = false;
  if (rec.message_offset > cgrib.size() || rec.message_length > cgrib.size() - rec.message_offset) {
    cannot_read(io, gfld.ifldnum, "lies outside the message.");
    return Getgb2rStatus::kCannotUnpack;
  }
  const Bytes msg = cgrib.subspan(rec.message_offset, static_cast<std::size_t>(rec.message_length));
  if (rec.data_offset + 5 > msg.size() || octets(msg, rec.data_offset + 1, 4) > msg.size() - rec.data_offset) {
    cannot_read(io, gfld.ifldnum, "lies outside the message.");
    return Getgb2rStatus::kCannotUnpack;
  }
  const auto data_length = static_cast<std::size_t>(octets(msg, rec.data_offset + 1, 4));
  const Bytes section7 = msg.subspan(static_cast<std::size_t>(rec.data_offset), data_length);

  // The values coded: one per grid point without a bit map, one per point
  // the bit map marks present with one.
  const G2Int points = gfld.ngrdpts;
  const bool bit_map = gfld.ibmap == 0 || gfld.ibmap == 254;
  Bytes bits;
  if (gfld.ibmap == 255 && gfld.ndpts != points) {
    cannot_read(io, gfld.ifldnum, "has a number of data values other than its grid points.");
    return Getgb2rStatus::kCannotUnpack;
  }
  if (bit_map) {
    const std::uint64_t at = rec.bitmap_offset;
    const auto needed = static_cast<std::uint64_t>(points + 7) / 8;
    if (at == 0 || at + 6 > msg.size() || octet(msg, at + 6) != 0 || octets(msg, at + 1, 4) > msg.size() - at ||
        octets(msg, at + 1, 4) < 6 + needed) {
      cannot_read(io, gfld.ifldnum, "has no bit map to apply.");
      return Getgb2rStatus::kCannotUnpack;
    }
    bits = msg.subspan(static_cast<std::size_t>(at) + 6, static_cast<std::size_t>(needed));
    // Whole octets by their set bits, then the leading bits of the last one.
    G2Int marked = 0;
    const auto whole = static_cast<std::size_t>(points / 8);
    for (std::size_t b = 0; b < whole; ++b) marked += std::popcount(static_cast<unsigned>(bits[b]));
    if (const auto rest = static_cast<unsigned>(points % 8); rest != 0)
      marked += std::popcount(static_cast<unsigned>(bits[whole] >> (8 - rest)));
    if (marked != gfld.ndpts) {
      cannot_read(io, gfld.ifldnum, "has a bit map that does not match its data.");
      return Getgb2rStatus::kCannotUnpack;
    }
  }

  PointValues values;
  std::vector<std::uint8_t> present;
  std::int64_t iofst = 0;
  const Unpack7Status st = GF_UNPACK7(section7, iofst, gfld.igdtnum, gfld.igdtmpl, gfld.idrtnum, gfld.idrtmpl,
                                      gfld.ibmap == 255 ? points : gfld.ndpts, values, present, io);
  if (st == Unpack7Status::kNoData && data_length > 5) return Getgb2rStatus::kNoMemory;
  if (st != Unpack7Status::kOk) return Getgb2rStatus::kCannotUnpack;

  try {
    if (!bit_map && gfld.ibmap != 255) {
      // A predefined bit map: the coded values as they are.
      gfld.fld = std::move(values);
    } else if (!bit_map) {
      gfld.fld = std::move(values);
      if (present.empty()) {
        gfld.bmap.assign(gfld.fld.size(), 1);
      } else {
        gfld.bmap = std::move(present);
      }
      gfld.expanded = true;
    } else {
      gfld.fld.assign(static_cast<std::size_t>(points), 0.0f);
      gfld.bmap.assign(static_cast<std::size_t>(points), 0);
      std::size_t next = 0;
      for (std::size_t p = 0; p < gfld.fld.size(); ++p) {
        if (((bits[p >> 3] >> (7 - (p & 7))) & 1) == 0) continue;
        if (present.empty() || present[next] != 0) {
          gfld.fld[p] = values[next];
          gfld.bmap[p] = 1;
        }
        ++next;
      }
      gfld.expanded = true;
    }
  } catch (const std::bad_alloc&) {
    gfld.fld.clear();
    gfld.bmap.clear();
    gfld.expanded = false;
    return Getgb2rStatus::kNoMemory;
  }
  gfld.unpacked = true;
  return Getgb2rStatus::kOk;
}

Getgrib2Status GETGRIB2(Bytes cgrib, int j, const Grib2Request& request, bool unpack, int& k, GribField& gfld,
                        bool& onefld, bool hdronly, std::size_t max_points, const Io& io) {
  unpack = unpack && !hdronly;
  try {
    G2Index index;
    int nmess = 0;
    if (GETG2IR(cgrib, kFirstSearch, kFurtherSearch, 0, index, nmess, onefld) == G2irStatus::kNoMemory) {
      return Getgrib2Status::kNoIndex;
    }
    int found = 0;
    std::size_t lpos = 0;
    const Getgb2sStatus search = GETGB2S(index, j, request, found, gfld, lpos, io);
    if (search == Getgb2sStatus::kNone) {
      onefld = false;
      GF_FREE(gfld);
      return Getgrib2Status::kNoMatch;
    }
    if (search == Getgb2sStatus::kCannotUnpack) {
      k = found;
      return Getgrib2Status::kCannotUnpack;
    }
    if (unpack) {
      if (gfld.ngrdpts < 0 || gfld.ndpts < 0 || static_cast<std::uint64_t>(gfld.ngrdpts) > max_points ||
          static_cast<std::uint64_t>(gfld.ndpts) > max_points) {
        k = found;
        return Getgrib2Status::kTooLarge;
      }
      const G2IndexRecord* rec = record_at(index, lpos);
      const Getgb2rStatus read = rec != nullptr ? GETGB2R(cgrib, *rec, gfld, io) : Getgb2rStatus::kCannotUnpack;
      if (read == Getgb2rStatus::kNoMemory) return Getgrib2Status::kNoIndex;
      if (read != Getgb2rStatus::kOk) {
        k = found;
        return Getgrib2Status::kCannotUnpack;
      }
    }
    k = found;
    return Getgrib2Status::kFound;
  } catch (const std::bad_alloc&) {
    GF_FREE(gfld);
    return Getgrib2Status::kNoIndex;
  }
}

}  // namespace ingest
