#include "lib/setup/window_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "db/settings.hpp"

namespace stralo {

namespace {

// File systems whose flock is a whole-file record lock in disguise.
bool emulates_flock(int fd) {
    struct statfs info {};
    if (::fstatfs(fd, &info) != 0) return false;
    switch (static_cast<unsigned long>(info.f_type)) {
        case 0x6969UL:      // NFS
        case 0x517BUL:      // SMB
        case 0xFF534D42UL:  // CIFS
        case 0xFE534D42UL:  // SMB2
        case 0x00C36400UL:  // Ceph
            return true;
        default:
            return false;
    }
}

int open_for_lock(const std::filesystem::path& path) {
    return ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
}

bool is_sqlite_special_name(const std::string& name) {
    return name.empty() || name == ":memory:" || name.rfind("file:", 0) == 0;
}

}  // namespace

std::string window_already_open_text(const std::filesystem::path& db_path) {
    return "Databáze " + db::path_display(db_path) + " je už otevřená v jiném okně programu Stralo.";
}

std::filesystem::path window_lock_file(const std::filesystem::path& db_path) {
    std::filesystem::path lock = db_path;
    lock += "-window-lock";
    return lock;
}

std::string window_holds_database_text(const std::filesystem::path& db_path) {
    return "Databáze " + db::path_display(db_path) +
           " je otevřená v okně programu Stralo: zápis je odmítnut, okno by ho svým dalším uložením přepsalo."
           " Čtení je dovoleno.";
}

bool database_open_in_window(const std::filesystem::path& db_path) {
    if (is_sqlite_special_name(db_path.native())) return false;
    int fd = ::open(db_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    if (emulates_flock(fd)) {
        ::close(fd);
        fd = ::open(window_lock_file(db_path).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) return false;
    }
    // A shared hold conflicts only with the window's exclusive one; it is
    // given back at once, so a window starting later is not kept out.
    int rc;
    do rc = ::flock(fd, LOCK_SH | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    const bool held = rc != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

Status lock_database_for_window(const std::filesystem::path& db_path) {
    // SQLite's own names (a "file:" URI, ":memory:", the empty temporary
    // database) are no file of that name: creating one here would litter.
    const std::string& name = db_path.native();
    if (is_sqlite_special_name(name)) return {};
    int fd = open_for_lock(db_path);
    if (fd < 0) return {};
    if (emulates_flock(fd)) {
        ::close(fd);
        fd = open_for_lock(window_lock_file(db_path));
        if (fd < 0) {
            return Error{"Databázi " + db::path_display(db_path) + " nelze otevřít: zámek okna " +
                         db::path_display(window_lock_file(db_path)) + " nelze vytvořit (" + std::strerror(errno) + ")"};
        }
    }
    int rc;
    do rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc == 0) return {};  // held until the process ends
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) return Error{window_already_open_text(db_path)};
    return Error{"Databázi " + db::path_display(db_path) + " nelze otevřít: " + std::strerror(err)};
}

}  // namespace stralo
