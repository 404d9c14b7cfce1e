// The @font-face rules of the interface's style sheets, read so that printing
// can load the same font files under the same family names.
#include <gtest/gtest.h>

#include "lib/print/fonts/font_faces.hpp"

namespace stralo::shell {
namespace {

// The sheet has no whitespace between tokens, format() follows url() directly, and an unrelated
// :root rule sits between the two faces that must both be found.
TEST(FontFaces, ReadsMinifiedRulesAsTheBundlerWritesThem) {
  const char* css =
      "@font-face{font-family:IBM Plex Sans;font-style:normal;font-display:swap;font-weight:400;"
      "src:url(./plex-latin-400.woff2)format(\"woff2\"),url(./plex-latin-400.woff)format(\"woff\");"
      "unicode-range:U+??,U+131}:root{--x:1}"
      "@font-face{font-family:\"Liberation Sans Narrow\";font-style:italic;font-weight:bold;"
      "src:local(\"Arial Narrow\"),url('fonts/narrow bold.ttf') format('truetype')}";
  auto faces = parse_font_faces(css);
  ASSERT_EQ(faces.size(), 2u);
  EXPECT_EQ(faces[0].family, "IBM Plex Sans");
  EXPECT_EQ(faces[0].weight, 400);
  EXPECT_FALSE(faces[0].italic);
  ASSERT_EQ(faces[0].sources.size(), 2u);
  EXPECT_EQ(faces[0].sources[0].url, "./plex-latin-400.woff2");
  EXPECT_EQ(faces[0].sources[0].format, "woff2");
  EXPECT_EQ(faces[0].sources[1].format, "woff");
  EXPECT_EQ(faces[1].family, "Liberation Sans Narrow");
  // The keyword bold is expected to come out as the number 700.
  EXPECT_EQ(faces[1].weight, 700);
  EXPECT_TRUE(faces[1].italic);
  ASSERT_EQ(faces[1].sources.size(), 1u) << "local() names no file";
  EXPECT_EQ(faces[1].sources[0].url, "fonts/narrow bold.ttf");
  EXPECT_EQ(faces[1].sources[0].format, "truetype");
}

// Only Tinos and Arimo may survive: the commented rule, the rule without font-family, the rule
// with only local() and the rule inside a string are all dropped, while the upper-case at-rule
// name is still recognised.
TEST(FontFaces, SkipsCommentsQuotesAndRulesWithoutFamilyOrFile) {
  const char* css =
      "/* @font-face{font-family:Commented;src:url(a.woff2)} */"
      "@FONT-FACE { font-family: ' Tinos ' ; font-weight: 100 900; font-style: oblique 10deg;\n"
      "  src: url(\"data:font/woff2;base64,AAAA\") format(\"woff2\"), url(t.woff2?v=1#x) }\n"
      "@font-face { src: url(nameless.woff2) }"
      "@font-face { font-family: Fileless; src: local(Arial) }"
      ".a { content: '@font-face { font-family: InAString; src: url(s.woff2) }' }"
      "@font-face { font-family: Arimo; src: url(arimo.woff2) }";
  auto faces = parse_font_faces(css);
  ASSERT_EQ(faces.size(), 2u);
  EXPECT_EQ(faces[1].family, "Arimo") << "a rule after a string that only looks like one";
  // The quotes are removed but the spaces inside them are kept.
  EXPECT_EQ(faces[0].family, " Tinos ") << "a quoted name is taken as written";
  EXPECT_EQ(faces[0].weight, 100) << "the first number of a weight range";
  // An oblique style counts as italic.
  EXPECT_TRUE(faces[0].italic);
  ASSERT_EQ(faces[0].sources.size(), 2u);
  EXPECT_EQ(faces[0].sources[0].url, "data:font/woff2;base64,AAAA") << "the ';' inside url() does not end the declaration";
  EXPECT_EQ(faces[0].sources[1].url, "t.woff2?v=1#x");
  // A url() without format() yields an empty format, and its query and fragment stay part of the
  // url.
  EXPECT_EQ(faces[0].sources[1].format, "");
}

// The declared format decides when present, so a .woff2 file declared as svg is refused; an empty
// format falls back to the file extension, case-insensitively and after the query, so a.OTF?x=1 is
// taken; eot, svg and extensionless files are never chosen.
TEST(FontFaces, TakesTheFirstSourceFreeTypeReads) {
  struct Case {
    std::vector<FontSource> sources;
    int expected;  // index, -1 for none
  };
  const Case cases[] = {
      {{{"a.eot", "embedded-opentype"}, {"a.woff2", "woff2"}, {"a.woff", "woff"}}, 1},
      {{{"a.svg", "svg"}, {"a.ttf", ""}}, 1},
      {{{"a.OTF?x=1", ""}}, 0},
      {{{"a.woff", "woff"}}, 0},
      {{{"a.woff2", "svg"}}, -1},
      {{{"a.eot", ""}, {"font", ""}}, -1},
  };
  for (const auto& c : cases) {
    FontFace face{"F", 400, false, c.sources};
    const FontSource* source = readable_font_source(face);
    if (c.expected < 0) {
      EXPECT_EQ(source, nullptr) << c.sources[0].url;
    } else {
      ASSERT_NE(source, nullptr) << c.sources[0].url;
      // The pointer is compared with the element of face.sources, so the result must point into
      // the face's own vector rather than at a copy.
      EXPECT_EQ(source, &face.sources[static_cast<std::size_t>(c.expected)]) << c.sources[0].url;
    }
  }
}

// Urls resolve against the style sheet's folder with query and fragment dropped; '..' is allowed
// only while the path stays inside the bundle root.
TEST(FontFaces, ResolvesURLsInsideTheBundleOnly) {
  struct Case {
    const char* sheet;
    const char* url;
    const char* expected;  // nullptr: refused
  };
  // assets/css/x.css with ../../a.woff climbs exactly to the root and gives a.woff, while
  // assets/index.css with ../../a.woff2 would go above it and is refused, as are absolute paths,
  // urls with a scheme, data urls, backslashes and the empty url.
  const Case cases[] = {
      {"assets/index.css", "./plex.woff2", "assets/plex.woff2"},
      {"assets/index.css", "plex.woff2?v=2#f", "assets/plex.woff2"},
      {"assets/index.css", "../fonts/a.ttf", "fonts/a.ttf"},
      {"assets/css/x.css", "../../a.woff", "a.woff"},
      {"index.css", "a.woff2", "a.woff2"},
      {"assets/index.css", "../../a.woff2", nullptr},
      {"assets/index.css", "/etc/fonts/a.ttf", nullptr},
      {"assets/index.css", "https://example.com/a.woff2", nullptr},
      {"assets/index.css", "data:font/woff2;base64,AAAA", nullptr},
      {"assets/index.css", "..\\a.woff2", nullptr},
      {"assets/index.css", "", nullptr},
  };
  for (const auto& c : cases) {
    auto path = resolve_bundle_url(c.sheet, c.url);
    if (!c.expected) {
      EXPECT_FALSE(path.has_value()) << c.url;
    } else {
      ASSERT_TRUE(path.has_value()) << c.url;
      EXPECT_EQ(*path, c.expected) << c.url;
    }
  }
}

}  // namespace
}  // namespace stralo::shell
