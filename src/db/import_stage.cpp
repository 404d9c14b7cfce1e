#include "db/import_stage.hpp"

#include <optional>

#include "db/open.hpp"
#include "db/transaction.hpp"

namespace stralo::db {

namespace {

// The record tables in the order they are published: parents before children.
constexpr const char* kChildTables[] = {"layers", "samples", "water_levels", "tests",
                                        "core_runs", "well_elements", "remarks"};

std::string staged(std::string_view table) { return std::string(IMPORT_STAGE) + "." + std::string(table); }

Result<std::optional<std::string>> first_text(Connection& conn, const std::string& sql) {
    auto stmt = Statement::prepare(conn, sql);
    if (!stmt) return stmt.error();
    auto row = stmt.value().step();
    if (!row) return row.error();
    if (!row.value()) return std::optional<std::string>();
    auto text = column_text(stmt.value(), 0);
    if (!text) return text.error();
    return std::optional<std::string>(std::move(text).value());
}

// The id of the import whose staging is attached, if any.
Result<std::optional<std::string>> open_import(Connection& conn) {
    auto attached = first_text(conn, "SELECT name FROM pragma_database_list WHERE name = '" +
                                         std::string(IMPORT_STAGE) + "'");
    if (!attached) return attached.error();
    if (!attached.value()) return std::optional<std::string>();
    return first_text(conn, "SELECT value FROM " + staged("meta") + " WHERE key = 'import'");
}

Status require_open(Connection& conn, std::string_view id) {
    auto open = open_import(conn);
    if (!open) return open.error();
    if (!open.value() || *open.value() != id) return Error{std::string(IMPORT_GONE_TEXT)};
    return {};
}

Status drop_staging(Connection& conn) {
    return conn.exec_batch("DETACH DATABASE " + std::string(IMPORT_STAGE));
}

// The file's schema with every table and index created in the staging database.
std::string staging_schema() {
    std::string sql(SCHEMA);
    for (std::string_view create : {"CREATE TABLE IF NOT EXISTS ", "CREATE INDEX IF NOT EXISTS "}) {
        const std::string qualified = std::string(create) + std::string(IMPORT_STAGE) + ".";
        for (auto at = sql.find(create); at != std::string::npos; at = sql.find(create, at + qualified.size()))
            sql.replace(at, create.size(), qualified);
    }
    return sql;
}

// The columns that both the staging table and the file's table have, joined
// by ", ": a file made by another version may lack or add some.
Result<std::vector<std::string>> shared_columns(Connection& conn, std::string_view table) {
    auto stmt = Statement::prepare(conn,
                                   "SELECT s.name FROM pragma_table_info(?1, '" + std::string(IMPORT_STAGE) +
                                       "') AS s JOIN pragma_table_info(?1, 'main') AS m ON m.name = s.name "
                                       "ORDER BY s.cid");
    if (!stmt) return stmt.error();
    if (auto st = stmt.value().bind_text(1, table); !st) return st.error();
    std::vector<std::string> out;
    for (;;) {
        auto row = stmt.value().step();
        if (!row) return row.error();
        if (!row.value()) break;
        auto name = column_text(stmt.value(), 0);
        if (!name) return name.error();
        out.push_back(std::move(name).value());
    }
    return out;
}

std::string joined(const std::vector<std::string>& names, std::string_view prefix = {}) {
    std::string out;
    for (const std::string& name : names) {
        if (!out.empty()) out += ", ";
        out.append(prefix);
        out += name;
    }
    return out;
}

// Copies the staged rows of `table` into the file's table. With `upsert`, a
// row whose id is stored already is updated in place (keeping its creation
// time), as the saves do; child rows are plain inserts after their
// borehole's old children are gone.
Status publish_table(Connection& conn, std::string_view table, bool upsert) {
    auto columns = shared_columns(conn, table);
    if (!columns) return columns.error();
    const std::string list = joined(columns.value());
    std::string sql = "INSERT INTO main." + std::string(table) + " (" + list + ") SELECT " + list + " FROM " +
                      staged(table) + " WHERE true";
    if (upsert) {
        std::string set;
        for (const std::string& name : columns.value()) {
            if (name == "id" || name == "created_at") continue;
            if (!set.empty()) set += ", ";
            set += name + " = excluded." + name;
        }
        sql += " ON CONFLICT(id) DO UPDATE SET " + set;
    }
    return conn.exec_batch(sql);
}

Status publish_all(Connection& conn) {
    if (auto st = publish_table(conn, "sites", true); !st) return st;
    if (auto st = conn.exec_batch("DELETE FROM main.deleted WHERE entity = 'site' AND id IN (SELECT id FROM " +
                                  staged("sites") + ")");
        !st)
        return st;
    if (auto st = publish_table(conn, "boreholes", true); !st) return st;
    for (const char* table : kChildTables) {
        if (auto st = conn.exec_batch("DELETE FROM main." + std::string(table) +
                                      " WHERE borehole_id IN (SELECT id FROM " + staged("boreholes") + ")");
            !st)
            return st;
        if (auto st = publish_table(conn, table, false); !st) return st;
    }
    return conn.exec_batch("DELETE FROM main.deleted WHERE entity = 'borehole' AND id IN (SELECT id FROM " +
                           staged("boreholes") + ")");
}

// Makes the staging tables in the attached database and notes a new id.
Result<std::string> make_staging(Connection& conn) {
    // Nothing here needs to survive a crash; a rollback of one batch does.
    const std::string prefix = "PRAGMA " + std::string(IMPORT_STAGE) + ".";
    if (auto st = conn.exec_batch(prefix + "journal_mode = MEMORY;\n" + prefix + "synchronous = OFF;\n" +
                                  staging_schema());
        !st)
        return st.error();
    auto id = first_text(conn, "SELECT lower(hex(randomblob(16)))");
    if (!id) return id.error();
    if (!id.value()) return Error{"no import id"};
    auto stmt = Statement::prepare(conn, "INSERT INTO " + staged("meta") + " (key, value) VALUES ('import', ?1)");
    if (!stmt) return stmt.error();
    if (auto st = stmt.value().bind_text(1, *id.value()); !st) return st.error();
    if (auto st = stmt.value().run(); !st) return st.error();
    return *id.value();
}

}  // namespace

Result<std::string> begin_import(Connection& conn) {
    auto open = open_import(conn);
    if (!open) return open.error();
    if (open.value()) {
        if (auto st = drop_staging(conn); !st) return st.error();
    }
    // An empty name is a private temporary file, removed when the connection
    // closes and already unlinked while it is open: a killed program leaves
    // nothing of it behind.
    if (auto st = conn.exec_batch("ATTACH DATABASE '' AS " + std::string(IMPORT_STAGE)); !st) return st.error();
    auto id = make_staging(conn);
    if (!id) (void)drop_staging(conn);
    return id;
}

Status stage_import(Connection& conn, std::string_view id, const std::vector<SiteAt>& sites,
                    const std::vector<BoreholeAt>& boreholes) {
    if (auto st = require_open(conn, id); !st) return st;
    return save_batch(conn, sites, boreholes, IMPORT_STAGE);
}

Status publish_import(Connection& conn, std::string_view id) {
    if (auto st = require_open(conn, id); !st) return st;
    Status published;
    {
        Transaction tx(conn);
        published = tx.begin();
        if (published) published = publish_all(conn);
        if (published) published = tx.commit();
    }
    // Published or not, the import is over: a failed one is dropped whole.
    // The answer is the publishing's alone, so that it says what the file
    // holds; staging that could not be dropped goes at the next begin.
    (void)drop_staging(conn);
    return published;
}

Status abort_import(Connection& conn, std::string_view id) {
    auto open = open_import(conn);
    if (!open) return open.error();
    if (!open.value() || *open.value() != id) return {};
    return drop_staging(conn);
}

}  // namespace stralo::db
