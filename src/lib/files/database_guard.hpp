#pragma once
// No output of the program may land on the open database or on one of the
// files SQLite keeps beside it: a PDF or an export written there destroys
// the data while the window goes on saving into a file that is gone. Paths
// are compared by what they lead to, never by their text, so a link, a
// hard link, a /proc path or a relative name are caught as well.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace stralo::shell {

// The database's own file and the names of its companions in its folder.
class DatabaseFiles {
 public:
  // Nothing when the file cannot be looked at (an in-memory or URI name).
  static std::optional<DatabaseFiles> of(const std::filesystem::path& db_path);

  // True when writing to `path` would reach the database file or one of its
  // companions (-wal, -shm, -journal), existing or still to be created.
  bool covers(const std::filesystem::path& path) const;

 private:
  struct Identity {
    dev_t dev = 0;
    ino_t ino = 0;
    bool operator==(const Identity&) const = default;
  };
  static std::optional<Identity> identity_of(const std::filesystem::path& path);

  std::filesystem::path file_;  // absolute, as SQLite names the companions after it
  Identity file_id_;
  Identity folder_id_;
  std::string name_;
};

// Protects the files of the database the window opened, for the rest of the
// run.
void guard_database_files(const std::filesystem::path& db_path);

// The refusal text when `path` leads to the open database or a companion,
// nothing otherwise. Every host file write asks this first.
std::optional<std::string> database_refusal(const std::string& path);

// "Soubor {path} patří otevřené databázi programu Stralo; program ho nečte
// ani do něj nezapisuje."
std::string database_file_refusal(const std::string& path);

}  // namespace stralo::shell
