#pragma once
// A start that fails once the display is open (the database cannot be
// opened): the text goes to standard error and, for a user who started the
// program from a launcher and sees no terminal, into a native error box.
#include <string>

namespace stralo::shell {

// Writes `text` to standard error, then, with `show_box`, shows it in a modal
// error box titled `title` and waits until the user closes it. Returns the
// exit code of the failed start, 1. SIGTERM, SIGINT and SIGHUP close the
// box and end the start with that code too.
int report_failed_start(const std::string& title, const std::string& text, bool show_box);

}  // namespace stralo::shell
