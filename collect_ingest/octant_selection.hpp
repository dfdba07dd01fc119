#pragma once
// The OctantSelectionFile: which of the eight WAFS octants (letters I to P)
// are assembled into the composite, and where each lies in it.
//
//   line 1           column 1 the octant count (one digit), columns 3-6 a
//                    word whose fourth character ends the output file tag
//   lines 2..n+1     column 1 the octant letter, columns 2-3 its column
//                    position, columns 4-5 its row position (numbers; blanks
//                    ignored, an all-blank field is 0, a decimal point counts)
//   line n+2         free form: the latitude of the composite's first row
//                    (for the Coriolis grid) and a second number not used
//
// Position p puts the octant at offset (p - 1) * 72 grid intervals; column
// position 0 wraps the octant round to the composite's east end.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ingest {

inline constexpr int kOctantSide = 73;            // points along one octant side
inline constexpr float kOctantIntervals = 72.0f;  // grid intervals along one side
inline constexpr int kMaxOctants = 8;
// The octants' GRIB1 grid numbers: I to L are grids 37 to 40, M to P 41 to 44.
inline constexpr int kFirstOctantGrid = 37;
inline constexpr int kLastOctantGrid = 44;

// An octant's letter from its grid number, and its slot in a group of the
// sorted inventory (1 for I to 8 for P).
constexpr char octant_letter(int grid) { return static_cast<char>('I' + grid - kFirstOctantGrid); }
constexpr int octant_slot(char letter) { return letter - 'I' + 1; }
inline constexpr std::int64_t kCompositeLimit = 48'000;  // three segments of 16000 points

struct OctantPlacement {
  char letter = ' ';      // I to P
  float x_offset = 0.0f;  // (column position - 1) * 72
  float y_offset = 0.0f;  // (row position - 1) * 72
};

struct OctantSelection {
  int noct = 0;
  std::string word = std::string(4, ' ');
  std::vector<OctantPlacement> octants;  // in file order
  float xmax = 0.0f;                     // largest column offset, at least 0
  float ymax = 0.0f;                     // largest row offset, at least 0
  float first_row_latitude = 0.0f;       // degrees; 0 when the line is missing

  // SectorLetters: the letters in file order, blank padded to 8.
  std::string sector_letters() const;
  // The output file tag's fourth character.
  char tag_character() const { return word[3]; }
  // Composite size: NXC = INT(XMAX + 73.001), NYC = INT(YMAX + 73.001).
  int nxc() const;
  int nyc() const;
  // The composite width as G2P_STUF takes it (XMAX + 73).
  float nxc_real() const { return xmax + static_cast<float>(kOctantSide); }
};

enum class SelectionStatus {
  Read = 0,
  NotOpened = 1,      // the file is not there or cannot be opened
  Malformed = 2,      // a line that cannot be read, or a selection that is refused
};

// Reads the selection file by its system name. Refused (Malformed): a count
// above 8 or of 5 or 7 (no output name exists for them), a letter outside I
// to P or given twice, fewer octant lines than the count, a row position
// below 1, a negative column position, a position that is not a number, and
// a composite of more than 48,000 points. An empty file is a selection of no
// octants.
[[nodiscard]] SelectionStatus read_octant_selection(std::string_view system_name, OctantSelection& selection);

// The same from the file's records (for tests and callers that hold them).
[[nodiscard]] SelectionStatus parse_octant_selection(const std::vector<std::string>& records,
                                                     OctantSelection& selection);

}  // namespace ingest
