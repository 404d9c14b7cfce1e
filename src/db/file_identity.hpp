// The database file as the open connection knows it. Someone may delete the
// file while the window is open (a file manager, a shell): SQLite then goes
// on writing into a file that no name leads to any more, its log is removed
// at the close, and every edit since is lost while the window says it was
// saved. A file renamed or given another link keeps a name: the edits follow
// it, as the connection writes to the file itself.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "db/result.hpp"
#include "db/sqlite.hpp"

namespace stralo::db {

class FileIdentity {
public:
    // Holds a descriptor of the file that `conn`'s main database is, found
    // by the name SQLite opened. Nothing for a database without a file (in
    // memory, temporary) or one that cannot be opened again.
    static std::optional<FileIdentity> of(const Connection& conn);

    FileIdentity(FileIdentity&& other) noexcept;
    FileIdentity& operator=(FileIdentity&& other) noexcept;
    FileIdentity(const FileIdentity&) = delete;
    FileIdentity& operator=(const FileIdentity&) = delete;
    ~FileIdentity();

    enum class Where {
        at_its_path,  // the path still leads to the open file
        renamed,      // the file still has a name, but not this one
        deleted,      // no name leads to the file any more
    };
    Where where() const;

    // Nothing while the file has a name, else the error text of a write.
    Status still_linked() const;

    const std::filesystem::path& path() const { return path_; }

private:
    FileIdentity(std::filesystem::path path, int fd) : path_(std::move(path)), fd_(fd) {}

    std::filesystem::path path_;
    int fd_ = -1;
};

// "soubor databáze {path} byl smazán…": the text of a write refused because
// the file has no name any more.
std::string database_deleted_text(const std::filesystem::path& path);

}  // namespace stralo::db
