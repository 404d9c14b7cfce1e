/*
 * Formats a double as the script's Number to string does. Past sign and zero, it picks positional
 * or exponent form from the shortest round-trip digits and their decimal exponent.
 * append_js_number wraps it for strings.
 */
#include "lib/json/js_number.hpp"

#include "lib/json/json_text.hpp"

#include <cmath>
#include <cstring>

namespace stralo::json_text {

char* write_js_number(char* p, double value) {
    if (!std::isfinite(value)) {
        std::memcpy(p, "null", 4);
        return p + 4;
    }
    // -0 compares equal to 0, so it is written as "0" without a sign.
    if (value == 0.0) {  // -0 too
        *p++ = '0';
        return p;
    }
    if (value < 0) {
        *p++ = '-';
        value = -value;
    }
    // The shortest round-trip digits and their decimal exponent; the layout
    // below follows the script's Number to string.
    const ShortestDigits d = shortest_digits(value);
    const char* digits = d.digits;
    const int k = d.count;
    // The value is 0.digits × 10^n.
    const int n = d.exponent + 1;
    // Examples with digits "15" (k = 2): 1500 has n = 4, so "15" then "00". 1.5 has n = 1, giving
    // "1.5". 0.0015 has n = -2, giving "0." then "00" then "15". 1.5e-7 has n = -6, and 1.5e21 has
    // n = 22, so both take the exponent form.
    if (k <= n && n <= 21) {
        std::memcpy(p, digits, static_cast<std::size_t>(k));
        p += k;
        std::memset(p, '0', static_cast<std::size_t>(n - k));
        return p + (n - k);
    }
    if (0 < n && n <= 21) {
        std::memcpy(p, digits, static_cast<std::size_t>(n));
        p += n;
        *p++ = '.';
        std::memcpy(p, digits + n, static_cast<std::size_t>(k - n));
        return p + (k - n);
    }
    if (-6 < n && n <= 0) {
        *p++ = '0';
        *p++ = '.';
        std::memset(p, '0', static_cast<std::size_t>(-n));
        p += -n;
        std::memcpy(p, digits, static_cast<std::size_t>(k));
        return p + k;
    }
    return write_exponent_form(p, d);
}

void append_js_number(std::string& out, double value) {
    char buf[MAX_JS_NUMBER_CHARS];
    char* end = write_js_number(buf, value);
    out.append(buf, end);
}

}  // namespace stralo::json_text
