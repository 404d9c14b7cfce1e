// The start-up floor: the smallest program that shows a page the way the
// desktop program does. Same engine setup (context, scheme, view settings,
// window) and the same start order, but a static page with one text field
// instead of the interface, no database and no command bridge. The start-up
// benchmark measures it beside the program in the same run.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "lib/startup/app_config.hpp"
#include "lib/startup/app_dirs.hpp"
#include "lib/scheme/scheme.hpp"
#include "lib/shell/web_engine.hpp"

namespace {

using namespace stralo::shell;

constexpr char kPage[] =
    "<!doctype html><html lang=\"cs\"><head><meta charset=\"UTF-8\"><title>Stralo</title></head>"
    "<body><label>Pole <input autofocus></label></body></html>";

WebKitWebView* g_view = nullptr;

void serve(WebKitURISchemeRequest* request, gpointer) {
  GInputStream* stream = g_memory_input_stream_new_from_data(kPage, sizeof kPage - 1, nullptr);
  webkit_uri_scheme_request_finish(request, stream, sizeof kPage - 1, "text/html");
  g_object_unref(stream);
}

WebKitWebView* automation_view(WebKitAutomationSession*, gpointer) { return g_view; }

void automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "Stralo");
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(automation_view), nullptr);
}

void view_close(WebKitWebView*, gpointer window) { gtk_widget_destroy(GTK_WIDGET(window)); }

}  // namespace

int main(int argc, char** argv) {
  bool automation = false;
  for (int i = 1; i < argc; ++i) automation = automation || std::strcmp(argv[i], "--automation") == 0;
  if (const char* inspector = std::getenv("WEBKIT_INSPECTOR_SERVER"); inspector && *inspector) automation = true;
  if (!gtk_init_check(&argc, &argv)) return 1;

  WindowConfig config;
  WebKitWebContext* context = new_web_context(app_dirs_from_process_env(), automation, serve);
  if (automation) g_signal_connect(context, "automation-started", G_CALLBACK(automation_started), nullptr);
  WebKitSettings* settings = new_view_settings(automation);
  g_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings,
                                        "is-controlled-by-automation", automation ? TRUE : FALSE, nullptr));
  g_object_unref(settings);
  GtkWidget* window = new_window(g_view, config);
  g_signal_connect(g_view, "close", G_CALLBACK(view_close), window);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  const std::string uri = std::string(kScheme) + "://" + kSchemeHost + "/" + config.content;
  load_then_show(window, g_view, config, uri.c_str(), [] { return true; });
  gtk_main();
  return 0;
}
