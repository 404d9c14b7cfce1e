#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "lib/scheme/embedded_files.hpp"

namespace stralo::shell {

// The program's own URL scheme; pages live at app://stralo/<file>.
inline constexpr const char* kScheme = "app";
inline constexpr const char* kSchemeHost = "stralo";

// Turns the path of a request URI (still percent-encoded, without query or
// fragment) into the relative path of an embedded file, or nothing when the
// path is not a plain relative file name: empty segments (so no absolute
// path can be smuggled in), "." or "..", encoded slashes or backslashes,
// control characters and bad escapes are all refused. "/" means index.html.
std::optional<std::string> embedded_path_for(std::string_view uri_path);

// The embedded file a request URI path names, or nullptr (answer 404).
// Only the compiled-in table is consulted; the file system never is.
const EmbeddedFile* resolve_embedded(std::string_view uri_path);

// Splits "app://stralo/a/b.js?x#y" into its path "/a/b.js"; nothing when the
// URI is not of the program's scheme and host.
std::optional<std::string> path_of_app_uri(std::string_view uri);

}  // namespace stralo::shell
