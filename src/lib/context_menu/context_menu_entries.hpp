#pragma once
// Which entries of the web view's context menu a desktop program shows:
// nothing that navigates (Back, Forward, Stop, Reload, links, frames, media),
// only the entries that edit text. Pure functions over the stock actions, so
// they are tested without a web view.
#include <webkit2/webkit2.h>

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

}  // namespace stralo::shell
