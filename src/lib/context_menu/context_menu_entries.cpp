/*
 * Pure decisions over WebKit's stock context-menu actions: a name for reporting, whether an action
 * edits text, and which positions of a menu stay. kept_entries walks the actions once, keeping
 * each editing entry and at most one separator between consecutive kept groups.
 */
#include "lib/context_menu/context_menu_entries.hpp"

namespace stralo::shell {

namespace {

struct ActionName {
  WebKitContextMenuAction action;
  const char* name;
};

// Searched linearly by context_action_name; an action not listed reports "other", and every
// separator reports "separator" because separators carry NO_ACTION.
constexpr ActionName kNames[] = {
    {WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION, "separator"},
    {WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK, "open-link"},
    {WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW, "open-link-in-new-window"},
    {WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK, "download-link"},
    {WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD, "copy-link"},
    {WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW, "open-image"},
    {WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK, "download-image"},
    {WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD, "copy-image"},
    {WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_URL_TO_CLIPBOARD, "copy-image-url"},
    {WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW, "open-frame"},
    {WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, "back"},
    {WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD, "forward"},
    {WEBKIT_CONTEXT_MENU_ACTION_STOP, "stop"},
    {WEBKIT_CONTEXT_MENU_ACTION_RELOAD, "reload"},
    {WEBKIT_CONTEXT_MENU_ACTION_COPY, "copy"},
    {WEBKIT_CONTEXT_MENU_ACTION_CUT, "cut"},
    {WEBKIT_CONTEXT_MENU_ACTION_PASTE, "paste"},
    {WEBKIT_CONTEXT_MENU_ACTION_DELETE, "delete"},
    {WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL, "select-all"},
    {WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS, "input-methods"},
    {WEBKIT_CONTEXT_MENU_ACTION_UNICODE, "unicode"},
    {WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS, "spelling-guess"},
    {WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND, "no-guesses-found"},
    {WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING, "ignore-spelling"},
    {WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING, "learn-spelling"},
    {WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR, "ignore-grammar"},
    {WEBKIT_CONTEXT_MENU_ACTION_FONT_MENU, "font-menu"},
    {WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT, "inspect-element"},
    {WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI, "insert-emoji"},
    {WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT, "paste-as-plain-text"},
};

}  // namespace

std::string context_action_name(WebKitContextMenuAction action) {
  for (const auto& entry : kNames)
    if (entry.action == action) return entry.name;
  return "other";
}

// Everything not listed, navigation and media entries included, is dropped by kept_entries.
bool is_editing_action(WebKitContextMenuAction action) {
  switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
    case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
    case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
    case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR:
    case WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT:
      return true;
    default:
      return false;
  }
}

// Example: [copy, separator, reload, separator, paste] gives [true, true, false, false, true];
// [copy, separator] keeps only copy, because no editing entry follows the separator.
std::vector<bool> kept_entries(const std::vector<WebKitContextMenuAction>& actions) {
  // Marks that no separator is waiting to be kept.
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::vector<bool> keep(actions.size(), false);
  // The first separator after a kept entry stays once another entry is kept.
  std::size_t pending = kNone;
  bool kept_before = false;
  for (std::size_t i = 0; i < actions.size(); ++i) {
    if (actions[i] == WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION) {
      // Only the first separator after a kept entry is remembered; leading separators and later
      // ones in the same run are dropped.
      if (kept_before && pending == kNone) pending = i;
      continue;
    }
    // A non-editing entry leaves pending untouched, so a separator before a removed group can
    // still join two kept groups.
    if (!is_editing_action(actions[i])) continue;
    if (pending != kNone) keep[pending] = true;
    pending = kNone;
    keep[i] = true;
    kept_before = true;
  }
  return keep;
}

}  // namespace stralo::shell
