#pragma once
// How the program sets up the web engine: the context with its storage
// folders and the program's URL scheme, and the view's settings. The start-up
// floor of the benchmarks builds its window with the same functions, so the
// two differ only in what the program adds on top.
#include <webkit2/webkit2.h>

#include <functional>

#include "lib/startup/app_config.hpp"
#include "lib/startup/app_dirs.hpp"

namespace stralo::shell {

// A web context whose local storage and IndexedDB live under the program's
// own folders (ephemeral when they are unknown), serving the program's scheme
// through `serve`, and open to a driver when `automation` is set.
WebKitWebContext* new_web_context(const AppDirs& dirs, bool automation, WebKitURISchemeRequestCallback serve);

// The view settings: clipboard access for the page, page console output in the
// log only under a driver, developer tools only when STRALO_DEVTOOLS is set.
WebKitSettings* new_view_settings(bool automation);

// The top-level window around `view`, as `config` describes it (title, size,
// minimum size, placement); not yet shown.
GtkWidget* new_window(WebKitWebView* view, const WindowConfig& config);

// The start order of the window: the page starts loading while the window is
// still unmapped, so the web process starts while this process runs `setup`
// (the program's own start-up work) and then maps the window. The window is
// shown only when `setup` returned true; returns what it returned.
bool load_then_show(GtkWidget* window, WebKitWebView* view, const WindowConfig& config, const char* uri,
                    const std::function<bool()>& setup);

}  // namespace stralo::shell
