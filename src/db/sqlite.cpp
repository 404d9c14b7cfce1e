/*
 * Implements the owning SQLite handles and the typed column readers. Each failure becomes an Error
 * through sqlite_error, which reads the connection's latest message and codes, so an error must be
 * taken before a later call on that connection overwrites it. Column readers check the storage
 * class before reading and validate text as UTF-8, so none of SQLite's implicit conversions
 * reaches a record field.
 */
#include "db/sqlite.hpp"

#include <utility>

#include "db/failure_text.hpp"

namespace stralo::db {

// SQLite's message for the connection's last failure; the common failures
// of the system (full disk, a lock held elsewhere, a read-only file) as a
// Czech sentence naming the file, with SQLite's text kept after it.
static Error sqlite_error(sqlite3* db) {
    const char* message = sqlite3_errmsg(db);
    auto kind = failure_kind_of_sqlite(sqlite3_extended_errcode(db), sqlite3_system_errno(db));
    const char* file = sqlite3_db_filename(db, "main");
    // Without a recognised kind, or with no file name as for an in-memory database, SQLite's
    // message is returned unchanged.
    if (!kind || file == nullptr || *file == '\0') return Error{message};
    return Error{failure_text(*kind, FileRole::database, file, message)};
}

// ---- Connection -----------------------------------------------------------

Connection::Connection(Connection&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
    if (this != &other) {
        // The handle already held is closed before the other's is taken; self-assignment does
        // nothing, and the source is left closed.
        if (db_) sqlite3_close_v2(db_);
        db_ = std::exchange(other.db_, nullptr);
    }
    return *this;
}

Connection::~Connection() {
    // close_v2 defers the close until outstanding statements are finalized,
    // so destruction order between handles cannot leak or crash.
    if (db_) sqlite3_close_v2(db_);
}

Error Connection::last_error() const {
    if (!db_) return Error{"database connection is not open"};
    return sqlite_error(db_);
}

Status Connection::checkpoint_and_close() {
    if (!db_) return {};
    Status checkpointed;
    // TRUNCATE also shrinks the log to zero bytes once every page is copied. A failure is kept
    // rather than returned, so the close still happens.
    if (sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) != SQLITE_OK)
        checkpointed = last_error();
    // The last connection's close checkpoints again and deletes -wal and -shm.
    if (sqlite3_close(db_) != SQLITE_OK) {
        // The message is read while the handle is still usable; close_v2 then releases it once
        // pending statements are finalized, and the handle is forgotten either way. A close
        // failure takes precedence over a checkpoint failure.
        Status closed = last_error();
        sqlite3_close_v2(db_);
        db_ = nullptr;
        return closed;
    }
    db_ = nullptr;
    return checkpointed;
}

bool Connection::in_transaction() const noexcept {
    // SQLite leaves autocommit mode only while a BEGIN is open; a closed connection reports false.
    return db_ && sqlite3_get_autocommit(db_) == 0;
}

Status Connection::exec_batch(std::string_view sql) {
    if (!db_) return last_error();
    const char* tail = sql.data();
    const char* end = sql.data() + sql.size();
    while (tail < end) {
        sqlite3_stmt* raw = nullptr;
        const char* next = nullptr;
        int rc = sqlite3_prepare_v2(db_, tail, static_cast<int>(end - tail), &raw, &next);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(raw);
            return last_error();
        }
        // next points just past the statement compiled, so each round starts at the following one.
        tail = next;
        if (!raw) continue;  // only white space or comments remained
        // Stepped once only: a statement that returns rows stops after its first row and is
        // finalized there.
        rc = sqlite3_step(raw);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            Error err = last_error();
            sqlite3_finalize(raw);
            return err;
        }
        sqlite3_finalize(raw);
    }
    return {};
}

// ---- Statement ------------------------------------------------------------

Statement::Statement(Statement&& other) noexcept
    : stmt_(std::exchange(other.stmt_, nullptr)), db_(std::exchange(other.db_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        if (stmt_) sqlite3_finalize(stmt_);
        stmt_ = std::exchange(other.stmt_, nullptr);
        db_ = std::exchange(other.db_, nullptr);
    }
    return *this;
}

Statement::~Statement() {
    if (stmt_) sqlite3_finalize(stmt_);
}

Result<Statement> Statement::prepare(Connection& conn, std::string_view sql) {
    if (!conn.is_open()) return conn.last_error();
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    // Only the first statement of sql is compiled; any text after it, reported in tail, is neither
    // compiled nor run.
    int rc = sqlite3_prepare_v2(conn.get(), sql.data(), static_cast<int>(sql.size()), &raw, &tail);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(raw);
        return conn.last_error();
    }
    // SQLite reports success with no statement for text that is empty or holds only white space
    // and comments.
    if (!raw) return Error{"empty SQL statement"};
    return Statement(raw, conn.get());
}

Error Statement::error() const {
    if (!db_) return Error{"statement is not prepared"};
    return sqlite_error(db_);
}

static Status bind_result(int rc, sqlite3* db) {
    if (rc == SQLITE_OK) return {};
    return db ? sqlite_error(db) : Error{sqlite3_errstr(rc)};
}

Status Statement::bind_text(int index, std::string_view value) {
    if (!stmt_) return error();
    // A non-null pointer even for empty text, so empty binds as '' not NULL.
    const char* data = value.data() ? value.data() : "";
    // SQLITE_TRANSIENT has SQLite copy the bytes at once, so the view need not outlive the call.
    return bind_result(sqlite3_bind_text64(stmt_, index, data, value.size(), SQLITE_TRANSIENT,
                                           SQLITE_UTF8),
                       db_);
}

Status Statement::bind_int64(int index, std::int64_t value) {
    if (!stmt_) return error();
    return bind_result(sqlite3_bind_int64(stmt_, index, value), db_);
}

Status Statement::bind_double(int index, double value) {
    if (!stmt_) return error();
    return bind_result(sqlite3_bind_double(stmt_, index, value), db_);
}

Status Statement::bind_null(int index) {
    if (!stmt_) return error();
    return bind_result(sqlite3_bind_null(stmt_, index), db_);
}

Status Statement::bind_optional(int index, const std::optional<double>& value) {
    return value ? bind_double(index, *value) : bind_null(index);
}

Status Statement::bind_optional(int index, const std::optional<std::string>& value) {
    return value ? bind_text(index, *value) : bind_null(index);
}

Result<bool> Statement::step() {
    if (!stmt_) return error();
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    return error();
}

Status Statement::run() {
    // For a statement that returns rows, the rows are stepped over and discarded until it is done.
    for (;;) {
        auto r = step();
        if (!r) return r.error();
        if (!r.value()) return {};
    }
}

void Statement::reset() noexcept {
    if (stmt_) sqlite3_reset(stmt_);
}

std::string Statement::column_name(int index) const {
    const char* name = stmt_ ? sqlite3_column_name(stmt_, index) : nullptr;
    return name ? name : "";
}

// ---- column readers -------------------------------------------------------

static const char* storage_class_name(int type) {
    switch (type) {
        case SQLITE_NULL: return "Null";
        case SQLITE_INTEGER: return "Integer";
        case SQLITE_FLOAT: return "Real";
        case SQLITE_TEXT: return "Text";
        default: return "Blob";
    }
}

static Error column_type_error(const Statement& stmt, int index, int type) {
    return Error{std::string("Invalid column type ") + storage_class_name(type) +
                 " at index: " + std::to_string(index) + ", name: " + stmt.column_name(index)};
}

static Result<std::string> read_utf8(const Statement& stmt, int index) {
    // The text is fetched before its length, as SQLite counts the bytes of the converted text; a
    // null pointer gives an empty string.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), index));
    const int size = sqlite3_column_bytes(stmt.get(), index);
    std::string text(bytes ? bytes : "", bytes ? static_cast<std::size_t>(size) : 0);
    if (auto bad = utf8_error_offset(text)) {
        return Error{"Invalid UTF-8 text at index: " + std::to_string(index) +
                     ", name: " + stmt.column_name(index) + ": invalid byte sequence at byte " +
                     std::to_string(*bad)};
    }
    return text;
}

Result<std::string> column_text(const Statement& stmt, int index) {
    const int type = sqlite3_column_type(stmt.get(), index);
    // The type is checked first, so a number or a NULL in the column is an error instead of being
    // converted to text.
    if (type != SQLITE_TEXT) return column_type_error(stmt, index, type);
    return read_utf8(stmt, index);
}

Result<std::optional<std::string>> column_optional_text(const Statement& stmt, int index) {
    const int type = sqlite3_column_type(stmt.get(), index);
    if (type == SQLITE_NULL) return std::optional<std::string>{};
    if (type != SQLITE_TEXT) return column_type_error(stmt, index, type);
    auto text = read_utf8(stmt, index);
    if (!text) return text.error();
    return std::optional<std::string>(std::move(text).value());
}

Result<std::optional<double>> column_optional_number(const Statement& stmt, int index) {
    const int type = sqlite3_column_type(stmt.get(), index);
    switch (type) {
        case SQLITE_NULL: return std::optional<double>{};
        case SQLITE_INTEGER:
            return std::optional<double>(static_cast<double>(sqlite3_column_int64(stmt.get(), index)));
        case SQLITE_FLOAT: return std::optional<double>(sqlite3_column_double(stmt.get(), index));
        default: return column_type_error(stmt, index, type);
    }
}

Result<std::int64_t> column_int64(const Statement& stmt, int index) {
    const int type = sqlite3_column_type(stmt.get(), index);
    if (type != SQLITE_INTEGER) return column_type_error(stmt, index, type);
    return static_cast<std::int64_t>(sqlite3_column_int64(stmt.get(), index));
}

std::optional<std::size_t> utf8_error_offset(std::string_view text) {
    // Returns the offset of the lead byte of the first bad sequence. Stray continuation bytes, the
    // leads 0xC0 and 0xC1, and 0xF5 and above all fail at the last branch.
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        if (c < 0x80) { ++i; continue; }
        std::size_t len;
        unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
        // For example 0xE0 0x80 0x80 fails at offset 0, because after 0xE0 the second byte must be
        // at least 0xA0, which rules out overlong three-byte forms.
        if (c >= 0xC2 && c <= 0xDF) len = 2;
        else if (c == 0xE0) { len = 3; lo = 0xA0; }
        else if (c >= 0xE1 && c <= 0xEC) len = 3;
        else if (c == 0xED) { len = 3; hi = 0x9F; }  // no UTF-16 surrogates
        else if (c >= 0xEE && c <= 0xEF) len = 3;
        else if (c == 0xF0) { len = 4; lo = 0x90; }
        else if (c >= 0xF1 && c <= 0xF3) len = 4;
        else if (c == 0xF4) { len = 4; hi = 0x8F; }  // nothing above U+10FFFF
        else return i;
        // A sequence cut off by the end of the text also fails at its lead byte.
        if (i + 1 >= n || s[i + 1] < lo || s[i + 1] > hi) return i;
        for (std::size_t k = 2; k < len; ++k) {
            if (i + k >= n || (s[i + k] & 0xC0) != 0x80) return i;
        }
        i += len;
    }
    return std::nullopt;
}

}  // namespace stralo::db
