#pragma once
// Low-level pieces of the JSON text the host writes: strings with their
// escapes and numbers in their shortest round-trip form. Everything appends
// to a caller-owned buffer so a whole answer is built in one pass.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace stralo::json_text {

// Room that write_number and write_string need at most.
inline constexpr std::size_t MAX_NUMBER_CHARS = 32;
inline constexpr std::size_t max_string_chars(std::size_t bytes) { return 6 * bytes + 2; }

// Raw forms for writers that manage their own buffer: each writes at `out`,
// which must have the room above, and returns the end of what it wrote.
char* write_string(char* out, std::string_view text);
char* write_number(char* out, double value);

// What both number forms (this one and the script's, js_number.hpp) lay out:
// the shortest round-trip significand digits of a finite positive value,
// trailing zeros dropped, and the decimal exponent of the first digit.
struct ShortestDigits {
    char digits[24];
    int count;
    int exponent;
};
ShortestDigits shortest_digits(double positive);

// Writes the exponent form "d.ddde+x" / "de-x" of the digits.
char* write_exponent_form(char* out, const ShortestDigits& d);

// Appends `text` as a JSON string: quote, backslash and control characters
// escaped, every other byte (the slash, DEL, UTF-8 letters) copied unchanged.
void append_string(std::string& out, std::string_view text);

// Appends a finite number in the host's fixed form: shortest round-trip
// significand, ".0" on whole values, positional notation for decimal
// exponents -5..15 and "1e+16" / "1.5e-7" style beyond. Non-finite values
// are written as null, since JSON has no form for them.
void append_number(std::string& out, double value);

// The number form alone, e.g. for messages.
std::string format_number(double value);

void append_optional_string(std::string& out, const std::optional<std::string>& value);

// Appends a signed 64-bit integer in plain decimal.
void append_integer(std::string& out, long long value);

}  // namespace stralo::json_text
