#include "inventory_pass.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/format.hpp"
#include "console/stop.hpp"
#include "convert/cnv21.hpp"
#include "grib1/decoded_field.hpp"
#include "grib1/w3fi63.hpp"
#include "inventory_record.hpp"
#include "naming/field_naming.hpp"
#include "octant_selection.hpp"
#include "platform/byte_order.hpp"
#include "platform/direct_file.hpp"
#include "platform/folder_listing.hpp"
#include "platform/windowed_file.hpp"
#include "platform/io_status.hpp"
#include "platform/paths.hpp"
#include "platform/text_file.hpp"
#include "tables/config_tables.hpp"
#include "wafs_listing.hpp"

namespace ingest {

namespace {

constexpr std::size_t kModelLimit = 50;
constexpr std::int32_t kShortMessage = 1000;
constexpr int kWorkUnit = 81;
constexpr int kModelRunUnit = 88;

// The ten words that tell one model run from another.
using RunKey = std::array<std::int32_t, 10>;

RunKey run_key(const DecodedField& f) {
  return {f.kpds(2), f.kpds(8), f.kpds(9), f.kpds(10), f.kpds(11), f.kpds(41), f.kpds(42), f.kpds(43),
          f.kpds(44), f.kpds(45)};
}

// The ModelRunLine with the first `words` key words.
std::string model_run_line(std::size_t run, std::string_view code, const DecodedField& f, int year, int words) {
  const int month = f.kpds(9);
  std::string s = fmt_int(static_cast<long long>(run), 3) + " - " + pad_right(code, 3) + " (" +
                  fmt_zero(f.kpds(2), 3) + ") from " + fmt_zero(f.kpds(11), 2) + " UTC " + fmt_zero(f.kpds(10), 2) +
                  " " + std::string(month_name(month)) + " " + fmt_int(year, 4) + "   ";
  const RunKey key = run_key(f);
  for (int i = 0; i < words; ++i) s += fmt_int(key[static_cast<std::size_t>(i)], 4);
  return s;
}

// One pass over the listed files; the state of the pass lives here.
class InventoryPass {
 public:
  InventoryPass(bool& onefld, bool hdronly, Io io, MessageServices& msgs, std::size_t window)
      : onefld_(onefld), hdronly_(hdronly), io_(io), msgs_(msgs), field_(kThinnedPointsMax), file_(window) {}

  InventoryPassOutcome run();

 private:
  // Room for one octant field: the header-only decoding never touches the
  // point arrays, so they are kept small.
  static constexpr std::size_t kThinnedPointsMax = 3447;

  void both(const std::string& line) {
    io_.con.write(line);
    io_.log.write(line);
  }
  void work_file_not_opened(std::string_view name) {
    both(FreeLine(" **** WORK FILE NOT OPENED:").text(" " + std::string(name)));
    ++out_.work_file_failures;
  }
  // A work file that loses a write would hand the sort an inventory with a
  // hole (a field missing from its composite) or leave a wrong run list:
  // the run ends as on any failed write.
  [[noreturn]] static void work_file_not_written(int unit, std::string_view name) {
    throw FatalIoError{unit, std::string(name), "write error"};
  }
  void read_list();
  void read_file(const std::string& path80);
  void search();
  // One message at byte p (1-based) of edition `edition` and length L.
  void message(std::int64_t p, int edition, std::int64_t length, int pds_mark);
  // The checks and the record of one decoded field; false when the field is
  // refused (the rest of its message is not looked at).
  bool field_record(int edition, std::int64_t p, std::int64_t length);
  void model_run(std::string_view code);

  bool& onefld_;
  bool hdronly_;
  Io io_;
  MessageServices& msgs_;
  InventoryPassOutcome out_;

  ModelTable models_;
  InventoryFile work_;
  TextWriter run_check_;
  bool run_check_failed_ = false;
  std::vector<RunKey> runs_;
  DecodedField field_;
  std::int32_t ifld_ = 0;

  std::string path_;          // the list line being read, 80 characters
  WindowedFile file_;         // the file being searched, through its window; its room serves the next
  std::int32_t found_in_run_ = 0;
  std::int32_t found_in_file_ = 0;
};

InventoryPassOutcome InventoryPass::run() {
  both(FreeLine("PREPROCESSING WAFS GRIB FILES"));
  msgs_.twait(-1);

  if (work_.open(kWorkInventory) != ios::kOk) work_file_not_opened(kWorkInventory);
  {
    DirectFile never_written;  // created when absent, its content kept
    if (never_written.open(kInventoryOutFile, 1, OpenMode::OpenOrCreate) != ios::kOk)
      work_file_not_opened(kInventoryOutFile);
  }
  {
    // The model-run file exists from the start; the first run met replaces
    // its content.
    DirectFile run_check;
    if (run_check.open(kModelRunCheckFile, 1, OpenMode::OpenOrCreate) != ios::kOk) {
      run_check_failed_ = true;
      work_file_not_opened(kModelRunCheckFile);
    }
  }
  if (work_.is_open() && work_.blanki(0) != ios::kOk) work_file_not_written(kWorkUnit, kWorkInventory);

  switch (read_model_table("GRIB\\GRIBMODL.DAT", kModelLimit, MalformedLine::EndsTable, models_)) {
    case TableLoad::NotOpened:
      both(FreeLine(" ****ERROR READING MODEL INFO FROM  GRIBMODL.DAT"));
      throw ProgramStop{std::nullopt, exit_status::kFatalStop};
    case TableLoad::Loaded:
    case TableLoad::Full:
      break;
  }

  GETWAFSFILENAMES(io_.con);
  read_list();

  if (work_.is_open()) {
    if (work_.blanki(out_.nrec) != ios::kOk) work_file_not_written(kWorkUnit, kWorkInventory);
    work_.close();
  }
  run_check_.close();
  const FreeLine total = FreeLine(" **** TOTAL INGEST ERRORS =").i32(out_.errors);
  io_.log.write(total);
  if (out_.errors != 0) {
    io_.con.write(total);
    io_.con.write(FreeLine(" ----- ADDITIONAL ERROR MESSAGES IN GRIBINV.OUT"));
  }
  both(FreeLine("GRIB COUNT = ").i32(out_.nrec));
  for (const char* line : {"", " GRIB COLLECTION COMPLETED", ""}) io_.con.write(FreeLine(line));
  for (const char* line : {"", " GRIB COLLECTION COMPLETED", ""}) io_.log.write(FreeLine(line));
  msgs_.twait(-1);
  return out_;
}

void InventoryPass::read_list() {
  TextReader list;
  if (list.open(kWafsFileList) != ios::kOk) {
    work_file_not_opened(kWafsFileList);
    return;
  }
  std::string line;
  while (list.read(line) == ios::kOk) read_file(pad_right(line, InventoryRecord::kPathChars));
}

void InventoryPass::read_file(const std::string& path80) {
  path_ = path80;
  const std::string display = path_.substr(29, 30);
  io_.log.write(FreeLine("FILEIN =").text(path_));
  io_.log.write(FreeLine("INFILE = ").text(display));
  io_.log.write(FreeLine("DIR = ").text(path_.substr(0, 29)));
  io_.log.write(FreeLine("FILEIN = ").text(path_));

  // The file's own entry gives its size and name.
  const std::string trimmed(trim_right(path_));
  FolderEntry entry;
  std::int64_t size = -1;
  std::string name;
  if (entry_of(host_path(trimmed), entry)) {
    size = entry.size;
    name = entry.name;
  } else {
    io_.con.write(FreeLine("Invalid file or path name"));
  }
  both(" " + pad_right(name, 28) + fmt_int(size, 9) + " BYTES");

  // `searched`: the file was read and searched (an empty or unreadable file
  // is not, and says nothing of messages).
  auto completed = [&](bool searched) {
    if (searched && found_in_run_ == 0) io_.log.write(FreeLine(" GRIB NOT FOUND "));
    if (found_in_file_ > 0 && found_in_file_ % 100 != 1)
      io_.con.write(FreeLine("   PRE-PROCESSING GRIB DATA FIELD #").i32(found_in_file_));
    const std::string line = std::string(7, ' ') + display + " --- PRE-PROCESSING COMPLETED ";
    io_.con.write(line);
    io_.con.write(FreeLine());
    io_.log.write(line);
  };

  found_in_file_ = 0;
  if (size <= 0) {
    both(FreeLine("FILE IS EMPTY = ").text(pad_right(name, 255)));
    completed(false);
    return;
  }
  const int status = file_.open(host_path(trimmed));
  if (status != ios::kOk) {
    const std::string line = " " + display + " ****ERROR GRIB DATA FILE NOT FOUND";
    io_.con.write(line);
    io_.con.write(FreeLine());
    io_.log.write(line);
    return;
  }
  both(" " + display + " --- NEW GRIB DATA FILE OPENED");
  search();
  file_.close();
  completed(true);
}

void InventoryPass::search() {
  // Octets 1 to 16 of a message hold its length and edition.
  constexpr std::int64_t kLeadOctets = 16;
  for (std::int64_t at = 0;;) {
    stop_at_signal();
    onefld_ = false;
    const std::optional<std::int64_t> found = file_.find("GRIB", at);
    if (!found) break;
    const std::int64_t p = *found + 1;
    at = *found + 1;  // the search goes on one byte after every start, inside messages too
    // The file from byte p on, as far as the octets read here go.
    const std::span<const std::uint8_t> lead = file_.bytes(*found, kLeadOctets);
    const std::uint32_t edition = p + 7 <= file_.size() ? octet(lead, 8) : 1u;
    if (edition == 0) {
      both(FreeLine("GRIB INGESTOR DOES NOT SUPPORT GRIB EDITION 0"));
      continue;
    }
    std::int64_t length = 0;
    int pds_mark = 0;
    io_.log.write(FreeLine());
    if (edition == 2) {
      // The low half of the 64-bit total length; a length of 2**31 or more
      // does not fit the inventory's word and counts as a short message.
      length = static_cast<std::int32_t>(static_cast<std::uint32_t>(octets(lead, 13, 4)));
      io_.log.write(FreeLine("===== BEGIN NEW GRIB EDITION 2 RECORD ====="));
    } else {
      length = static_cast<std::int64_t>(octets(lead, 5, 3));
      pds_mark = static_cast<int>(octet(lead, 11));
      io_.log.write(FreeLine("===== BEGIN NEW GRIB EDITION 1 RECORD ====="));
    }
    message(p, edition == 2 ? 2 : 1, length, pds_mark);
  }
}

void InventoryPass::message(std::int64_t p, int edition, std::int64_t length, int pds_mark) {
  ++found_in_run_;
  ++found_in_file_;
  io_.log.write(FreeLine("REC#,SIZE = ").i32(found_in_run_).i32(length));
  if (found_in_file_ % 100 == 1) io_.con.write(FreeLine("   PRE-PROCESSING GRIB DATA FIELD #").i32(found_in_file_));
  io_.log.write(FreeLine("GRIB MESSAGE # ").i32(found_in_file_));
  if (length < kShortMessage) {
    both(FreeLine(" **** GRIB MESSAGE NOT PROCESSED  <1000 BYTES"));
    ++out_.errors;
    return;
  }
  io_.log.write(FreeLine(" IGRBST,IPTR,NBYTES=").i32(found_in_file_).i32(p).i32(length));
  // Bytes p .. p+L-1: the closing octets are looked at first, so that a
  // "GRIB" met by chance costs no read of the length it claims.
  const std::int64_t end = p - 1 + length;
  std::span<const std::uint8_t> msg;
  if (end <= file_.size()) {
    const std::span<const std::uint8_t> last = file_.peek(end - 4, 4);
    if (last.size() == 4 && std::memcmp(last.data(), "7777", 4) == 0) msg = file_.bytes(p - 1, length);
  }
  // A read that fails on the way ends the file before the message's end.
  if (static_cast<std::int64_t>(msg.size()) != length) {
    both(FreeLine(" ****ERROR - LAST MESSAGE CHARACTERS NOT  7777"));
    ++out_.errors;
    return;
  }
  std::fill_n(field_.kpds_array().begin(), 60, 0);

  if (edition == 1) {
    io_.log.write(FreeLine("IPDSL = ").i32(pds_mark));
    (void)W3FI63(msg, field_, io_, hdronly_);  // the checks below look at what the headers gave
    (void)field_record(edition, p, length);
    return;
  }
  do {
    field_.clear_ensemble();  // non-ensemble templates leave them alone
    if (CNV21(msg, field_, onefld_, ifld_, hdronly_, LatLonRows::as_coded, io_).iret != Cnv21Status::kField) return;
    if (!field_record(edition, p, length)) return;
  } while (onefld_);
}

bool InventoryPass::field_record(int edition, std::int64_t p, std::int64_t length) {
  DecodedField& f = field_;
  bool ensemble = f.kpds(23) == 2;
  for (int i = 1; i <= 5; ++i) ensemble = ensemble || f.kens(i) != 0;
  if (ensemble) {
    FreeLine kens("KENS = ");
    for (int i = 1; i <= 5; ++i) kens.i32(f.kens(i));
    io_.log.write(kens);
  }
  std::string kpds = " KPDS=";
  constexpr int kWidths[19] = {3, 3, 4, 4, 4, 4, 6, 4, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4};
  for (int i = 1; i <= 19; ++i) kpds += fmt_int(f.kpds(i), kWidths[i - 1]);
  io_.log.write(kpds);

  io_.log.write(FreeLine("IOCTET = ").i32(f.kpds(3)));
  if (f.kpds(3) < kFirstOctantGrid || f.kpds(3) > kLastOctantGrid) {
    both(FreeLine(" **** GRIB DATA NOT ON  WAFS OCTETS - SKIPPED"));
    ++out_.errors;
    return false;
  }
  const ModelTableEntry* model = models_.find_any(f.kpds(2));
  if (model == nullptr) {
    io_.con.write(FreeLine(" **** UNKNOWN MODEL TYPE # ").i32(f.kpds(2)));
    ++out_.errors;
    io_.log.write(FreeLine(" **** ERROR  UNKNOWN MODEL TYPE # ").i32(f.kpds(2)));
    return false;
  }
  // The sort and the field loop take the times in hours.
  const std::optional<FieldHours> hours = field_hours(f);
  if (!hours) {
    io_.con.write(with_time_words(FreeLine(" **** FORECAST TIME NOT IN WHOLE HOURS - UNIT/P1/P2/TR ="), f));
    ++out_.errors;
    io_.log.write(with_time_words(FreeLine(" **** ERROR  FORECAST TIME NOT IN WHOLE HOURS - UNIT/P1/P2/TR ="), f));
    return false;
  }
  // A time past the 16-bit forecast hour of the file's index would be
  // stored at another hour.
  if (!hours->storable()) {
    io_.con.write(with_time_words(FreeLine(" **** FORECAST HOUR NOT STORABLE IN 16 BITS - UNIT/P1/P2/TR ="), f));
    ++out_.errors;
    io_.log.write(with_time_words(FreeLine(" **** ERROR  FORECAST HOUR NOT STORABLE IN 16 BITS - UNIT/P1/P2/TR ="), f));
    return false;
  }

  io_.log.write(FreeLine("CREATE OUTPUT FILE INFORMATION"));
  ++out_.nrec;
  FreeLine l80("80 : ");
  for (int i = 1; i <= 5; ++i) l80.i32(f.kens(i));
  io_.log.write(l80);
  io_.log.write(FreeLine("81 : ").i32(f.kpds(5)).i32(f.kpds(6)).i32(f.kpds(7)).i32(out_.nrec).i32(ifld_ - 1));

  const InventoryRecord record = make_inventory_record(path_, f, *hours, found_in_file_, static_cast<std::int32_t>(p),
                                                       static_cast<std::int32_t>(length), ifld_,
                                                       edition == 2 && onefld_);
  if (work_.is_open() && work_.write(out_.nrec, record) != ios::kOk) work_file_not_written(kWorkUnit, kWorkInventory);

  model_run(model->code);
  return true;
}

void InventoryPass::model_run(std::string_view code) {
  const DecodedField& f = field_;
  const RunKey key = run_key(f);
  if (std::find(runs_.begin(), runs_.end(), key) != runs_.end()) return;
  runs_.push_back(key);
  const int year = f.kpds(8) < 50 ? 2000 + f.kpds(8) : 1900 + f.kpds(8);
  io_.log.write(FreeLine("88 : ").text(model_run_line(runs_.size(), code, f, year, 5)));
  // The lines of this run replace the file's content; a run that writes none
  // leaves it as it was.
  if (!run_check_.is_open() && !run_check_failed_) {
    if (run_check_.open(kModelRunCheckFile) != ios::kOk) {
      run_check_failed_ = true;
      work_file_not_opened(kModelRunCheckFile);
    }
  }
  if (run_check_.is_open() && run_check_.write(model_run_line(runs_.size(), code, f, year, 10)) != ios::kOk)
    work_file_not_written(kModelRunUnit, kModelRunCheckFile);
}

}  // namespace

InventoryPassOutcome GRIBINV(bool& onefld, bool hdronly, Io io, MessageServices& msgs, std::size_t window) {
  InventoryPass pass(onefld, hdronly, io, msgs, window);
  return pass.run();
}

}  // namespace ingest
