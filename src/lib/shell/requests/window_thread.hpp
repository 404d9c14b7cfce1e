#pragma once
// Hands work done on another thread (the storage worker, a file's own
// thread) back to the window's thread, which owns the page's replies and
// the scheme's requests.
#include <glib.h>

#include <memory>
#include <utility>

namespace stralo::shell {

// Runs `work` (callable with nothing) on the window's thread, as soon as it
// is free; safe from any thread. The callable moves there whole, so what it
// holds (a reply, an answer) is used and released on the window's thread.
template <class Work>
void on_window_thread(Work work) {
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        std::unique_ptr<Work> held(static_cast<Work*>(data));
        (*held)();
        return G_SOURCE_REMOVE;
      },
      new Work(std::move(work)), nullptr);
}

}  // namespace stralo::shell
