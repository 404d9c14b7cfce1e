#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>
#include <functional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lib/bridge/answer.hpp"

namespace stralo::shell {

struct PrintingSetup {
  bool automation = false;
  std::filesystem::path font_dir;  // where the interface's fonts are put for printing sheets
};

// Takes over printing for the program's one web view. Sheets print through
// the print system's own print operation (see sheet_print.hpp); a page
// without sheets goes to the web view's own print, on the paper of its page
// rule. Either way the dialog opens with the printer, copies and the like
// chosen last time in this run.
void attach_printing(WebKitWebView* view, PrintingSetup setup);

// The page's print requests:
//   print_sheets {size, pages, name?, title?}: prints `pages` (the SVG markup
//     of each sheet) on the paper that `size`, the page rule's size, names;
//     "Print to File" proposes `name` plus ".pdf", and `title` names the
//     print job and the PDF's Title; answers null as
//     soon as the print dialog opens, or an error when nothing can be printed
//   print_page_setup {size, margin}: the page rule, sent just before the web
//     view's own print
//   test_print_to_file {path, choices?}: automation only; the next print_sheets
//     prints into this PDF file without the dialog, and this answers {pages}
//     once the file is written (or the error of that print). With `choices`
//     (print settings keys and values as the dialog keeps them: "number-up",
//     "scale"...) the print dialog opens instead, with "Print to File" into
//     this file and these choices made, for the test to press Print.
// Returns false when `cmd` is none of these; otherwise `answer` is called
// exactly once, possibly later.
bool handle_print_command(std::string_view cmd, const nlohmann::json& args, std::function<void(Answer)> answer);

}  // namespace stralo::shell
