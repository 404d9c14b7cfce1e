// The interface's bundled fonts made known to the native text drawing that
// prints the sheets, under the family names the page declares for them.
#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "temp_dir.hpp"
#include "lib/print/fonts/sheet_fonts.hpp"

namespace stralo::shell {
namespace {

namespace fs = std::filesystem;

using test::read_file;

bool has_family(const std::vector<FontFile>& files, const std::string& family) {
  return std::any_of(files.begin(), files.end(), [&](const FontFile& f) { return f.family == family; });
}

TEST(SheetFonts, PlacesEveryBundledFontFileOnceWithItsBytes) {
  test::TempDir dir;
  std::vector<std::string> problems;
  auto files = place_bundled_fonts(dir.path() / "fonts", &problems);
  EXPECT_TRUE(problems.empty()) << problems.front();
  ASSERT_FALSE(files.empty());
  // The interface bundles its own faces; whatever else it bundles comes too.
  EXPECT_TRUE(has_family(files, "IBM Plex Sans"));
  EXPECT_TRUE(has_family(files, "IBM Plex Mono"));
  for (const auto& file : files) {
    EXPECT_EQ(file.path.extension(), ".ttf") << file.path;
    EXPECT_EQ(read_file(file.path).compare(0, 4, std::string("\0\1\0\0", 4)), 0) << "plain TrueType: " << file.path;
  }
  // Again: a file that was spoilt is written anew, the others stay.
  std::ofstream(files.front().path, std::ios::binary | std::ios::trunc) << "spoilt";
  auto again = place_bundled_fonts(dir.path() / "fonts", &problems);
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(again.size(), files.size());
  EXPECT_NE(read_file(files.front().path), "spoilt");
  EXPECT_FALSE(fs::exists(files.front().path.string() + ".part"));
  // Nothing is left beside the fonts: no temporary file of a write.
  std::set<fs::path> there;
  for (const auto& entry : fs::directory_iterator(dir.path() / "fonts")) there.insert(entry.path());
  std::set<fs::path> placed;
  for (const auto& file : files) placed.insert(file.path);
  EXPECT_EQ(there, placed);
}

TEST(SheetFonts, AFolderThatCannotHoldTheRightFilesIsReported) {
  test::TempDir dir;
  std::vector<std::string> problems;
  bool unwritable = false;
  auto files = place_bundled_fonts(dir.path() / "fonts", &problems, &unwritable);
  ASSERT_FALSE(files.empty());
  EXPECT_FALSE(unwritable);
  // A wrong file that cannot be replaced (here a folder in its place; a
  // damaged file in a read-only cache alike) is never taken for the font.
  fs::remove(files.front().path);
  fs::create_directories(files.front().path / "inside");
  auto again = place_bundled_fonts(dir.path() / "fonts", &problems, &unwritable);
  EXPECT_TRUE(unwritable);
  EXPECT_EQ(again.size(), files.size() - 1);
  for (const auto& file : again) EXPECT_NE(file.path, files.front().path);
  // A cache path below a plain file cannot be made at all, even by root.
  unwritable = false;
  problems.clear();
  EXPECT_TRUE(place_bundled_fonts("/dev/null/cache/fonts", &problems, &unwritable).empty());
  EXPECT_TRUE(unwritable);
  EXPECT_EQ(problems.size(), 1u);
}

TEST(SheetFonts, ThePrivateFolderGoesWithEverythingInIt) {
  fs::path kept;
  {
    PrivateFontDir dir;
    ASSERT_FALSE(dir.path().empty());
    kept = dir.path();
    EXPECT_TRUE(fs::is_directory(kept));
    std::ofstream(kept / "face.ttf") << "font";
  }
  EXPECT_FALSE(fs::exists(kept));
}

double text_width(const char* family) {
  PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
  PangoLayout* layout = pango_layout_new(context);
  PangoFontDescription* font = pango_font_description_from_string((std::string(family) + " 40px").c_str());
  pango_layout_set_font_description(layout, font);
  pango_layout_set_text(layout, "Hlina sprasova, svetle hneda az okrova", -1);  // one subset of the face
  int width = 0;
  pango_layout_get_size(layout, &width, nullptr);
  pango_font_description_free(font);
  g_object_unref(layout);
  g_object_unref(context);
  return width / double(PANGO_SCALE);
}

std::string matched_file(const char* family) {
  FcPattern* wanted = FcNameParse(reinterpret_cast<const FcChar8*>(family));
  FcConfigSubstitute(nullptr, wanted, FcMatchPattern);
  FcDefaultSubstitute(wanted);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, wanted, &result);
  FcChar8* file = nullptr;
  std::string out = match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch ? reinterpret_cast<const char*>(file) : "";
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(wanted);
  return out;
}

TEST(SheetFonts, TheBundledFacesAreFoundUnderTheFamilyNamesThePageGivesThem) {
  test::TempDir dir;
  std::vector<std::string> problems;
  auto bundled = place_bundled_fonts(dir.path() / "bundled", &problems);
  auto plex = std::find_if(bundled.begin(), bundled.end(), [](const FontFile& f) {
    return f.family == "IBM Plex Mono" && f.path.filename().string().find("-latin-400") != std::string::npos;
  });
  ASSERT_NE(plex, bundled.end());
  // One file also under another name, as a page may declare it.
  fs::path copy = dir.path() / "zkusebni.ttf";
  fs::copy_file(plex->path, copy);
  const double fallback = text_width("Stralo Zkušební");
  auto files = bundled;
  files.push_back({copy, "Stralo Zkušební"});
  ASSERT_EQ(register_font_files(files, &problems), static_cast<int>(files.size()));
  EXPECT_TRUE(problems.empty()) << problems.front();

  EXPECT_EQ(fs::path(matched_file("Stralo Zkušební")), copy);
  EXPECT_EQ(fs::path(matched_file("IBM Plex Sans")).parent_path(), dir.path() / "bundled");

  // Text drawing sees them too: set in the name the page uses, the text takes
  // the monospaced face's widths, not those of the fallback face.
  const double width = text_width("Stralo Zkušební");
  EXPECT_NE(width, fallback);
  EXPECT_NEAR(width, 38 * 0.6 * 40, 38 * 0.6 * 40 * 0.01) << "38 characters of a face 0.6 em wide";
  EXPECT_NEAR(text_width("IBM Plex Mono"), width, 0.5);
}

// Whether the font file maps the character to a glyph.
bool file_has(const fs::path& path, FcChar32 c) {
  int count = 0;
  FcPattern* pattern = FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(path.c_str()), 0, nullptr, &count);
  FcCharSet* chars = nullptr;
  bool has = pattern && FcPatternGetCharSet(pattern, FC_CHARSET, 0, &chars) == FcResultMatch && FcCharSetHasChar(chars, c);
  if (pattern) FcPatternDestroy(pattern);
  return has;
}

TEST(SheetFonts, TheSheetsSignsArePlacedUnderEachSheetFamily) {
  // The signs are inline subsets in the page; printing needs them as files,
  // under every family that declares them, in regular, bold and italic.
  test::TempDir dir;
  std::vector<std::string> problems;
  auto files = place_bundled_fonts(dir.path() / "fonts", &problems);
  EXPECT_TRUE(problems.empty()) << problems.front();
  struct Sign {
    const char* family;
    FcChar32 c;
  };
  for (auto [family, c] : {Sign{"Arial", 0x2192}, Sign{"Arial", 0x2083}, Sign{"Times New Roman", 0x2205},
                           Sign{"Times New Roman", 0x2264}, Sign{"Arial Narrow", 0x2205}, Sign{"Arial Narrow", 0x2083}}) {
    auto with = std::count_if(files.begin(), files.end(), [&](const FontFile& f) { return f.family == family && file_has(f.path, c); });
    EXPECT_EQ(with, 3) << family << " U+" << std::hex << c;
  }
}

TEST(SheetFonts, AnUnreadableFileIsAProblemNotAFace) {
  test::TempDir dir;
  fs::path broken = dir.path() / "broken.ttf";
  std::ofstream(broken, std::ios::binary) << "not a font";
  std::vector<std::string> problems;
  EXPECT_EQ(register_font_files({{broken, "Rozbité"}}, &problems), 0);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("broken.ttf"), std::string::npos);
}

}  // namespace
}  // namespace stralo::shell
