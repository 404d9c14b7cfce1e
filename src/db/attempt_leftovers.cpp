#include "db/attempt_leftovers.hpp"

#include <sys/stat.h>
#include <unistd.h>

namespace stralo::db {

namespace fs = std::filesystem;

namespace {

// A dangling link counts as existing: it is the user's, not the attempt's.
bool exists_here(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// SQLite's own names ("", ":memory:", a "file:" URI) are no file of that name.
bool is_plain_file_name(const fs::path& path) {
    const std::string& name = path.native();
    return !name.empty() && name != ":memory:" && name.rfind("file:", 0) != 0;
}

}  // namespace

AttemptLeftovers::AttemptLeftovers(std::vector<fs::path> paths) {
    for (auto& path : paths) {
        if (!is_plain_file_name(path)) continue;
        const bool existed = exists_here(path);
        entries_.push_back({std::move(path), existed});
    }
}

AttemptLeftovers AttemptLeftovers::of_database(const fs::path& db_path) {
    std::vector<fs::path> paths;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) paths.emplace_back(db_path.native() + suffix);
    return AttemptLeftovers(std::move(paths));
}

void AttemptLeftovers::remove_new() const {
    for (const Entry& entry : entries_) {
        if (!entry.existed && exists_here(entry.path)) ::unlink(entry.path.c_str());
    }
}

}  // namespace stralo::db
