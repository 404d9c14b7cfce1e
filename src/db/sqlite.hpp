// Owning handles over the SQLite C API. A Connection closes its database and a
// Statement finalizes its statement exactly once, when the handle is destroyed
// or moved over; neither can be copied. Failures come back as Error values that
// carry SQLite's own message text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <sqlite3.h>

#include "db/result.hpp"

namespace stralo::db {

class Connection {
public:
    Connection() = default;
    explicit Connection(sqlite3* handle) noexcept : db_(handle) {}
    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    sqlite3* get() const noexcept { return db_; }
    bool is_open() const noexcept { return db_ != nullptr; }

    // SQLite's message for the most recent failure on this connection.
    Error last_error() const;

    // Runs each statement of `sql` in turn, each prepared and stepped once
    // (rows that a statement returns are ignored). Stops at the first error.
    Status exec_batch(std::string_view sql);

    // True while an explicit transaction is open.
    bool in_transaction() const noexcept;

    // Copies every committed page from the write-ahead log into the file
    // and closes the connection, so the file alone holds the data and
    // SQLite removes the log and its shared-memory file. The handle is
    // closed afterwards even when the checkpoint failed (another process
    // still reading, say); that failure is returned.
    Status checkpoint_and_close();

private:
    sqlite3* db_ = nullptr;
};

class Statement {
public:
    Statement() = default;
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    // Compiles the single statement `sql`.
    static Result<Statement> prepare(Connection& conn, std::string_view sql);

    sqlite3_stmt* get() const noexcept { return stmt_; }

    // Parameters are numbered from 1, as in SQL's ?1.
    Status bind_text(int index, std::string_view value);
    Status bind_int64(int index, std::int64_t value);
    Status bind_double(int index, double value);
    Status bind_null(int index);
    Status bind_optional(int index, const std::optional<double>& value);
    Status bind_optional(int index, const std::optional<std::string>& value);

    // Advances one row: true when a row is available, false when done.
    Result<bool> step();
    // Steps until the statement is done (for statements that return no rows).
    Status run();
    // Makes the statement ready to run again; bindings are kept.
    void reset() noexcept;

    std::string column_name(int index) const;

private:
    explicit Statement(sqlite3_stmt* stmt, sqlite3* db) noexcept : stmt_(stmt), db_(db) {}
    Error error() const;

    sqlite3_stmt* stmt_ = nullptr;
    sqlite3* db_ = nullptr;
};

// Column readers for the current row, by the kind of the record field. A value
// of a storage class the kind does not accept gives
// "Invalid column type {Null|Integer|Real|Text|Blob} at index: {i}, name: {name}";
// text that is not valid UTF-8 gives an error naming the byte offset.
Result<std::string> column_text(const Statement& stmt, int index);
Result<std::optional<std::string>> column_optional_text(const Statement& stmt, int index);
// INTEGER values are converted to double; NULL is absent.
Result<std::optional<double>> column_optional_number(const Statement& stmt, int index);
// An INTEGER column (counts, pragmas).
Result<std::int64_t> column_int64(const Statement& stmt, int index);

// Byte offset of the first invalid UTF-8 sequence in `text`, or none when the
// whole text is valid.
std::optional<std::size_t> utf8_error_offset(std::string_view text);

}  // namespace stralo::db
