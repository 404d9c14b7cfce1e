#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace stralo::shell {

// One entry of a @font-face rule's `src` list: a url() with its format()
// hint (empty when absent). local() entries are left out.
struct FontSource {
  std::string url;
  std::string format;
};

// One @font-face rule of a style sheet, as far as drawing needs it.
struct FontFace {
  std::string family;  // unquoted
  int weight = 400;    // the first number of a range; "bold" is 700
  bool italic = false; // italic or oblique
  std::vector<FontSource> sources;
};

// Every @font-face rule of a style sheet with a family and at least one
// url() source, in the order of the sheet. Comments are skipped; a rule
// that cannot be read is left out.
std::vector<FontFace> parse_font_faces(std::string_view css);

// The first source of a face in a format FreeType reads (WOFF2, WOFF,
// TrueType, OpenType), judged by its format() hint or else by the file
// extension of its URL; nullptr when there is none.
const FontSource* readable_font_source(const FontFace& face);

// The bundle path that a url() of the style sheet at `sheet_path` names
// ("assets/index.css" + "./a.woff2" -> "assets/a.woff2"); nothing for
// data:, remote or absolute URLs and for paths that leave the bundle.
// A query or fragment is dropped.
std::optional<std::string> resolve_bundle_url(std::string_view sheet_path, std::string_view url);

}  // namespace stralo::shell
