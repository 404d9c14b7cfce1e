#pragma once
// A database in a fresh temporary folder, opened through the real setup step
// with STRALO_DB pointing into that folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "lib/setup/app_setup.hpp"
#include "lib/commands.hpp"
#include "temp_dir.hpp"

namespace stralo::test {

inline db::LocationInputs inputs_with_db(const std::string& stralo_db) {
    db::LocationInputs inputs;
    inputs.env = [stralo_db](const std::string& name) -> std::optional<std::string> {
        if (name == "STRALO_DB") return stralo_db;
        return std::nullopt;
    };
    inputs.exe_dir = std::nullopt;
    return inputs;
}

inline std::unique_ptr<DbState> open_state(const std::filesystem::path& file) {
    auto state = setup_database(std::nullopt, inputs_with_db(file.string()));
    if (!state) throw std::runtime_error(state.message());
    return std::move(state).value();
}

// Runs a command that must be served and returns its answer.
inline CommandAnswer run(DbState& db, std::string_view name, const std::string& args_json = "{}") {
    std::optional<CommandAnswer> answer = dispatch_command(db, name, nlohmann::json::parse(args_json));
    if (!answer) return CommandAnswer::error("<declined>");
    return *answer;
}

}  // namespace stralo::test
