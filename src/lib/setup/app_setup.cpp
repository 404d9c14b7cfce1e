/*
 * Chooses and opens the program's database. user_data_dir derives the per-user folder from the
 * environment, resolve_db_path picks the file, and open_at opens it and wraps the connection in a
 * DbState. setup_process_database first switches to open-file-description locks. It then
 * optionally takes the window lock, and on a refused start removes files the attempt created.
 */
#include "lib/setup/app_setup.hpp"

#include <cstdlib>

#include "db/attempt_leftovers.hpp"
#include "db/ofd_locks.hpp"
#include "db/open.hpp"
#include "db/settings.hpp"
#include "lib/setup/log.hpp"
#include "lib/setup/window_lock.hpp"

namespace stralo {

std::optional<std::filesystem::path> user_data_dir(
    const std::function<std::optional<std::string>(const std::string& name)>& env) {
    // A relative XDG_DATA_HOME is invalid by the XDG rules and is ignored.
    if (auto xdg = env("XDG_DATA_HOME"); xdg && !xdg->empty()) {
        std::filesystem::path base(*xdg);
        if (base.is_absolute()) return base / APP_IDENTIFIER;
    }
    // HOME is used whenever XDG_DATA_HOME is unset, empty or relative.
    if (auto home = env("HOME"); home && !home->empty())
        return std::filesystem::path(*home) / ".local" / "share" / APP_IDENTIFIER;
    return std::nullopt;
}

std::optional<std::filesystem::path> user_data_dir() {
    return user_data_dir([](const std::string& name) -> std::optional<std::string> {
        const char* value = std::getenv(name.c_str());
        if (value == nullptr) return std::nullopt;
        return std::string(value);
    });
}

namespace {

Result<std::unique_ptr<DbState>> open_at(const db::DbLocation& location) {
    auto conn = db::open_db(location.path);
    if (!conn) {
        return Error{"Databázi " + db::path_display(location.path) + " nelze otevřít: " + conn.message()};
    }
    log::info("app_lib", [&] { return "Stralo database: " + db::path_display(location.path); });
    return std::make_unique<DbState>(location.path, location.next_to_exe, location.in_user_folder,
                                     std::move(conn).value());
}

}  // namespace

Result<std::unique_ptr<DbState>> setup_database(const std::optional<std::filesystem::path>& data_dir,
                                                const db::LocationInputs& inputs) {
    return open_at(db::resolve_db_path(data_dir, inputs));
}

Result<std::unique_ptr<DbState>> setup_process_database(const std::optional<std::filesystem::path>& data_dir,
                                                        bool one_window) {
    db::DbLocation location = db::resolve_db_path(data_dir, db::process_location_inputs());
    // A failure here returns before any lock is taken or file opened.
    if (auto s = db::use_open_file_description_locks(); !s) {
        return Error{"Databázi " + db::path_display(location.path) + " nelze otevřít: " + s.message()};
    }
    // The window's lock creates the database file (or a lock file beside it)
    // before SQLite opens it: a refused start removes what it created.
    const db::AttemptLeftovers before({location.path, window_lock_file(location.path)});
    if (one_window) {
        if (auto s = lock_database_for_window(location.path); !s) {
            before.remove_new();
            return s.error();
        }
    }
    // A failed open also removes what was created, whether or not the window lock was taken.
    auto state = open_at(location);
    if (!state) before.remove_new();
    return state;
}

}  // namespace stralo
