/*
 * Extracts @font-face rules from CSS text, then picks and locates their font files.
 * parse_font_faces strips comments and looks for the rule keyword outside quoted strings. It cuts
 * out each brace block and hands it to read_face, which splits declarations at top-level
 * semicolons. read_sources keeps only url() entries, each with its format() hint.
 * readable_font_source chooses a source, and resolve_bundle_url maps its URL, relative to the
 * sheet, onto a normalized bundle path. Every scanner uses the same quoting rule: a quote opens a
 * string, a backslash skips one character, and the same quote closes it.
 */
#include "lib/print/fonts/font_faces.hpp"

#include "lib/shell/ascii_text.hpp"

#include <algorithm>
#include <charconv>

namespace stralo::shell {

namespace {

std::string without_comments(std::string_view css) {
  std::string out;
  out.reserve(css.size());
  char quote = 0;
  for (std::size_t i = 0; i < css.size(); ++i) {
    char c = css[i];
    if (quote) {
      out += c;
      if (c == '\\' && i + 1 < css.size()) out += css[++i];
      else if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
      out += c;
    } else if (c == '/' && i + 1 < css.size() && css[i + 1] == '*') {
      std::size_t end = css.find("*/", i + 2);
      if (end == std::string_view::npos) break;
      i = end + 1;
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

// Splits at `separator` where it stands outside quotes and brackets.
std::vector<std::string_view> split_top_level(std::string_view s, char separator) {
  // Always returns at least one part, and the views point into s. Adjacent separators give empty
  // parts: "a;;b" at ';' gives "a", "", "b". Only round brackets count, so a comma inside url(...)
  // does not split.
  std::vector<std::string_view> parts;
  int depth = 0;
  char quote = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (quote) {
      if (c == '\\') ++i;
      else if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      // Clamped so that a stray ')' cannot drive depth negative and block every later split.
      depth = std::max(0, depth - 1);
    } else if (c == separator && depth == 0) {
      parts.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  parts.push_back(s.substr(start));
  return parts;
}

// A quoted value loses its matching quotes, and each backslash is dropped with the next character
// kept. Because of the i + 2 bound, a backslash just before the closing quote stays. An unquoted
// value has its blank runs collapsed: "Noto   Sans" becomes "Noto Sans".
std::string unquote(std::string_view s) {
  s = trim_blanks(s);
  if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front()) {
    std::string out;
    for (std::size_t i = 1; i + 1 < s.size(); ++i) {
      if (s[i] == '\\' && i + 2 < s.size()) ++i;
      out += s[i];
    }
    return out;
  }
  // An unquoted family name: its words with single blanks between them.
  std::string out;
  bool gap = false;
  for (char c : s) {
    if (is_ascii_blank(c)) {
      // gap is set only once some text exists, so blanks before the first word never produce a
      // space.
      gap = !out.empty();
    } else {
      if (gap) out += ' ';
      gap = false;
      out += c;
    }
  }
  return out;
}

// The argument of `name(...)` at the start of `s` (after blanks), and the
// rest of `s` after the closing bracket.
std::optional<std::string_view> function_argument(std::string_view s, std::string_view name, std::string_view* rest) {
  s = trim_blanks(s);
  // The match is case-insensitive, so name must be given in lowercase; "URL(" matches "url". The
  // '(' must follow the name directly. The raw text between the brackets is returned with its
  // quotes intact. nullopt means the closing bracket is missing.
  if (s.size() < name.size() + 1 || ascii_lower(s.substr(0, name.size())) != name || s[name.size()] != '(') return std::nullopt;
  char quote = 0;
  for (std::size_t i = name.size() + 1; i < s.size(); ++i) {
    char c = s[i];
    if (quote) {
      if (c == '\\') ++i;
      else if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ')') {
      if (rest) *rest = s.substr(i + 1);
      return s.substr(name.size() + 1, i - name.size() - 1);
    }
  }
  return std::nullopt;
}

// "bold" gives 700. Otherwise the leading integer is read, so the range "300 700" gives 300
// because from_chars stops at the blank. "normal", unparsable text and values outside 1..1000 all
// fall back to 400.
int read_weight(std::string_view value) {
  std::string v = ascii_lower(trim_blanks(value));
  if (v == "bold") return 700;
  int weight = 400;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), weight);
  (void)end;
  return ec == std::errc() && weight >= 1 && weight <= 1000 ? weight : 400;
}

std::vector<FontSource> read_sources(std::string_view value) {
  std::vector<FontSource> out;
  for (std::string_view item : split_top_level(value, ',')) {
    std::string_view rest;
    auto url = function_argument(item, "url", &rest);
    if (!url) continue;  // local() names a system font: nothing to load
    // format stays empty unless a format() follows the url() within the same list item.
    FontSource source{unquote(*url), ""};
    if (auto format = function_argument(rest, "format", nullptr)) source.format = ascii_lower(unquote(*format));
    // A url() whose text unquotes to empty is dropped.
    if (!source.url.empty()) out.push_back(std::move(source));
  }
  return out;
}

std::optional<FontFace> read_face(std::string_view block) {
  FontFace face;
  // A later declaration of the same property overwrites an earlier one. A face with no family or
  // no url() source is refused.
  for (std::string_view declaration : split_top_level(block, ';')) {
    std::size_t colon = declaration.find(':');
    if (colon == std::string_view::npos) continue;
    std::string name = ascii_lower(trim_blanks(declaration.substr(0, colon)));
    std::string_view value = trim_blanks(declaration.substr(colon + 1));
    // font-style sets italic for any value not starting with "normal", so both italic and oblique
    // count.
    if (name == "font-family") face.family = unquote(value);
    else if (name == "font-weight") face.weight = read_weight(value);
    else if (name == "font-style") face.italic = ascii_lower(value).rfind("normal", 0) != 0;
    else if (name == "src") face.sources = read_sources(value);
  }
  if (face.family.empty() || face.sources.empty()) return std::nullopt;
  return face;
}

// Drops any query and fragment, then returns the lowercased text after the last dot, but only if
// that dot is in the last path segment. "f.v2/a.WOFF2?x" gives "woff2"; "f.v2/a" gives "".
std::string extension_of(std::string_view url) {
  url = url.substr(0, url.find_first_of("?#"));
  std::size_t slash = url.rfind('/');
  std::size_t dot = url.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return "";
  return ascii_lower(url.substr(dot + 1));
}

}  // namespace

// css is the comment-free text, and folded is the same text lowercased. Offsets match in both, so
// the keyword match ignores case while reading still uses css.
std::vector<FontFace> parse_font_faces(std::string_view css_text) {
  std::string css = without_comments(css_text);
  std::string folded = ascii_lower(css);
  std::vector<FontFace> faces;
  char quote = 0;
  for (std::size_t i = 0; i < css.size(); ++i) {
    char c = css[i];
    if (quote) {
      if (c == '\\') ++i;
      else if (c == quote) quote = 0;
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
      continue;
    }
    if (folded.compare(i, 10, "@font-face") != 0) continue;
    // Only whitespace may stand between the keyword and its '{'; otherwise this occurrence is
    // skipped.
    std::size_t open = folded.find_first_not_of(" \t\r\n\f", i + 10);
    if (open == std::string::npos || css[open] != '{') continue;
    // The rule's block: no nested blocks, but quotes may hold braces.
    char inner = 0;
    std::size_t close = std::string::npos;
    for (std::size_t k = open + 1; k < css.size(); ++k) {
      char d = css[k];
      if (inner) {
        if (d == '\\') ++k;
        else if (d == inner) inner = 0;
      } else if (d == '"' || d == '\'') {
        inner = d;
      } else if (d == '}') {
        close = k;
        break;
      }
    }
    // An unclosed block ends the scan; the rules found before it are kept.
    if (close == std::string::npos) break;
    if (auto face = read_face(std::string_view(css).substr(open + 1, close - open - 1))) faces.push_back(std::move(*face));
    // Resumes after the block's '}' (with the loop's ++i), so text inside a rule is never
    // rescanned as a rule.
    i = close;
  }
  return faces;
}

// A source with a format() hint is judged by that hint alone, whatever its extension. A source
// without a hint is judged by the extension of its URL. The order of the face's sources decides
// the result.
const FontSource* readable_font_source(const FontFace& face) {
  static constexpr std::string_view kFormats[] = {"woff2", "woff", "truetype", "opentype"};
  static constexpr std::string_view kExtensions[] = {"woff2", "woff", "ttf", "otf"};
  for (const auto& source : face.sources) {
    if (!source.format.empty()) {
      if (std::find(std::begin(kFormats), std::end(kFormats), source.format) != std::end(kFormats)) return &source;
      continue;
    }
    std::string ext = extension_of(source.url);
    if (std::find(std::begin(kExtensions), std::end(kExtensions), ext) != std::end(kExtensions)) return &source;
  }
  return nullptr;
}

// Refuses empty and absolute URLs, any URL with a colon (which covers data: and schemes) and any
// with a backslash. The sheet's directory, then the URL, are pushed segment by segment onto one
// stack. "." and empty segments are skipped and ".." pops. Popping an empty stack fails, so paths
// above the bundle root give nothing. Example: "assets/css/a.css" with "../f/x.woff2" gives
// "assets/f/x.woff2".
std::optional<std::string> resolve_bundle_url(std::string_view sheet_path, std::string_view url) {
  url = trim_blanks(url);
  url = url.substr(0, url.find_first_of("?#"));
  if (url.empty() || url.front() == '/' || url.find(':') != std::string_view::npos || url.find('\\') != std::string_view::npos)
    return std::nullopt;
  std::vector<std::string> parts;
  std::size_t slash = sheet_path.rfind('/');
  std::string_view base = slash == std::string_view::npos ? std::string_view() : sheet_path.substr(0, slash);
  auto push = [&parts](std::string_view path) {
    while (!path.empty()) {
      std::size_t end = std::min(path.find('/'), path.size());
      std::string_view part = path.substr(0, end);
      path.remove_prefix(std::min(end + 1, path.size()));
      if (part.empty() || part == ".") continue;
      if (part == "..") {
        if (parts.empty()) return false;
        parts.pop_back();
      } else {
        parts.emplace_back(part);
      }
    }
    return true;
  };
  // An empty result, such as "a.css" with "./", is refused as well.
  if (!push(base) || !push(url) || parts.empty()) return std::nullopt;
  std::string out;
  for (const auto& part : parts) {
    if (!out.empty()) out += '/';
    out += part;
  }
  return out;
}

}  // namespace stralo::shell
