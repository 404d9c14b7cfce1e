// Command-line driver of the storage commands, for tests and benchmarks.
// Opens the database exactly as the window program's start-up does, then
// answers one request per line of standard input on standard output.
#include <cstdio>
#include <iostream>
#include <string>

#include "lib/setup/app_setup.hpp"
#include "lib/request_line.hpp"

int main() {
    auto state = stralo::setup_process_database(stralo::user_data_dir(), false);
    if (!state) {
        std::fprintf(stderr, "%s\n", state.message().c_str());
        return 1;
    }
    stralo::DbState& db = *state.value();

    std::ios::sync_with_stdio(false);
    std::string line;
    while (std::getline(std::cin, line)) {
        std::string out = stralo::handle_request_line(db, line);
        out += '\n';
        std::fwrite(out.data(), 1, out.size(), stdout);
        std::fflush(stdout);  // answer each line at once for interactive drivers
    }
    return 0;
}
