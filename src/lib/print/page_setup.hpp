#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace stralo::shell {

// The paper a page asks for in its CSS page rule, for the print dialog.
struct PagePaper {
  std::string name;       // the paper name of the print system ("iso_a4"), empty for a custom size
  double width_mm = 0;    // of the sheet held upright (width <= height)
  double height_mm = 0;
  bool landscape = false;
};

// Reads the value of a page rule's `size` property: a paper name with an
// optional orientation ("A4 landscape", "a3"), one or two lengths ("210mm
// 297mm", "11in 8.5in"), or an orientation alone (A4 is then assumed).
// Nothing for "auto", an empty text or anything unreadable.
std::optional<PagePaper> parse_page_size(std::string_view size);

// The paper as it lies for printing, in millimetres: in landscape the long
// side runs across.
struct PaperBox {
  double width_mm = 0;
  double height_mm = 0;
};
PaperBox oriented_size(const PagePaper& paper);

// Margins in millimetres from a `margin` shorthand of one to four lengths;
// zero for anything unreadable (the sheets are laid out edge to edge).
struct PageMargins {
  double top = 0, right = 0, bottom = 0, left = 0;
};
PageMargins parse_page_margins(std::string_view margin);

// One CSS length in millimetres ("12mm", "1.5cm", "1in", "0"); nothing when
// it is not an absolute length.
std::optional<double> css_length_mm(std::string_view text);

}  // namespace stralo::shell
