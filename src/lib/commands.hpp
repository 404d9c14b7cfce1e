#pragma once
// The storage commands the interface calls through the window's bridge.
// Arguments are read and checked before the connection lock is taken; the
// answer is encoded after it has been released.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lib/db_state.hpp"

namespace stralo {

// One command's answer: the JSON text of its result, or the error text with
// which the interface's call is rejected.
struct CommandAnswer {
    bool ok = false;
    std::string text;

    static CommandAnswer json(std::string text) { return {true, std::move(text)}; }
    static CommandAnswer error(std::string text) { return {false, std::move(text)}; }
    bool operator==(const CommandAnswer&) const = default;
};

// True for exactly the storage command names (case-sensitive).
bool is_storage_command(std::string_view name);

// True for the commands that change the database (an import's too).
bool is_storage_write_command(std::string_view name);

// Runs one request. Nullopt declines a name that is not a storage command;
// the caller then rejects the call with its own not-found text. Never throws.
std::optional<CommandAnswer> dispatch_command(DbState& db, std::string_view name,
                                              const nlohmann::json& args);

// Texts for the caller's own rejections.
std::string command_not_found_text(std::string_view name);
std::string missing_state_text(std::string_view name);

}  // namespace stralo
