#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace stralo::shell {

// The part of the file system the page may reach: the program's own
// per-user directories with everything below them, minus the excluded ones
// (the web view's storage), plus single paths the user picked in a dialog.
// Paths are resolved (symlinks followed, "." and ".." removed) before they
// are compared by whole components, so neither a link nor ".." leads out.
class FsScope {
 public:
  void add_root(std::filesystem::path dir);
  void add_excluded(std::filesystem::path dir);
  // Adds one picked path for the rest of the run.
  void allow_picked(const std::filesystem::path& path);
  // The open database: its file, -wal and -shm are refused even when picked.
  // Only SQLite may open them while the connection is open; any other open
  // and close in this process could cost SQLite its locks, and a write would
  // corrupt the data.
  void add_database(const std::filesystem::path& db_path);

  struct Check {
    std::optional<std::filesystem::path> path;  // resolved path when allowed
    std::string error;                          // refusal text otherwise
  };
  // Resolves `path` and says whether the page may touch it. Refused: relative
  // paths, paths outside the scope, and paths whose not yet existing part
  // runs through a dangling symbolic link.
  Check check(const std::string& path) const;

 private:
  std::vector<std::filesystem::path> roots_;
  std::vector<std::filesystem::path> excluded_;
  std::vector<std::filesystem::path> picked_;
  std::vector<std::filesystem::path> database_files_;
};

// "Soubor {path} patří otevřené databázi programu Stralo; program ho nečte
// ani do něj nezapisuje."
std::string database_file_refusal(const std::string& path);

// Resolves an absolute path the way the scope compares it; nothing when it
// is relative or cannot be resolved.
std::optional<std::filesystem::path> resolve_for_scope(const std::filesystem::path& path);

// True when `path` is `dir` or lies below it, compared by whole components.
bool is_within(const std::filesystem::path& path, const std::filesystem::path& dir);

}  // namespace stralo::shell
