#pragma once
// The web view's context menu as a desktop program shows it: only the
// entries that edit text (see context_menu_entries.hpp); a menu with nothing
// left is not shown at all.
#include <webkit2/webkit2.h>

#include <optional>
#include <string>
#include <vector>

#include "lib/context_menu/context_menu_entries.hpp"

namespace stralo::shell {

// One menu the web view wanted to show: its entries as offered and as shown.
struct ContextMenuReport {
  std::vector<std::string> offered;
  std::vector<std::string> shown;
};

// Connects the trimming to the view's context-menu signal. With `record`
// (automation only) each menu's report is kept for take_context_menu_report.
void trim_context_menus(WebKitWebView* view, bool record);

// The report of the last menu since the previous call, if any.
std::optional<ContextMenuReport> take_context_menu_report();

}  // namespace stralo::shell
