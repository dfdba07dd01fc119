#include "naming/ensemble_label.hpp"

#include <gtest/gtest.h>

namespace ingest {
namespace {

struct LabelCase {
  std::array<std::int32_t, 5> kens;
  const char* file;
  const char* label;
};

TEST(EnsembleLabelTest, FromKensAndFileName) {
  const LabelCase cases[] = {
      {{1, 3, 7, 1, 255}, "gfs.grb", "EPOS07FU"},
      {{1, 1, 1, 2, 255}, "gfs.grb", "ECONHIWM"},
      {{1, 1, 2, 11, 255}, "gfs.grb", "ECONLOSD"},
      {{1, 1, 5, 12, 255}, "gfs.grb", "ECON00SD"},
      {{1, 4, 21, 0, 255}, "gfs.grb", "ECLU00SD"},  // the product code stays from the last field
      {{1, 5, 20, 1, 255}, "gfs.grb", "EWHL20FU"},
      {{1, 0, 0, 0, 255}, "gens.ens.p03.grb", "EPOS03FU"},
      {{1, 0, 0, 0, 255}, "ENS_noCodes", "E0  00FU"},
      {{1, 0, 0, 0, 255}, "membr.N2x", "ENEG02FU"},
      {{1, 0, 0, 0, 255}, "gec00.ens", "ECON01FU"},  // "c0" at position 3 comes before "n" codes further on
      {{1, 0, 0, 0, 255}, "xp01ens", "EPOS01FU"},
      {{1, 9, 0, 0, 255}, "ens.n1", "ENEG01FU"},
      {{1, 0, 3, 0, 255}, "ens.p1", "E0  03FU"},  // a member code from KENS: the name is not read
  };
  EnsembleLabeler labeler;
  for (const auto& c : cases) EXPECT_EQ(labeler.label(c.kens, c.file), c.label) << c.file;
}

// The collected program's form knows no "c0": the search goes on to the
// next position where a code matches.
TEST(EnsembleLabelTest, FormWithoutTheC0Code) {
  EnsembleLabeler labeler(false);
  EXPECT_EQ(labeler.label({1, 0, 0, 1, 255}, "gec00.ens.n2"), "ENEG02FU");
  EXPECT_EQ(labeler.label({1, 0, 0, 1, 255}, "gec00.ens.cnt"), "ECON01FU");
  EXPECT_EQ(labeler.label({1, 0, 0, 1, 255}, "gec00.ens"), "E0  00FU");
}

TEST(EnsembleLabelTest, ProductCodeStartsAsZeros) {
  EnsembleLabeler labeler;
  EXPECT_EQ(labeler.label({1, 2, 4, 0, 255}, "x"), "ENEG0400");
}

}  // namespace
}  // namespace ingest
