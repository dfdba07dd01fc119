#pragma once
// The GridFile a program is writing: found again under its name or made new
// (FEXIST), with retry letters A to Y in its name while a file of that name
// does not fit; the grids it holds grouped by forecast hour when it is
// finished with its index (ADDINV).

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/sinks.hpp"
#include "gridfile/constant_grids.hpp"
#include "gridfile/inventory.hpp"
#include "gridfile/layout.hpp"
#include "gridfile/store.hpp"
#include "gridfile/wrtgrd.hpp"
#include "platform/io_status.hpp"

namespace ingest {

// What differs between the programs that keep GridFiles.
struct KeeperForm {
  const GridStoreForm* store = &kDefaultStore;
  std::int32_t slot_limit = 0;      // GridInventory slots
  std::size_t log_path_width = 50;  // the path field of " ... TRYING OUTPUT FILE= " lines
  bool cut_log_path = true;         // a longer path is cut to the field (else written whole)
  std::string_view trying_log_text = " ... TRYING OUTPUT FILE= ";  // the log line of a retry letter, before the path
  // A new file that cannot be created at its first write stops the run
  // with this stop text (none: the stop without a text), after the line
  // "FILE OPEN ERROR:  ERROR,FILE=" with the status and the path (its
  // trailing blanks cut when `open_error_path_trimmed`).
  std::optional<std::string_view> open_error_stop_text;
  bool open_error_path_trimmed = false;
  // The constant grid (level "0000", forecast hour 0) every new file gets
  // last after its first grid: an existing file that lacks it never got all
  // of them, and is made again from its first grid on. Empty: no such check.
  std::string_view last_constant_grid;
};

// What adding a grid gave: ADDGRD's result, and whether the grid is the
// first of its file.
struct AddedGrid {
  AddgrdResult result;
  bool first_in_file = false;
};

// The name of the output file with retry letter n (0: none, 1: "A", ...).
using LetteredName = std::function<std::string(int letter)>;

enum class KeeperOpen {
  created,         // a new file, made at its first write
  reopened,        // an existing file that fits, open for adding
  no_unique_name,  // no letter left: every name is taken by a file that does not fit
};

// The grids of one forecast hour, in slot order.
struct HourGrids {
  int fhour = 0;
  std::vector<GridIndexEntry> entries;
};

class GridFileKeeper final : public ConstantGridSink {
 public:
  GridFileKeeper(const KeeperForm& form, RecordSink& console, RecordSink& log, Io io)
      : form_(form), con_(console), log_(log), io_(io), inventory_(form.slot_limit) {}

  // The name a field's file goes by: its own name, with the retry letter of
  // the open file when that is the file it names.
  std::string current_name(const LetteredName& name) const;

  // Opens the file `name` in `directory` for the grids of `expected`: an
  // existing file of that name that fits is re-opened; a missing one is
  // prepared new, and so is one that fits but lacks the form's last constant
  // grid (it is removed first); anything else of that name (a misfit, an
  // older layout, an unreadable entry, a folder or a broken link) is never
  // overwritten and the next retry letter is tried. Writes the lines of each
  // outcome.
  [[nodiscard]] KeeperOpen open(const LetteredName& name, const std::string& directory, const GridFileHeader& expected,
                                const GridGeometry& geometry);

  // The open file's own tag and grid description: those it was opened with,
  // as the last field handled for it left them (note_grid). They go into
  // its index records when it is finished, whenever the run ends.
  const Name4& tag() const { return file_.header.tag; }
  const Kgds& grid() const { return file_.header.kgds; }
  void note_grid(const Name4& tag, const Kgds& kgds);

  // Whether the open file holds grids that its index does not show yet.
  bool holds_unindexed() const { return file_.unit.is_open() && !file_.finished && file_.nrec > 2; }

  // Whether the open file holds a grid of this parameter, level and
  // forecast hour.
  bool holds_grid(const Name4& pname, const Name4& lname, std::int16_t fhour) const {
    return inventory_.find(pname, lname, fhour, file_.nrec) != 0;
  }
  // Whether every slot of the open file is taken.
  bool slots_full() const { return file_.nrec > form_.slot_limit; }

  // Adds a grid to the open file (ADDGRD; ADDGR3 for one held in segments),
  // creating a new file at its first write. A file made by this run whose
  // first grid cannot be written is removed before the failure goes on, so
  // that no file is left without its header. The grid is entered with the
  // file's date and the form's slot limit; `packed` is `values` as they
  // stand packed ahead, when known: where it stands for them (WRTGRD) its
  // records are written and the values are left unscaled, as the caller
  // does not read them after.
  AddedGrid add_grid(std::span<float> values, std::int32_t nx, std::int32_t ny, float scale, const Name4& pname,
                     const Name4& lname, std::int32_t fhour, const PackedGrid* packed = nullptr);
  AddedGrid add_grid(const GridSegments& segments, std::int32_t nx, std::int32_t ny, float scale, const Name4& pname,
                     const Name4& lname, std::int32_t fhour);
  // One whose values are not held, packed ahead for the file.
  AddedGrid add_grid(const PackedGrid& packed, const Name4& pname, const Name4& lname, std::int32_t fhour);

  // The constant grids of the open file (level "0000", forecast hour 0,
  // scale 1), added as add_grid adds them.
  std::int32_t add_constant(std::string_view name, std::span<float> values, std::int32_t ni,
                            std::int32_t nj) override;
  std::int32_t add_constant(std::string_view name, const PackedGrid& packed) override;
  std::int32_t add_constant(std::string_view name, const GridSegments& segments, std::int32_t ni,
                            std::int32_t nj) override;
  PackingStep packing_step() const override { return file_.form.packing_step; }
  std::int32_t record_length() const override { return file_.recl; }
  std::int32_t next_slot() const override { return file_.nrec; }

  // ADDINV with the file's own tag and grid description, then closes the
  // file. The retry letter and names are cleared; tag() and grid() stay
  // those of the finished file until another is opened. When the index
  // cannot be written, a file made by this run is removed before the
  // failure goes on.
  void finish();

  // The grids of forecast hours -6 to `last_hour` in the file, hour by hour,
  // leaving out blank and NUL names and the file tag's own entries.
  std::vector<HourGrids> grids_by_hour(int last_hour) const;

  // A path in the field of the log's output-file lines.
  std::string log_path(const std::string& path) const;

  const std::string& name() const { return name_; }  // blank when no file is open
  const std::string& path() const { return path_; }
  const GridDate& date() const { return date_; }
  std::int32_t slot_limit() const { return form_.slot_limit; }

 private:
  // Whether the file just found lacks the form's last constant grid.
  bool lacks_constant_grids() const;
  // Creates a new file before its first grid.
  void create_if_new();
  // `add` (one grid added to the open file), creating a new file first; a
  // failure of a new file's first grid removes the file.
  template <class Add>
  AddedGrid add_created(Add&& add);
  // Closes and removes the file this run made, with the line "OUTPUT FILE
  // REMOVED: " and its path on the console and in the log.
  void remove_made_file();

  KeeperForm form_;
  RecordSink& con_;
  RecordSink& log_;
  Io io_;
  GridInventory inventory_;
  OpenGridFile file_;
  std::string name_;        // the open file's name, its retry letter included
  std::string plain_name_;  // that name without the letter
  std::string path_;
  int retry_ = 0;           // retry letter, 0 to 25
  bool made_ = false;       // the open file was created by this run
  GridDate date_;           // the date the file was opened with
};

}  // namespace ingest
