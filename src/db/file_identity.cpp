/*
 * Opens a second, read-only descriptor on the file that the connection's main database uses, so
 * that later checks can compare the open file with what its path now names. The object owns the
 * descriptor. Moves pass it on and leave -1 behind, so exactly one object closes it. where()
 * compares device and inode numbers, and still_linked turns a deletion into an error that carries
 * database_deleted_text.
 */
#include "db/file_identity.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "db/settings.hpp"

namespace stralo::db {

std::optional<FileIdentity> FileIdentity::of(const Connection& conn) {
    if (!conn.is_open()) return std::nullopt;
    const char* name = sqlite3_db_filename(conn.get(), "main");
    if (name == nullptr || *name == '\0') return std::nullopt;
    // A descriptor of its own: closing it never touches SQLite's locks (the
    // program's locks are open-file-description locks), and it is closed
    // only after the connection.
    int fd = ::open(name, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    return FileIdentity(name, fd);
}

FileIdentity::FileIdentity(FileIdentity&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)) {}

FileIdentity& FileIdentity::operator=(FileIdentity&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        path_ = std::move(other.path_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

FileIdentity::~FileIdentity() {
    if (fd_ >= 0) ::close(fd_);
}

FileIdentity::Where FileIdentity::where() const {
    struct stat open_file {};
    // A failed fstat, for example on a moved-from object whose descriptor is -1, reports
    // at_its_path.
    if (::fstat(fd_, &open_file) != 0) return Where::at_its_path;  // nothing known: no claim
    // A link count of zero means no directory entry leads to the inode any more.
    if (open_file.st_nlink == 0) return Where::deleted;
    struct stat named {};
    // stat follows symlinks, so a path that now links to the same file still counts as
    // at_its_path.
    if (::stat(path_.c_str(), &named) == 0 && named.st_dev == open_file.st_dev && named.st_ino == open_file.st_ino)
        return Where::at_its_path;
    // This covers a path that is gone or that names another inode while the open file still has
    // some link.
    return Where::renamed;
}

Status FileIdentity::still_linked() const {
    if (where() == Where::deleted) return Error{database_deleted_text(path_)};
    return {};
}

std::string database_deleted_text(const std::filesystem::path& path) {
    return "soubor databáze " + path_display(path) +
           " byl smazán: změny se už nemají kam uložit a zůstávají jen v okně";
}

}  // namespace stralo::db
