/*
 * Writes sites and boreholes into the store's tables and deletes them again, leaving tombstone
 * rows in deleted. Statement text carries {DB}. and {NOW} marks that in_schema fills in before
 * preparing, so one text serves both the main tables and a staging schema. write_site and
 * write_borehole open no transaction; the exported functions wrap them in a Transaction, return at
 * the first failing Status and commit only after every step succeeded.
 */
#include "db/save.hpp"

#include <string>

#include "db/open.hpp"
#include "db/rows.hpp"
#include "db/transaction.hpp"

namespace stralo::db {

using rows::bind_all;

namespace {

// Runs one statement with its parameters bound in order.
template <class... Values>
Status execute(Connection& conn, std::string_view sql, const Values&... values) {
    auto stmt = Statement::prepare(conn, sql);
    if (!stmt) return stmt.error();
    // bind_all numbers the values from ?1 in argument order and stops at the first failing bind,
    // so the argument order here must match the parameter numbers in the text.
    if (auto st = bind_all(stmt.value(), values...); !st) return st;
    return stmt.value().run();
}

void replace_all(std::string& sql, std::string_view mark, std::string_view by) {
    // The search resumes after the inserted text, so a replacement is never scanned again: with
    // mark "{DB}." and replacement "stage.", "{DB}.a, {DB}.b" becomes "stage.a, stage.b" in two
    // passes.
    for (auto at = sql.find(mark); at != std::string::npos; at = sql.find(mark, at)) {
        sql.replace(at, mark.size(), by);
        at += by.size();
    }
}

// The prefix of a table name in `schema`: none for the file's own tables,
// whose names (and SQLite's messages about them) stay as they always were.
std::string table_prefix(std::string_view schema) {
    // For schema "stage" this gives "stage.", so "{DB}.sites" becomes "stage.sites"; for "main"
    // the dot goes too, since it is part of the mark, and the name stays bare "sites".
    return schema == "main" ? std::string() : std::string(schema) + ".";
}

// The statement text with every "{NOW}" replaced by the time-stamp expression,
// so SQLite evaluates it when the statement runs, and every "{DB}." by the
// prefix of the schema the records go to.
std::string in_schema(std::string sql, std::string_view schema) {
    replace_all(sql, "{NOW}", NOW);
    replace_all(sql, "{DB}.", table_prefix(schema));
    return sql;
}

// Prepares one child table's insert once and runs it for every record of the
// list, with the record's index as position.
template <class Record, class Bind>
Status insert_children(Connection& conn, std::string_view sql, const std::vector<Record>& list,
                       std::string_view borehole_id, Bind bind) {
    // The insert is compiled even when the list is empty, so an error in its text or its target
    // table still surfaces then.
    auto stmt = Statement::prepare(conn, sql);
    if (!stmt) return stmt.error();
    Statement& s = stmt.value();
    for (std::size_t i = 0; i < list.size(); ++i) {
        // The previous run stepped the statement to completion; resetting lets it run again, and
        // bind sets every parameter afresh, so no value carries over from the last record.
        s.reset();
        // The position is the index in the vector, so a list of three records is stored at
        // positions 0, 1 and 2 in its current order.
        if (auto st = bind(s, list[i], borehole_id, static_cast<std::int64_t>(i)); !st) return st;
        if (auto st = s.run(); !st) return st;
    }
    return {};
}

// Opens no transaction of its own: the caller's Transaction is what makes the parent row, the
// child rows and the tombstone change together.
Status write_borehole(Connection& conn, std::string_view schema, std::string_view site_id, const Borehole& b,
                      std::int64_t position) {
    // On an id conflict the row is updated in place rather than removed, and it takes the new
    // site_id too, so the same call moves a borehole to another site; updated_at comes from {NOW}
    // on both paths.
    const std::string upsert = in_schema(
        "INSERT INTO {DB}.boreholes (id, site_id, position, name, purpose, x, y, elevation, date_start,\n"
        "  date_end, method, diameter, inclination, contractor, driller, logged_by, checked_by,\n"
        "  notes, updated_at)\n"
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, {NOW})\n"
        "ON CONFLICT(id) DO UPDATE SET site_id = excluded.site_id, position = excluded.position,\n"
        "  name = excluded.name, purpose = excluded.purpose, x = excluded.x, y = excluded.y,\n"
        "  elevation = excluded.elevation, date_start = excluded.date_start,\n"
        "  date_end = excluded.date_end, method = excluded.method, diameter = excluded.diameter,\n"
        "  inclination = excluded.inclination, contractor = excluded.contractor,\n"
        "  driller = excluded.driller, logged_by = excluded.logged_by,\n"
        "  checked_by = excluded.checked_by, notes = excluded.notes, updated_at = {NOW}",
        schema);
    // Eighteen values for ?1 to ?18: id, site_id and position first, then the record's fields in
    // column order.
    if (auto st = execute(conn, upsert, b.id, site_id, position, b.name, b.purpose, b.x, b.y,
                          b.elevation, b.dateStart, b.dateEnd, b.method, b.diameter,
                          b.inclination, b.contractor, b.driller, b.loggedBy, b.checkedBy,
                          b.notes);
        !st) {
        return st;
    }

    // Every old child row goes before the first insert, so records may move
    // between lists' positions (or swap ids) within one save.
    for (const char* table : {"layers", "samples", "water_levels", "tests", "core_runs",
                              "well_elements", "remarks"}) {
        if (auto st = execute(conn, std::string("DELETE FROM ") + table_prefix(schema) + table +
                                        " WHERE borehole_id = ?1",
                              b.id);
            !st) {
            return st;
        }
    }

    using I = std::int64_t;
    using SV = std::string_view;
    // The && chain stops at the first list whose insert fails and leaves that failure in st; when
    // all seven succeed, st holds the last list's success.
    Status st;
    (void)((st = insert_children(
                conn,
                in_schema("INSERT INTO {DB}.layers (id, borehole_id, position, depth_to, lithology, description,\n"
                "  classification, consistency, weathering, stratigraphy)\n"
                "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)", schema),
                b.layers, b.id, [](Statement& s, const Layer& r, SV bh, I i) {
                    // Every binder puts the record's id in ?1, the borehole id in ?2 and the list
                    // position in ?3, followed by the table's own columns.
                    return bind_all(s, r.id, bh, i, r.to, r.lithology, r.description,
                                    r.classification, r.consistency, r.weathering, r.stratigraphy);
                })).ok() &&
           (st = insert_children(
                conn,
                in_schema("INSERT INTO {DB}.samples (id, borehole_id, position, depth_from, depth_to, type, label)\n"
                "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)", schema),
                b.samples, b.id, [](Statement& s, const Sample& r, SV bh, I i) {
                    return bind_all(s, r.id, bh, i, r.from, r.to, r.type, r.label);
                })).ok() &&
           (st = insert_children(
                conn,
                in_schema("INSERT INTO {DB}.water_levels (id, borehole_id, position, depth, kind, date)\n"
                "VALUES (?1, ?2, ?3, ?4, ?5, ?6)", schema),
                b.water, b.id, [](Statement& s, const WaterLevel& r, SV bh, I i) {
                    return bind_all(s, r.id, bh, i, r.depth, r.kind, r.date);
                })).ok() &&
           (st = insert_children(
                conn,
                in_schema("INSERT INTO {DB}.tests (id, borehole_id, position, depth, kind, value)\n"
                "VALUES (?1, ?2, ?3, ?4, ?5, ?6)", schema),
                b.tests, b.id, [](Statement& s, const InSituTest& r, SV bh, I i) {
                    return bind_all(s, r.id, bh, i, r.depth, r.kind, r.value);
                })).ok() &&
           (st = insert_children(
                conn,
                in_schema("INSERT INTO {DB}.core_runs (id, borehole_id, position, depth_from, depth_to, recovery, rqd)\n"
                "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)", schema),
                b.coreRuns, b.id, [](Statement& s, const CoreRun& r, SV bh, I i) {
                    return bind_all(s, r.id, bh, i, r.from, r.to, r.recovery, r.rqd);
                })).ok() &&
           (st = insert_children(
                conn,
                in_schema("INSERT INTO {DB}.well_elements (id, borehole_id, position, depth_from, depth_to, kind)\n"
                "VALUES (?1, ?2, ?3, ?4, ?5, ?6)", schema),
                b.well, b.id, [](Statement& s, const WellElement& r, SV bh, I i) {
                    return bind_all(s, r.id, bh, i, r.from, r.to, r.kind);
                })).ok() &&
           (st = insert_children(
                conn,
                in_schema("INSERT INTO {DB}.remarks (id, borehole_id, position, depth, text)\n"
                "VALUES (?1, ?2, ?3, ?4, ?5)", schema),
                b.remarks, b.id, [](Statement& s, const Remark& r, SV bh, I i) {
                    return bind_all(s, r.id, bh, i, r.depth, r.text);
                })).ok());
    if (!st) return st;

    // Removing the tombstone last means a borehole saved after a delete is no longer listed as
    // deleted; when no tombstone exists this deletes nothing and still succeeds.
    return execute(conn, in_schema("DELETE FROM {DB}.deleted WHERE entity = 'borehole' AND id = ?1", schema), b.id);
}

Status write_site(Connection& conn, std::string_view schema, const Site& site, std::int64_t position) {
    // Thirteen values fill ?1 to ?13; updated_at is always the time of the write, never a value
    // taken from the record.
    const std::string upsert = in_schema(
        "INSERT INTO {DB}.sites (id, position, code, name, client, locality, coord_system,\n"
        "  height_system, notes, origin, remote_id, remote_rev, pulled_at, updated_at)\n"
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, {NOW})\n"
        "ON CONFLICT(id) DO UPDATE SET position = excluded.position, code = excluded.code,\n"
        "  name = excluded.name, client = excluded.client, locality = excluded.locality,\n"
        "  coord_system = excluded.coord_system, height_system = excluded.height_system,\n"
        "  notes = excluded.notes, origin = excluded.origin, remote_id = excluded.remote_id,\n"
        "  remote_rev = excluded.remote_rev, pulled_at = excluded.pulled_at, updated_at = {NOW}", schema);
    // An empty origin is stored as "local"; any other text is stored as given. The view points
    // into site.origin or a literal, both of which outlive the execute call below.
    const std::string_view origin = site.origin.empty() ? std::string_view("local") : site.origin;
    if (auto st = execute(conn, upsert, site.id, position, site.code, site.name, site.client,
                          site.locality, site.coordSystem, site.heightSystem, site.notes, origin,
                          site.remoteId, site.remoteRev, site.pulledAt);
        !st) {
        return st;
    }
    // Clears a tombstone left by an earlier delete_site of the same id, so the saved site counts
    // as present again.
    return execute(conn, in_schema("DELETE FROM {DB}.deleted WHERE entity = 'site' AND id = ?1", schema), site.id);
}

}  // namespace

// Runs its two statements without a Transaction of its own, so outside a caller's transaction each
// commits separately.
Status save_site(Connection& conn, const Site& site, std::int64_t position) {
    return write_site(conn, "main", site, position);
}

Status save_borehole(Connection& conn, std::string_view site_id, const Borehole& borehole,
                     std::int64_t position) {
    Transaction tx(conn);
    // Any return before the commit below leaves tx uncommitted; only that commit publishes the
    // borehole's rows.
    if (auto st = tx.begin(); !st) return st;
    if (auto st = write_borehole(conn, "main", site_id, borehole, position); !st) return st;
    return tx.commit();
}

// All sites are written first, then all boreholes, each in vector order; the first failure returns
// without committing, and schema is passed through to every statement.
Status save_batch(Connection& conn, const std::vector<SiteAt>& sites, const std::vector<BoreholeAt>& boreholes,
                  std::string_view schema) {
    Transaction tx(conn);
    if (auto st = tx.begin(); !st) return st;
    for (const SiteAt& s : sites) {
        if (auto st = write_site(conn, schema, s.site, s.position); !st) return st;
    }
    for (const BoreholeAt& b : boreholes) {
        if (auto st = write_borehole(conn, schema, b.site_id, b.borehole, b.position); !st) return st;
    }
    return tx.commit();
}

Status save_sites(Connection& conn, const std::vector<SiteAt>& sites) {
    return save_batch(conn, sites, {});
}

// Both deletes read before their first write. When another connection holds
// the write lock, SQLite cannot upgrade that read transaction and reports
// "database is locked" at once rather than after the busy timeout; the
// transaction is rolled back as for every other error.
Status delete_borehole(Connection& conn, std::string_view id) {
    Transaction tx(conn);
    if (auto st = tx.begin(); !st) return st;
    {
        // The braces end the statement's life, finalizing it before the writes begin, so its read
        // of boreholes is over by then.
        auto stmt = Statement::prepare(conn, "SELECT 1 FROM boreholes WHERE id = ?1");
        if (!stmt) return stmt.error();
        if (auto st = stmt.value().bind_text(1, id); !st) return st;
        auto row = stmt.value().step();
        if (!row) return row.error();
        if (!row.value()) return tx.commit();  // nothing stored: no tombstone
    }
    // The tombstone goes in before the row is removed, inside the same transaction; OR REPLACE
    // turns a clash with an existing tombstone into a replacement instead of an error.
    if (auto st = execute(conn, "INSERT OR REPLACE INTO deleted (entity, id) VALUES ('borehole', ?1)", id);
        !st) {
        return st;
    }
    if (auto st = execute(conn, "DELETE FROM boreholes WHERE id = ?1", id); !st) return st;
    return tx.commit();
}

// Reads the site's remote_id before deleting, so the site's tombstone can carry it; a NULL
// remote_id is read as none.
Status delete_site(Connection& conn, std::string_view id) {
    Transaction tx(conn);
    if (auto st = tx.begin(); !st) return st;
    std::optional<std::string> remote_id;
    {
        auto stmt = Statement::prepare(conn, "SELECT remote_id FROM sites WHERE id = ?1");
        if (!stmt) return stmt.error();
        if (auto st = stmt.value().bind_text(1, id); !st) return st;
        auto row = stmt.value().step();
        if (!row) return row.error();
        if (!row.value()) return tx.commit();  // nothing stored: no tombstone
        auto rid = column_optional_text(stmt.value(), 0);
        if (!rid) return rid.error();
        remote_id = std::move(rid).value();
    }
    // Every borehole still under the site gets its own tombstone from one INSERT ... SELECT before
    // the site row goes; a site without boreholes adds none.
    if (auto st = execute(conn,
                          "INSERT OR REPLACE INTO deleted (entity, id)\n"
                          "SELECT 'borehole', id FROM boreholes WHERE site_id = ?1",
                          id);
        !st) {
        return st;
    }
    // ?2 is the remote_id read above, bound as NULL when the site had none.
    if (auto st = execute(conn,
                          "INSERT OR REPLACE INTO deleted (entity, id, remote_id) VALUES ('site', ?1, ?2)",
                          id, remote_id);
        !st) {
        return st;
    }
    if (auto st = execute(conn, "DELETE FROM sites WHERE id = ?1", id); !st) return st;
    return tx.commit();
}

}  // namespace stralo::db
