// Command-line driver of the storage commands, for tests and benchmarks.
// Opens the database exactly as the window program's start-up does, then
// answers one request per line of standard input on standard output. While
// a window has the file open, writes are refused: the window would replace
// them with its own copy at its next save. Reads stay allowed.
#include <cstdio>
#include <iostream>
#include <string>

#include "lib/commands.hpp"
#include "lib/request_line.hpp"
#include "lib/setup/app_setup.hpp"
#include "lib/setup/window_lock.hpp"

int main() {
    auto state = stralo::setup_process_database(stralo::user_data_dir(), false);
    if (!state) {
        std::fprintf(stderr, "%s\n", state.message().c_str());
        return 1;
    }
    stralo::DbState& db = *state.value();
    // Asked before every write: a window may open the file while this runs.
    const stralo::RequestRefusal refuse_while_window_open =
        [&db](std::string_view command) -> std::optional<std::string> {
        if (stralo::is_storage_write_command(command) && stralo::database_open_in_window(db.path))
            return stralo::window_holds_database_text(db.path);
        return std::nullopt;
    };

    std::ios::sync_with_stdio(false);
    std::string line;
    while (std::getline(std::cin, line)) {
        std::string out = stralo::handle_request_line(db, line, refuse_while_window_open);
        out += '\n';
        std::fwrite(out.data(), 1, out.size(), stdout);
        std::fflush(stdout);  // answer each line at once for interactive drivers
    }
    return 0;
}
