// What a print is set up with: the sheet's paper and orientation every time,
// the user's other choices of the last print carried over.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lib/print/page_setup.hpp"
#include "lib/print/print_choices.hpp"
#include "lib/print/print_setup.hpp"

namespace stralo::shell {
namespace {

// "(unset)" tells a missing key apart from one set to an empty value.
std::string setting(GtkPrintSettings* settings, const char* key) {
  const char* value = gtk_print_settings_get(settings, key);
  return value ? value : "(unset)";
}

// Device, copy, output and quality choices carry over; paper, orientation, scale, page layout and
// page selection never do.
TEST(PrintChoices, PaperOrientationAndWholePagesFollowTheSheet) {
  for (const char* key : {"printer", "n-copies", "collate", "reverse", "output-uri", "output-file-format", "duplex",
                          "use-color", "quality", "resolution", "default-source"})
    EXPECT_TRUE(carries_over(key)) << key;
  for (const char* key : {"paper-format", "paper-width", "paper-height", "orientation", "scale", "number-up",
                          "number-up-layout", "print-pages", "page-ranges", "page-set"})
    EXPECT_FALSE(carries_over(key)) << key;
}

// The last settings hold both kinds of key, so the test sees which ones reach the next dialog.
TEST(PrintSetup, TheNextDialogKeepsPrinterAndCopiesButTakesTheSheetsPaper) {
  GtkPrintSettings* last = gtk_print_settings_new();
  gtk_print_settings_set_printer(last, "Print to File");
  gtk_print_settings_set_n_copies(last, 3);
  gtk_print_settings_set(last, GTK_PRINT_SETTINGS_OUTPUT_URI, "file:///tmp/vrty.pdf");
  GtkPaperSize* a4 = gtk_paper_size_new("iso_a4");
  gtk_print_settings_set_paper_size(last, a4);
  gtk_paper_size_free(a4);
  gtk_print_settings_set_orientation(last, GTK_PAGE_ORIENTATION_PORTRAIT);
  gtk_print_settings_set_scale(last, 50);
  gtk_print_settings_set_number_up(last, 2);
  gtk_print_settings_set_print_pages(last, GTK_PRINT_PAGES_RANGES);
  gtk_print_settings_set(last, GTK_PRINT_SETTINGS_PAGE_RANGES, "2-3");

  // Width and height are given upright with a landscape flag.
  PagePaper a3{"iso_a3", 297, 420, true};
  // Returns a new settings object that the caller releases; the last settings are checked
  // afterwards to be unchanged.
  GtkPrintSettings* next = next_print_settings(last, &a3);
  EXPECT_EQ(setting(next, GTK_PRINT_SETTINGS_PRINTER), "Print to File");
  EXPECT_EQ(gtk_print_settings_get_n_copies(next), 3);
  EXPECT_EQ(setting(next, GTK_PRINT_SETTINGS_OUTPUT_URI), "file:///tmp/vrty.pdf");
  // The sheet's A3 landscape replaces the last print's A4 portrait.
  EXPECT_EQ(setting(next, GTK_PRINT_SETTINGS_PAPER_FORMAT), "iso_a3");
  EXPECT_EQ(setting(next, GTK_PRINT_SETTINGS_ORIENTATION), "landscape");
  // Keys that do not carry over must be absent, not copied.
  for (const char* key : {GTK_PRINT_SETTINGS_SCALE, GTK_PRINT_SETTINGS_NUMBER_UP, GTK_PRINT_SETTINGS_PRINT_PAGES,
                          GTK_PRINT_SETTINGS_PAGE_RANGES})
    EXPECT_EQ(setting(next, key), "(unset)") << key;
  EXPECT_EQ(gtk_print_settings_get_n_copies(last), 3) << "the kept settings stay as they were";
  EXPECT_EQ(setting(last, GTK_PRINT_SETTINGS_ORIENTATION), "portrait");
  g_object_unref(next);
  g_object_unref(last);

  // The first print of a run, and a print without a paper (a page without sheets).
  GtkPrintSettings* first = next_print_settings(nullptr, &a3);
  // Without last settings only the paper is set, so there is no printer yet.
  EXPECT_EQ(setting(first, GTK_PRINT_SETTINGS_PRINTER), "(unset)");
  EXPECT_EQ(setting(first, GTK_PRINT_SETTINGS_PAPER_FORMAT), "iso_a3");
  GtkPrintSettings* plain = next_print_settings(first, nullptr);
  // Without a paper the paper is left unset even though the previous settings had one, so paper
  // never comes from the last print.
  EXPECT_EQ(setting(plain, GTK_PRINT_SETTINGS_PAPER_FORMAT), "(unset)");
  g_object_unref(plain);
  g_object_unref(first);
}

// Any last file uri is cleared, its folder is kept as the output folder, the given name becomes
// the basename and the format is always pdf, even after a ps file; with no last uri the folder
// stays unset.
TEST(PrintSetup, PrintToFileProposesTheBoreholesNameInTheLastFolder) {
  struct Case {
    const char* last_uri;  // nullptr: the first print to a file
    const char* last_format;
    const char* dir;
  };
  const Case cases[] = {
      {nullptr, nullptr, "(unset)"},
      {"file:///home/geolog/vrty/2026-900_T-6.pdf", "pdf", "/home/geolog/vrty"},
      {"file:///tmp/output.ps", "ps", "/tmp"},
  };
  for (const auto& c : cases) {
    GtkPrintSettings* settings = gtk_print_settings_new();
    if (c.last_uri) gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, c.last_uri);
    if (c.last_format) gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, c.last_format);
    propose_output_file(settings, "2026-041_J-1");
    EXPECT_EQ(setting(settings, GTK_PRINT_SETTINGS_OUTPUT_URI), "(unset)") << "no last file name is proposed";
    EXPECT_EQ(setting(settings, GTK_PRINT_SETTINGS_OUTPUT_DIR), c.dir);
    EXPECT_EQ(setting(settings, GTK_PRINT_SETTINGS_OUTPUT_BASENAME), "2026-041_J-1");
    EXPECT_EQ(setting(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT), "pdf");
    g_object_unref(settings);
  }
}

TEST(PrintSetup, ASheetsPageIsItsPaperInItsOrientationWithoutMargins) {
  struct Case {
    PagePaper paper;
    const char* name;
    double width, height;  // as the paper lies, mm
  };
  // Landscape swaps the upright lengths, so A3 given as 297 by 420 lies as 420 by 297; a paper
  // without a name is set up as stralo-sheet.
  const Case cases[] = {
      {{"iso_a4", 210, 297, false}, "iso_a4", 210, 297},
      {{"iso_a4", 210, 297, true}, "iso_a4", 297, 210},
      {{"iso_a3", 297, 420, true}, "iso_a3", 420, 297},
      {{"", 100, 150, true}, "stralo-sheet", 150, 100},
  };
  for (const auto& c : cases) {
    GtkPageSetup* setup = sheet_page_setup(c.paper);
    EXPECT_EQ(std::string(gtk_paper_size_get_name(gtk_page_setup_get_paper_size(setup))), c.name);
    EXPECT_EQ(gtk_page_setup_get_orientation(setup),
              c.paper.landscape ? GTK_PAGE_ORIENTATION_LANDSCAPE : GTK_PAGE_ORIENTATION_PORTRAIT);
    EXPECT_NEAR(gtk_page_setup_get_paper_width(setup, GTK_UNIT_MM), c.width, 0.01) << c.name;
    EXPECT_NEAR(gtk_page_setup_get_paper_height(setup, GTK_UNIT_MM), c.height, 0.01) << c.name;
    // Page size equal to paper size means all margins are zero.
    EXPECT_NEAR(gtk_page_setup_get_page_width(setup, GTK_UNIT_MM), c.width, 0.01) << "no margins";
    EXPECT_NEAR(gtk_page_setup_get_page_height(setup, GTK_UNIT_MM), c.height, 0.01) << "no margins";
    // oriented_size must give the same swapped lengths as the page setup.
    PaperBox box = oriented_size(c.paper);
    EXPECT_DOUBLE_EQ(box.width_mm, c.width);
    EXPECT_DOUBLE_EQ(box.height_mm, c.height);
    g_object_unref(setup);
  }
}

TEST(PrintSetup, TheFileAPrintToFileWritesIsTheChosenOneOrTheProposedFolderAndName) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, const char*>> settings;
    std::optional<std::string> target;
  };
  // A chosen output uri wins over a folder and name even when a basename is set; otherwise the
  // folder, basename and format extension are joined, and with neither there is no target.
  const Case cases[] = {
      {"the file chosen in the dialog", {{"output-uri", "file:///data/vrty/stralo.db"}, {"output-basename", "J-1"}},
       "/data/vrty/stralo.db"},
      {"the proposed folder and name", {{"output-dir", "/data/vrty"}, {"output-basename", "J-1"}, {"output-file-format", "pdf"}},
       "/data/vrty/J-1.pdf"},
      {"no file named", {{"printer", "Tiskárna"}}, std::nullopt},
  };
  for (const Case& c : cases) {
    GtkPrintSettings* settings = gtk_print_settings_new();
    for (const auto& [key, value] : c.settings) gtk_print_settings_set(settings, key, value);
    EXPECT_EQ(file_output_target(settings), c.target) << c.what;
    g_object_unref(settings);
  }
}

}  // namespace
}  // namespace stralo::shell
