#include "console/messages.hpp"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "console/format.hpp"
#include "console/stop.hpp"
#include "platform/io_status.hpp"
#include "platform/paths.hpp"

namespace ingest {

namespace {

int trimmed_length(std::string_view s) { return static_cast<int>(trim_right(s).size()); }

bool all_blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

// Copies `src` into `dst` from 1-based column `col`, cut at the end of dst.
void place(std::string& dst, int col, std::string_view src) {
  for (size_t i = 0; i < src.size(); ++i) {
    size_t at = static_cast<size_t>(col - 1) + i;
    if (at >= dst.size()) break;
    dst[at] = src[i];
  }
}

}  // namespace

void MessageServices::getmsg(int msgno, std::string& text) {
  if (msgno == kCloseCatalogue) {
    catalogue_.close();
    open_ = false;
    return;
  }
  int status = ios::kOk;
  if (!open_) {
    status = catalogue_.open("DATA\\MESSAGES.FTN", kRecordLength, OpenMode::MustExist, true);
    if (status == ios::kOk) open_ = true;
  }
  if (status == ios::kOk) {
    std::fill(text.begin(), text.end(), ' ');
    if (msgno < 1) {
      status = ios::kNoSuchRecord;
    } else {
      std::vector<std::uint8_t> rec(kRecordLength);
      status = catalogue_.read(msgno, rec);
      if (status == ios::kEndOfFile) status = ios::kNoSuchRecord;
      if (status == ios::kOk) {
        size_t n = std::min(text.size(), static_cast<size_t>(kRecordLength));
        for (size_t i = 0; i < n; ++i) text[i] = static_cast<char>(rec[i]);
        return;
      }
    }
  }
  con_.write(FreeLine(" - Press any key to continue"));
  std::string key(2, ' ');
  getchara(key);
  std::fill(text.begin(), text.end(), ' ');
}

void MessageServices::blnmbln(int line) {
  cunmbln(line);
  con_.write(std::string(79, ' '), false);
  cunmbln(line);
}

void MessageServices::wtnmbmsg(int msgno, std::string_view text, int line, int mode) {
  if (mode == 2 || mode == 4) {
    getmsg(mode == 2 ? 251 : 119, buffer_);
    getmsg(kCloseCatalogue, buffer_);
    prompt_ = buffer_.substr(0, 35);
    prompt_length_ = trimmed_length(prompt_);
  }
  int l;
  if (msgno > 0) {
    getmsg(msgno, buffer_);
    getmsg(kCloseCatalogue, buffer_);
    l = trimmed_length(buffer_);
  } else {
    buffer_.assign(kRecordLength, ' ');
    l = -2;
  }
  if (!all_blank(text)) {
    place(buffer_, l + 3, text);
    l = trimmed_length(buffer_);
  }
  l = std::max(l, 0);
  if (mode == 4 && prompt_length_ + l < kRecordLength) {
    place(buffer_, l + 1, prompt_);
    l = trimmed_length(buffer_);
  }
  blnmbln(line);
  con_.write(std::string_view(buffer_).substr(0, static_cast<size_t>(l)), false);
  std::string key(2, ' ');
  switch (mode) {
    case 1:
      twait(-3);
      blnmbln(line);
      break;
    case 2:
      blnmbln(line + 1);
      con_.write(prompt_, false);
      getchara(key);
      blnmbln(line);
      blnmbln(line + 1);
      break;
    case 3:
    case 4:
      getchara(key);
      blnmbln(line);
      break;
    case 5:
      twait(-3);
      break;
    default:
      break;
  }
}

void MessageServices::rderr(std::string_view caller, std::string_view fname, int ios) {
  std::string_view f = trim_right(fname);
  if (f.size() > 20) f = f.substr(0, 20);
  std::string text(f);
  text += ' ';
  text += fmt_text(caller, 8);
  if (ios != ios::kEndOfFile) {
    text += ' ';
    text += fmt_zero(ios, 4);
  }
  text = pad_right(text, 34);
  wtnmbmsg(ios == ios::kEndOfFile ? 245 : 98, text, 0, 1);
}

void MessageServices::twait(int n) {
  flush_waiting_sink();
  int count = std::abs(n);
  int start = clock_.now().hundredths;
  for (;;) {
    // Every pause is a safe point: a run asked to stop ends here, at once.
    stop_at_signal();
    ClockTime t = clock_.now();
    if (t.second != last_second_) {
      if (n >= 0) {
        cunmbln(0);
        con_.write(" PAUSING " + fmt_int(count, 2) + " SECONDS ----- THE CURRENT TIME IS " +
                   fmt_int(t.hour, 3) + ":" + fmt_int(t.minute, 2) + ":" + fmt_int(t.second, 2));
        con_.flush();
      }
      --count;
    }
    last_second_ = t.second;
    if (count < 0 || (count == 0 && t.hundredths >= start)) break;
    // Nothing is looked for before the next second, nor before the end
    // within the last one.
    int quiet = 100 - t.hundredths;
    if (count == 0) quiet = std::min(quiet, start - t.hundredths);
    clock_.idle_for(quiet);
  }
}

}  // namespace ingest
