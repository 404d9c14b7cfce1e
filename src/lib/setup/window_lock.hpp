#pragma once
// One window per database file. Two windows on one file would each rewrite
// whole boreholes from their own, older copy and undo each other's saved
// edits, so the window program holds an exclusive flock on the file for its
// whole run. Other SQLite clients (the command-line driver, sqlite3) never
// take flock locks and are not blocked: on a local file system flock and
// record locks are independent. The command-line driver looks at the lock
// before each write and refuses it while a window holds the file. Network file systems emulate flock with a
// whole-file record lock, which would block every other SQLite client; there
// the lock is taken on a file beside the database instead.
#include <filesystem>
#include <string>

#include "db/result.hpp"

namespace stralo {

// "Databáze {path} je už otevřená v jiném okně programu Stralo."
std::string window_already_open_text(const std::filesystem::path& db_path);

// The file that carries the lock on a network file system.
std::filesystem::path window_lock_file(const std::filesystem::path& db_path);

// "Databáze {path} je otevřená v okně programu Stralo: …": why a write by
// another program is refused while a window has the file.
std::string window_holds_database_text(const std::filesystem::path& db_path);

// True while a window of the program holds the lock of this database. Only
// looks: takes nothing and creates no file.
bool database_open_in_window(const std::filesystem::path& db_path);

// Takes the lock for the rest of the process (the descriptor is never
// closed). Fails with window_already_open_text when another window holds it.
// A file that cannot be opened is left to the database opening, which
// reports why; SQLite's URI and in-memory names are not locked.
Status lock_database_for_window(const std::filesystem::path& db_path);

}  // namespace stralo
