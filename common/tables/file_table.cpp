#include "tables/file_table.hpp"

#include <string>
#include <vector>

#include "console/format.hpp"
#include "platform/io_status.hpp"
#include "tables/list_input.hpp"

namespace ingest {

namespace {

constexpr std::string_view kFileTable = "DATA\\FILTBL.DAT";

std::string key_of(std::string_view s) { return pad_right(s.substr(0, std::min<size_t>(6, s.size())), 6); }

// One list-directed integer read; the status of the read.
int read_integer(TextReader& in, long long& value) {
  std::vector<std::string> v;
  int st = read_list(in, 1, v);
  if (st != ios::kOk) return st;
  if (v.empty()) {
    value = 0;
    return ios::kOk;
  }
  return list_integer(v[0], value) ? ios::kOk : ios::kConversionError;
}

}  // namespace

PosfilStatus POSFIL(std::string_view fname, TextReader& data_file, int index, MessageServices& msgs) {
  const std::string wanted = key_of(fname);
  TextReader table;
  int st = table.open(kFileTable);
  auto table_error = [&](int status) {
    msgs.rderr("POSFIL", kFileTable, status);
    table.close();
    return PosfilStatus::NotPositioned;
  };
  if (st != ios::kOk) return table_error(st);

  long long line = 0;
  for (;;) {
    std::vector<std::string> header;
    st = read_list(table, 2, header);
    if (st != ios::kOk) return table_error(st);
    long long n = 0;
    if (!header.empty() && !list_integer(header[0], n)) return table_error(ios::kConversionError);
    std::string key = key_of(header.size() > 1 ? header[1] : std::string());
    if (key == wanted) {
      for (int i = 1; i < index; ++i) {
        if ((st = table.skip()) != ios::kOk) return table_error(st);
      }
      if ((st = read_integer(table, line)) != ios::kOk) return table_error(st);
      break;
    }
    if (key == "$$$$$$") {
      msgs.wtnmbmsg(246, fname.substr(0, std::min<size_t>(6, fname.size())), 0, 1);
      table.close();
      return PosfilStatus::NotPositioned;
    }
    for (long long i = 0; i < n; ++i) {
      if ((st = table.skip()) != ios::kOk) return table_error(st);
    }
  }
  table.close();

  const std::string name12 = pad_right(fname.substr(0, std::min<size_t>(12, fname.size())), 12);
  data_file.rewind();
  for (long long i = 1; i < line; ++i) {
    if ((st = data_file.skip()) != ios::kOk) {
      msgs.rderr("POSFIL", name12, st);
      return PosfilStatus::NotPositioned;
    }
  }
  return PosfilStatus::Positioned;
}

}  // namespace ingest
