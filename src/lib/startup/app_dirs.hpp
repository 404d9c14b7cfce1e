#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace stralo::shell {

// The reverse-domain identifier the per-user directories are named after.
inline constexpr const char* kAppId = "cz.stralo.app";

// The program's own per-user directories (XDG base directories joined with
// the identifier). A directory is empty when it cannot be determined.
struct AppDirs {
  std::filesystem::path config;  // $XDG_CONFIG_HOME or ~/.config
  std::filesystem::path data;    // $XDG_DATA_HOME or ~/.local/share
  std::filesystem::path cache;   // $XDG_CACHE_HOME or ~/.cache
  std::filesystem::path state;   // $XDG_STATE_HOME or ~/.local/state (logs)

  // The web view's own storage (local storage, IndexedDB, its caches): kept
  // out of the file-access scope so the page cannot rewrite it behind WebKit.
  std::filesystem::path webview_data() const;
  std::filesystem::path webview_cache() const;

  std::vector<std::filesystem::path> roots() const;
};

using EnvLookup = std::function<std::optional<std::string>(const char*)>;

// Reads the directories from the environment (injectable for tests).
AppDirs app_dirs_from_env(const EnvLookup& env);
AppDirs app_dirs_from_process_env();

}  // namespace stralo::shell
