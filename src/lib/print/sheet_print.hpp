#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lib/print/page_setup.hpp"

namespace stralo::shell {

// The sheets of one borehole to print: one page each, on the sheet's paper.
struct SheetPrintJob {
  PagePaper paper;
  std::vector<std::string> pages;       // the SVG markup of each sheet, in order
  std::optional<std::string> pdf_path;  // print into this PDF file without the dialog
  std::string title;                    // the print job's name and a PDF's Title
};

// How a print ended.
struct SheetPrintEnd {
  GtkPrintOperationResult result = GTK_PRINT_OPERATION_RESULT_ERROR;  // APPLY: printed
  std::string error;                    // the reason, for ERROR
  GtkPrintSettings* settings = nullptr; // the settings printed with, for APPLY (owned by the callee)
  int pages = 0;
};

// Prints the sheets through the print system's own print operation: the
// print dialog on `parent` (or straight into the PDF file), then every sheet
// drawn from its markup onto its own page at true size, 1 mm of the sheet to
// 1 mm of paper, text as text and lines and hatches as vector drawing.
// `settings` are the settings the dialog opens with (see next_print_settings).
// Reads all pages first: when one cannot be read, nothing is printed and the
// error text is returned. Otherwise returns nothing at once and calls `done`
// exactly once, when the print has ended (for a PDF file: once it is written).
std::optional<std::string> start_sheet_print(GtkWindow* parent, SheetPrintJob job, GtkPrintSettings* settings,
                                             std::function<void(SheetPrintEnd)> done);

}  // namespace stralo::shell
