// Files that a refused attempt would leave behind. An open that fails half
// way (a -wal it may not write, a full disk) has already created some of the
// database's files: the -shm, an empty -wal, the database itself. A refused
// start must leave the folder as it found it, so the names are looked at
// before the attempt and what is new afterwards is removed again.
#pragma once

#include <filesystem>
#include <vector>

namespace stralo::db {

class AttemptLeftovers {
public:
    // Notes which of `paths` exist now.
    explicit AttemptLeftovers(std::vector<std::filesystem::path> paths);

    // The database file and the companions SQLite makes beside it.
    static AttemptLeftovers of_database(const std::filesystem::path& db_path);

    // Removes each noted path that did not exist then and exists now. Call
    // it only after the attempt's handles are closed. The files are this
    // attempt's own: nothing else had them a moment ago, and the window's
    // lock keeps other windows of the program away from the database.
    void remove_new() const;

private:
    struct Entry {
        std::filesystem::path path;
        bool existed;
    };
    std::vector<Entry> entries_;
};

}  // namespace stralo::db
