#pragma once
// Closing the window. An edit typed within the page's autosave delay is
// still waiting for its save pass, so a close asks the page to finish saving
// first and closes once it has answered. When the save fails, or the page
// does not answer within a few seconds, a box says why and lets the user
// close without saving or go back to the window.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

namespace stralo::shell {

// Seconds the window waits for the page's answer before it asks the user.
// A little longer than the database's busy timeout (5 s), so a save that
// waited for another program's lock reports that reason itself.
inline constexpr unsigned kCloseSaveWaitSeconds = 6;

// "Poslední změny se nepodařilo uložit: {reason}"
std::string close_save_failed_text(const std::string& reason);

// Takes over the window's close requests (title-bar button, Alt+F4, a window
// manager's delete) for the life of the window.
void save_before_close(GtkWindow* window, WebKitWebView* view, const std::string& title);

// SIGTERM, SIGINT and SIGHUP close the window the same way, waiting at most
// kCloseSaveWaitSeconds for the save and asking nothing: a failed save is
// reported on the error stream. The program then ends normally.
void close_on_end_signals();

}  // namespace stralo::shell
