#include "lib/startup/startup_failure.hpp"

#include <gtk/gtk.h>

#include <cstdio>

namespace stralo::shell {

int report_failed_start(const std::string& title, const std::string& text, bool show_box) {
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
  if (show_box) {
    GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(box), title.c_str());
    gtk_window_set_position(GTK_WINDOW(box), GTK_WIN_POS_CENTER);
    gtk_dialog_run(GTK_DIALOG(box));
    gtk_widget_destroy(box);
  }
  return 1;
}

}  // namespace stralo::shell
