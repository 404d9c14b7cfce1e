// The embedded scheme answers only with compiled-in files: every request path
// that is not exactly one of them must come out as "no file" (404).
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>

#include "lib/scheme/scheme.hpp"

namespace stralo::shell {
namespace {

struct PathCase {
  const char* uri_path;
  std::optional<std::string> expected;
};

TEST(SchemePath, MapsPlainPathsAndRefusesEverythingElse) {
  const PathCase cases[] = {
      {"/", "index.html"},
      {"/index.html", "index.html"},
      {"/assets/index-abc.js", "assets/index-abc.js"},
      {"/assets/a%20b.woff2", "assets/a b.woff2"},
      {"/%C5%BElu%C5%A5.css", "\xC5\xBElu\xC5\xA5.css"},
      // leaving the folder
      {"/../etc/passwd", std::nullopt},
      {"/assets/../index.html", std::nullopt},
      {"/./index.html", std::nullopt},
      {"/%2e%2e/etc/passwd", std::nullopt},
      {"/assets/%2E%2E/%2E%2E/etc/passwd", std::nullopt},
      // absolute paths and empty segments
      {"//etc/passwd", std::nullopt},
      {"/assets//index.js", std::nullopt},
      {"/assets/", std::nullopt},
      {"index.html", std::nullopt},
      {"", std::nullopt},
      // encoded separators
      {"/%2Fetc%2Fpasswd", std::nullopt},
      {"/assets%2findex.js", std::nullopt},
      {"/assets%5Cindex.js", std::nullopt},
      {"/a\\b", std::nullopt},
      // bad escapes and control characters
      {"/index.html%00.js", std::nullopt},
      {"/index%2", std::nullopt},
      {"/index%zz.html", std::nullopt},
      {"/a%0Ab", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(embedded_path_for(c.uri_path), c.expected) << "uri path: " << c.uri_path;
  }
}

TEST(SchemePath, EveryEmbeddedFileIsServedUnderItsOwnPath) {
  ASSERT_GT(kEmbeddedFileCount, 0u);
  for (std::size_t i = 0; i < kEmbeddedFileCount; ++i) {
    const EmbeddedFile& f = kEmbeddedFiles[i];
    EXPECT_EQ(resolve_embedded(std::string("/") + f.path), &f) << f.path;
  }
  const EmbeddedFile* index = resolve_embedded("/");
  ASSERT_NE(index, nullptr);
  EXPECT_STREQ(index->path, "index.html");
  EXPECT_EQ(std::string(index->mime).rfind("text/html", 0), 0u);
}

TEST(SchemePath, UnknownFilesAndFileSystemPathsAreNotFound) {
  for (const char* p : {"/missing.js", "/etc/passwd", "/../../../../etc/passwd", "/assets", "/INDEX.HTML"}) {
    EXPECT_EQ(resolve_embedded(p), nullptr) << p;
  }
}

TEST(SchemeUri, TakesThePathOfTheProgramsOwnUrisOnly) {
  const PathCase cases[] = {
      {"app://stralo/index.html", "/index.html"},
      {"app://stralo/assets/x.js?v=1#top", "/assets/x.js"},
      {"app://stralo", "/"},
      {"app://stralo/", "/"},
      {"app://stralo.evil/index.html", std::nullopt},
      {"app://other/index.html", std::nullopt},
      {"https://stralo/index.html", std::nullopt},
      {"file:///etc/passwd", std::nullopt},
      {"about:blank", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(path_of_app_uri(c.uri_path), c.expected) << c.uri_path;
}

// The web view runs module scripts and loads fonts only with the right
// types, so every embedded file must carry the type of its extension.
TEST(SchemeFiles, EveryEmbeddedFileHasTheTypeOfItsExtension) {
  const std::pair<std::string, std::string> types[] = {
      {".html", "text/html; charset=utf-8"}, {".js", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},   {".woff2", "font/woff2"},
      {".woff", "font/woff"},                {".svg", "image/svg+xml"},
      {".png", "image/png"},                 {".json", "application/json"},
  };
  std::set<std::string> seen;
  for (std::size_t i = 0; i < kEmbeddedFileCount; ++i) {
    std::string path = kEmbeddedFiles[i].path;
    auto dot = path.rfind('.');
    ASSERT_NE(dot, std::string::npos) << path;
    std::string ext = path.substr(dot);
    auto known = std::find_if(std::begin(types), std::end(types), [&](const auto& t) { return t.first == ext; });
    if (known != std::end(types))
      EXPECT_EQ(kEmbeddedFiles[i].mime, known->second) << path;
    else
      EXPECT_STRNE(kEmbeddedFiles[i].mime, "application/octet-stream") << "no type known for " << path;
    seen.insert(ext);
  }
  // The interface build always has its page, its script and its styles.
  for (const char* ext : {".html", ".js", ".css"}) EXPECT_TRUE(seen.count(ext)) << ext;
}

}  // namespace
}  // namespace stralo::shell
