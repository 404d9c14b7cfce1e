#include "lib/shell/web_engine.hpp"

#include <cstdlib>

#include "lib/scheme/scheme.hpp"

namespace stralo::shell {

WebKitWebContext* new_web_context(const AppDirs& dirs, bool automation, WebKitURISchemeRequestCallback serve) {
  // Painting on the GPU first compiles its shaders on the page's own thread,
  // which holds the first frame of a drawn sheet back by up to a second on a
  // software GL; painting on the CPU shows it at once. The web process reads
  // this when it starts; a value the user set stands.
  g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", FALSE);
  // Overlay scrollbars fade out after every scroll, and a tab switch or a
  // new line in a text area scrolls: each frame of the fade composites the
  // whole window anew, on a software GL some three cores for three seconds,
  // with keys and saves waiting behind it. Classic scrollbars stay drawn and
  // never animate. The web process follows GTK's setting.
  g_object_set(gtk_settings_get_default(), "gtk-overlay-scrolling", FALSE, nullptr);
  WebKitWebsiteDataManager* data = nullptr;
  if (!dirs.webview_data().empty() && !dirs.webview_cache().empty()) {
    // Persistent local storage and IndexedDB under the program's own folders.
    data = webkit_website_data_manager_new("base-data-directory", dirs.webview_data().c_str(),
                                           "base-cache-directory", dirs.webview_cache().c_str(), nullptr);
  } else {
    data = webkit_website_data_manager_new_ephemeral();
  }
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  webkit_web_context_register_uri_scheme(context, kScheme, serve, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
  if (automation) webkit_web_context_set_automation_allowed(context, TRUE);
  return context;
}

WebKitSettings* new_view_settings(bool automation) {
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
  // Page console output helps when a driven test fails; otherwise it is noise.
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, automation);
  webkit_settings_set_enable_developer_extras(settings, std::getenv("STRALO_DEVTOOLS") != nullptr);
  return settings;
}

GtkWidget* new_window(WebKitWebView* view, const WindowConfig& config) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_set_name(window, config.label.c_str());
  gtk_window_set_role(GTK_WINDOW(window), config.label.c_str());
  gtk_window_set_title(GTK_WINDOW(window), config.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), config.width, config.height);
  GdkGeometry hints{};
  hints.min_width = config.min_width;
  hints.min_height = config.min_height;
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_position(GTK_WINDOW(window), config.centered ? GTK_WIN_POS_CENTER : GTK_WIN_POS_NONE);
  gtk_window_set_resizable(GTK_WINDOW(window), config.resizable);
  gtk_window_set_decorated(GTK_WINDOW(window), config.decorated);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  return window;
}

bool load_then_show(GtkWidget* window, WebKitWebView* view, const WindowConfig& config, const char* uri,
                    const std::function<bool()>& setup) {
  webkit_web_view_load_uri(view, uri);
  if (!setup()) return false;
  if (config.visible) gtk_widget_show_all(window);
  if (config.focused) gtk_window_present(GTK_WINDOW(window));
  return true;
}

}  // namespace stralo::shell
