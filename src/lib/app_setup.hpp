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
Result<std::unique_ptr<DbState>> setup_database(const std::optional<std::filesystem::path>& data_dir);
Result<std::unique_ptr<DbState>> setup_database(const std::optional<std::filesystem::path>& data_dir,
                                                const db::LocationInputs& inputs);

}  // namespace stralo
