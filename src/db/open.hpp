// Opening the one connection of the database file and bringing its schema to
// the current version.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "db/result.hpp"
#include "db/sqlite.hpp"

namespace stralo::db {

inline constexpr std::int64_t SCHEMA_VERSION = 1;

// SQL time stamp in UTC with milliseconds and a trailing Z, evaluated by SQLite.
inline constexpr std::string_view NOW = "strftime('%Y-%m-%dT%H:%M:%fZ','now')";

// The version-1 schema: eleven tables and eight indexes, every statement
// guarded by IF NOT EXISTS so an interrupted run can simply be repeated.
extern const std::string_view SCHEMA;

// Opens (creating if missing) the file read-write with URI names accepted,
// busy timeout 5000 ms and extended result codes, runs the pragma batch and
// migrate. On failure the connection is closed again and the first error is
// returned; an open failure's message ends with ": {path}". A file that
// SQLite could open only for reading is such a failure.
Result<Connection> open_db(const std::filesystem::path& path);

// Runs SCHEMA and sets user_version when the file is at version 0; a file at
// any higher version is left unchanged.
Status migrate(Connection& conn);

// The file's PRAGMA user_version.
Result<std::int64_t> read_user_version(Connection& conn);

// PRAGMA data_version: changes exactly when another connection has committed
// to the file since the last reading on this connection.
Result<std::int64_t> read_data_version(Connection& conn);

}  // namespace stralo::db
