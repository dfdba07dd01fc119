#include "naming/ensemble_label.hpp"

#include <vector>

#include "console/format.hpp"
#include "platform/paths.hpp"

namespace ingest {

namespace {

struct NameCode {
  const char* text;
  const char* type;
  const char* member;
};

// The codes tried at each position of a file name, in order.
const std::vector<NameCode>& name_codes() {
  static const std::vector<NameCode> codes = [] {
    std::vector<NameCode> c;
    static const char* neg[5][4] = {{"n01", "N01", "n1", "N1"}, {"n02", "N02", "n2", "N2"}, {"n03", "N03", "n3", "N3"},
                                    {"n04", "N04", "n4", "N4"}, {"n05", "N05", "n5", "N5"}};
    static const char* pos[5][4] = {{"p01", "P01", "p1", "P1"}, {"p02", "P02", "p2", "P2"}, {"p03", "P03", "p3", "P3"},
                                    {"p04", "P04", "p4", "P4"}, {"p05", "P05", "p5", "P5"}};
    static const char* members[5] = {"01", "02", "03", "04", "05"};
    for (int m = 0; m < 5; ++m)
      for (const char* t : neg[m]) c.push_back({t, "NEG", members[m]});
    for (int m = 0; m < 5; ++m)
      for (const char* t : pos[m]) c.push_back({t, "POS", members[m]});
    for (const char* t : {"con", "CON", "cnt", "c0", "CNT"}) c.push_back({t, "CON", "01"});
    return c;
  }();
  return codes;
}

}  // namespace

std::string EnsembleLabeler::label(const std::array<std::int32_t, 5>& kens, std::string_view input_file_name) {
  std::string type = "0  ";
  std::string member = "00";
  switch (kens[1]) {
    case 1: type = "CON"; break;
    case 2: type = "NEG"; break;
    case 3: type = "POS"; break;
    case 4: type = "CLU"; break;
    case 5: type = "WHL"; break;
    default: break;
  }
  if (kens[1] == 1) {
    if (kens[2] == 1) member = "HI";
    else if (kens[2] == 2) member = "LO";
  } else if (kens[2] >= 0 && kens[2] <= 20) {
    member = fmt_zero(kens[2], 2);
  }
  switch (kens[3]) {
    case 1: product_ = "FU"; break;
    case 2: product_ = "WM"; break;
    case 11:
    case 12: product_ = "SD"; break;
    default: break;
  }
  if (type == "0  " && member == "00") {
    const std::string_view name = trim_right(input_file_name.substr(0, std::min<size_t>(80, input_file_name.size())));
    const size_t len = name.size();
    bool marked = false;
    for (size_t i = 0; i + 2 < len && !marked; ++i) {
      std::string_view rest = name.substr(i);
      marked = rest.starts_with("membr") || rest.starts_with("MEMBR") || rest.starts_with("ENS") ||
               rest.starts_with("ens");
    }
    if (marked) {
      bool decided = false;
      for (size_t i = 0; i + 1 < len && !decided; ++i) {
        std::string_view rest = name.substr(i);
        for (const NameCode& c : name_codes()) {
          if (!c0_marks_control_ && std::string_view(c.text) == "c0") continue;
          if (rest.starts_with(c.text)) {
            type = c.type;
            member = c.member;
            decided = true;
            break;
          }
        }
      }
    }
  }
  return "E" + type + member + product_;
}

}  // namespace ingest
