#pragma once

namespace stralo::shell {

// Starts the desktop program: the one window with the embedded interface,
// the command bridge, the dialog and file-access facilities, then the
// setup step (the database), then the event loop. Returns the exit code:
// 0 after the window was closed, non-zero after a fatal start-up failure
// (its text is on standard error).
int run(int argc, char** argv);

}  // namespace stralo::shell
