/*
 * Carries a sheet's paper into GTK's print objects: a page setup without margins, the print
 * settings for the next dialog, and the file that Print to File proposes or writes. paper_size and
 * orientation translate a PagePaper for both apply_sheet_paper and next_print_settings.
 * propose_output_file edits settings such as those that next_print_settings returns.
 * file_output_target reads the file back from settings.
 */
#include "lib/print/print_setup.hpp"

#include <optional>
#include <string>
#include <vector>

#include "lib/print/print_choices.hpp"

namespace stralo::shell {

namespace {

// The caller owns the returned size and frees it with gtk_paper_size_free.
GtkPaperSize* paper_size(const PagePaper& paper) {
  if (!paper.name.empty()) return gtk_paper_size_new(paper.name.c_str());
  return gtk_paper_size_new_custom("stralo-sheet", "Stralo", paper.width_mm, paper.height_mm, GTK_UNIT_MM);
}

GtkPageOrientation orientation(const PagePaper& paper) {
  return paper.landscape ? GTK_PAGE_ORIENTATION_LANDSCAPE : GTK_PAGE_ORIENTATION_PORTRAIT;
}

}  // namespace

void apply_sheet_paper(GtkPageSetup* setup, const PagePaper& paper) {
  GtkPaperSize* size = paper_size(paper);
  // The setup keeps its own copy of the paper size, so the size is freed right after.
  gtk_page_setup_set_paper_size(setup, size);
  gtk_paper_size_free(size);
  gtk_page_setup_set_orientation(setup, orientation(paper));
  gtk_page_setup_set_top_margin(setup, 0, GTK_UNIT_MM);
  gtk_page_setup_set_bottom_margin(setup, 0, GTK_UNIT_MM);
  gtk_page_setup_set_left_margin(setup, 0, GTK_UNIT_MM);
  gtk_page_setup_set_right_margin(setup, 0, GTK_UNIT_MM);
}

GtkPageSetup* sheet_page_setup(const PagePaper& paper) {
  GtkPageSetup* setup = gtk_page_setup_new();
  apply_sheet_paper(setup, paper);
  return setup;
}

GtkPrintSettings* next_print_settings(GtkPrintSettings* last, const PagePaper* paper) {
  // The caller owns the result; `last` is never changed, since keys are removed only from its
  // copy.
  GtkPrintSettings* settings = last ? gtk_print_settings_copy(last) : gtk_print_settings_new();
  std::vector<std::string> dropped;
  // Keys are gathered first and removed after the walk, because unsetting inside foreach would
  // change the table being walked.
  gtk_print_settings_foreach(
      settings,
      [](const gchar* key, const gchar*, gpointer out) {
        if (!carries_over(key)) static_cast<std::vector<std::string>*>(out)->emplace_back(key);
      },
      &dropped);
  for (const auto& key : dropped) gtk_print_settings_unset(settings, key.c_str());
  if (paper) {
    GtkPaperSize* size = paper_size(*paper);
    gtk_print_settings_set_paper_size(settings, size);
    gtk_paper_size_free(size);
    gtk_print_settings_set_orientation(settings, orientation(*paper));
  }
  return settings;
}

// The file "Print to File" writes, as the print system's file printer names
// it: the chosen file, or the proposed folder and name with the format's
// extension.
std::optional<std::string> file_output_target(GtkPrintSettings* settings) {
  if (!settings) return std::nullopt;
  // A chosen URI outranks the basename and folder; a URI that names no local file gives nothing.
  if (const gchar* uri = gtk_print_settings_get(settings, GTK_PRINT_SETTINGS_OUTPUT_URI)) {
    gchar* path = g_filename_from_uri(uri, nullptr, nullptr);
    if (!path) return std::nullopt;
    std::string out = path;
    g_free(path);
    return out;
  }
  const gchar* base = gtk_print_settings_get(settings, GTK_PRINT_SETTINGS_OUTPUT_BASENAME);
  if (!base) return std::nullopt;
  const gchar* format = gtk_print_settings_get(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT);
  const gchar* dir = gtk_print_settings_get(settings, GTK_PRINT_SETTINGS_OUTPUT_DIR);
  // With basename "output", no format and folder "/tmp", this gives "/tmp/output.pdf".
  std::string name = std::string(base) + "." + (format ? format : "pdf");
  if (dir) return std::string(dir) + "/" + name;
  gchar* cwd = g_get_current_dir();
  std::string out = std::string(cwd) + "/" + name;
  g_free(cwd);
  return out;
}

void propose_output_file(GtkPrintSettings* settings, const std::string& stem) {
  // A kept output URI would name the last file; its folder stays the proposal.
  if (const gchar* uri = gtk_print_settings_get(settings, GTK_PRINT_SETTINGS_OUTPUT_URI)) {
    GFile* file = g_file_new_for_uri(uri);
    GFile* folder = g_file_get_parent(file);
    // The file printer takes the folder as a local path.
    gchar* folder_path = folder ? g_file_get_path(folder) : nullptr;
    if (folder_path) gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_DIR, folder_path);
    g_free(folder_path);
    if (folder) g_object_unref(folder);
    g_object_unref(file);
    // The URI goes so that file_output_target and the dialog fall back to the folder and the
    // basename set below.
    gtk_print_settings_unset(settings, GTK_PRINT_SETTINGS_OUTPUT_URI);
  }
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_BASENAME, stem.c_str());
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
}

}  // namespace stralo::shell
