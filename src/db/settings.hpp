// The settings table (a plain text-to-text map) and the storage information
// shown by the interface.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "db/result.hpp"
#include "db/sqlite.hpp"

namespace stralo::db {

struct DbInfo {
    std::string path;  // display text of the database path
    bool nextToExe = false;
    std::string sqliteVersion;
    std::int64_t schemaVersion = 0;
    std::int64_t sites = 0;
    std::int64_t boreholes = 0;
    std::int64_t layers = 0;
    // Why the path was chosen, for the about dialog's note; written after the
    // counts so readers of the older form are not disturbed.
    bool inUserFolder = false;
};

// None when the key has no row; an empty value is a value.
Result<std::optional<std::string>> get_setting(Connection& conn, std::string_view key);
Status set_setting(Connection& conn, std::string_view key, std::string_view value);

// Row count of one of the schema's own tables; any other name is refused, since
// the name becomes part of the statement text.
Result<std::int64_t> count_rows(Connection& conn, std::string_view table);

Result<DbInfo> read_info(Connection& conn, const std::filesystem::path& path, bool next_to_exe, bool in_user_folder);

// The path as UTF-8 display text; invalid byte sequences become U+FFFD.
std::string path_display(const std::filesystem::path& path);

}  // namespace stralo::db
