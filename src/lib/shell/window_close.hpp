#pragma once
// Every way the window and the program end, in one place: the window's close
// (title-bar button, Alt+F4, a window manager's delete), the page's
// window.close(), the signals SIGTERM, SIGINT and SIGHUP, the event loop's
// end when the window is gone, and the orderly end of the process after it.
//
// An edit typed within the page's autosave delay is still waiting for its
// save pass, so a close asks the page to finish saving first and closes once
// it has answered. When the save fails, or the page does not answer within a
// few seconds, a box says why and lets the user close without saving or go
// back to the window.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "lib/shell/host_state.hpp"

namespace stralo::shell {

// Seconds the window waits for the page's answer before it asks the user.
// A little longer than the database's busy timeout (5 s), so a save that
// waited for another program's lock reports that reason itself.
inline constexpr unsigned kCloseSaveWaitSeconds = 6;

// "Poslední změny se nepodařilo uložit: {reason}"
std::string close_save_failed_text(const std::string& reason);

// Takes over every way `h`'s window ends, for the life of the window: a close
// of the window saves first (see above); the page's window.close() destroys
// the window at once; SIGTERM, SIGINT and SIGHUP close the window the same
// way as a close, waiting at most kCloseSaveWaitSeconds for the save and
// asking nothing: a failed save is reported on the error stream. Once the
// window is gone the event loop ends. Call once, after the window and the
// view exist and before the page loads.
void take_over_window_end(Host& h);

// After the event loop ended (the window closed, or a signal): what the page
// saved is written through, the log checkpointed into the file and the
// connection closed, so the file alone holds every saved edit and no -wal or
// -shm is left. Then the process ends at once with exit code 0: destructors
// of the window's objects are not run.
[[noreturn]] void end_orderly(Host& h);

}  // namespace stralo::shell
