#include "lib/startup/startup_failure.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>
#include <cstdio>
#include <vector>

namespace stralo::shell {

namespace {

// A session that ends, or a service manager that stops the program, cannot
// press OK: a signal closes the box as OK would, and the start ends with the
// box's exit code.
gboolean on_end_signal(gpointer box) {
  gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_CLOSE);
  return G_SOURCE_CONTINUE;
}

}  // namespace

int report_failed_start(const std::string& title, const std::string& text, bool show_box) {
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
  if (show_box) {
    GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(box), title.c_str());
    gtk_window_set_position(GTK_WINDOW(box), GTK_WIN_POS_CENTER);
    std::vector<guint> sources;
    for (int signum : {SIGTERM, SIGINT, SIGHUP}) sources.push_back(g_unix_signal_add(signum, on_end_signal, box));
    gtk_dialog_run(GTK_DIALOG(box));
    for (guint source : sources) g_source_remove(source);
    gtk_widget_destroy(box);
  }
  return 1;
}

}  // namespace stralo::shell
