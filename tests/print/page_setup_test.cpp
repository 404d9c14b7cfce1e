// The paper of the page's CSS page rule becomes the print dialog's paper.
#include <gtest/gtest.h>

#include "lib/print/page_setup.hpp"

namespace stralo::shell {
namespace {

struct SizeCase {
  const char* css;
  const char* name;  // nullptr: not readable
  double width, height;
  bool landscape;
};

TEST(PageSize, ReadsNamesLengthsAndOrientation) {
  // Name and orientation words may come in any order and case, and landscape alone means A4; two
  // lengths are matched to a named paper in either orientation, so 420mm 297mm becomes A3 stored
  // as 297 by 420 with landscape set.
  const SizeCase cases[] = {
      {"A4", "iso_a4", 210, 297, false},
      {"a4 portrait", "iso_a4", 210, 297, false},
      {"A3 landscape", "iso_a3", 297, 420, true},
      {"landscape A3", "iso_a3", 297, 420, true},
      {"landscape", "iso_a4", 210, 297, true},
      {"letter", "na_letter", 215.9, 279.4, false},
      {"210mm 297mm", "iso_a4", 210, 297, false},
      {"420mm 297mm", "iso_a3", 297, 420, true},
      {"29.7cm 21cm", "iso_a4", 210, 297, true},
      {"100mm 150mm", "", 100, 150, false},
      {"8in", "", 203.2, 203.2, false},
      {"auto", nullptr, 0, 0, false},
      {"", nullptr, 0, 0, false},
      {"A4 landscape portrait", nullptr, 0, 0, false},
      {"A9", nullptr, 0, 0, false},
      {"A4 210mm", nullptr, 0, 0, false},
      {"-210mm 297mm", nullptr, 0, 0, false},
      {"210 297", nullptr, 0, 0, false},
  };
  for (const auto& c : cases) {
    auto paper = parse_page_size(c.css);
    if (!c.name) {
      EXPECT_FALSE(paper.has_value()) << c.css;
      continue;
    }
    ASSERT_TRUE(paper.has_value()) << c.css;
    EXPECT_EQ(paper->name, c.name) << c.css;
    EXPECT_NEAR(paper->width_mm, c.width, 0.01) << c.css;
    EXPECT_NEAR(paper->height_mm, c.height, 0.01) << c.css;
    EXPECT_EQ(paper->landscape, c.landscape) << c.css;
  }
}

TEST(PageMargins, ReadsTheShorthandAndFallsBackToZero) {
  struct Case {
    const char* css;
    PageMargins m;
  };
  // The CSS shorthand order: two values are vertical then horizontal, three are top, horizontal,
  // bottom; px converts at 96 per inch, so 96px is 25.4 mm.
  const Case cases[] = {
      {"0", {0, 0, 0, 0}},
      {"0px", {0, 0, 0, 0}},
      {"10mm", {10, 10, 10, 10}},
      {"1cm 5mm", {10, 5, 10, 5}},
      {"1mm 2mm 3mm", {1, 2, 3, 2}},
      {"1mm 2mm 3mm 4mm", {1, 2, 3, 4}},
      {"96px", {25.4, 25.4, 25.4, 25.4}},
      {"", {0, 0, 0, 0}},
      {"auto", {0, 0, 0, 0}},
      {"5%", {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    auto m = parse_page_margins(c.css);
    EXPECT_NEAR(m.top, c.m.top, 1e-9) << c.css;
    EXPECT_NEAR(m.right, c.m.right, 1e-9) << c.css;
    EXPECT_NEAR(m.bottom, c.m.bottom, 1e-9) << c.css;
    EXPECT_NEAR(m.left, c.m.left, 1e-9) << c.css;
  }
}

}  // namespace
}  // namespace stralo::shell
