// Field decoding, the grid checks and the re-ordering of listed global grids.

#include <algorithm>
#include <optional>

#include "console/format.hpp"
#include "convert/cnv21.hpp"
#include "driver.hpp"
#include "gridfile/layout.hpp"
#include "grib1/w3fi63.hpp"
#include "grib1/w3fi63_steps.hpp"

namespace ingest {

template <typename Decode>
auto ModelRunDriver::decoded_with_lines(Decode decode) {
  // The decoder writes into lines of its own, kept in order and written
  // when the field's turn comes (here at once; also when the decoder stops
  // the run).
  DeferredLines lines;
  try {
    auto result = decode(lines.io());
    lines.replay(io_);
    return result;
  } catch (...) {
    lines.replay(io_);
    throw;
  }
}

void ModelRunDriver::handle_message(const GatheredMessage& gathered) {
  // The decoders get exactly the message gathered, on a field cleared of
  // the words of the one before.
  const std::span<const std::uint8_t> message = gathered.bytes;
  const int edition = gathered.edition;
  field_.kpds_array().fill(0);
  field_.kgds_array().fill(0);
  field_.kptr_array().fill(0);
  do {
    DecodedGrid decoded;
    if (edition == 2) {
      // No further field: the saved grid stays that of the last field that
      // went to the file in use. Saving the grid here would take the empty
      // description of a message without a field of its own (or that of a
      // refused field) for the file's, and finish the file under it.
      if (convert_edition2(message, decoded) == Cnv21Status::kNoField) continue;
    } else {
      // No KRET: the field was refused for its size before decoding.
      const std::optional<Kret> kret_decoded = decode_edition1(message, decoded);
      if (!kret_decoded) continue;
      if (const int kret = kret_value(*kret_decoded); kret != 0) {
        report_decoder_error(kret);
        ++error_total_;
        continue;
      }
    }
    const std::optional<DecodedGrid> grid = check_field(decoded);
    if (!grid) continue;
    const std::optional<MatchedField> matched = match_field(field_);
    if (!matched || !define_grid(*matched)) continue;
    store_field(*grid, *matched);
  } while (onefld_);
}

void ModelRunDriver::report_decoder_error(int kret) {
  const FreeLine error = FreeLine(" ****ERROR IN PROCESSING").i32(kret).i32(messages_in_run_);
  log_.write(error);
  con_.write(error);
  std::vector<std::string> lines;
  switch (kret) {
    case 1: lines = {"\"GRIB\" NOT FOUND IN FIRST 100 CHARS"}; break;
    case 2: lines = {"\"7777\" NOT IN CORRECT LOCATION"}; break;
    case 3: lines = {"UNPACKED FIELD IS TOO LARGE"}; break;
    case 4: lines = {"GDS/GRID NOT ONE OF CURRENTLY ACCEPTED VALUES"}; break;
    case 5: lines = {"GRID NOT CURRENTLY AVAIL FOR CENTER INDICATED"}; break;
    case 7: lines = {"EDITION INDICATED IN KPDS(18) HAS NOT YET BEEN", "INCLUDED IN THE DECODER"}; break;
    case 8: lines = {"TEMP GDS INDICATED, BUT GDS FLAG IS OFF"}; break;
    case 9: lines = {"GDS INDICATES SIZE MISMATCH WITH STD GRID"}; break;
    case 10: lines = {"INCORRECT CENTER INDICATOR"}; break;
    case 11:
      lines = {"BINARY DATA SECTION (BDS) NOT COMPLETELY PROCESSED", "PROGRAM IS NOT SET TO PROCESS FLAG COMBINATIONS",
               "SHOWN IN OCTETS 4 AND 14"};
      break;
    case 12:
      lines = {"BINARY DATA SECTION (BDS) NOT COMPLETELY PROCESSED", "PROGRAM IS NOT SET TO PROCESS FLAG COMBINATIONS"};
      break;
    default: break;
  }
  for (const auto& l : lines) con_.write(FreeLine(l));
  for (const auto& l : lines) log_.write(FreeLine(l));
}

std::optional<DecodedGrid> ModelRunDriver::check_field(DecodedGrid decoded) {
  DecodedField& f = field_;
  if (profile_.set_kgds100) f.kgds(100) = f.kpds(3);
  auto refuse = [&](std::string_view console, std::string_view log) {
    con_.write(FreeLine(console));
    log_.write(FreeLine(log));
    ++error_total_;
    return std::optional<DecodedGrid>();
  };
  if (f.kgds(1) == 0 && f.kgds(9) != f.kgds(10))
    return refuse("UNABLE TO PROCESS IRREGULAR LAT/LON GRIDS ", "UNABLE TO PROCESS IRREGULAR LAT/LON GRIDS ");
  // Words 8 and 9 of every grid type but latitude/longitude are compared;
  // they are the two grid lengths of the polar stereographic and Lambert
  // grids. A Mercator grid holds its two grid lengths in words 12 and 13.
  const int type = f.kgds(1);
  const bool unequal = type == 1 ? f.kgds(12) != f.kgds(13) : f.kgds(8) != f.kgds(9);
  if (type != 0 && unequal)
    return refuse("UNABLE TO PROCESS IRREGULAR GRIDS ", "UNABLE TO PROCESS IRREGULAR GRIDS ");
  if (static_cast<std::int64_t>(f.kgds(2)) * f.kgds(3) == 0)
    return refuse("UNABLE TO PROCESS GRID - NO GDS ", "UNABLE TO PROCESS GRID - NO GDS");
  if (f.kpds(23) == 2) {
    FreeLine kens("KENS   =   ");
    for (int i = 1; i <= 5; ++i) kens.i32(f.kens(i));
    log_.write(kens);
    if (profile_.log_all_ensemble_words) {
      FreeLine kprob("KPROB  =   "), kclust("KCLUST =   "), kmembr("KMEMBR =   ");
      for (int i = 1; i <= 2; ++i) kprob.i32(f.kprob(i));
      for (int i = 1; i <= 16; ++i) kclust.i32(f.kclust(i));
      for (int i = 1; i <= 80; ++i) kmembr.i32(f.kmembr(i));
      log_.write(kprob);
      log_.write(kclust);
      log_.write(kmembr);
    }
  }
  // The navigation follows the scanning mode, so it is given the grid as
  // described; the stored description has the Mercator latitudes exchanged.
  canonical_projection_words(f.kgds_array());
  decoded.nav_kgds = f.kgds_array();
  if (profile_.mercator_swap && f.kgds(1) == 1 && f.kgds(11) == 64) std::swap(f.kgds(4), f.kgds(7));
  decoded.nx = f.kgds(2);
  decoded.ny = f.kgds(3);
  decoded.npts = static_cast<std::int64_t>(decoded.nx) * decoded.ny;
  // The listed global grids are turned when they are stored, with the rest
  // of the storage order. Grid 4: the model-run program reverses the row
  // order (reversed whole, then each row again), the MOS program mirrors
  // each row.
  decoded.whole_reversed = decoded.rows_mirrored = false;
  if (decoded.npts > 0 && static_cast<std::size_t>(decoded.npts) <= field_.capacity()) {
    const int grid = f.kpds(3);
    const auto& list = profile_.reversed_grids;
    decoded.whole_reversed = std::find(list.begin(), list.end(), grid) != list.end();
    decoded.rows_mirrored = grid == 4 && decoded.nx > 0 && (decoded.whole_reversed || !profile_.grid4_rows_reversed);
  }

  std::string line = " KPDS=";
  const int widths[19] = {3, 3, 4, 4, 4, 4, 6, 4, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4};
  for (int i = 1; i <= 19; ++i) line += fmt_int(f.kpds(i), widths[i - 1]);
  log_.write(line);
  return decoded;
}

std::optional<Kret> ModelRunDriver::decode_edition1(std::span<const std::uint8_t> message, DecodedGrid& decoded) {
  // A grid larger than the program's arrays is refused before its values are
  // decoded, as a grid-area refusal, not as a decoder error.
  NullSink quiet;
  if (kret_value(W3FI63(message, field_, Io{quiet, quiet}, true)) == 0 &&
      gds_point_count(field_) > static_cast<std::int64_t>(profile_.grid_point_limit)) {
    refuse_grid_area();
    return std::nullopt;
  }
  const Kret kret = decoded_with_lines([&](Io io) { return W3FI63(message, field_, io); });
  decoded.decoder_rows_reversed = kret == Kret::Ok && field_.rows_reversed;
  return kret;
}

Cnv21Status ModelRunDriver::convert_edition2(std::span<const std::uint8_t> message, DecodedGrid& decoded) {
  const Cnv21Result r = decoded_with_lines(
      [&](Io io) { return CNV21(message, field_, onefld_, cnv21_position_, false, profile_.lat_lon_rows, io); });
  decoded.decoder_rows_reversed = r.iret != Cnv21Status::kNoField && field_.rows_reversed;
  // Fields passed over for their size get the grid-area refusal, as a GRIB1
  // field does.
  for (int i = 0; i < r.oversized; ++i) refuse_grid_area();
  if (profile_.log_cnv21_complete && r.iret != Cnv21Status::kNoField)
    log_.write(FreeLine("CNV21 COMPLETE ").i32(static_cast<int>(r.iret)));
  return r.iret;
}

}  // namespace ingest
