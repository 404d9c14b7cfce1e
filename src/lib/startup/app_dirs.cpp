/*
 * Builds the program's four per-user directories from an injected environment lookup. Each comes
 * from its XDG variable when that is absolute, else from HOME plus the usual subpath, else stays
 * empty. The webview paths and roots() are derived from those fields, so an empty base gives an
 * empty webview path and is left out of roots().
 */
#include "lib/startup/app_dirs.hpp"

#include <cstdlib>

namespace stralo::shell {

namespace fs = std::filesystem;

namespace {

// A base directory from its XDG variable, else below $HOME. Relative values
// are invalid by the XDG rules and are ignored.
fs::path base_dir(const EnvLookup& env, const char* var, const char* home_rel) {
  // XDG_DATA_HOME=/srv/d gives /srv/d/cz.stralo.app; a set but relative or empty value falls
  // through to HOME.
  if (auto v = env(var); v && !v->empty() && fs::path(*v).is_absolute()) return fs::path(*v) / kAppId;
  if (auto home = env("HOME"); home && !home->empty() && fs::path(*home).is_absolute())
    return fs::path(*home) / home_rel / kAppId;
  // An empty path is the "cannot be determined" result that the accessors and roots() test for.
  return {};
}

}  // namespace

fs::path AppDirs::webview_data() const { return data.empty() ? fs::path() : data / "webview"; }
fs::path AppDirs::webview_cache() const { return cache.empty() ? fs::path() : cache / "webview"; }

std::vector<fs::path> AppDirs::roots() const {
  std::vector<fs::path> out;
  // The order is config, data, cache, state, and empty entries are skipped, so the result has zero
  // to four entries.
  for (const auto& p : {config, data, cache, state})
    if (!p.empty()) out.push_back(p);
  return out;
}

AppDirs app_dirs_from_env(const EnvLookup& env) {
  AppDirs d;
  d.config = base_dir(env, "XDG_CONFIG_HOME", ".config");
  d.data = base_dir(env, "XDG_DATA_HOME", ".local/share");
  d.cache = base_dir(env, "XDG_CACHE_HOME", ".cache");
  d.state = base_dir(env, "XDG_STATE_HOME", ".local/state");
  return d;
}

AppDirs app_dirs_from_process_env() {
  return app_dirs_from_env([](const char* name) -> std::optional<std::string> {
    const char* v = std::getenv(name);
    if (!v) return std::nullopt;
    return std::string(v);
  });
}

}  // namespace stralo::shell
