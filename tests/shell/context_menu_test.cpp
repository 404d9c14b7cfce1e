/*
 * Checks kept_entries, which takes WebKit's context menu actions in order and returns one keep
 * flag per action. The helper kept maps the flags back to names through context_action_name, so
 * each case compares a plain list of strings. Navigation, link, emoji, input-method and unicode
 * entries are dropped, while editing, copy and spelling entries stay. A separator survives only
 * between two kept groups: a leading, trailing or repeated one goes.
 */
#include "lib/context_menu/context_menu_entries.hpp"

#include <gtest/gtest.h>

namespace stralo::shell {
namespace {

// Stands for a separator in the action lists; context_action_name names it "separator".
constexpr auto SEP = WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION;

std::vector<std::string> kept(const std::vector<WebKitContextMenuAction>& actions) {
  std::vector<std::string> out;
  // The flags are index-aligned with actions, and the loop reads keep[i] for every i of actions.
  const std::vector<bool> keep = kept_entries(actions);
  for (std::size_t i = 0; i < actions.size(); ++i)
    if (keep[i]) out.push_back(context_action_name(actions[i]));
  return out;
}

// A menu of only navigation entries keeps nothing, and an empty list gives an empty result.
TEST(ContextMenu, NavigationMenuLeavesNothing) {
  EXPECT_TRUE(kept({WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD,
                    WEBKIT_CONTEXT_MENU_ACTION_STOP, WEBKIT_CONTEXT_MENU_ACTION_RELOAD})
                  .empty());
  EXPECT_TRUE(kept({}).empty());
}

// In the first case the separator between delete and select-all stays. The ones after select-all
// go, because emoji, input methods and unicode are dropped and nothing kept follows them. In the
// last case open-link and reload go, which leaves only separators around copy, and all of them are
// removed.
TEST(ContextMenu, TextFieldKeepsTheEditingEntriesAndTheSeparatorBetweenThem) {
  using V = std::vector<std::string>;
  EXPECT_EQ(kept({WEBKIT_CONTEXT_MENU_ACTION_CUT, WEBKIT_CONTEXT_MENU_ACTION_COPY, WEBKIT_CONTEXT_MENU_ACTION_PASTE,
                  WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT, WEBKIT_CONTEXT_MENU_ACTION_DELETE, SEP,
                  WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL, SEP, WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI, SEP,
                  WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS, WEBKIT_CONTEXT_MENU_ACTION_UNICODE}),
            (V{"cut", "copy", "paste", "paste-as-plain-text", "delete", "separator", "select-all"}));
  // Spelling entries come first, with a separator before the editing ones.
  EXPECT_EQ(kept({WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS, WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS, SEP,
                  WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING, WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING, SEP,
                  WEBKIT_CONTEXT_MENU_ACTION_CUT}),
            (V{"spelling-guess", "spelling-guess", "separator", "ignore-spelling", "learn-spelling", "separator", "cut"}));
  // Selected text outside a field offers copy; links and navigation go.
  EXPECT_EQ(kept({SEP, WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK, SEP, SEP, WEBKIT_CONTEXT_MENU_ACTION_COPY, SEP,
                  WEBKIT_CONTEXT_MENU_ACTION_RELOAD, SEP}),
            (V{"copy"}));
}

}  // namespace
}  // namespace stralo::shell
