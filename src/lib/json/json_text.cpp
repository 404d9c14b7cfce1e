/*
 * Writes JSON strings and numbers straight into caller-provided memory. write_string and
 * write_number take a raw pointer that must already have room (max_string_chars, MAX_NUMBER_CHARS)
 * and return the new end; the append_* functions wrap them for std::string. A number goes through
 * shortest_digits, which takes the significand digits and the decimal exponent from std::to_chars.
 * It is then laid out positionally or by write_exponent_form.
 */
#include "lib/json/json_text.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace stralo::json_text {

namespace {

constexpr char hex_digits[] = "0123456789abcdef";

// Bytes that JSON does not allow inside a string as they are.
constexpr std::array<bool, 256> make_escape_table() {
    // Built at compile time: 0x00-0x1F, the quote and the backslash are marked; every other byte,
    // including 0x7F and bytes from 0x80 up, passes through unchanged.
    std::array<bool, 256> table{};
    for (int c = 0; c < 0x20; ++c) table[static_cast<std::size_t>(c)] = true;
    table['"'] = true;
    table['\\'] = true;
    return table;
}
constexpr std::array<bool, 256> needs_escape = make_escape_table();

char* write_escape(char* p, unsigned char c) {
    *p++ = '\\';
    switch (c) {
        case '"': *p++ = '"'; return p;
        case '\\': *p++ = '\\'; return p;
        case '\b': *p++ = 'b'; return p;
        case '\t': *p++ = 't'; return p;
        case '\n': *p++ = 'n'; return p;
        case '\f': *p++ = 'f'; return p;
        case '\r': *p++ = 'r'; return p;
        default:
            *p++ = 'u';
            *p++ = '0';
            *p++ = '0';
            *p++ = hex_digits[c >> 4];
            *p++ = hex_digits[c & 0xF];
            return p;
    }
}

}  // namespace

char* write_string(char* p, std::string_view text) {
    *p++ = '"';
    // Unescaped bytes are not copied one by one: run marks the start of the current clean stretch,
    // which is copied with one memcpy when an escaped byte or the end is reached.
    const char* run = text.data();
    const char* end = run + text.size();
    for (const char* q = run; q != end; ++q) {
        auto c = static_cast<unsigned char>(*q);
        if (!needs_escape[c]) continue;
        std::memcpy(p, run, static_cast<std::size_t>(q - run));
        // The escape lands right after the stretch just copied; run then restarts after the
        // escaped byte.
        p = write_escape(p + (q - run), c);
        run = q + 1;
    }
    std::memcpy(p, run, static_cast<std::size_t>(end - run));
    p += end - run;
    *p++ = '"';
    return p;
}

ShortestDigits shortest_digits(double positive) {
    char sci[40];
    // Without a precision, scientific to_chars gives the shortest digits that read back to the
    // same double, e.g. 1234.5 gives "1.2345e+03".
    auto res = std::to_chars(sci, sci + sizeof sci, positive, std::chars_format::scientific);
    ShortestDigits d{};
    const char* s = sci;
    for (; s != res.ptr && *s != 'e'; ++s)
        if (*s != '.') d.digits[d.count++] = *s;
    if (s != res.ptr) {
        // from_chars does not accept a leading '+', so it is skipped; a '-' is left for from_chars
        // to read, so "e-07" gives -7 and "e+03" gives 3.
        ++s;  // 'e'
        if (*s == '+') ++s;
        std::from_chars(s, res.ptr, d.exponent);
    }
    while (d.count > 1 && d.digits[d.count - 1] == '0') --d.count;
    return d;
}

char* write_exponent_form(char* p, const ShortestDigits& d) {
    *p++ = d.digits[0];
    if (d.count > 1) {
        *p++ = '.';
        std::memcpy(p, d.digits + 1, static_cast<std::size_t>(d.count - 1));
        p += d.count - 1;
    }
    *p++ = 'e';
    *p++ = d.exponent < 0 ? '-' : '+';
    auto er = std::to_chars(p, p + 8, std::abs(d.exponent));
    return er.ptr;
}

char* write_number(char* p, double value) {
    // NaN and the infinities become null.
    if (!std::isfinite(value)) {
        std::memcpy(p, "null", 4);
        return p + 4;
    }
    // Zero is handled here because shortest_digits expects a positive value; -0.0 keeps its sign
    // as "-0.0".
    if (value == 0.0) {
        if (std::signbit(value)) *p++ = '-';
        std::memcpy(p, "0.0", 3);
        return p + 3;
    }
    if (value < 0) {
        *p++ = '-';
        value = -value;
    }
    // The shortest significand digits and decimal exponent; the layout below is ours.
    const ShortestDigits d = shortest_digits(value);
    const char* digits = d.digits;
    const int n = d.count;
    const int exponent = d.exponent;

    // Positional layout for decimal exponents -5..15. Example 100: digits "1", exponent 2, so
    // int_digits 3 covers n 1 and the output is "1", "00", ".0" = "100.0".
    if (exponent >= -5 && exponent <= 15) {
        if (exponent >= 0) {
            int int_digits = exponent + 1;
            if (n <= int_digits) {
                std::memcpy(p, digits, static_cast<std::size_t>(n));
                p += n;
                std::memset(p, '0', static_cast<std::size_t>(int_digits - n));
                p += int_digits - n;
                std::memcpy(p, ".0", 2);
                return p + 2;
            }
            // Digits run past the point, e.g. 1234.5: digits "12345", exponent 3, int_digits 4,
            // giving "1234" "." "5".
            std::memcpy(p, digits, static_cast<std::size_t>(int_digits));
            p += int_digits;
            *p++ = '.';
            std::memcpy(p, digits + int_digits, static_cast<std::size_t>(n - int_digits));
            return p + (n - int_digits);
        }
        *p++ = '0';
        *p++ = '.';
        std::memset(p, '0', static_cast<std::size_t>(-exponent - 1));
        p += -exponent - 1;
        std::memcpy(p, digits, static_cast<std::size_t>(n));
        return p + n;
    }
    // Outside the range, e.g. 1e16 becomes "1e+16" and 1.5e-7 becomes "1.5e-7".
    return write_exponent_form(p, d);
}

void append_string(std::string& out, std::string_view text) {
    std::size_t start = out.size();
    // The string grows by the worst case (every byte a six-byte escape, plus the two quotes), is
    // written in place, then is cut back to the real end.
    out.resize(start + max_string_chars(text.size()));
    char* end = write_string(out.data() + start, text);
    out.resize(static_cast<std::size_t>(end - out.data()));
}

void append_number(std::string& out, double value) {
    char buf[MAX_NUMBER_CHARS];
    char* end = write_number(buf, value);
    out.append(buf, end);
}

std::string format_number(double value) {
    std::string out;
    append_number(out, value);
    return out;
}

void append_optional_string(std::string& out, const std::optional<std::string>& value) {
    if (value) append_string(out, *value);
    else out += "null";
}

void append_integer(std::string& out, long long value) {
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, res.ptr);
}

}  // namespace stralo::json_text
