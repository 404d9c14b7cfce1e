/*
 * Appends JSON strings and numbers directly to a std::string. append_string escapes the quote, the
 * backslash and control bytes. append_number prints a finite double as its shortest round-trip
 * digits: positional for decimal exponents -5..15, exponent form outside that range. The optional
 * variants write null when empty, and append_integer writes plain decimal.
 */
#include "lib/json_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace stralo::json_text {

namespace {

constexpr char hex_digits[] = "0123456789abcdef";

// Bytes that JSON does not allow inside a string as they are.
inline bool needs_escape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

void append_escape(std::string& out, unsigned char c) {
  switch (c) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\b': out += "\\b"; return;
    case '\t': out += "\\t"; return;
    case '\n': out += "\\n"; return;
    case '\f': out += "\\f"; return;
    case '\r': out += "\\r"; return;
    default: {
      char esc[6] = {'\\', 'u', '0', '0', hex_digits[c >> 4], hex_digits[c & 0xF]};
      out.append(esc, sizeof esc);
    }
  }
}

}  // namespace

void append_string(std::string& out, std::string_view text) {
  out.push_back('"');
  const char* run = text.data();
  const char* end = text.data() + text.size();
  // Clean stretches are appended in one call each; run marks the start of the current one.
  for (const char* p = run; p != end; ++p) {
    auto c = static_cast<unsigned char>(*p);
    if (!needs_escape(c)) continue;
    out.append(run, static_cast<std::size_t>(p - run));
    append_escape(out, c);
    run = p + 1;
  }
  out.append(run, static_cast<std::size_t>(end - run));
  out.push_back('"');
}

void append_number(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  // Zero skips digit extraction; the sign bit of -0.0 is kept as "-0.0".
  if (value == 0.0) {
    out += std::signbit(value) ? "-0.0" : "0.0";
    return;
  }
  // The shortest scientific form gives the significand digits and the
  // decimal exponent; the layout below is ours.
  char sci[40];
  // Shortest round-trip scientific form, e.g. -0.00012 gives "-1.2e-04". Its sign is taken off
  // here and written back before the layout.
  auto res = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific);
  const char* p = sci;
  const char* end = res.ptr;
  bool negative = false;
  if (*p == '-') {
    negative = true;
    ++p;
  }
  char digits[24];
  int n = 0;
  for (; p != end && *p != 'e'; ++p)
    if (*p != '.') digits[n++] = *p;
  int exponent = 0;
  if (p != end) {
    ++p;  // 'e'
    // The exponent sign is read and skipped by hand, and only the magnitude is parsed, so "e-04"
    // gives -4.
    bool exp_negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    std::from_chars(p, end, exponent);
    if (exp_negative) exponent = -exponent;
  }
  while (n > 1 && digits[n - 1] == '0') --n;

  if (negative) out.push_back('-');
  if (exponent >= -5 && exponent <= 15) {
    if (exponent >= 0) {
      int int_digits = exponent + 1;
      // Whole values get padding zeros and ".0", e.g. 100 (digits "1", exponent 2) gives "100.0".
      if (n <= int_digits) {
        out.append(digits, static_cast<std::size_t>(n));
        out.append(static_cast<std::size_t>(int_digits - n), '0');
        out += ".0";
      } else {
        out.append(digits, static_cast<std::size_t>(int_digits));
        out.push_back('.');
        out.append(digits + int_digits, static_cast<std::size_t>(n - int_digits));
      }
    } else {
      // Negative exponents pad after "0.", e.g. digits "12" with exponent -4 give "0.00012".
      out += "0.";
      out.append(static_cast<std::size_t>(-exponent - 1), '0');
      out.append(digits, static_cast<std::size_t>(n));
    }
    return;
  }
  // Exponent form beyond the positional range, e.g. 1.5e-7 gives "1.5e-7" and 1e16 gives "1e+16".
  out.push_back(digits[0]);
  if (n > 1) {
    out.push_back('.');
    out.append(digits + 1, static_cast<std::size_t>(n - 1));
  }
  out.push_back('e');
  out.push_back(exponent < 0 ? '-' : '+');
  char exp_text[8];
  auto er = std::to_chars(exp_text, exp_text + sizeof exp_text, std::abs(exponent));
  out.append(exp_text, er.ptr);
}

std::string format_number(double value) {
  std::string out;
  append_number(out, value);
  return out;
}

void append_optional_number(std::string& out, const std::optional<double>& value) {
  if (value) append_number(out, *value);
  else out += "null";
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
