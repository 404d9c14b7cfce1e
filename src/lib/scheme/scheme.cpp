/*
 * Maps request URIs of the app scheme to files in the compiled-in table. path_of_app_uri strips
 * scheme, host, query and fragment. embedded_path_for splits the rest at slashes, percent-decodes
 * each segment and checks it, and resolve_embedded looks the joined result up. One refused segment
 * refuses the whole path.
 */
#include "lib/scheme/scheme.hpp"

namespace stralo::shell {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes one path segment; refuses escapes that would change the path's
// structure once decoded (slash, backslash) and control characters.
std::optional<std::string> decode_segment(std::string_view seg) {
  std::string out;
  out.reserve(seg.size());
  for (std::size_t i = 0; i < seg.size(); ++i) {
    char c = seg[i];
    if (c == '%') {
      // An escape needs two characters after the percent sign, so a trailing "%4" is refused.
      if (i + 2 >= seg.size()) return std::nullopt;
      int hi = hex_value(seg[i + 1]);
      int lo = hex_value(seg[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      c = static_cast<char>(hi * 16 + lo);
      i += 2;
    }
    auto u = static_cast<unsigned char>(c);
    // Checked after decoding, so "%2F" or "%5C" cannot bring a separator into a segment.
    if (c == '/' || c == '\\' || u < 0x20 || u == 0x7f) return std::nullopt;
    out.push_back(c);
  }
  return out;
}

}  // namespace

std::optional<std::string> embedded_path_for(std::string_view uri_path) {
  if (uri_path.empty() || uri_path.front() != '/') return std::nullopt;
  uri_path.remove_prefix(1);
  if (uri_path.empty()) return std::string("index.html");
  std::string result;
  while (true) {
    auto slash = uri_path.find('/');
    auto raw = uri_path.substr(0, slash);
    auto seg = decode_segment(raw);
    // An empty segment from "//" or a trailing slash is refused: "/a//b" and "/a/" give nothing.
    if (!seg || seg->empty() || *seg == "." || *seg == "..") return std::nullopt;
    if (!result.empty()) result.push_back('/');
    result += *seg;
    if (slash == std::string_view::npos) break;
    uri_path.remove_prefix(slash + 1);
  }
  return result;
}

const EmbeddedFile* resolve_embedded(std::string_view uri_path) {
  auto rel = embedded_path_for(uri_path);
  if (!rel) return nullptr;
  return find_embedded_file(*rel);
}

std::optional<std::string> path_of_app_uri(std::string_view uri) {
  std::string prefix = std::string(kScheme) + "://" + kSchemeHost;
  if (uri.substr(0, prefix.size()) != prefix) return std::nullopt;
  uri.remove_prefix(prefix.size());
  auto end = uri.find_first_of("?#");
  auto path = uri.substr(0, end);
  if (path.empty()) return std::string("/");
  if (path.front() != '/') return std::nullopt;  // e.g. app://stralo.evil/
  return std::string(path);
}

}  // namespace stralo::shell
