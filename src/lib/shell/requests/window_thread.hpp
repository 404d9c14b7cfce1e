#pragma once
// Hands work done on another thread (the storage worker, a file's own
// thread) back to the window's thread, which owns the page's replies and
// the scheme's requests.
#include <glib.h>

namespace stralo::shell {

// Runs `answer` with `data` on the window's thread, as soon as it is free.
inline void on_window_thread(GSourceFunc answer, gpointer data) {
  g_idle_add_full(G_PRIORITY_DEFAULT, answer, data, nullptr);
}

}  // namespace stralo::shell
