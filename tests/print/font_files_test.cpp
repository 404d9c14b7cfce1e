// Web fonts unpacked into plain TrueType, which the text drawing of printed
// sheets can load.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>
#include <string_view>

#include "lib/scheme/embedded_files.hpp"
#include "lib/print/fonts/font_files.hpp"

namespace stralo::shell {
namespace {

// The interface's own face in both web formats.
std::string embedded(std::string_view suffix) {
  // Matches the name inside the path and the exact suffix; a path ending in .woff2 does not end in
  // .woff, so the two formats are never mixed up.
  for (std::size_t i = 0; i < kEmbeddedFileCount; ++i) {
    std::string_view path = kEmbeddedFiles[i].path;
    if (path.find("ibm-plex-sans-latin-ext-400-normal") != std::string_view::npos && path.size() >= suffix.size() &&
        path.substr(path.size() - suffix.size()) == suffix)
      return std::string(reinterpret_cast<const char*>(kEmbeddedFiles[i].data), kEmbeddedFiles[i].size);
  }
  // An empty result makes the signature checks in the tests fail rather than crash.
  return "";
}

struct Face {
  std::string family;
  // Stays -1 when FreeType cannot start or cannot open the bytes, so a failed load fails the
  // glyph-count check.
  long glyphs = -1;
};

// FreeType reads the bytes in place; the face is released before the function returns, while sfnt
// is still alive.
Face load(const std::string& sfnt) {
  FT_Library library;
  Face out;
  if (FT_Init_FreeType(&library)) return out;
  FT_Face face;
  if (!FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(sfnt.data()), static_cast<FT_Long>(sfnt.size()), 0,
                          &face)) {
    out.family = face->family_name ? face->family_name : "";
    out.glyphs = face->num_glyphs;
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  return out;
}

TEST(FontFiles, WoffAndWoff2UnpackIntoTheSameTrueTypeFace) {
  const std::string woff2 = embedded(".woff2");
  const std::string woff = embedded(".woff");
  // Checks that the embedded files really are the two web formats before unpacking them.
  ASSERT_EQ(woff2.compare(0, 4, "wOF2"), 0);
  ASSERT_EQ(woff.compare(0, 4, "wOFF"), 0);
  auto from_woff2 = sfnt_from_font_file(woff2);
  auto from_woff = sfnt_from_font_file(woff);
  ASSERT_TRUE(from_woff2 && from_woff);
  for (const std::string* sfnt : {&*from_woff2, &*from_woff}) {
    // Both outputs must begin with the sfnt version of plain TrueType outlines.
    EXPECT_EQ(sfnt->compare(0, 4, std::string("\0\1\0\0", 4)), 0);
    Face face = load(*sfnt);
    EXPECT_EQ(face.family, "IBM Plex Sans");
    EXPECT_GT(face.glyphs, 100);
  }
  // Both formats must unpack to the same number of glyphs.
  EXPECT_EQ(load(*from_woff2).glyphs, load(*from_woff).glyphs);
  // Plain TrueType stays as it is.
  EXPECT_EQ(sfnt_from_font_file(*from_woff), from_woff);
}

TEST(FontFiles, DamagedOrForeignDataIsRefused) {
  const std::string woff2 = embedded(".woff2");
  const std::string woff = embedded(".woff");
  std::string bad_table = woff;
  bad_table[44 + 4] = '\x7f';  // the first table's offset, far past the end
  // Empty input, a bare signature, both formats cut in half, a table offset past the end, SVG text
  // and all-zero bytes: each must give no result rather than a face.
  const std::string cases[] = {
      "",
      "wOFF",
      woff.substr(0, woff.size() / 2),
      woff2.substr(0, woff2.size() / 2),
      bad_table,
      std::string("<svg xmlns=\"http://www.w3.org/2000/svg\"/>"),
      std::string(64, '\0'),
  };
  for (const auto& data : cases) EXPECT_FALSE(sfnt_from_font_file(data).has_value()) << data.size() << " bytes";
}

}  // namespace
}  // namespace stralo::shell
