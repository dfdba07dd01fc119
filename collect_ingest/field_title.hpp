#pragma once
// W3FP11: an 86-character title of a GRIB edition 1 field from its product
// definition (level, parameter, time and originating centre in fixed
// columns), and the log lines the field loop writes with it.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/sinks.hpp"

namespace ingest {

enum class TitleStatus {
  Complete = 0,
  NotGrib = 1,             // section 0 does not begin with "GRIB"
  UnknownEdition = 2,      // neither 1 nor 2
  ShortPds = 3,            // product definition shorter than 28 octets
  UnknownParameter = 4,
  UnknownLevelType = 5,
  UnknownCentre = 6,
  UnknownNcepSubcentre = 7,      // centre 7; the title still gets the centre name
  UnknownNwsSubcentre = 8,       // centre 9; the title still gets the centre name
  LocalParameterTable = 9,       // parameter table version above 127
};

inline constexpr std::size_t kTitleChars = 86;

// `ipds0`: the message's first 8 octets; `ipds`: its product definition from
// octet 1 (only the octets present are read). `title` becomes 86 characters.
// Logs "GRIB VERSION 1", or "GRIB VERSION 2" and "LENPDS = " with the length.
// Statuses 1 to 6 and 9 end the title where it stands.
[[nodiscard]] TitleStatus W3FP11(std::span<const std::uint8_t> ipds0, std::span<const std::uint8_t> ipds,
                                 std::string& title, RecordSink& log);

// The field loop's 4-character record label: the counter right-aligned in 5
// columns (asterisks when too wide), its first character replaced by N, cut
// to 4 (counter 123 gives "N 12").
std::string record_label(std::int32_t counter);

// Octets 1 to 28 of the product definition as seven groups: a blank and the
// four octets read as one little-endian word in upper-case hexadecimal,
// right-aligned in 8 columns. Missing octets count as 0.
std::string pds_dump(std::span<const std::uint8_t> ipds);

// The log lines after a title: on failure one line " ERROR EXIT W3FP11 = ..."
// with the label, the dump and the message length; on success the label line
// and the line of title columns 2-44, 46-47, 51-61 and the length.
std::vector<std::string> title_log_lines(TitleStatus status, std::string_view label,
                                         std::span<const std::uint8_t> ipds, std::string_view title,
                                         std::int32_t message_length);

}  // namespace ingest
