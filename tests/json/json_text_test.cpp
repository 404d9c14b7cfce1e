/*
 * Tests the low-level text writers. format_number writes the shortest text that reads back
 * exactly. It adds ".0" to integral values, switches to an exponent below 1e-5 or from 1e16 up,
 * and writes non-finite values as null. append_string escapes only the characters JSON requires.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>

#include "lib/json/json_text.hpp"

namespace {

using stralo::json_text::append_string;
using stralo::json_text::format_number;

struct NumberCase {
    double value;
    const char* text;
};

TEST(JsonNumber, WritesTheFixedForm) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // 0.00001 stays fixed but 0.000001 becomes "1e-6". 1e15 stays fixed but 1e16 becomes "1e+16".
    // Unlike the script's form, -0.0 keeps its sign as "-0.0".
    const NumberCase cases[] = {
        {2.0, "2.0"},
        {0.1, "0.1"},
        {0.1 + 0.2, "0.30000000000000004"},
        {100.0, "100.0"},
        {0.00001, "0.00001"},
        {0.000001, "1e-6"},
        {1.25e-7, "1.25e-7"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {nan, "null"},
        {inf, "null"},
        {-inf, "null"},
        {1500.0, "1500.0"},
        {12.34, "12.34"},
        {0.5, "0.5"},
        {0.05, "0.05"},
        {-2.5, "-2.5"},
        {-0.00012, "-0.00012"},
        {1e15, "1000000000000000.0"},
        {123456789012345.6, "123456789012345.6"},
        {1e16, "1e+16"},
        {1.5e16, "1.5e+16"},
        {-1.5e16, "-1.5e+16"},
        {9007199254740993.0, "9007199254740992.0"},  // 2^53 + 1 is not a double
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {5e-324, "5e-324"},
        {2.2250738585072014e-308, "2.2250738585072014e-308"},
        {1.0 / 3.0, "0.3333333333333333"},
        {123.456e10, "1234560000000.0"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_number(c.value), c.text) << "value " << c.value;
}

// Every finite double must read back bit for bit through a standard JSON reader.
TEST(JsonNumber, ShortestFormRoundTrips) {
    // A xorshift generator with a fixed seed, so every run tries the same bit patterns. NaN and
    // infinite patterns are skipped and not counted, so the loop ends after 20000 finite values.
    std::uint64_t state = 0x9e3779b97f4a7c15ULL;
    int checked = 0;
    while (checked < 20000) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        double v;
        std::memcpy(&v, &state, sizeof v);
        if (!std::isfinite(v)) continue;
        std::string text = format_number(v);
        double back = nlohmann::json::parse(text).get<double>();
        // The bytes are compared rather than the values, so a -0.0 that reads back as 0.0 would
        // fail.
        ASSERT_EQ(std::memcmp(&v, &back, sizeof v), 0) << text;
        ++checked;
    }
}

TEST(JsonString, EscapesOnlyWhatJsonRequires) {
    struct Case {
        std::string text;
        const char* json;
    };
    const Case cases[] = {
        {"", "\"\""},
        {"plain", "\"plain\""},
        {"a\"b", "\"a\\\"b\""},
        {"back\\slash", "\"back\\\\slash\""},
        {"line\nbreak\ttab\rcr\bbs\fff", "\"line\\nbreak\\ttab\\rcr\\bbs\\fff\""},
        {std::string("nul\0x", 5), "\"nul\\u0000x\""},
        {"\x01\x1f", "\"\\u0001\\u001f\""},
        {"a/b\x7f", "\"a/b\x7f\""},
        {"Žluťoučký kůň", "\"Žluťoučký kůň\""},
    };
    for (const auto& c : cases) {
        std::string out;
        append_string(out, c.text);
        EXPECT_EQ(out, c.json);
        EXPECT_EQ(nlohmann::json::parse(out).get<std::string>(), c.text);
    }
}

}  // namespace
