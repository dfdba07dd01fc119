#include "tables/output_directory.hpp"

#include "console/format.hpp"
#include "platform/io_status.hpp"
#include "platform/paths.hpp"
#include "platform/text_file.hpp"
#include "tables/file_table.hpp"

namespace ingest {

namespace {

constexpr std::string_view kModeFile = "NMBMODE.DAT";
constexpr std::string_view kDefaultDirectory = "GRIDDATA\\";
constexpr std::string_view kFormatError = " ERROR:  INCORRECT FORMAT - ENTRY 2 OF NMBMODE.DAT - DEFAULT USED";

// Entry 2 of the mode file cut or padded to `chars`; false when the file, the
// entry or the line cannot be reached.
bool read_entry2(std::size_t chars, MessageServices& msgs, std::string& line) {
  TextReader mode;
  if (mode.open(std::string("USER\\") + std::string(kModeFile)) != ios::kOk) return false;
  if (POSFIL(pad_right(kModeFile, 80), mode, 2, msgs) != PosfilStatus::Positioned) return false;
  std::string record;
  if (mode.read(record) != ios::kOk) return false;
  line = pad_right(record, chars);
  return true;
}

}  // namespace

OutputDirectory take_output_directory(const OutputDirectoryRule& rule, MessageServices& msgs, Io io) {
  std::string line;
  bool read = read_entry2(rule.line_chars, msgs, line);
  std::string taken;
  bool format_error = !read;
  if (read && line.find_first_not_of(' ') != std::string::npos) {
    size_t q1 = line.find('\'');
    size_t q2 = q1 == std::string::npos ? q1 : line.find('\'', q1 + 1);
    size_t q3 = q2 == std::string::npos ? q2 : line.find('\'', q2 + 1);
    size_t q4 = q3 == std::string::npos ? q3 : line.find('\'', q3 + 1);
    if (q2 == std::string::npos || (q3 != std::string::npos && q4 == std::string::npos)) format_error = true;
    else if (q3 == std::string::npos) taken = line.substr(q1 + 1, q2 - q1 - 1);
    else taken = line.substr(q3 + 1, q4 - q3 - 1);
  }
  if (format_error) {
    io.con.write(kFormatError);
    io.log.write(kFormatError);
  }

  OutputDirectory dir;
  dir.field = pad_right(taken, rule.field_width);
  dir.text = std::string(trim_right(dir.field));
  if (dir.text.size() < 2) {
    dir.text = std::string(kDefaultDirectory);
    dir.field = pad_right(dir.text, rule.field_width);
  } else if (dir.text.back() != '\\') {
    dir.text += '\\';
    if (dir.text.size() <= rule.field_width) dir.field[dir.text.size() - 1] = '\\';
  }

  const std::string dir_line = " OUTPUT DATA DIRECTORY:  " + dir.field;
  io.log.write(dir_line);
  if (dir.text.size() > rule.max_length) {
    dir.too_long = true;
    const std::string limit =
        " ERROR:  DIRECTORY NAME TOO LONG  MAX=" + fmt_int(static_cast<long long>(rule.max_length), 3);
    io.con.write(dir_line);
    io.con.write(limit);
    io.log.write(limit);
  }
  return dir;
}

}  // namespace ingest
