// Czech sentences for the failures of the system that a user meets most
// (a full disk, a file another program holds, a read-only file or folder,
// missing rights, a folder that is not there, a path the program may not
// use). Each names the file or folder and keeps the system's own text after
// it in parentheses, so the cause can still be looked up. The sentences
// start in lower case: they follow a colon ("Neuloženo: …").
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace stralo::db {

enum class FailureKind {
    disk_full,
    busy,
    read_only,
    no_permission,
    missing_folder,
    outside_allowed_folders,
};

// What is named: the database file, or another file (an export, say).
enum class FileRole { database, other };

// The common failure that a system error number stands for, if it is one.
std::optional<FailureKind> failure_kind_of_errno(int err);

// The same for a SQLite result code (extended codes too); `system_errno` is
// sqlite3_system_errno of the connection, 0 when unknown.
std::optional<FailureKind> failure_kind_of_sqlite(int code, int system_errno);

// "{sentence naming path} ({system_text})".
std::string failure_text(FailureKind kind, FileRole role, const std::filesystem::path& path,
                         std::string_view system_text);

// The sentence for a failed write or read of another file: the common kind
// when err is one, otherwise "soubor {path} nelze {zapsat|přečíst}".
std::string file_write_failure_text(const std::filesystem::path& path, int err);
std::string file_read_failure_text(const std::filesystem::path& path, int err);

}  // namespace stralo::db
