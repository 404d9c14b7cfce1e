// The host's wiring and start-up: the web context, the view with the page's
// bridge, the window, and the order in which they start with the database.
#include "lib/shell/host.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "lib/context_menu/context_menu.hpp"
#include "lib/files/database_guard.hpp"
#include "lib/print/fonts/sheet_fonts.hpp"
#include "lib/print/printing.hpp"
#include "lib/scheme/scheme.hpp"
#include "lib/setup/app_setup.hpp"
#include "lib/shell/host_state.hpp"
#include "lib/shell/page_scripts.hpp"
#include "lib/shell/requests/request_routing.hpp"
#include "lib/shell/requests/scheme_responses.hpp"
#include "lib/shell/web_engine.hpp"
#include "lib/shell/window_close.hpp"
#include "lib/shell/window_icon.hpp"
#include "lib/startup/startup_failure.hpp"

namespace stralo::shell {

namespace {

// The bridge's handler name; it has to match the signal detail "::stralo" connected in make_view
// and window.webkit.messageHandlers.stralo, which the page script looks up.
constexpr const char* kHandlerName = "stralo";

// Returning TRUE means the decision was taken here (ignored); FALSE leaves it to WebKit's default.
// Requests for a new window are always refused, and decision types other than navigation (such as
// responses) go to the default.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // A missing URI becomes the empty string, which is neither an app page nor about:blank and so is
  // refused.
  std::string_view u = uri ? uri : "";
  // The program shows only its own pages; everything else is refused.
  if (path_of_app_uri(u) || u == "about:blank") return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// The driver's session asks for a web view; it gets the program's single existing view, never a
// new one.
WebKitWebView* on_create_automation_view(WebKitAutomationSession*, gpointer) { return host().view; }

// Connected only under automation (make_context): it names the program to the driver's session and
// routes the session's view requests to on_create_automation_view.
void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, host().config->product_name.c_str());
  webkit_application_info_set_version(info, 0, 2, 0);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_automation_view), nullptr);
}

// Scans the arguments from index 1, skipping the program name. An inspector server variable that
// is set but empty does not count as being driven.
bool started_by_driver(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--automation") == 0) return true;
  const char* inspector = std::getenv("WEBKIT_INSPECTOR_SERVER");
  return inspector && *inspector;
}

WebKitWebContext* make_context(const AppDirs& dirs, bool automation) {
  WebKitWebContext* context = new_web_context(dirs, automation, on_scheme_request);
  if (automation) g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), nullptr);
  return context;
}

WebKitWebView* make_view(WebKitWebContext* context, bool automation) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kHandlerName, nullptr);
  g_signal_connect(content, "script-message-with-reply-received::stralo", G_CALLBACK(on_script_message), nullptr);
  std::string script = page_script(automation);
  const char* const allow[] = {"app://*/*", nullptr};
  WebKitUserScript* user_script =
      webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(content, user_script);
  webkit_user_script_unref(user_script);

  WebKitSettings* settings = new_view_settings(automation);

  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                            content, "settings", settings, "is-controlled-by-automation",
                                            automation ? TRUE : FALSE, nullptr));
  g_object_unref(settings);
  g_object_unref(content);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  // Under automation each menu's report is recorded, so the driver's test_context_menu command can
  // read it.
  trim_context_menus(view, automation);
  return view;
}

// The icons are set on this window and also as the default for windows made later. Freeing the
// list drops its references to the icons.
GtkWidget* make_window(WebKitWebView* view, const WindowConfig& config) {
  GtkWidget* window = new_window(view, config);
  if (GList* icons = window_icons()) {
    gtk_window_set_icon_list(GTK_WINDOW(window), icons);
    gtk_window_set_default_icon_list(icons);
    g_list_free_full(icons, g_object_unref);
  }
  return window;
}

}  // namespace

// Order matters: the driver check and the configuration come before gtk_init_check, which fails
// without a display. The file scope gets its roots before the web view's own data and cache are
// excluded from it. The context, view, printing and window all exist before loading begins. The
// database is opened only inside the setup step, once the page has started loading.
int run(int argc, char** argv) {
  Host& h = host();
  h.automation = started_by_driver(argc, argv);
  g_set_prgname("stralo");
  StartupConfig startup = build_config_on_startup_thread();
  if (!startup.config) {
    std::fprintf(stderr, "%s\n", startup.error.c_str());
    return startup.exit_code;
  }
  h.config = std::move(startup.config);
  const WindowConfig& window = h.config->window;
  g_set_application_name(h.config->product_name.c_str());
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "Stralo: building the application failed: cannot open the display\n");
    return 1;
  }

  h.dirs = app_dirs_from_process_env();
  for (const auto& root : h.dirs.roots()) h.scope.add_root(root);
  h.scope.add_excluded(h.dirs.webview_data());
  h.scope.add_excluded(h.dirs.webview_cache());

  WebKitWebContext* context = make_context(h.dirs, h.automation);
  h.view = make_view(context, h.automation);
  // With no cache directory, printing gets an empty path for its fonts.
  attach_printing(h.view, {h.automation, h.dirs.cache.empty() ? std::filesystem::path() : h.dirs.cache / "print-fonts"});
  h.window = make_window(h.view, window);
  take_over_window_end(h);
  remove_stale_private_font_dirs();
  // The start page is kScheme "://" kSchemeHost "/" followed by the window's configured content
  // path.
  const std::string start_uri = std::string(kScheme) + "://" + kSchemeHost + "/" + window.content;
  // The setup step: after the window exists and the page started loading,
  // before the event loop hands the page's first request to the bridge.
  std::string setup_error;
  // The setup step returns false, with the text kept in setup_error, when the database cannot be
  // set up. On success the storage worker runs over the opened database, its files are guarded,
  // and the prepared start-up answers start reading from it.
  const bool started = load_then_show(h.window, h.view, window, start_uri.c_str(), [&] {
    auto state = setup_process_database(user_data_dir(), true);
    if (!state) {
      setup_error = state.message();
      return false;
    }
    h.db = std::move(state).value();
    h.storage = std::make_unique<StorageWorker>(*h.db);
    guard_database_files(h.db->path);
    h.prepared = prepare_start_answers(*h.db);
    return true;
  });
  // After a failed start the window is destroyed, and the exit code comes from
  // report_failed_start; its last argument decides whether the text is also shown in a native
  // error box.
  if (!started) {
    gtk_widget_destroy(h.window);
    // A driver sees no native window: under automation the text goes to
    // standard error only.
    return report_failed_start(h.config->product_name, setup_error, !h.automation);
  }

  // Runs the event loop until it is quit, then ends the program through end_orderly.
  gtk_main();
  end_orderly(h);
}

}  // namespace stralo::shell
