#pragma once
// The start-up step's database work, shared by the window program and the
// command-line driver so both open the database the same way: choose the
// location, open and migrate the file, log the path, hand back the state.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "db/location.hpp"
#include "db/result.hpp"
#include "lib/db_state.hpp"

namespace stralo {

// Application identifier; the per-user directories are named after it.
inline constexpr std::string_view APP_IDENTIFIER = "cz.stralo.app";

// The per-user data directory: $XDG_DATA_HOME (when absolute) or
// $HOME/.local/share, joined with APP_IDENTIFIER; none when neither is known.
std::optional<std::filesystem::path> user_data_dir();
std::optional<std::filesystem::path> user_data_dir(
    const std::function<std::optional<std::string>(const std::string& name)>& env);

// Resolves the location, opens the database and returns the state, or the
// start-up text "Databázi {path} nelze otevřít: {error}".
Result<std::unique_ptr<DbState>> setup_database(const std::optional<std::filesystem::path>& data_dir,
                                                const db::LocationInputs& inputs);

// The setup step of a process with one connection (the window program, the
// command-line driver): SQLite switched to open-file-description locks
// first, so nothing else that opens and closes the files in this process can
// drop its locks. With `one_window`, the window's exclusive hold on the file
// is taken before the file is opened, so a second window writes nothing.
Result<std::unique_ptr<DbState>> setup_process_database(const std::optional<std::filesystem::path>& data_dir,
                                                        bool one_window);

}  // namespace stralo
