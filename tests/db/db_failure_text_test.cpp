// The common failures of the system, told in Czech with the file or folder
// named and the system's own text kept.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>

#include "db/failure_text.hpp"

namespace {

using namespace stralo::db;

// Pairs an errno with the Czech text expected from file_write_failure_text, before the
// placeholders are filled.
struct ErrnoCase {
    int err;
    const char* write_text;  // {path} and {folder} filled below
};

// Replaces every occurrence of each placeholder, searching from the start each time. For example,
// "{folder}" becomes "/data/export".
std::string filled(std::string text, const std::string& path, const std::string& folder) {
    for (auto [key, value] : {std::pair<std::string, std::string>{"{path}", path}, {"{folder}", folder}}) {
        for (auto at = text.find(key); at != std::string::npos; at = text.find(key)) text.replace(at, key.size(), value);
    }
    return text;
}

TEST(FailureText, AFailedWriteNamesTheFileOrFolderInCzech) {
    // The folder expected in the texts is this path's parent, "/data/export".
    const std::string path = "/data/export/projekt.stralo.json";
    for (const ErrnoCase& c : {
             ErrnoCase{ENOSPC, "na disku není místo pro soubor {path}"},
             ErrnoCase{EDQUOT, "na disku není místo pro soubor {path}"},
             ErrnoCase{EBUSY, "soubor {path} právě zamyká jiný program"},
             ErrnoCase{EROFS, "soubor {path} nebo jeho složka {folder} je jen pro čtení"},
             ErrnoCase{EACCES, "program nemá oprávnění k souboru {path}"},
             ErrnoCase{ENOENT, "složka {folder} neexistuje"},
             ErrnoCase{EIO, "soubor {path} nelze zapsat"},
         }) {
        // Built as the filled sentence, then " (", then strerror's text for the code, then ")".
        const std::string expected = filled(c.write_text, path, "/data/export") + " (" + std::strerror(c.err) + ")";
        EXPECT_EQ(file_write_failure_text(path, c.err), expected) << c.err;
    }
    // Reading, a missing name is the file.
    EXPECT_EQ(file_read_failure_text(path, ENOENT), "soubor " + path + " neexistuje (" + std::strerror(ENOENT) + ")");
}

TEST(FailureText, SQLiteCodesMapByTheirKindAndTheSystemsReason) {
    struct Case {
        int code;
        int system_errno;
        std::optional<FailureKind> kind;
    };
    // Extended codes such as SQLITE_BUSY_SNAPSHOT map by their primary kind. SQLITE_CANTOPEN
    // depends on the errno: ENOENT gives missing_folder, EACCES gives no_permission, and 0 gives
    // no kind.
    for (const Case& c : {
             Case{SQLITE_FULL, 0, FailureKind::disk_full},
             Case{SQLITE_BUSY, 0, FailureKind::busy},
             Case{SQLITE_BUSY_SNAPSHOT, 0, FailureKind::busy},
             Case{SQLITE_READONLY, 0, FailureKind::read_only},
             Case{SQLITE_READONLY_CANTINIT, 0, FailureKind::read_only},
             Case{SQLITE_PERM, 0, FailureKind::no_permission},
             Case{SQLITE_CANTOPEN, ENOENT, FailureKind::missing_folder},
             Case{SQLITE_CANTOPEN, EACCES, FailureKind::no_permission},
             Case{SQLITE_IOERR_WRITE, ENOSPC, FailureKind::disk_full},
             Case{SQLITE_CANTOPEN, 0, std::nullopt},
             Case{SQLITE_CONSTRAINT, 0, std::nullopt},
         }) {
        // std::nullopt means no kind applies, as for SQLITE_CONSTRAINT.
        EXPECT_EQ(failure_kind_of_sqlite(c.code, c.system_errno), c.kind) << c.code << " " << c.system_errno;
    }
    // For read_only, the folder "/srv/geo" is taken from the path, and the system's text is kept
    // in parentheses.
    EXPECT_EQ(failure_text(FailureKind::read_only, FileRole::database, "/srv/geo/stralo.db",
                           "attempt to write a readonly database"),
              "soubor databáze /srv/geo/stralo.db nebo jeho složka /srv/geo je jen pro čtení "
              "(attempt to write a readonly database)");
    // FileRole::other calls the name "cesta" instead of naming a file of some role.
    EXPECT_EQ(failure_text(FailureKind::outside_allowed_folders, FileRole::other, "stralo.db", "forbidden path"),
              "cesta stralo.db leží mimo složky, se kterými program smí pracovat (forbidden path)");
}

}  // namespace
