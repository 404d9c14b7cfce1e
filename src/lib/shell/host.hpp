#pragma once

namespace stralo::shell {

// Starts the desktop program: the one window with the embedded interface,
// the command bridge, the dialog and file-access facilities, then the
// setup step (the database), then the event loop. Closing the window ends
// the process inside it with exit code 0; after a fatal start-up failure it
// returns a non-zero exit code, with the text on standard error and, for a
// database that cannot be opened, first in an error box (not under a driver).
int run(int argc, char** argv);

}  // namespace stralo::shell
