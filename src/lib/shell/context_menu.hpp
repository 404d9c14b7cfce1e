#pragma once
// The web view's context menu as a desktop program shows it: nothing that
// navigates (Back, Forward, Stop, Reload, links, frames, media), only the
// entries that edit text: cut, copy, paste, delete, select all and the
// spelling entries. A menu with nothing left is not shown at all.
#include <webkit2/webkit2.h>

#include <optional>
#include <string>
#include <vector>

namespace stralo::shell {

// The stock action's name as the tests see it ("copy", "reload"…).
std::string context_action_name(WebKitContextMenuAction action);

// Cut, copy, paste (also as plain text), delete, select all, the spelling
// entries, and the inspector's entry (present only with developer tools).
bool is_editing_action(WebKitContextMenuAction action);

// Which entries of a menu stay, given their actions in order (separators as
// NO_ACTION): every editing entry, and a separator only between two groups
// of kept entries.
std::vector<bool> kept_entries(const std::vector<WebKitContextMenuAction>& actions);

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
