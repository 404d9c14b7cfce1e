/*
 * Keeps the meta key-value table, counts rows of the schema's own tables and gathers the storage
 * figures for display from the path, the SQLite library and the open connection.
 */
#include "db/settings.hpp"

#include <array>

#include "db/open.hpp"

namespace stralo::db {

Result<std::optional<std::string>> get_setting(Connection& conn, std::string_view key) {
    auto stmt = Statement::prepare(conn, "SELECT value FROM meta WHERE key = ?1");
    if (!stmt) return stmt.error();
    if (auto st = stmt.value().bind_text(1, key); !st) return st.error();
    auto row = stmt.value().step();
    if (!row) return row.error();
    // A missing key ends with no row and gives none; a stored NULL value instead fails
    // column_text's type check.
    if (!row.value()) return std::optional<std::string>{};
    auto value = column_text(stmt.value(), 0);
    if (!value) return value.error();
    return std::optional<std::string>(std::move(value).value());
}

Status set_setting(Connection& conn, std::string_view key, std::string_view value) {
    // The upsert replaces the value of an existing key; an empty value is bound as '' and stored
    // as such.
    auto stmt = Statement::prepare(
        conn,
        "INSERT INTO meta (key, value) VALUES (?1, ?2) "
        "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
    if (!stmt) return stmt.error();
    if (auto st = stmt.value().bind_text(1, key); !st) return st;
    if (auto st = stmt.value().bind_text(2, value); !st) return st;
    return stmt.value().run();
}

Result<std::int64_t> count_rows(Connection& conn, std::string_view table) {
    // The name is spliced into the SQL text, so only the schema's own tables
    // are accepted.
    static constexpr std::array<std::string_view, 11> kTables = {
        "meta", "sites", "boreholes", "layers", "samples", "water_levels",
        "tests", "core_runs", "well_elements", "remarks", "deleted"};
    bool known = false;
    // Exact, case-sensitive match against the list, so "Sites" is refused.
    for (auto t : kTables) known = known || t == table;
    if (!known) return Error{"count_rows: unknown table " + std::string(table)};

    auto stmt = Statement::prepare(conn, "SELECT count(*) FROM " + std::string(table));
    if (!stmt) return stmt.error();
    auto row = stmt.value().step();
    if (!row) return row.error();
    if (!row.value()) return Error{"count(*) returned no row"};
    return column_int64(stmt.value(), 0);
}

std::string path_display(const std::filesystem::path& path) {
    const std::string& raw = path.native();
    std::string out;
    out.reserve(raw.size());
    std::string_view rest(raw);
    while (!rest.empty()) {
        // For "a\xFFb" the offset is 1: "a" is kept, U+FFFD is appended, the one bad byte is
        // skipped and "b" passes on the next round.
        auto bad = utf8_error_offset(rest);
        if (!bad) {
            out.append(rest);
            break;
        }
        out.append(rest.substr(0, *bad));
        out.append("\xEF\xBF\xBD");  // U+FFFD
        // Only the lead byte of the bad sequence is dropped, so the bytes after it are checked
        // again and kept if valid.
        rest.remove_prefix(*bad + 1);
    }
    return out;
}

Result<DbInfo> read_info(Connection& conn, const std::filesystem::path& path, bool next_to_exe, bool in_user_folder) {
    DbInfo info;
    info.path = path_display(path);
    info.nextToExe = next_to_exe;
    info.inUserFolder = in_user_folder;
    info.sqliteVersion = sqlite3_libversion();

    auto version = read_user_version(conn);
    if (!version) return version.error();
    info.schemaVersion = version.value();

    // Only these three counts are filled; the first failing count aborts the whole read.
    for (auto [table, field] : {std::pair{"sites", &info.sites},
                                std::pair{"boreholes", &info.boreholes},
                                std::pair{"layers", &info.layers}}) {
        auto n = count_rows(conn, table);
        if (!n) return n.error();
        *field = n.value();
    }
    return info;
}

}  // namespace stralo::db
