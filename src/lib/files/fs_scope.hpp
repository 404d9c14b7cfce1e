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
};

// Resolves an absolute path the way the scope compares it; nothing when it
// is relative or cannot be resolved.
std::optional<std::filesystem::path> resolve_for_scope(const std::filesystem::path& path);

// True when `path` is `dir` or lies below it, compared by whole components.
bool is_within(const std::filesystem::path& path, const std::filesystem::path& dir);

}  // namespace stralo::shell
