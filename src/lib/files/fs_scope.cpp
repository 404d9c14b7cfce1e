#include "lib/files/fs_scope.hpp"

#include <algorithm>

#include "db/failure_text.hpp"

namespace stralo::shell {

namespace fs = std::filesystem;

namespace {

// "/a/b/" iterates with a trailing empty element; drop it.
fs::path without_trailing_slash(fs::path p) {
  while (!p.has_filename() && p.has_relative_path()) p = p.parent_path();
  return p;
}

}  // namespace

std::optional<fs::path> resolve_for_scope(const fs::path& path) {
  if (path.empty() || !path.is_absolute()) return std::nullopt;
  std::error_code ec;
  fs::path resolved = fs::weakly_canonical(path, ec);
  if (ec) return std::nullopt;
  resolved = without_trailing_slash(resolved.lexically_normal());
  // Every existing link has been followed, so a link still on the path is a
  // dangling one in the part that does not exist yet: writing through it
  // would create a file wherever it points.
  for (fs::path q = resolved;; q = q.parent_path()) {
    auto st = fs::symlink_status(q, ec);
    if (!ec && fs::is_symlink(st)) return std::nullopt;
    if (q == q.parent_path()) break;
  }
  return resolved;
}

bool is_within(const fs::path& path, const fs::path& dir) {
  fs::path p = without_trailing_slash(path);
  fs::path d = without_trailing_slash(dir);
  auto pi = p.begin();
  for (const auto& part : d) {
    if (pi == p.end() || *pi != part) return false;
    ++pi;
  }
  return true;
}

void FsScope::add_root(fs::path dir) {
  if (!dir.empty()) roots_.push_back(std::move(dir));
}

void FsScope::add_excluded(fs::path dir) {
  if (!dir.empty()) excluded_.push_back(std::move(dir));
}

void FsScope::allow_picked(const fs::path& path) {
  if (auto r = resolve_for_scope(path)) {
    if (std::find(picked_.begin(), picked_.end(), *r) == picked_.end()) picked_.push_back(*r);
  }
}

FsScope::Check FsScope::check(const std::string& path) const {
  auto refuse = [&] {
    return Check{std::nullopt, db::failure_text(db::FailureKind::outside_allowed_folders, db::FileRole::other, path,
                                                "forbidden path")};
  };
  auto resolved = resolve_for_scope(fs::path(path));
  if (!resolved) return refuse();
  // Directories are resolved on every check: one may be created, or turn
  // out to be a link, after start-up.
  for (const auto& dir : excluded_) {
    auto d = resolve_for_scope(dir);
    if (d && is_within(*resolved, *d)) return refuse();
  }
  for (const auto& dir : roots_) {
    auto d = resolve_for_scope(dir);
    if (d && is_within(*resolved, *d)) return Check{resolved, {}};
  }
  if (std::find(picked_.begin(), picked_.end(), *resolved) != picked_.end()) return Check{resolved, {}};
  return refuse();
}

}  // namespace stralo::shell
