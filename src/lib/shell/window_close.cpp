// Every way the window and the program end: the close with its save, the page's window.close(), the end signals and
// the orderly end.
#include "lib/shell/window_close.hpp"

#include <glib-unix.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "lib/print/fonts/sheet_fonts.hpp"

namespace stralo::shell {

namespace {

// The page's answer: null when everything is saved, else the error text.
constexpr const char* kFinishSaving =
    "return window.straloFinishSaving ? await window.straloFinishSaving() : null;";

constexpr int kCloseUnsaved = 1;

struct CloseState {
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  std::string title;
  bool waiting = false;     // the page has been asked and has not answered
  bool asking = false;      // the failure box is open
  GtkWidget* box = nullptr; // ...that box
  bool ending = false;      // a signal ends the program: no box, close whatever the answer
  guint timeout = 0;        // the wait's limit
  unsigned request = 0;     // which request an answer belongs to
};

CloseState& state() {
  static CloseState s;
  return s;
}

void close_now() {
  CloseState& s = state();
  if (s.timeout) g_source_remove(s.timeout);
  s.timeout = 0;
  if (GtkWindow* window = s.window) {
    s.window = nullptr;
    gtk_widget_destroy(GTK_WIDGET(window));
  }
}

void on_failure_answer(GtkDialog* dialog, int response, gpointer) {
  gtk_widget_destroy(GTK_WIDGET(dialog));
  state().asking = false;
  state().box = nullptr;
  if (response == kCloseUnsaved) close_now();
}

void ask_user(const std::string& reason) {
  CloseState& s = state();
  s.waiting = false;
  if (s.timeout) g_source_remove(s.timeout);
  s.timeout = 0;
  if (s.ending) {
    // Nobody is there to answer a box: say why on the error stream and end.
    std::fprintf(stderr, "%s\n", close_save_failed_text(reason).c_str());
    return close_now();
  }
  if (!s.window || s.asking) return;
  s.asking = true;
  GtkWidget* box = gtk_message_dialog_new(s.window, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                          GTK_MESSAGE_ERROR, GTK_BUTTONS_NONE, "%s",
                                          close_save_failed_text(reason).c_str());
  gtk_window_set_title(GTK_WINDOW(box), s.title.c_str());
  gtk_dialog_add_buttons(GTK_DIALOG(box), "Zavřít bez uložení", kCloseUnsaved, "Zpět", GTK_RESPONSE_CANCEL,
                         nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_CANCEL);
  g_signal_connect(box, "response", G_CALLBACK(on_failure_answer), nullptr);
  s.box = box;
  gtk_widget_show(box);
}

void on_page_answer(GObject* source, GAsyncResult* result, gpointer data) {
  const unsigned request = GPOINTER_TO_UINT(data);
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
  CloseState& s = state();
  // An answer after the wait ran out belongs to a request the user has
  // already been asked about.
  const bool current = s.waiting && request == s.request;
  if (error) {
    if (current) ask_user(error->message);
    g_error_free(error);
    return;
  }
  if (current) {
    if (!value || jsc_value_is_null(value) || jsc_value_is_undefined(value)) {
      s.waiting = false;
      close_now();
    } else {
      char* text = jsc_value_to_string(value);
      ask_user(text ? text : "");
      g_free(text);
    }
  }
  if (value) g_object_unref(value);
}

gboolean on_wait_over(gpointer) {
  state().timeout = 0;
  ask_user("ukládání neskončilo do " + std::to_string(kCloseSaveWaitSeconds) + " sekund");
  return G_SOURCE_REMOVE;
}

void ask_page_to_finish_saving() {
  CloseState& s = state();
  s.waiting = true;
  ++s.request;
  webkit_web_view_call_async_javascript_function(s.view, kFinishSaving, -1, nullptr, nullptr, nullptr, nullptr,
                                                 on_page_answer, GUINT_TO_POINTER(s.request));
  // Milliseconds: a timeout in seconds may fire up to a second early.
  s.timeout = g_timeout_add(kCloseSaveWaitSeconds * 1000, on_wait_over, nullptr);
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer) {
  CloseState& s = state();
  if (s.waiting || s.asking) return TRUE;
  ask_page_to_finish_saving();
  return TRUE;  // the window stays until the page has answered
}

// Keys typed just before a signal may still wait in the X connection, and the
// signal's source can run before the one that reads them: read and hand them
// to the page first, so the request to finish saving comes after them.
void take_pending_input() {
  if (GdkDisplay* display = gdk_display_get_default()) gdk_display_sync(display);
  for (int i = 0; i < 1000 && gtk_events_pending(); ++i) gtk_main_iteration_do(FALSE);
}

// SIGTERM, SIGINT, SIGHUP: the session ends or someone asked the program to
// stop. It saves what is pending as a close does, waits a bounded time for
// that, and ends normally; a second signal ends it at once.
gboolean on_end_signal(gpointer data) {
  CloseState& s = state();
  g_message("signal %d: saving and ending", GPOINTER_TO_INT(data));
  if (!s.window) {
    if (gtk_main_level() > 0) gtk_main_quit();
    return G_SOURCE_CONTINUE;
  }
  if (s.ending) {
    close_now();
    return G_SOURCE_CONTINUE;
  }
  s.ending = true;
  if (s.asking) {
    // The failed close's box waits for a user who is leaving: one more try.
    s.asking = false;
    if (GtkWidget* box = std::exchange(s.box, nullptr)) gtk_widget_destroy(box);
  }
  if (!s.waiting) {
    take_pending_input();
    ask_page_to_finish_saving();
  }
  return G_SOURCE_CONTINUE;
}

// Takes over the window's close requests (title-bar button, Alt+F4, a window
// manager's delete) for the life of the window.
void save_before_close(GtkWindow* window, WebKitWebView* view, const std::string& title) {
  CloseState& s = state();
  s.window = window;
  s.view = view;
  s.title = title;
  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) { state().window = nullptr; }), nullptr);
}

// SIGTERM, SIGINT and SIGHUP close the window the same way, waiting at most
// kCloseSaveWaitSeconds for the save and asking nothing.
void close_on_end_signals() {
  for (int signum : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(signum, on_end_signal, GINT_TO_POINTER(signum));
}

// The page's window.close(): the window goes at once, without the save
// before close.
void on_view_close(WebKitWebView*, gpointer) {
  if (host().window) gtk_widget_destroy(host().window);
}

// The window gone, however it went: the event loop ends, and with it run().
void on_window_destroy(GtkWidget*, gpointer) {
  host().window = nullptr;
  if (gtk_main_level() > 0) gtk_main_quit();
}

}  // namespace

std::string close_save_failed_text(const std::string& reason) {
  return "Poslední změny se nepodařilo uložit: " + reason;
}

void take_over_window_end(Host& h) {
  g_signal_connect(h.view, "close", G_CALLBACK(on_view_close), nullptr);
  g_signal_connect(h.window, "destroy", G_CALLBACK(on_window_destroy), nullptr);
  save_before_close(GTK_WINDOW(h.window), h.view, h.config->product_name);
  close_on_end_signals();
}

void end_orderly(Host& h) {
  if (h.storage) h.storage->finish();
  if (h.db) {
    if (Status closed = h.db->close(); !closed) g_warning("closing the database: %s", closed.error().message.c_str());
  }
  remove_private_font_dir();
  std::fflush(nullptr);
  std::_Exit(0);
}

}  // namespace stralo::shell
