#include "grib1/w3fi63.hpp"

#include "grib1/grib1_sections.hpp"
#include "grib1/w3fi63_steps.hpp"
#include "grib1/w3fi83.hpp"

namespace ingest {

namespace {

Kret decode(std::span<const std::uint8_t> msgbuf, DecodedField& f, RecordSink& con, bool hdronly) {
  const BitSpan msg(msgbuf);
  f.kptr(10) = 0;
  f.rows_reversed = false;
  // A field without the ensemble extension must not keep the previous one's.
  f.clear_ensemble();

  Kret kret = FI631(msg, f);
  if (kret != Kret::Ok) return kret;
  FI632(msg, f, con);
  if (f.kpds(4) & 128) {
    kret = FI633(msg, f);
    if (kret != Kret::Ok) return kret;
  }
  if (hdronly) return f.kpds(18) == 1 ? Kret::Ok : Kret::EditionNotSupported;

  BitMapLayout layout;
  kret = FI634(msg, f, layout, con);
  if (kret != Kret::Ok && kret != Kret::SizeMismatch) return kret;
  // Only edition 1 is laid out as decoded here.
  if (f.kpds(18) != 1) return Kret::EditionNotSupported;

  // Second-order differences run along the message's order of points, so
  // their values are placed as they come.
  layout.place_rows_ahead = f.kptr(3) != 50 && layout_only_turns_rows(f, layout);
  const Kret data = FI635(msg, f, layout, con);
  if (data != Kret::Ok) return data;

  // A 50-octet product definition announces second-order differences, taken
  // along the points in the message's order: restored before any reordering.
  if (f.kptr(3) == 50) {
    const Grib1Section pds = sections_from_kptr(msg, f).pds;
    const auto n = static_cast<std::size_t>(f.kptr(10));
    W3FI83(std::span<float>(f.data().data(), n), std::span<const std::uint8_t>(f.kbms().data(), n), pds.ibm(41),
           pds.ibm(45), pds.signed_octets(49, 2), f.kpds(22));
  }
  // Spherical-harmonic coefficients have no rows.
  if ((f.kptr(14) & 8) == 0) fi635_layout(f, layout);
  return kret;
}

}  // namespace

Kret W3FI63(std::span<const std::uint8_t> msgbuf, DecodedField& f, const Io& io, bool hdronly) {
  const Kret kret = decode(msgbuf, f, io.con, hdronly);
  // Values held and never set read 0, however the decoding ended.
  f.settle_values();
  f.ret = kret_value(kret);
  return kret;
}

}  // namespace ingest
