#include "convert/cnv21.hpp"

#include <algorithm>
#include <new>
#include <vector>

#include "console/format.hpp"
#include "convert/field_values.hpp"
#include "convert/g2field.hpp"
#include "convert/gdt2gds.hpp"
#include "convert/makepds.hpp"
#include "grib1/scan_order.hpp"
#include "grib1/w3fi63.hpp"
#include "grib2/getgrib2.hpp"
#include "grib2/packing.hpp"

namespace ingest {

namespace {

std::vector<std::int32_t> narrow(const std::vector<G2Int>& words) {
  std::vector<std::int32_t> out(words.size());
  for (std::size_t i = 0; i < words.size(); ++i) out[i] = narrow_word(words[i]);
  return out;
}

const char* size_refusal(FieldSizeStatus status) {
  switch (status) {
    case kSizeEmpty: return " has no grid points";
    case kSizeTooLarge: return " has more grid points than the arrays hold";
    default: return " has a number of points other than its grid's";
  }
}

}  // namespace

Cnv21Result CNV21(std::span<const std::uint8_t> cgrib, DecodedField& field, bool& onefld, std::int32_t& position,
                  bool hdronly, LatLonRows rows, const Io& io) {
  Cnv21Result result;
  if (!onefld) position = 0;
  Grib2Request request;
  request.jdisc = 0;
  try {
    for (;;) {
      GribField gfld;
      int k = position;
      const Getgrib2Status st = GETGRIB2(cgrib, position, request, !hdronly, k, gfld, onefld, hdronly,
                                         field.capacity(), io);
      if (st == Getgrib2Status::kNoMatch) return result;
      if (st == Getgrib2Status::kNoIndex) {
        onefld = false;  // the message cannot be worked: it is given up
        return result;
      }
      position = k;
      if (st == Getgrib2Status::kCannotUnpack) continue;
      if (st == Getgrib2Status::kTooLarge) {
        io.log.write(FreeLine("cnv21: field").i32(k).text(size_refusal(kSizeTooLarge)));
        ++result.oversized;
        continue;
      }

      const GridHeader hdr{narrow_word(gfld.griddef), narrow_word(gfld.ngrdpts), narrow_word(gfld.numoct_opt),
                           narrow_word(gfld.interp_opt), narrow_word(gfld.igdtnum)};
      std::int32_t gridnum = 255;
      if (GDT2GDS(hdr, narrow(gfld.igdtmpl), narrow(gfld.list_opt), field.kgds_array(), gridnum, io.log) != 0) {
        io.log.write(FreeLine("cnv21: could not create gds"));
        continue;
      }
      const std::vector<std::int32_t> pdt = narrow(gfld.ipdtmpl);
      if (MAKEPDS(narrow_word(gfld.discipline), narrow(gfld.idsect), narrow_word(gfld.ipdtnum), pdt,
                  narrow_word(gfld.ibmap), narrow_word(gfld.idrtnum), narrow(gfld.idrtmpl), field.kpds_array(),
                  io) != 0) {
        io.log.write(FreeLine("cnv21: could not create pds"));
        continue;
      }
      field.kpds(3) = gridnum;
      // Every field converted gets its own ensemble words: a deterministic
      // field never keeps those of an ensemble field before it.
      field.clear_ensemble();
      if (has_ensemble_words(narrow_word(gfld.ipdtnum))) {
        std::array<float, 2> xprob{};
        (void)MAKEPDSENS(narrow_word(gfld.ipdtnum), pdt, field.kpds_array(), field.kens_array(), field.kprob_array(),
                         xprob, field.kclust_array(), field.kmembr_array(), io.con);
      }
      if (hdronly) {
        result.iret = Cnv21Status::kField;
        return result;
      }
      // The field must fit the arrays and agree with its grid before anything
      // is copied.
      const FieldSizeStatus size = check_field_size(field.kgds_array(), gfld.ngrdpts, field.capacity());
      if (size != kSizeOk || !gfld.expanded || gfld.fld.size() < static_cast<std::size_t>(gfld.ngrdpts)) {
        io.log.write(FreeLine("cnv21: field").i32(k).text(size_refusal(size == kSizeOk ? kSizeMismatch : size)));
        if (size == kSizeTooLarge) ++result.oversized;
        continue;
      }
      const auto n = static_cast<std::size_t>(gfld.ngrdpts);
      // The decoded values become the field's own when they fill all it
      // holds (taken over, not copied); else every one of the n values is
      // copied below.
      const bool take_over = field.data().size() <= n && gfld.fld.size() == n;
      if (take_over) {
        field.data().swap(gfld.fld);
        field.kbms().resize(n, 0);
      } else {
        field.hold_points_owing(n);
      }
      // Rows of one direction, in the order the GRIB1 decoder delivers them.
      // Rows that need only be turned south first are copied once, each to
      // its place.
      field.rows_reversed = false;
      const bool by_rows = (field.kgds(11) & (kScanColumnMajor | kScanAlternating)) == 0;
      const bool flags = gfld.bmap.size() >= n;
      if (by_rows && rows == LatLonRows::south_first && rows_south_first(field, gfld.ngrdpts)) {
        const auto ni = static_cast<std::size_t>(field.kgds(2));
        const std::size_t nj = n / ni;
        if (take_over) {
          // Rows turned in place: the first nj rows, as the copy would place them.
          auto turn = [&](auto& v) {
            for (std::size_t r = 0; r < nj / 2; ++r) {
              const auto a = static_cast<std::ptrdiff_t>(r * ni), b = static_cast<std::ptrdiff_t>((nj - 1 - r) * ni);
              std::swap_ranges(v.begin() + a, v.begin() + a + static_cast<std::ptrdiff_t>(ni), v.begin() + b);
            }
          };
          turn(field.data());
          // Points past the last whole row are none of the copy's.
          std::fill(field.data().begin() + static_cast<std::ptrdiff_t>(nj * ni), field.data().end(), 0.0f);
          if (flags) {
            turn(gfld.bmap);
            if (gfld.bmap.size() == n) field.kbms().swap(gfld.bmap);
            else std::copy_n(gfld.bmap.begin(), n, field.kbms().begin());
            std::fill(field.kbms().begin() + static_cast<std::ptrdiff_t>(nj * ni), field.kbms().end(), std::uint8_t{0});
          }
        } else {
          for (std::size_t r = 0; r < nj; ++r) {
            const std::size_t to = (nj - 1 - r) * ni;
            std::copy_n(gfld.fld.begin() + static_cast<std::ptrdiff_t>(r * ni), ni, field.data().begin() + static_cast<std::ptrdiff_t>(to));
            if (flags)
              std::copy_n(gfld.bmap.begin() + static_cast<std::ptrdiff_t>(r * ni), ni, field.kbms().begin() + static_cast<std::ptrdiff_t>(to));
          }
        }
        if (!flags) std::fill_n(field.kbms().begin(), n, std::uint8_t{1});
        field.rows_reversed = true;
        field.values_set(nj * ni);
      } else {
        if (!take_over) std::copy_n(gfld.fld.begin(), n, field.data().begin());
        field.values_set(n);
        if (flags && take_over && gfld.bmap.size() == n) field.kbms().swap(gfld.bmap);
        else if (flags) std::copy_n(gfld.bmap.begin(), n, field.kbms().begin());
        else std::fill_n(field.kbms().begin(), n, std::uint8_t{1});
        (void)to_row_major(field, gfld.ngrdpts);
        if (rows == LatLonRows::south_first && rows_south_first(field, gfld.ngrdpts)) {
          field.reverse_rows();
          field.rows_reversed = true;
        }
      }
      field.settle_values();
      result.working_bytes = unpack_working_bytes(gfld.idrtnum, gfld.ndpts);
      result.iret = Cnv21Status::kField;
      return result;
    }
  } catch (const std::bad_alloc&) {
    // No memory for the field: the message is given up.
    onefld = false;
    result.iret = Cnv21Status::kNoField;
    return result;
  }
}

}  // namespace ingest
