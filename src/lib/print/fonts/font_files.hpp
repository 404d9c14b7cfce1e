#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace stralo::shell {

// A font file as plain TrueType or OpenType data (an sfnt), which the native
// text drawing can load: TrueType and OpenType files unchanged, WOFF and WOFF2
// web fonts unpacked. Nothing for data that is none of these or is damaged.
std::optional<std::string> sfnt_from_font_file(std::string_view bytes);

}  // namespace stralo::shell
