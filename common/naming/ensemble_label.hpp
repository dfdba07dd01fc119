#pragma once
// The ensemble label of an output file name: "E", a 3-character type code, a
// 2-character member code and a 2-character product code, from KENS and, when
// KENS says nothing, from the input file's name.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace ingest {

class EnsembleLabeler {
 public:
  // `c0_marks_control`: whether "c0" in a file name marks the control run
  // among "con", "CON", "cnt" and "CNT" (the collected program's form has
  // only those four).
  explicit EnsembleLabeler(bool c0_marks_control = true) : c0_marks_control_(c0_marks_control) {}

  // The label of a field with KENS(1) = 1. The product code is kept from the
  // last ensemble field that set one; it starts as "00".
  std::string label(const std::array<std::int32_t, 5>& kens, std::string_view input_file_name);

 private:
  bool c0_marks_control_;
  std::string product_ = "00";
};

}  // namespace ingest
