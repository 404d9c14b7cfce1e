#pragma once

#include <gtk/gtk.h>

#include <optional>
#include <string>

#include "lib/print/page_setup.hpp"

namespace stralo::shell {

// The page setup of a sheet: its paper in its orientation, without margins
// (the sheet draws its own). A new object.
GtkPageSetup* sheet_page_setup(const PagePaper& paper);

// Puts the sheet's paper and orientation, without margins, into `setup`.
void apply_sheet_paper(GtkPageSetup* setup, const PagePaper& paper);

// The print settings the next print dialog opens with: what the user chose
// last time in this run (`last`, may be null) as far as it carries over,
// and the paper and orientation of `paper` (when given). A new object.
GtkPrintSettings* next_print_settings(GtkPrintSettings* last, const PagePaper* paper);

// Makes "Print to File" propose `stem` plus the format's extension as the
// file name, in the folder of the last file printed to (when there was one),
// in PDF, the one format the sheets are printed to files in.
void propose_output_file(GtkPrintSettings* settings, const std::string& stem);

// The file "Print to File" writes with these settings: the chosen file, or
// the proposed folder and name with the format's extension; nothing when the
// settings name no file.
std::optional<std::string> file_output_target(GtkPrintSettings* settings);

}  // namespace stralo::shell
