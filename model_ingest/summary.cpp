// Finishing a file: its index records and the summary of its grids by
// forecast hour.

#include <algorithm>

#include "console/format.hpp"
#include "field_stages.hpp"

namespace ingest {

void finish_file(GridFileKeeper& keeper, const IngestProfile& profile, Io io, bool at_record_cap) {
  if (!at_record_cap) io.con.write(" " + std::string(15, '-'));
  std::string shown_path = keeper.path();
  keeper.finish();

  // Summary: the stored grids of each forecast hour from -6 to 720.
  shown_path = shown_path.size() > 40 ? shown_path.substr(0, 40) : std::string(40 - shown_path.size(), ' ') + shown_path;
  const auto both = [&io](const std::string& line) {
    io.con.write(line);
    io.log.write(line);
  };
  for (const HourGrids& hour : keeper.grids_by_hour(720)) {
    const auto& pairs = hour.entries;
    const std::string header = " *DATA AT FORECAST HOUR" + fmt_int(hour.fhour, 4) + " IN FILE => " + shown_path;
    both(header);
    const size_t listed = std::min(pairs.size(), profile.summary_pairs_per_hour);
    std::string line;
    for (size_t i = 0; i < listed; ++i) {
      line += " " + std::string(view(pairs[i].pname)) + std::string(view(pairs[i].lname));
      if ((i + 1) % 8 == 0 || i + 1 == listed) {
        both(line);
        line.clear();
      }
    }
    if (listed < pairs.size())
      both(FreeLine(" ...").i32(static_cast<long long>(pairs.size() - listed)).text(" MORE GRIDS NOT LISTED").str());
    both(header);
    io.log.write(FreeLine(" -"));
    io.con.write(FreeLine(" ** Press  [PAUSE]  to view screen ** "));
    io.con.write(FreeLine());
  }
}

}  // namespace ingest
