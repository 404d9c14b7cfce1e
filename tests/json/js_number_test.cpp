// Numbers in the script's form (Number to string), which the exchange file
// holds whoever writes it.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "lib/json/js_number.hpp"

namespace stralo::json_text {
namespace {

TEST(JsNumber, WritesEachValueAsTheScriptDoes) {
  struct Case {
    double value;
    const char* text;
  };
  // Each text is what String(value) gives in the page's engine.
  const Case cases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {1.0, "1"},
      {12.0, "12"},
      {-1.5, "-1.5"},
      {0.1, "0.1"},
      {0.1 + 0.2, "0.30000000000000004"},
      {3.3000000000000003, "3.3000000000000003"},
      {213.45, "213.45"},
      {1041278.6, "1041278.6"},
      {0.000001, "0.000001"},
      {1.234e-6, "0.000001234"},
      {1e-7, "1e-7"},
      {1.5e-7, "1.5e-7"},
      {-1e-7, "-1e-7"},
      {1e20, "100000000000000000000"},
      {123456789012345680000.0, "123456789012345680000"},
      {1e21, "1e+21"},
      {1.5e21, "1.5e+21"},
      {98765432109.0, "98765432109"},
      {-987654.0, "-987654"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {9007199254740993.0, "9007199254740992"},
      {std::numeric_limits<double>::infinity(), "null"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
  };
  for (const Case& c : cases) {
    std::string out = "[";
    append_js_number(out, c.value);
    EXPECT_EQ(out, std::string("[") + c.text) << c.text;
  }
}

}  // namespace
}  // namespace stralo::json_text
