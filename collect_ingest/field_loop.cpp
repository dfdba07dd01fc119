// The field loop over the groups of GRIBDATA.INV: each group is one field in
// up to eight octants. A field that no selected octant holds is passed over;
// otherwise every selected octant must be there; each is read from its
// file at its recorded offset, decoded in full, checked to be the recorded
// field, matched against the tables and placed into the composite, which is
// written when the last selected octant is placed. A refusal of any octant
// abandons the group.

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "console/stop.hpp"
#include "convert/cnv21.hpp"
#include "field_title.hpp"
#include "naming/field_naming.hpp"
#include "grib1/w3fi63.hpp"
#include "platform/byte_order.hpp"
#include "platform/direct_file.hpp"
#include "platform/folder_listing.hpp"
#include "platform/io_status.hpp"
#include "platform/paths.hpp"
#include "program.hpp"

namespace ingest {

namespace {

constexpr std::int32_t kShortMessage = 1000;
constexpr int kFirstOctantGrid = 37;

// Points of a decoded field: the row lengths' sum for a thinned grid.
std::int64_t decoded_points(const DecodedField& f) {
  if (f.kgds(2) == 65535 || f.kgds(3) == 65535) return f.kgds(21);
  return static_cast<std::int64_t>(f.kgds(2)) * f.kgds(3);
}

// The bytes of an input file one message needs, read at their offset
// rather than the whole file, so that a file of many messages is read once
// over the whole field loop. A byte outside the file reads 0.
class FileSlice {
 public:
  FileSlice(const DirectFile& file, std::int64_t size) : file_(file), size_(size) {}

  // Holds bytes from..to-1 (0-based) of the file, as far as the file goes;
  // bytes already held stay.
  void read(std::int64_t from, std::int64_t to) {
    from = std::max<std::int64_t>(from, 0);
    to = std::min(to, size_);
    if (from >= first_ && to <= first_ + static_cast<std::int64_t>(bytes_.size())) return;
    first_ = from;
    bytes_.assign(static_cast<std::size_t>(std::max<std::int64_t>(to - from, 0)), 0);
    if (!bytes_.empty()) (void)file_.read_at(from, bytes_);
  }
  std::uint32_t byte(std::int64_t at) const {
    const std::int64_t i = at - first_;
    return i >= 0 && i < static_cast<std::int64_t>(bytes_.size()) ? bytes_[static_cast<std::size_t>(i)] : 0u;
  }
  // Bytes from..from+count-1, which the slice holds.
  std::span<const std::uint8_t> bytes(std::int64_t from, std::size_t count) const {
    return std::span<const std::uint8_t>(bytes_).subspan(static_cast<std::size_t>(from - first_), count);
  }
  std::int64_t size() const { return size_; }

 private:
  const DirectFile& file_;
  std::int64_t size_;
  std::int64_t first_ = 0;
  std::vector<std::uint8_t> bytes_;
};

// Octet n (1-based) of a message that starts at byte p (1-based) of `file`;
// 0 beyond the file.
std::uint32_t octet(const FileSlice& file, std::int64_t p, int n) { return file.byte(p - 1 + n - 1); }

std::uint64_t octets(const FileSlice& file, std::int64_t p, int first, int count) {
  std::uint64_t v = 0;
  for (int k = 0; k < count; ++k) v = v << 8 | octet(file, p, first + k);
  return v;
}

std::int32_t reduce_longitude(std::int32_t v) { return v > 180000 ? v - 360000 : v; }

// The decoded field is what its inventory record says: centre, model,
// parameter, level, run date and times in hours, and for an ensemble record
// its type, member and product.
bool is_recorded_field(const DecodedField& f, const InventoryRecord& r) {
  const std::optional<FieldHours> hours = field_hours(f);
  const bool same = f.kpds(1) == r.centre() && f.kpds(2) == r.process() && f.kpds(5) == r.parameter() &&
                    f.kpds(6) == r.level_type() && f.kpds(7) == r.level() && f.kpds(8) == r.year_of_century() &&
                    f.kpds(9) == r.month() && f.kpds(10) == r.day() && f.kpds(11) == r.hour() && hours &&
                    hours->p1 == r.forecast_hour() && hours->p2 == r.p2();
  if (!same) return false;
  if (r.kens(1) != 1) return true;
  for (int i = 1; i <= 4; ++i)
    if (f.kens(i) != r.kens(i)) return false;
  return true;
}

}  // namespace

InventoryRecord CollectProgram::read_sorted(std::int64_t n) {
  // The loop looks at each record of the current group several times; the
  // group's records are read once.
  const std::int64_t i = n - igroup_;
  const bool in_group = i >= 0 && i < static_cast<std::int64_t>(group_records_.size());
  if (group_first_ != igroup_) {
    for (auto& r : group_records_) r.reset();
    group_first_ = igroup_;
  }
  if (in_group && group_records_[static_cast<std::size_t>(i)]) return *group_records_[static_cast<std::size_t>(i)];
  InventoryRecord r;
  if (sorted_.read(n, r) != ios::kOk) end_run();
  if (in_group) group_records_[static_cast<std::size_t>(i)] = r;
  return r;
}

std::optional<FieldDate> CollectProgram::reference_run() const {
  std::array<bool, 8> selected{};
  for (const OctantPlacement& o : selection_.octants) selected[static_cast<std::size_t>(o.letter - 'I')] = true;
  std::optional<FieldDate> newest;
  InventoryRecord r;
  // Record n stands in slot (n - 1) mod 8 of its group.
  for (std::int64_t n = 1; sorted_.read(n, r) == ios::kOk; ++n) {
    const RecordKind kind = record_kind(r);
    if (kind == RecordKind::End) break;
    if (kind != RecordKind::Field || !selected[static_cast<std::size_t>((n - 1) % 8)]) continue;
    const FieldDate run = run_date(r.year_of_century(), r.month(), r.day(), r.hour());
    if (run.nameable() && (!newest || earlier_run(*newest, run))) newest = run;
  }
  return newest;
}

void CollectProgram::field_loop() {
  const LogFlushAtExit flushed{log_};
  // The newest run wherever its groups stand in the sorted inventory, so a
  // stale file of an older run never becomes the reference of the current one.
  run_date_ = reference_run();
  igroup_ = 1;
  for (;; igroup_ += 8) {
    stop_at_signal();
    // The group's first record that holds a path; none: the next group.
    std::int64_t first = 0;
    InventoryRecord record;
    for (std::int64_t r = igroup_; r < igroup_ + 8; ++r) {
      record = read_sorted(r);
      const RecordKind kind = record_kind(record);
      if (kind == RecordKind::End) end_run();
      if (kind == RecordKind::Field) {
        first = r;
        break;
      }
    }
    if (first == 0) continue;
    // A field that no selected octant holds is not one of this selection's.
    bool selected_any = false;
    for (const OctantPlacement& o : selection_.octants)
      if (record_kind(read_sorted(igroup_ + (o.letter - 'I'))) == RecordKind::Field) selected_any = true;
    if (!selected_any) continue;

    log_.write(FreeLine());
    both(" *** PROCESSING GRIDDATA.INV REC" + fmt_int(first, 6) + " - ");
    both(FreeLine().text(record.path));

    bool all_present = true;
    for (const OctantPlacement& o : selection_.octants) {
      const InventoryRecord slot = read_sorted(igroup_ + (o.letter - 'I'));
      const RecordKind kind = record_kind(slot);
      if (kind == RecordKind::End) end_run();
      if (kind != RecordKind::Field) {
        both("     *** OCTET MISSING - FIELD NOT PROCESSED");
        ++error_total_;
        all_present = false;
        break;
      }
    }
    if (!all_present) continue;
    log_.write(FreeLine("     ALL OCTETS PRESENT"));
    process_group();
  }
}

void CollectProgram::process_group() {
  // No point of the composite keeps a value of an earlier grid.
  composite_->fill(0.0f);
  placed_ = 0;
  name_built_ = false;
  for (const OctantPlacement& o : selection_.octants)
    if (!handle_octant(o)) return;
  if (placed_ > 0 && placed_ == selection_.noct) write_composite();
}

bool CollectProgram::read_error() {
  ++error_total_;
  both(FreeLine("   *** ERROR READING GRIB MESSAGE - FIELD SKIPPED"));
  return false;
}

bool CollectProgram::handle_octant(const OctantPlacement& octant) {
  const std::int32_t slot = octant.letter - 'I' + 1;
  const InventoryRecord record = read_sorted(igroup_ + slot - 1);
  if (!decode_octant(record, slot)) return false;
  const std::optional<MatchedField> matched = match_octant();
  if (!matched) return false;
  matched_ = *matched;
  if (!name_built_) {
    if (field_.kens(1) == 1) ens_label_ = labeler_.label(field_.kens_array(), record.file_name());
    name_output_file();
    name_built_ = true;
  }
  if (!check_and_place(octant)) return false;
  log_.write("        GRIB DATA IN - " + file_name20_ + " - PROCESSED ");
  return true;
}

bool CollectProgram::decode_octant(const InventoryRecord& record, std::int32_t slot) {
  const std::int32_t istrec = record.message_number();
  const std::int32_t istbyt = record.byte_offset();
  const std::int32_t ilngth = record.length() + 3;
  const std::int32_t start = istrec > 1 ? std::max(1, istbyt - 50) : istbyt;
  log_.write(FreeLine());
  log_.write(" OCTET LOOP" + fmt_int(igroup_, 6) + fmt_int(slot, 6) + " " + record.path);
  log_.write(FreeLine(" ISTREC,ISTBYT,ILNGTH=").i32(istrec).i32(start).i32(ilngth));

  const std::string path(record.trimmed_path());
  const std::string name = record.file_name();
  file_name20_ = name.substr(0, 20);
  // A file kept open since an earlier message of it is the file its path
  // names (it has not been removed); any other is looked for by its path.
  std::int64_t size = 0;
  const DirectFile* input = octant_files_.find(path, size);
  DirectFile unkept;
  if (input == nullptr) {
    const std::filesystem::path host = host_path(path);
    FolderEntry entry;
    const bool listed = entry_of(host, entry);
    if (!listed) con_.write(FreeLine("Invalid file or path name"));
    log_.write("     " + record.path.substr(0, 60));
    DirectFile opened;
    if (opened.open_host(host, 1, OpenMode::MustExist, true) != ios::kOk) {
      ++missing_files_;
      log_.write("     *** GRIB DATA NOT PROCESSED - MISSING: " + file_name20_);
      return false;
    }
    size = opened.size_bytes();
    if (listed) {
      input = &octant_files_.keep(path, std::move(opened));
    } else {
      unkept = std::move(opened);
      input = &unkept;
    }
  } else {
    log_.write("     " + record.path.substr(0, 60));
  }
  log_.write("     NEW GRIB DATA FILE OPENED: " + name.substr(0, 30));
  FileSlice file(*input, size);

  // The message is the one recorded at its offset: a "GRIB" met before it
  // belongs to another message, and none is looked for past it. Its first
  // octets are read first, then the whole message once its length is known.
  // The first read takes the whole of an octant's message of usual size.
  constexpr std::int64_t kHead = 16;
  constexpr std::int64_t kFirstRead = 8192;
  std::int64_t length = 0;
  int edition = 0;
  const std::int64_t p = istbyt;
  if (p >= 1) file.read(p - 1, p - 1 + kFirstRead);
  const bool grib_at = start <= p && p >= 1 && p + 3 <= size && octet(file, p, 1) == 'G' && octet(file, p, 2) == 'R' &&
                       octet(file, p, 3) == 'I' && octet(file, p, 4) == 'B';
  if (grib_at) {
    edition = p + 7 <= size ? static_cast<int>(octet(file, p, 8)) : 1;
    if (edition == 0) {
      both(FreeLine("GRIB INGESTOR DOES NOT SUPPORT GRIB EDITION 0"));
    } else {
      log_.write(FreeLine());
      if (edition == 2) {
        const std::uint64_t total = octets(file, p, 9, 8);
        length = total < (1ull << 31) ? static_cast<std::int64_t>(total) : -1;
        log_.write(FreeLine("===== BEGIN NEW GRIB EDITION 2 RECORD ====="));
      } else {
        edition = 1;
        length = static_cast<std::int64_t>(octets(file, p, 5, 3));
        log_.write(FreeLine("===== BEGIN NEW GRIB EDITION 1 RECORD ====="));
      }
    }
  }
  std::span<const std::uint8_t> msg;
  if (edition != 0) {
    ++messages_found_;
    label_counter_ += 2;
    log_.write(FreeLine("REC#,SIZE = ").i32(messages_found_).i32(length));
    field_.kpds_array().fill(0);
    const std::int64_t end = p - 1 + std::max<std::int64_t>(length, 0);
    file.read(std::min(p - 1, end - 4), std::max(p - 1 + kHead, end));
    std::uint32_t last4 = 0;
    for (int k = 0; k < 4; ++k) {
      const std::int64_t at = end - 4 + k;
      last4 = last4 << 8 | file.byte(at);
    }
    if (last4 != 0x37373737u) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "%8X", last4);
      log_.write("     *** LAST 4 CHRS OF" + fmt_int(length, 5) + ", BYTE GRIB MESSAGE=" + hex);
    }
    msg = file.bytes(p - 1, static_cast<std::size_t>(std::clamp<std::int64_t>(length, 0, size - (p - 1))));
  } else {
    label_counter_ += 1;
    length = 0;
  }
  if (length < kShortMessage) {
    both(FreeLine(" **** GRIB MESSAGE NOT PROCESSED  <1000 BYTES"));
    return read_error();
  }
  // Anything but the message the inventory recorded is not this field.
  if (length != record.length()) return read_error();

  if (edition == 2) {
    bool onefld = record.onefld();
    std::int32_t ifld = record.fields_before();
    field_.clear_ensemble();  // non-ensemble templates leave them alone
    const Cnv21Result r = CNV21(msg, field_, onefld, ifld, false, LatLonRows::as_coded, io_);
    onefld_ = onefld;
    if (r.iret != Cnv21Status::kField || ifld != record.fields_before() + 1) return read_error();
  } else {
    const Kret kret = W3FI63(msg, field_, io_, false);
    if (kret != Kret::Ok) {
      const FreeLine line = FreeLine(" ****ERROR IN GRIB 1 PROCESSING").i32(kret_value(kret)).i32(kret_value(kret));
      log_.write(line);
      con_.write(line);
      return read_error();
    }
    std::string title;
    const TitleStatus status = W3FP11(msg.first(std::min<std::size_t>(8, msg.size())),
                                      msg.subspan(std::min<std::size_t>(8, msg.size())), title, log_);
    for (const std::string& line :
         title_log_lines(status, record_label(label_counter_), msg.subspan(std::min<std::size_t>(8, msg.size())),
                         title, static_cast<std::int32_t>(length)))
      log_.write(line);
  }
  // The octant must be the one of its slot, with the thinned octant's points,
  // and the field the one the inventory recorded.
  if (field_.kpds(3) != kFirstOctantGrid + slot - 1 || decoded_points(field_) != kThinnedPoints) return read_error();
  if (!is_recorded_field(field_, record)) {
    FreeLine line(" ****ERROR FIELD IS NOT THE ONE RECORDED IN THE INVENTORY - KPDS(1,2,5-11,14,15) =");
    for (int w : {1, 2, 5, 6, 7, 8, 9, 10, 11, 14, 15}) line.i32(field_.kpds(w));
    log_.write(line);
    return read_error();
  }
  return true;
}

std::optional<MatchedField> CollectProgram::match_octant() {
  DecodedField& f = field_;
  MatchedField m;
  f.kgds(5) = reduce_longitude(f.kgds(5));
  f.kgds(8) = reduce_longitude(f.kgds(8));
  if (f.kpds(23) == 2) {
    log_.write(FreeLine("KPDS(23) = ").i32(f.kpds(23)));
    FreeLine kens("KENS   =   ");
    for (int i = 1; i <= 5; ++i) kens.i32(f.kens(i));
    log_.write(kens);
  }
  const LevelOctets octets = level_octets(f);
  const char letter = static_cast<char>('I' + f.kpds(3) - kFirstOctantGrid);
  keep_octant_grid_words(kept_words_, letter, std::span<const std::int32_t, 100>(f.kgds_array()));

  // Date.
  m.date = field_date(f);
  // A date that no file name can hold is refused before it becomes the run's.
  if (!m.date.nameable()) {
    both(FreeLine(" ****ERROR INVALID DATE YR/MO/DY/HR =").i32(f.kpds(8)).i32(m.date.month).i32(m.date.day).i32(m.date.hour));
    ++error_total_;
    return std::nullopt;
  }
  if (!run_date_) run_date_ = m.date;
  const FieldDate& d = m.date;
  if (d.hour != run_date_->hour || d.day != run_date_->day || d.year != run_date_->year || d.month != run_date_->month) {
    log_.write("     NOT PROCESSED/DATE MISMATCH - YR/MO/DA/HR=" + fmt_int(m.date.year, 4) + fmt_int(m.date.month, 4) +
               fmt_int(m.date.day, 4) + fmt_int(m.date.hour, 4));
    ++error_total_;
    return std::nullopt;
  }

  // Level.
  // A level table that cannot be read is named on the console and in the log.
  TeeSink both_sinks(con_, log_);
  m.level_name = levels_.grblvl(f.kpds(6), f.kpds(7), octets.o11, octets.o12, both_sinks, msgs_);
  if (m.level_name == "????") {
    ++error_total_;
    level_table_unreadable();
  }
  if (m.level_name == "####") {
    con_.write(FreeLine("     UNKNOWN GRID LEVEL ").i32(f.kpds(6)));
    log_.write(FreeLine("     *ERROR* UNKNOWN GRID LEVEL ").i32(f.kpds(6)));
    ++error_total_;
  }
  both("     YR/MO/DY/HR/FHR/LVL=" + fmt_int(m.date.year, 4) + "/" + fmt_int(m.date.month, 4) + "/" + fmt_int(m.date.day, 4) + "/" +
       fmt_int(m.date.hour, 4) + "/" + fmt_int(m.date.fhour, 4) + "/" + m.level_name + " - PARAM=" + fmt_int(f.kpds(5), 4));

  // Parameter.
  m.param_name = "####";
  const ParameterTableEntry* entry = parameters_.find(f.kpds(5));
  if (entry == nullptr) {
    ++error_total_;
    log_.write(FreeLine("     *ERROR* UNKNOWN GRID PARAMETER # ").i32(f.kpds(5)));
    return std::nullopt;
  }
  m.param_name = pad_right(entry->name, 4);
  m.scale_exponent = entry->scale_exponent;
  if (entry->level_override != "    ") m.level_name = pad_right(entry->level_override, 4);
  both("     INFILE=" + file_name20_ + "=> " + m.param_name + " " + m.level_name + fmt_int(m.date.year, 5) + fmt_int(m.date.month, 5) +
       fmt_int(m.date.day, 5) + fmt_int(m.date.hour, 5) + fmt_int(m.date.fhour, 4));

  // Model.
  const ModelTableEntry* model = models_.find_any(f.kpds(2));
  if (model == nullptr) {
    ++error_total_;
    log_.write(FreeLine("     *ERROR* UNKNOWN MODEL TYPE #").i32(f.kpds(2)));
    return std::nullopt;
  }
  m.model_code = pad_right(model->code, 3);
  file_tag_ = m.model_code + selection_.tag_character();
  return m;
}

void CollectProgram::level_table_unreadable() { end_run(exit_status::kFatalStop); }

}  // namespace ingest
