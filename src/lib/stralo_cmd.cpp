// Command-line driver of the storage commands, for tests and benchmarks.
// Opens the database exactly as the window program's start-up does, then
// answers one request per line of standard input on standard output. While
// a window has the file open, writes are refused: the window would replace
// them with its own copy at its next save. Reads stay allowed.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "lib/commands.hpp"
#include "lib/request_line.hpp"
#include "lib/setup/app_setup.hpp"
#include "lib/setup/window_lock.hpp"

namespace {

constexpr const char* kUsage =
    "Použití: stralo-cmd < požadavky.jsonl\n"
    "\n"
    "Čte ze standardního vstupu jeden požadavek JSON na řádek, například\n"
    "  {\"cmd\":\"db_info\",\"args\":{}}\n"
    "  {\"cmd\":\"db_get_setting\",\"args\":{\"key\":\"options\"}}\n"
    "a na každý odpoví jedním řádkem {\"ok\":…} nebo {\"err\":\"…\"} na standardní výstup.\n"
    "Příkazy: db_info, db_load_all, db_save_site, db_save_sites, db_save_borehole,\n"
    "db_delete_site, db_delete_borehole, db_get_setting, db_set_setting, db_import_begin,\n"
    "db_import_stage, db_import_publish, db_import_abort.\n"
    "\n"
    "Databázi vybírá jako okno programu: proměnná prostředí STRALO_DB, jinak\n"
    "stralo.db vedle programu (je-li jeho složka zapisovatelná), jinak stralo.db\n"
    "v uživatelské datové složce. Dokud je databáze otevřená v okně, zápisy odmítá.\n";

// Asked for help, or started on a terminal where nobody would type JSON:
// the usage, and no database is opened or created for it.
bool wants_usage(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
    return ::isatty(STDIN_FILENO) == 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (wants_usage(argc, argv)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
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
