#pragma once
// Numbers as the page's script writes them (Number to string, which
// JSON.stringify uses): the exchange file is read and compared by people and
// tools as the page writes it, so text the host writes into it must be the
// same byte for byte. This differs from the host's own JSON form
// (json_text::append_number): no ".0" on whole values, positional notation
// for decimal exponents -7..20, "1e+21" / "1.5e-7" beyond, and -0 as "0".
#include <cstddef>
#include <string>

namespace stralo::json_text {

inline constexpr std::size_t MAX_JS_NUMBER_CHARS = 32;

// Writes at `out` (room for MAX_JS_NUMBER_CHARS) and returns the end of what
// it wrote. Non-finite values are written as null, as JSON.stringify does.
char* write_js_number(char* out, double value);

void append_js_number(std::string& out, double value);

}  // namespace stralo::json_text
