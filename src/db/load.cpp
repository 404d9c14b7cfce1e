#include "db/load.hpp"

#include <string>
#include <utility>

#include "db/rows.hpp"

namespace stralo::db {

using rows::read_columns;

namespace {

// Steps `s` through all its rows, reading each into a new record with
// `read(s, record)`; the first failing step or read decides the error.
template <class Record, class Reader>
Result<std::vector<Record>> collect_rows(Statement& s, Reader read) {
    std::vector<Record> out;
    for (;;) {
        auto row = s.step();
        if (!row) return row.error();
        if (!row.value()) break;
        Record r;
        if (auto st = read(s, r); !st) return st.error();
        out.push_back(std::move(r));
    }
    return out;
}

// One child-list loader: every row of the `base` select for one borehole, in
// position order, each read by `read`.
template <class Record, class Reader>
Result<std::vector<Record>> load_children(Connection& conn, std::string_view base,
                                          std::string_view borehole_id, Reader read) {
    std::string sql(base);
    sql += " WHERE borehole_id = ?1 ORDER BY position";
    auto stmt = Statement::prepare(conn, sql);
    if (!stmt) return stmt.error();
    Statement& s = stmt.value();
    if (auto st = s.bind_text(1, borehole_id); !st) return st.error();
    return collect_rows<Record>(s, read);
}

}  // namespace

Result<std::vector<Layer>> load_layers(Connection& conn, std::string_view borehole_id) {
    return load_children<Layer>(
        conn,
        "SELECT id, depth_to, lithology, description, classification, consistency, weathering, "
        "stratigraphy FROM layers",
        borehole_id, [](const Statement& s, Layer& r) {
            return read_columns(s, r.id, r.to, r.lithology, r.description, r.classification,
                                r.consistency, r.weathering, r.stratigraphy);
        });
}

Result<std::vector<Sample>> load_samples(Connection& conn, std::string_view borehole_id) {
    return load_children<Sample>(
        conn, "SELECT id, depth_from, depth_to, type, label FROM samples", borehole_id,
        [](const Statement& s, Sample& r) {
            return read_columns(s, r.id, r.from, r.to, r.type, r.label);
        });
}

Result<std::vector<WaterLevel>> load_water_levels(Connection& conn, std::string_view borehole_id) {
    return load_children<WaterLevel>(
        conn, "SELECT id, depth, kind, date FROM water_levels", borehole_id,
        [](const Statement& s, WaterLevel& r) {
            return read_columns(s, r.id, r.depth, r.kind, r.date);
        });
}

Result<std::vector<InSituTest>> load_in_situ_tests(Connection& conn, std::string_view borehole_id) {
    return load_children<InSituTest>(
        conn, "SELECT id, depth, kind, value FROM tests", borehole_id,
        [](const Statement& s, InSituTest& r) {
            return read_columns(s, r.id, r.depth, r.kind, r.value);
        });
}

Result<std::vector<CoreRun>> load_core_runs(Connection& conn, std::string_view borehole_id) {
    return load_children<CoreRun>(
        conn, "SELECT id, depth_from, depth_to, recovery, rqd FROM core_runs", borehole_id,
        [](const Statement& s, CoreRun& r) {
            return read_columns(s, r.id, r.from, r.to, r.recovery, r.rqd);
        });
}

Result<std::vector<WellElement>> load_well_elements(Connection& conn, std::string_view borehole_id) {
    return load_children<WellElement>(
        conn, "SELECT id, depth_from, depth_to, kind FROM well_elements", borehole_id,
        [](const Statement& s, WellElement& r) {
            return read_columns(s, r.id, r.from, r.to, r.kind);
        });
}

Result<std::vector<Remark>> load_remarks(Connection& conn, std::string_view borehole_id) {
    return load_children<Remark>(
        conn, "SELECT id, depth, text FROM remarks", borehole_id,
        [](const Statement& s, Remark& r) { return read_columns(s, r.id, r.depth, r.text); });
}

namespace {

template <class T>
Status fill(std::vector<T>& out, Result<std::vector<T>> loaded) {
    if (!loaded) return loaded.error();
    out = std::move(loaded).value();
    return {};
}

Status load_child_lists(Connection& conn, Borehole& b) {
    const std::string& id = b.id;
    Status st;
    (void)((st = fill(b.layers, load_layers(conn, id))).ok() &&
           (st = fill(b.samples, load_samples(conn, id))).ok() &&
           (st = fill(b.water, load_water_levels(conn, id))).ok() &&
           (st = fill(b.tests, load_in_situ_tests(conn, id))).ok() &&
           (st = fill(b.coreRuns, load_core_runs(conn, id))).ok() &&
           (st = fill(b.well, load_well_elements(conn, id))).ok() &&
           (st = fill(b.remarks, load_remarks(conn, id))).ok());
    return st;
}

}  // namespace

Result<std::vector<Borehole>> load_boreholes(Connection& conn, std::string_view site_id) {
    auto stmt = Statement::prepare(conn,
        "SELECT id, name, purpose, x, y, elevation, date_start, date_end, method, diameter,\n"
        "       inclination, contractor, driller, logged_by, checked_by, notes\n"
        "FROM boreholes WHERE site_id = ?1 ORDER BY position, rowid");
    if (!stmt) return stmt.error();
    Statement& s = stmt.value();
    if (auto st = s.bind_text(1, site_id); !st) return st.error();
    return collect_rows<Borehole>(s, [&conn](const Statement& row, Borehole& b) -> Status {
        if (auto st = read_columns(row, b.id, b.name, b.purpose, b.x, b.y, b.elevation, b.dateStart,
                                   b.dateEnd, b.method, b.diameter, b.inclination, b.contractor,
                                   b.driller, b.loggedBy, b.checkedBy, b.notes);
            !st) {
            return st;
        }
        // The boreholes statement stays on this row while the children load.
        return load_child_lists(conn, b);
    });
}

Result<std::vector<Site>> load_all(Connection& conn) {
    // The sites statement stays active for the whole load, so SQLite keeps one
    // implicit read transaction and every nested read sees the same state.
    auto stmt = Statement::prepare(conn,
        "SELECT id, code, name, client, locality, coord_system, height_system, notes,\n"
        "       origin, remote_id, remote_rev, pulled_at, updated_at\n"
        "FROM sites ORDER BY position, rowid");
    if (!stmt) return stmt.error();
    Statement& s = stmt.value();
    return collect_rows<Site>(s, [&conn](const Statement& row, Site& site) -> Status {
        if (auto st = read_columns(row, site.id, site.code, site.name, site.client, site.locality,
                                   site.coordSystem, site.heightSystem, site.notes, site.origin,
                                   site.remoteId, site.remoteRev, site.pulledAt, site.updatedAt);
            !st) {
            return st;
        }
        auto boreholes = load_boreholes(conn, site.id);
        if (!boreholes) return boreholes.error();
        site.boreholes = std::move(boreholes).value();
        return {};
    });
}

}  // namespace stralo::db
