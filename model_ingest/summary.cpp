// Finishing a file (index records and the summary by forecast hour) and the
// end of the run.

#include <memory>

#include "console/format.hpp"
#include "console/stop.hpp"
#include "driver.hpp"
#include "navigation/point_parts.hpp"

namespace ingest {

void ModelRunDriver::finish_file(bool at_record_cap) {
  if (!at_record_cap) con_.write(" " + std::string(15, '-'));
  std::string shown_path = keeper_.path();
  keeper_.finish();

  // Summary: the stored grids of each forecast hour from -6 to 720.
  shown_path = shown_path.size() > 40 ? shown_path.substr(0, 40) : std::string(40 - shown_path.size(), ' ') + shown_path;
  for (const HourGrids& hour : keeper_.grids_by_hour(720)) {
    const auto& pairs = hour.entries;
    const std::string header = " *DATA AT FORECAST HOUR" + fmt_int(hour.fhour, 4) + " IN FILE => " + shown_path;
    con_.write(header);
    log_.write(header);
    const size_t listed = std::min(pairs.size(), profile_.summary_pairs_per_hour);
    std::string line;
    for (size_t i = 0; i < listed; ++i) {
      line += " " + std::string(view(pairs[i].pname)) + std::string(view(pairs[i].lname));
      if ((i + 1) % 8 == 0 || i + 1 == listed) {
        con_.write(line);
        log_.write(line);
        line.clear();
      }
    }
    if (listed < pairs.size()) {
      const FreeLine more = FreeLine(" ...").i32(static_cast<long long>(pairs.size() - listed)).text(" MORE GRIDS NOT LISTED");
      con_.write(more);
      log_.write(more);
    }
    con_.write(header);
    log_.write(header);
    log_.write(FreeLine(" -"));
    con_.write(FreeLine(" ** Press  [PAUSE]  to view screen ** "));
    con_.write(FreeLine());
  }
}

void ModelRunDriver::add_masks_and_geometry(const DecodedGrid& decoded, const StorageOrder& order,
                                           std::size_t places) {
  const GridPlacement& p = placement_;
  const std::size_t n = static_cast<std::size_t>(p.nps);
  // The masks are made in the field's own values, written before them, as
  // the geometry grids are after them.
  std::unique_ptr<float[]> own_mask;
  float* mask = field_.data().size() >= n ? field_.data().data()
                                          : (own_mask = std::make_unique_for_overwrite<float[]>(n)).get();
  const std::uint8_t* present = field_.kbms().data();
  for (int which = 0; which < 2; ++which) {
    const bool where_present = which == 0;
    for_point_parts(n, [&](std::size_t, std::size_t first, std::size_t last) {
      for (std::size_t i = first; i < last; ++i) mask[i] = (present[i] != 0) == where_present ? 1.0f : 0.0f;
    });
    (void)ADDGRD(keeper_.file(), keeper_.inventory(), {mask, n}, p.nxs, p.nys, 1.0f,
                 make_name4(which == 0 ? "MSG0" : "MSG1"),
                 make_name4("0000"), 0, keeper_.date(), profile_.inventory_slots, io_);
  }
  own_mask.reset();
  add_geometry_grids(decoded, order, places);
}

}  // namespace ingest
