#pragma once

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lib/bridge/answer.hpp"
#include "lib/files/fs_scope.hpp"

namespace stralo::shell {

// The page's file access: fs_exists {path} -> boolean, fs_create_dir {path}
// -> null, fs_read_dir {path} -> [{name, isDir}], fs_read_text {path} ->
// string, fs_read_lines {path} -> string[], fs_write_text {path, contents}
// -> null. Every path goes through the scope first. Nothing when `name` is
// not one of these commands.
std::optional<Answer> run_fs_command(const FsScope& scope, std::string_view name, const nlohmann::json& args);

// Reads a required string argument, or gives the argument error text.
std::optional<std::string> string_arg(const nlohmann::json& args, std::string_view command, const char* key,
                                      std::string* error);

// Reads an optional string argument: absent or null gives an empty text,
// anything but a string the argument error text.
std::optional<std::string> optional_string_arg(const nlohmann::json& args, std::string_view command, const char* key,
                                               std::string* error);

// Writes `contents` through a temporary file in the same folder and renames
// it over `path`, so a failed write never leaves a half-written file behind.
// A path that leads to the open database or one of its companion files is
// refused (database_refusal). Nothing on success, else the error text.
std::optional<std::string> write_file_atomically(const std::filesystem::path& path, std::string_view contents);

// True when the bytes are valid UTF-8 (the page only receives text).
bool is_valid_utf8(std::string_view text);

}  // namespace stralo::shell
