/*
 * Trims each context menu the web view is about to show, from its context-menu signal. The
 * entries' stock actions go to kept_entries, and the rejected items are removed from the menu.
 * When record is set, the offered and shown names are stored in one static slot, which
 * take_context_menu_report empties.
 */
#include "lib/context_menu/context_menu.hpp"

namespace stralo::shell {

namespace {

// A function-local static holds only the latest report; a newer menu overwrites one not yet taken.
std::optional<ContextMenuReport>& last_report() {
  static std::optional<ContextMenuReport> report;
  return report;
}

// TRUE keeps WebKit from showing the menu.
gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer record) {
  std::vector<WebKitContextMenuItem*> items;
  std::vector<WebKitContextMenuAction> actions;
  for (GList* l = webkit_context_menu_get_items(menu); l; l = l->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(l->data);
    items.push_back(item);
    actions.push_back(webkit_context_menu_item_is_separator(item) ? WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION
                                                                  : webkit_context_menu_item_get_stock_action(item));
  }
  const std::vector<bool> keep = kept_entries(actions);
  ContextMenuReport report;
  for (std::size_t i = 0; i < items.size(); ++i) {
    report.offered.push_back(context_action_name(actions[i]));
    if (keep[i])
      report.shown.push_back(context_action_name(actions[i]));
    else
      webkit_context_menu_remove(menu, items[i]);
  }
  // A menu with every entry removed is suppressed instead of opening empty.
  const bool suppress = report.shown.empty();
  if (record) last_report() = std::move(report);
  return suppress ? TRUE : FALSE;
}

}  // namespace

void trim_context_menus(WebKitWebView* view, bool record) {
  g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), GINT_TO_POINTER(record ? 1 : 0));
}

std::optional<ContextMenuReport> take_context_menu_report() {
  auto report = std::move(last_report());
  last_report().reset();
  return report;
}

}  // namespace stralo::shell
