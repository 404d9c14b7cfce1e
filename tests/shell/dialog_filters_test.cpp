// File filters of the native dialogs, as the page names them.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "lib/files/dialogs.hpp"

namespace stralo::shell {
namespace {

// read_file_filters accepts a list of objects with a name and a list of string extensions, an
// empty list included, and gives no value for any other shape. extension_glob then gives one glob
// per extension that matches it in any letter case.
TEST(FileDialogFilters, ReadsFiltersAndMatchesExtensionsInAnyCase) {
  std::string error;
  auto filters = read_file_filters(
      nlohmann::json::parse(R"([{"name":"Stralo JSON","extensions":["stralo.json","json"]},{"name":"SVG","extensions":[]}])"),
      &error);
  ASSERT_TRUE(filters.has_value()) << error;
  ASSERT_EQ(filters->size(), 2u);
  EXPECT_EQ((*filters)[0].extensions.size(), 2u);
  // Null means no filters. .value() would throw on an empty result, so this also checks that the
  // call succeeds.
  EXPECT_TRUE(read_file_filters(nlohmann::json(), &error).value().empty());
  for (const char* bad : {R"({"name":"x"})", R"([{"name":"x"}])", R"([{"name":"x","extensions":[1]}])", R"([5])"}) {
    EXPECT_FALSE(read_file_filters(nlohmann::json::parse(bad), &error).has_value()) << bad;
  }

  struct GlobCase {
    const char* ext;
    const char* glob;
  };
  // Each letter becomes a bracket of both cases, other characters stay, a leading dot is dropped,
  // and "*" or "" gives "*".
  const GlobCase globs[] = {
      {"json", "*.[jJ][sS][oO][nN]"},
      {".svg", "*.[sS][vV][gG]"},
      {"stralo.json", "*.[sS][tT][rR][aA][lL][oO].[jJ][sS][oO][nN]"},
      {"7z", "*.7[zZ]"},
      {"*", "*"},
      {"", "*"},
  };
  for (const auto& g : globs) EXPECT_EQ(extension_glob(g.ext), g.glob) << g.ext;
}

}  // namespace
}  // namespace stralo::shell
