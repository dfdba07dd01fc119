#include "grib2/unpack7.hpp"

#include <new>

#include "console/format.hpp"
#include "grib2/packing.hpp"

namespace ingest {
namespace {

G2Int value_at(std::span<const G2Int> t, std::size_t i) { return i < t.size() ? t[i] : -1; }

// Whether the template describes a field that needs no packed octets at all:
// a constant field (no bits per value, or no groups in complex packing).
bool needs_no_data(G2Int idrsnum, std::span<const G2Int> t) {
  switch (idrsnum) {
    case 0:
    case 40:
    case 41:
    case 50:
    case 40000:
    case 40010:
      return value_at(t, 3) == 0;
    case 2:
    case 3:
      return value_at(t, 9) == 0;
    case 51:
      return value_at(t, 3) == 0 && value_at(t, 8) == 0;
    default:
      return false;
  }
}

// Logs the packing and unpacks with its unpacker: kOk, or kCorrupt when the
// octets do not decode, or the template's own refusal.
Unpack7Status unpack_by_template(Bytes packed, G2Int igdsnum, std::span<const G2Int> igdstmpl, G2Int idrsnum,
                                 std::span<const G2Int> idrstmpl, std::span<float> values,
                                 std::vector<std::uint8_t>& present, const Io& io) {
  bool decoded = false;
  switch (idrsnum) {
    case 0:
      io.log.write(FreeLine("******* Simple Unpacking "));
      decoded = SIMUNPACK(packed, idrstmpl, values);
      break;
    case 2:
    case 3:
      io.log.write(FreeLine("******* Complex Unpacking "));
      decoded = COMUNPACK(packed, idrsnum, idrstmpl, values, present);
      break;
    case 50:
      // The real part of the (0,0) coefficient is held in the template.
      io.log.write(FreeLine("******* Spectral Simple Unpacking "));
      decoded = values.empty() || (idrstmpl.size() > 4 && SIMUNPACK(packed, idrstmpl, values.subspan(1)));
      if (decoded && !values.empty()) values[0] = RDIEEE(idrstmpl[4]);
      break;
    case 51:
      io.log.write(FreeLine("******* Spectral Complex Unpacking "));
      if (igdsnum < 50 || igdsnum > 53 || igdstmpl.size() < 3) {
        io.log.write(FreeLine("gf_unpack7: Cannot use GDT 3.").i32(igdsnum).text(" to unpack Data Section 5.51."));
        return Unpack7Status::kSpectralGrid;
      }
      decoded = SPECUNPACK(packed, idrstmpl, igdstmpl[0], igdstmpl[1], igdstmpl[2], values);
      break;
    case 40:
    case 40000:
      io.log.write(FreeLine("******* JPEG2000 UNCOMPRESS ******"));
      decoded = JPCUNPACK(packed, idrstmpl, values);
      break;
    case 41:
    case 40010:
      io.log.write(FreeLine("******* PNG UNCOMPRESS ******"));
      decoded = PNGUNPACK(packed, idrstmpl, values);
      break;
    default:
      io.log.write(FreeLine("gf_unpack7: Data Representation Template ").i32(idrsnum).text(" not yet implemented."));
      return Unpack7Status::kNotHandled;
  }
  if (!decoded) {
    io.log.write(
        FreeLine("gf_unpack7: Cannot decode Data Section 7 of Data Representation Template ").i32(idrsnum).text("."));
    return Unpack7Status::kCorrupt;
  }
  return Unpack7Status::kOk;
}

}  // namespace

std::size_t unpack_working_bytes(G2Int idrsnum, std::int64_t ndpts) {
  if (ndpts <= 0) return 0;
  const auto n = static_cast<std::size_t>(ndpts);
  // OpenJPEG holds about six octets a point: its 32-bit samples, the code
  // stream and its code-block buffers. libpng's pixels take up to four.
  if (idrsnum == 40 || idrsnum == 40000) return 6 * n;
  if (idrsnum == 41 || idrsnum == 40010) return 4 * n;
  return 0;
}

Unpack7Status GF_UNPACK7(Bytes cgrib, std::int64_t& iofst, G2Int igdsnum, std::span<const G2Int> igdstmpl,
                         G2Int idrsnum, std::span<const G2Int> idrstmpl, G2Int ndpts, PointValues& fld,
                         std::vector<std::uint8_t>& present, const Io& io) {
  fld.clear();
  present.clear();
  if (iofst < 0 || iofst % 8 != 0 || static_cast<std::uint64_t>(iofst / 8) > cgrib.size() ||
      cgrib.size() - static_cast<std::size_t>(iofst / 8) < 5) {
    return Unpack7Status::kCorrupt;
  }
  const auto start = static_cast<std::size_t>(iofst / 8);
  const std::uint64_t length = octets(cgrib, start + 1, 4);
  if (length < 5 || length > cgrib.size() - start || octet(cgrib, start + 5) != 7) return Unpack7Status::kCorrupt;
  if (ndpts < 0) return Unpack7Status::kCorrupt;
  // No value coded (every point of the field missing): nothing to unpack,
  // whatever the template says of the packed values' widths.
  if (ndpts == 0) {
    iofst += 40 + 8 * static_cast<std::int64_t>(length);
    return Unpack7Status::kOk;
  }
  if (length == 5 && !needs_no_data(idrsnum, idrstmpl)) return Unpack7Status::kNoData;

  const Bytes packed = cgrib.subspan(start + 5, static_cast<std::size_t>(length) - 5);
  Unpack7Status status;
  try {
    fld.assign(static_cast<std::size_t>(ndpts), 0.0f);
    status = unpack_by_template(packed, igdsnum, igdstmpl, idrsnum, idrstmpl, fld, present, io);
  } catch (const std::bad_alloc&) {
    status = Unpack7Status::kNoData;
  }
  if (status != Unpack7Status::kOk) {
    fld.clear();
    present.clear();
    return status;
  }
  iofst += 40 + 8 * static_cast<std::int64_t>(length);
  return Unpack7Status::kOk;
}

}  // namespace ingest
