/*
 * Converts the text of a CSS page rule's size and margin into millimetres for printing. Both
 * parse_page_size and parse_page_margins split their text into blank-separated words and pass each
 * word to css_length_mm. parse_page_size also matches words against a table that pairs CSS paper
 * names with the print system's names. oriented_size then turns the upright paper into the box it
 * lies in.
 */
#include "lib/print/page_setup.hpp"

#include "lib/shell/ascii_text.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace stralo::shell {

namespace {

// Splits on runs of ASCII blanks, so leading, trailing or repeated blanks never give an empty
// word, and an all-blank text gives no words.
std::vector<std::string> words(std::string_view s) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && is_ascii_blank(s[i])) ++i;
    std::size_t j = i;
    while (j < s.size() && !is_ascii_blank(s[j])) ++j;
    if (j > i) out.emplace_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

struct NamedPaper {
  const char* css;
  const char* gtk;
  double w, h;
};

// CSS paper names and the matching names of the print system.
constexpr NamedPaper kPapers[] = {
    {"a5", "iso_a5", 148, 210},        {"a4", "iso_a4", 210, 297},       {"a3", "iso_a3", 297, 420},
    {"b5", "iso_b5", 176, 250},        {"b4", "iso_b4", 250, 353},       {"jis-b5", "jis_b5", 182, 257},
    {"jis-b4", "jis_b4", 257, 364},    {"letter", "na_letter", 215.9, 279.4},
    {"legal", "na_legal", 215.9, 355.6}, {"ledger", "na_ledger", 279.4, 431.8},
};

}  // namespace

std::optional<double> css_length_mm(std::string_view text) {
  std::string t = ascii_lower(text);
  if (t.empty()) return std::nullopt;
  double value = 0;
  // from_chars reads the number at the front and leaves `end` at the start of the unit; text with
  // no digits there fails, and negative values are refused.
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  if (ec != std::errc() || value < 0) return std::nullopt;
  std::string_view unit(end, static_cast<std::size_t>(t.data() + t.size() - end));
  // A bare number counts as a length only when it is zero: "0" gives 0, but "5" gives nothing.
  if (unit.empty()) return value == 0 ? std::optional<double>(0.0) : std::nullopt;
  if (unit == "mm") return value;
  if (unit == "cm") return value * 10;
  if (unit == "q") return value / 4;
  if (unit == "in") return value * 25.4;
  if (unit == "pt") return value * 25.4 / 72;
  if (unit == "pc") return value * 25.4 / 6;
  if (unit == "px") return value * 25.4 / 96;
  return std::nullopt;
}

std::optional<PagePaper> parse_page_size(std::string_view size) {
  auto parts = words(ascii_lower(size));
  if (parts.empty() || parts.size() > 2) return std::nullopt;
  std::optional<bool> landscape;
  const NamedPaper* named = nullptr;
  std::vector<double> lengths;
  for (const auto& w : parts) {
    if (w == "portrait" || w == "landscape") {
      // A second orientation word, as in "portrait landscape", rejects the whole size; a second
      // paper name does the same below.
      if (landscape) return std::nullopt;
      landscape = w == "landscape";
    } else if (auto it = std::find_if(std::begin(kPapers), std::end(kPapers),
                                      [&](const NamedPaper& p) { return w == p.css; });
               it != std::end(kPapers)) {
      if (named) return std::nullopt;
      named = it;
    } else if (auto mm = css_length_mm(w); mm && *mm > 0) {
      lengths.push_back(*mm);
    } else {
      return std::nullopt;
    }
  }
  PagePaper paper;
  if (!lengths.empty()) {
    if (named || landscape) return std::nullopt;  // lengths stand alone
    double w = lengths[0];
    double h = lengths.size() > 1 ? lengths[1] : lengths[0];
    // The sheet is kept upright, and the order of the lengths gives the orientation: "11in 8.5in"
    // gives 215.9 by 279.4 mm, landscape, and the table then names it na_letter.
    paper.width_mm = std::min(w, h);
    paper.height_mm = std::max(w, h);
    paper.landscape = w > h;
    // A size that is a known paper keeps its name, so the dialog shows it.
    for (const auto& p : kPapers)
      if (std::abs(p.w - paper.width_mm) < 0.5 && std::abs(p.h - paper.height_mm) < 0.5) paper.name = p.gtk;
    return paper;
  }
  if (!named) named = &kPapers[1];  // an orientation alone: A4
  paper.name = named->gtk;
  paper.width_mm = named->w;
  paper.height_mm = named->h;
  paper.landscape = landscape.value_or(false);
  return paper;
}

PaperBox oriented_size(const PagePaper& paper) {
  if (paper.landscape) return {paper.height_mm, paper.width_mm};
  return {paper.width_mm, paper.height_mm};
}

PageMargins parse_page_margins(std::string_view margin) {
  auto parts = words(margin);
  std::vector<double> v;
  for (const auto& w : parts) {
    auto mm = css_length_mm(w);
    // A single unreadable word zeroes all four margins rather than keeping those already read.
    if (!mm) return {};
    v.push_back(*mm);
  }
  switch (v.size()) {
    // The CSS shorthand order applies: "10mm 5mm" gives top 10, right 5, bottom 10, left 5, and
    // three values give top, then right and left, then bottom.
    case 1: return {v[0], v[0], v[0], v[0]};
    case 2: return {v[0], v[1], v[0], v[1]};
    case 3: return {v[0], v[1], v[2], v[1]};
    case 4: return {v[0], v[1], v[2], v[3]};
    default: return {};
  }
}

}  // namespace stralo::shell
