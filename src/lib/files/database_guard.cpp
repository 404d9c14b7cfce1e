#include "lib/files/database_guard.hpp"

#include <sys/stat.h>

#include <array>

namespace stralo::shell {

namespace fs = std::filesystem;

namespace {

constexpr std::array<const char*, 4> kCompanionSuffixes = {"", "-wal", "-shm", "-journal"};

std::optional<DatabaseFiles>& guarded() {
  static std::optional<DatabaseFiles> files;
  return files;
}

}  // namespace

std::optional<DatabaseFiles::Identity> DatabaseFiles::identity_of(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return Identity{st.st_dev, st.st_ino};
}

std::optional<DatabaseFiles> DatabaseFiles::of(const fs::path& db_path) {
  std::error_code ec;
  fs::path file = fs::canonical(db_path, ec);
  if (ec) return std::nullopt;
  auto file_id = identity_of(file);
  auto folder_id = identity_of(file.parent_path());
  if (!file_id || !folder_id) return std::nullopt;
  DatabaseFiles files;
  files.file_ = file;
  files.file_id_ = *file_id;
  files.folder_id_ = *folder_id;
  files.name_ = file.filename().string();
  return files;
}

bool DatabaseFiles::covers(const fs::path& path) const {
  if (path.empty()) return false;
  // An existing file: the same inode as the database or a companion that
  // exists now, whatever name or link led to it.
  if (auto target = identity_of(path)) {
    if (*target == file_id_) return true;
    for (const char* suffix : kCompanionSuffixes) {
      if (auto companion = identity_of(file_.string() + suffix); companion && *companion == *target) return true;
    }
  }
  // A file still to be created (or replaced by a rename): its folder is the
  // database's folder and its name one SQLite gives a companion. Links on
  // the way are followed, those in the folder part and a dangling last one.
  std::error_code ec;
  fs::path resolved = fs::absolute(path, ec);
  if (ec) return false;
  // A dangling link is written through to where it points.
  for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(resolved, ec)); ++hops) {
    fs::path target = fs::read_symlink(resolved, ec);
    if (ec) return false;
    resolved = target.is_absolute() ? target : resolved.parent_path() / target;
  }
  resolved = fs::weakly_canonical(resolved, ec);
  if (ec) return false;
  auto folder = identity_of(resolved.parent_path());
  if (!folder || !(*folder == folder_id_)) return false;
  const std::string name = resolved.filename().string();
  for (const char* suffix : kCompanionSuffixes)
    if (name == name_ + suffix) return true;
  return false;
}

void guard_database_files(const fs::path& db_path) { guarded() = DatabaseFiles::of(db_path); }

std::string database_file_refusal(const std::string& path) {
  return "Soubor " + path + " patří otevřené databázi programu Stralo; program ho nečte ani do něj nezapisuje.";
}

std::optional<std::string> database_refusal(const std::string& path) {
  const auto& files = guarded();
  if (files && files->covers(fs::path(path))) return database_file_refusal(path);
  return std::nullopt;
}

}  // namespace stralo::shell
