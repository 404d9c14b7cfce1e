/*
 * Swaps the fcntl of SQLite's unix file layer, once per process, for ofd_fcntl, which maps the
 * three record-lock commands to their F_OFD_ forms and passes every other command on to the real
 * fcntl.
 */
#include "db/ofd_locks.hpp"

#include <fcntl.h>
#include <sqlite3.h>

#include <cstdarg>
#include <mutex>
#include <string>

namespace stralo::db {

namespace {

// Has fcntl's variadic signature because it replaces the fcntl pointer that SQLite calls; the
// three lock commands take a struct flock pointer.
int ofd_fcntl(int fd, int cmd, ...) {
    va_list ap;
    va_start(ap, cmd);
    int rc;
    switch (cmd) {
        case F_SETLK:
        case F_SETLKW:
        case F_GETLK: {
            auto* lock = va_arg(ap, struct flock*);
            const int ofd = cmd == F_SETLK ? F_OFD_SETLK : cmd == F_SETLKW ? F_OFD_SETLKW : F_OFD_GETLK;
            // The kernel refuses an open-file-description lock with a pid.
            lock->l_pid = 0;
            rc = ::fcntl(fd, ofd, lock);
            break;
        }
        case F_GETFD:
        case F_GETFL:
            rc = ::fcntl(fd, cmd);
            break;
        default:
            // SQLite passes an int (F_SETFD, F_SETFL) or a pointer; a long
            // carries either through the variadic call.
            rc = ::fcntl(fd, cmd, va_arg(ap, long));
            break;
    }
    va_end(ap);
    return rc;
}

}  // namespace

Status use_open_file_description_locks() {
    // The static result keeps the first call's outcome, so every later call returns that same
    // error or success.
    static std::once_flag once;
    static Status result;
    std::call_once(once, [] {
        sqlite3_vfs* vfs = sqlite3_vfs_find("unix");
        // xSetSystemCall exists only from version 3 of the VFS structure.
        if (vfs == nullptr || vfs->iVersion < 3 || vfs->xSetSystemCall == nullptr) {
            result = Error{"the unix file layer of SQLite cannot be adjusted"};
            return;
        }
        int rc = vfs->xSetSystemCall(vfs, "fcntl", reinterpret_cast<sqlite3_syscall_ptr>(&ofd_fcntl));
        if (rc != SQLITE_OK) result = Error{std::string("switching SQLite to open-file-description locks failed: ") + sqlite3_errstr(rc)};
    });
    return result;
}

}  // namespace stralo::db
