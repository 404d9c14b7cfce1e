#include "db/open.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "db/attempt_leftovers.hpp"
#include "db/failure_text.hpp"

namespace stralo::db {

// Child lists keep their order in the position column; the ON DELETE CASCADE clauses take effect
// only on connections where foreign_keys is on, as kPragmas sets it.
const std::string_view SCHEMA = R"SQL(
CREATE TABLE IF NOT EXISTS meta (
  key   TEXT PRIMARY KEY,
  value TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS sites (
  id            TEXT PRIMARY KEY,
  position      INTEGER NOT NULL DEFAULT 0,
  code          TEXT NOT NULL DEFAULT '',
  name          TEXT NOT NULL DEFAULT '',
  client        TEXT NOT NULL DEFAULT '',
  locality      TEXT NOT NULL DEFAULT '',
  coord_system  TEXT NOT NULL DEFAULT '',
  height_system TEXT NOT NULL DEFAULT '',
  notes         TEXT NOT NULL DEFAULT '',
  origin        TEXT NOT NULL DEFAULT 'local', -- 'local' | 'central'
  remote_id     TEXT,                          -- id in the central database
  remote_rev    TEXT,                          -- central revision when pulled
  pulled_at     TEXT,
  created_at    TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now')),
  updated_at    TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now'))
);

CREATE TABLE IF NOT EXISTS boreholes (
  id          TEXT PRIMARY KEY,
  site_id     TEXT NOT NULL REFERENCES sites(id) ON DELETE CASCADE,
  position    INTEGER NOT NULL DEFAULT 0,
  name        TEXT NOT NULL DEFAULT '',
  purpose     TEXT NOT NULL DEFAULT '',
  x           REAL,
  y           REAL,
  elevation   REAL,
  date_start  TEXT NOT NULL DEFAULT '',
  date_end    TEXT NOT NULL DEFAULT '',
  method      TEXT NOT NULL DEFAULT '',
  diameter    TEXT NOT NULL DEFAULT '',
  inclination TEXT NOT NULL DEFAULT '',
  contractor  TEXT NOT NULL DEFAULT '',
  driller     TEXT NOT NULL DEFAULT '',
  logged_by   TEXT NOT NULL DEFAULT '',
  checked_by  TEXT NOT NULL DEFAULT '',
  notes       TEXT NOT NULL DEFAULT '',
  created_at  TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now')),
  updated_at  TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now'))
);
CREATE INDEX IF NOT EXISTS boreholes_site ON boreholes(site_id);

CREATE TABLE IF NOT EXISTS layers (
  id             TEXT PRIMARY KEY,
  borehole_id    TEXT NOT NULL REFERENCES boreholes(id) ON DELETE CASCADE,
  position       INTEGER NOT NULL,
  depth_to       REAL,
  lithology      TEXT NOT NULL DEFAULT '',
  description    TEXT NOT NULL DEFAULT '',
  classification TEXT NOT NULL DEFAULT '',
  consistency    TEXT NOT NULL DEFAULT '',
  weathering     TEXT NOT NULL DEFAULT '',
  stratigraphy   TEXT NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS layers_bh ON layers(borehole_id);

CREATE TABLE IF NOT EXISTS samples (
  id          TEXT PRIMARY KEY,
  borehole_id TEXT NOT NULL REFERENCES boreholes(id) ON DELETE CASCADE,
  position    INTEGER NOT NULL,
  depth_from  REAL,
  depth_to    REAL,
  type        TEXT NOT NULL DEFAULT 'disturbed',
  label       TEXT NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS samples_bh ON samples(borehole_id);

CREATE TABLE IF NOT EXISTS water_levels (
  id          TEXT PRIMARY KEY,
  borehole_id TEXT NOT NULL REFERENCES boreholes(id) ON DELETE CASCADE,
  position    INTEGER NOT NULL,
  depth       REAL,
  kind        TEXT NOT NULL DEFAULT 'struck',
  date        TEXT NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS water_bh ON water_levels(borehole_id);

CREATE TABLE IF NOT EXISTS tests (
  id          TEXT PRIMARY KEY,
  borehole_id TEXT NOT NULL REFERENCES boreholes(id) ON DELETE CASCADE,
  position    INTEGER NOT NULL,
  depth       REAL,
  kind        TEXT NOT NULL DEFAULT 'SPT',
  value       REAL
);
CREATE INDEX IF NOT EXISTS tests_bh ON tests(borehole_id);

CREATE TABLE IF NOT EXISTS core_runs (
  id          TEXT PRIMARY KEY,
  borehole_id TEXT NOT NULL REFERENCES boreholes(id) ON DELETE CASCADE,
  position    INTEGER NOT NULL,
  depth_from  REAL,
  depth_to    REAL,
  recovery    REAL,
  rqd         REAL
);
CREATE INDEX IF NOT EXISTS core_bh ON core_runs(borehole_id);

CREATE TABLE IF NOT EXISTS well_elements (
  id          TEXT PRIMARY KEY,
  borehole_id TEXT NOT NULL REFERENCES boreholes(id) ON DELETE CASCADE,
  position    INTEGER NOT NULL,
  depth_from  REAL,
  depth_to    REAL,
  kind        TEXT NOT NULL DEFAULT 'casing'
);
CREATE INDEX IF NOT EXISTS well_bh ON well_elements(borehole_id);

CREATE TABLE IF NOT EXISTS remarks (
  id          TEXT PRIMARY KEY,
  borehole_id TEXT NOT NULL REFERENCES boreholes(id) ON DELETE CASCADE,
  position    INTEGER NOT NULL,
  depth       REAL,
  text        TEXT NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS remarks_bh ON remarks(borehole_id);

-- Deleted locations/boreholes, kept so a later push to the central database can delete them there too.
CREATE TABLE IF NOT EXISTS deleted (
  entity     TEXT NOT NULL, -- 'site' | 'borehole'
  id         TEXT NOT NULL,
  remote_id  TEXT,
  deleted_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now')),
  PRIMARY KEY (entity, id)
);
)SQL";

namespace {

// The system's reason why `path` cannot be written, as the user reads it.
std::string not_writable_text(const std::string& path, int err) {
    // When the errno maps to a known failure kind, the shared failure text is used; otherwise a
    // generic message carries the path and strerror's reason.
    if (auto kind = failure_kind_of_errno(err)) return failure_text(*kind, FileRole::database, path, std::strerror(err));
    return "do souboru " + path + " nelze zapisovat (" + std::strerror(err) + ")";
}

// foreign_keys is a per-connection setting, so it must be run on every open; WAL mode, by
// contrast, is recorded in the file itself.
constexpr std::string_view kPragmas =
    "PRAGMA foreign_keys = ON;\n"
    "PRAGMA journal_mode = WAL;\n"
    "PRAGMA synchronous = NORMAL;\n";

// SQLite opens a file it may not write read-only without a word, and every
// later save then fails. The reason is the one the system gives for writing.
std::string why_not_writable(const std::string& path) {
    // If the file opens read-write now, there is no errno to report, and the message only names
    // the path.
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd >= 0) {
        ::close(fd);
        return "do souboru nelze zapisovat: " + path;
    }
    return not_writable_text(path, errno);
}

// The main file may be writable while a companion is not (a read-only -wal
// or -shm left by another user): SQLite then opens the database read-only
// all the same, and every save fails later. A write transaction that changes
// the header and is rolled back proves, at the start, that the program can
// write. Another writer holding its lock right now proves nothing either
// way; the start does not wait for it.
Status prove_writable(Connection& conn, const std::string& path, std::int64_t user_version) {
    // A zero timeout makes the probe fail at once with SQLITE_BUSY instead of waiting; the normal
    // 5000 ms are put back before any return below.
    sqlite3_busy_timeout(conn.get(), 0);
    // BEGIN IMMEDIATE takes the write lock, and setting user_version to its own value, e.g. 1,
    // writes the header without changing the version.
    auto probe = conn.exec_batch("BEGIN IMMEDIATE;\nPRAGMA user_version = " + std::to_string(user_version) + ";\n");
    // Read before ROLLBACK, whose own result would replace it; the mask keeps the primary code, so
    // SQLITE_BUSY_SNAPSHOT (517) becomes SQLITE_BUSY (5).
    const int code = sqlite3_errcode(conn.get()) & 0xff;
    if (conn.in_transaction()) (void)conn.exec_batch("ROLLBACK;");
    sqlite3_busy_timeout(conn.get(), 5000);
    if (probe || code == SQLITE_BUSY || code == SQLITE_LOCKED) return {};
    // Name the companion that refuses, with the system's reason.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        const std::string companion = path + suffix;
        if (::access(companion.c_str(), F_OK) != 0) continue;
        int fd = ::open(companion.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
        if (fd >= 0) {
            ::close(fd);
            continue;
        }
        return Error{not_writable_text(companion, errno)};
    }
    // When no companion refuses, SQLite's own message from the probe is reported.
    return Error{"do databáze nelze zapisovat: " + probe.message()};
}

}  // namespace

namespace {

Result<std::int64_t> read_pragma(Connection& conn, std::string_view name) {
    const std::string text = "PRAGMA " + std::string(name);
    auto stmt = Statement::prepare(conn, text);
    if (!stmt) return stmt.error();
    auto row = stmt.value().step();
    if (!row) return row.error();
    if (!row.value()) return Error{text + " returned no row"};
    return column_int64(stmt.value(), 0);
}

}  // namespace

Result<std::int64_t> read_user_version(Connection& conn) { return read_pragma(conn, "user_version"); }

Result<std::int64_t> read_data_version(Connection& conn) { return read_pragma(conn, "data_version"); }

Status migrate(Connection& conn) {
    auto version = read_user_version(conn);
    if (!version) return version.error();
    if (version.value() > 0) return {};
    if (auto s = conn.exec_batch(SCHEMA); !s) return s;
    // SCHEMA runs before user_version is set, so a failure in between leaves version 0 and the
    // next open runs SCHEMA again.
    return conn.exec_batch("PRAGMA user_version = " + std::to_string(SCHEMA_VERSION));
}

namespace {

Result<Connection> open_named(const std::string& text) {
    sqlite3* raw = nullptr;
    // NOMUTEX leaves the connection without SQLite's own locking, so it must be used from one
    // thread at a time; EXRESCODE makes even the open report extended codes.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI |
                      SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
    const int rc = sqlite3_open_v2(text.c_str(), &raw, flags, nullptr);
    Connection conn(raw);  // owns the handle even when the open failed
    if (rc != SQLITE_OK) {
        // raw is null only when SQLite could not allocate a handle; then only the result code's
        // generic text is available.
        std::string msg = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
        const int code = raw ? sqlite3_extended_errcode(raw) : rc;
        if (auto kind = failure_kind_of_sqlite(code, raw ? sqlite3_system_errno(raw) : 0))
            return Error{failure_text(*kind, FileRole::database, text, msg)};
        return Error{msg + ": " + text};
    }
    // sqlite3_db_readonly gives 1 for a read-only main database, 0 for read-write and -1 when
    // there is no database by that name.
    if (sqlite3_db_readonly(conn.get(), "main") == 1) return Error{why_not_writable(text)};
    sqlite3_extended_result_codes(conn.get(), 1);
    sqlite3_busy_timeout(conn.get(), 5000);

    if (auto s = conn.exec_batch(kPragmas); !s) return s.error();
    if (auto s = migrate(conn); !s) return s.error();
    // Read again after migrate, so a freshly created file yields 1 rather than 0 and the probe
    // rewrites the version just set.
    auto version = read_user_version(conn);
    if (!version) return version.error();
    if (auto s = prove_writable(conn, text, version.value()); !s) return s.error();
    return conn;
}

}  // namespace

Result<Connection> open_db(const std::filesystem::path& path) {
    // On POSIX, native() is the path's byte string, which is passed to SQLite unchanged.
    const std::string& text = path.native();
    // SQLite takes a NUL-terminated UTF-8 name; anything else would open a
    // different file than the one chosen.
    if (text.find('\0') != std::string::npos) {
        return Error{"path contains a NUL character"};
    }
    if (auto bad = utf8_error_offset(text)) {
        return Error{"path is not valid UTF-8 (invalid byte sequence at byte " +
                     std::to_string(*bad) + ")"};
    }
    // Taken before open_named, so that remove_new after a failure compares against the files as
    // they were before the attempt.
    const AttemptLeftovers before = AttemptLeftovers::of_database(path);
    Result<Connection> opened = open_named(text);
    // The failed attempt's connection is closed by now.
    if (!opened) before.remove_new();
    return opened;
}

}  // namespace stralo::db
