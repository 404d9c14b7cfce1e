/*
 * Reads sites, boreholes and each borehole's seven child lists into records. A ChildList pairs a
 * child select with its row reader, and collect_rows steps any statement to its end, reading one
 * record per row. ChildReads prepares all seven child selects once and rebinds them for each
 * borehole. load_all nests a site row, then its boreholes, then their lists, while the outer
 * statements stay mid-step so every nested read shares one read transaction. load_heads reads
 * sites and boreholes with a computed deepest depth and no lists; load_lists fills the lists of
 * given boreholes later, inside one explicit deferred transaction.
 */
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
    // On any failure the rows gathered so far are discarded and only the error is returned.
    std::vector<Record> out;
    for (;;) {
        auto row = s.step();
        if (!row) return row.error();
        if (!row.value()) break;
        // Each row starts from a default-constructed record, and the reader fills its fields.
        Record r;
        if (auto st = read(s, r); !st) return st.error();
        out.push_back(std::move(r));
    }
    return out;
}

// One kind of child list: its select (without the borehole condition) and
// how a row becomes a record.
template <class Record>
struct ChildList {
    std::string_view select;
    // A plain function pointer: the capture-free lambdas of the lists below convert to it.
    Status (*read)(const Statement&, Record&);
};

Result<Statement> prepare_children(Connection& conn, std::string_view select) {
    std::string sql(select);
    // Each select must end with its FROM clause, since the condition is appended. For example,
    // "... FROM layers" becomes "... FROM layers WHERE borehole_id = ?1 ORDER BY position".
    sql += " WHERE borehole_id = ?1 ORDER BY position";
    return Statement::prepare(conn, sql);
}

// Every row of a prepared child select for one borehole, in position order.
template <class Record>
Result<std::vector<Record>> read_children(Statement& s, const ChildList<Record>& list,
                                          std::string_view borehole_id) {
    // Resetting first lets a statement that a previous borehole or a failed read left mid-result
    // be bound again.
    s.reset();
    if (auto st = s.bind_text(1, borehole_id); !st) return st.error();
    auto rows = collect_rows<Record>(s, list.read);
    // Reset after the read too, whether it succeeded or not, so the statement is not left
    // mid-result between boreholes.
    s.reset();
    return rows;
}

template <class Record>
Result<std::vector<Record>> load_children(Connection& conn, const ChildList<Record>& list,
                                          std::string_view borehole_id) {
    // A fresh preparation per call suits a single list; loads over many boreholes use ChildReads
    // instead.
    auto stmt = prepare_children(conn, list.select);
    if (!stmt) return stmt.error();
    return read_children(stmt.value(), list, borehole_id);
}

// The select's column order must match the order of read_columns' arguments. Layers have only a
// base depth, read into r.to.
const ChildList<Layer> kLayers{
    "SELECT id, depth_to, lithology, description, classification, consistency, weathering, "
    "stratigraphy FROM layers",
    [](const Statement& s, Layer& r) {
        return read_columns(s, r.id, r.to, r.lithology, r.description, r.classification,
                            r.consistency, r.weathering, r.stratigraphy);
    }};
const ChildList<Sample> kSamples{
    "SELECT id, depth_from, depth_to, type, label FROM samples",
    [](const Statement& s, Sample& r) { return read_columns(s, r.id, r.from, r.to, r.type, r.label); }};
const ChildList<WaterLevel> kWaterLevels{
    "SELECT id, depth, kind, date FROM water_levels",
    [](const Statement& s, WaterLevel& r) { return read_columns(s, r.id, r.depth, r.kind, r.date); }};
const ChildList<InSituTest> kInSituTests{
    "SELECT id, depth, kind, value FROM tests",
    [](const Statement& s, InSituTest& r) { return read_columns(s, r.id, r.depth, r.kind, r.value); }};
const ChildList<CoreRun> kCoreRuns{
    "SELECT id, depth_from, depth_to, recovery, rqd FROM core_runs",
    [](const Statement& s, CoreRun& r) { return read_columns(s, r.id, r.from, r.to, r.recovery, r.rqd); }};
const ChildList<WellElement> kWellElements{
    "SELECT id, depth_from, depth_to, kind FROM well_elements",
    [](const Statement& s, WellElement& r) { return read_columns(s, r.id, r.from, r.to, r.kind); }};
const ChildList<Remark> kRemarks{
    "SELECT id, depth, text FROM remarks",
    [](const Statement& s, Remark& r) { return read_columns(s, r.id, r.depth, r.text); }};

// The field is overwritten only on success; on failure it keeps its previous contents.
template <class T>
Status fill(std::vector<T>& out, Result<std::vector<T>> loaded) {
    if (!loaded) return loaded.error();
    out = std::move(loaded).value();
    return {};
}

// The child selects, prepared once for a whole load and run per borehole:
// preparing them anew for each of a thousand boreholes took most of the load.
class ChildReads {
public:
    static Result<ChildReads> prepare(Connection& conn) {
        ChildReads r;
        // The && chain stops at the first failed preparation, and st keeps that error. Statements
        // prepared before it are dropped together with r.
        Status st;
        (void)((st = take(r.layers_, prepare_children(conn, kLayers.select))).ok() &&
               (st = take(r.samples_, prepare_children(conn, kSamples.select))).ok() &&
               (st = take(r.water_, prepare_children(conn, kWaterLevels.select))).ok() &&
               (st = take(r.tests_, prepare_children(conn, kInSituTests.select))).ok() &&
               (st = take(r.core_runs_, prepare_children(conn, kCoreRuns.select))).ok() &&
               (st = take(r.well_, prepare_children(conn, kWellElements.select))).ok() &&
               (st = take(r.remarks_, prepare_children(conn, kRemarks.select))).ok());
        // An error here means some member is still unprepared, so no ChildReads leaves this
        // function half built.
        if (!st) return st.error();
        return r;
    }

    // If one list fails, the lists before it are already filled in b and the later ones stay as
    // they were.
    Status fill_lists(Borehole& b) {
        const std::string& id = b.id;
        Status st;
        (void)((st = fill(b.layers, read_children(layers_, kLayers, id))).ok() &&
               (st = fill(b.samples, read_children(samples_, kSamples, id))).ok() &&
               (st = fill(b.water, read_children(water_, kWaterLevels, id))).ok() &&
               (st = fill(b.tests, read_children(tests_, kInSituTests, id))).ok() &&
               (st = fill(b.coreRuns, read_children(core_runs_, kCoreRuns, id))).ok() &&
               (st = fill(b.well, read_children(well_, kWellElements, id))).ok() &&
               (st = fill(b.remarks, read_children(remarks_, kRemarks, id))).ok());
        return st;
    }

private:
    static Status take(Statement& into, Result<Statement> prepared) {
        if (!prepared) return prepared.error();
        into = std::move(prepared).value();
        return {};
    }

    // These stay default-constructed until prepare moves a prepared statement into each.
    Statement layers_, samples_, water_, tests_, core_runs_, well_, remarks_;
};

constexpr std::string_view kBoreholeColumns =
    "SELECT id, name, purpose, x, y, elevation, date_start, date_end, method, diameter,\n"
    "       inclination, contractor, driller, logged_by, checked_by, notes";
// rowid breaks ties between equal positions, so the order is the same on every read.
constexpr std::string_view kBoreholesOfSite = "\nFROM boreholes WHERE site_id = ?1 ORDER BY position, rowid";

// The borehole's own fields, from the first columns of kBoreholeColumns.
Status read_borehole_fields(const Statement& row, Borehole& b) {
    // The sixteen fields are read in the order of kBoreholeColumns' select list.
    return read_columns(row, b.id, b.name, b.purpose, b.x, b.y, b.elevation, b.dateStart, b.dateEnd, b.method,
                        b.diameter, b.inclination, b.contractor, b.driller, b.loggedBy, b.checkedBy, b.notes);
}

// The boreholes statement is prepared anew for each site, while the child statements are reused
// from `children`.
Result<std::vector<Borehole>> load_boreholes_with(Connection& conn, ChildReads& children,
                                                  std::string_view site_id) {
    auto stmt = Statement::prepare(conn, std::string(kBoreholeColumns) + std::string(kBoreholesOfSite));
    if (!stmt) return stmt.error();
    Statement& s = stmt.value();
    if (auto st = s.bind_text(1, site_id); !st) return st.error();
    // The children are read while this statement is still positioned on the borehole's row.
    return collect_rows<Borehole>(s, [&children](const Statement& row, Borehole& b) -> Status {
        if (auto st = read_borehole_fields(row, b); !st) return st;
        // The boreholes statement stays on this row while the children load.
        return children.fill_lists(b);
    });
}

// The deepest value a borehole's lists record, as the overview reckons it:
// every base depth and every point depth, an absent one counting as 0, and 0
// for a borehole without any. Only the depth columns are read.
constexpr std::string_view kDepthColumn =
    ",\n       COALESCE((SELECT MAX(d) FROM (\n"
    "           SELECT COALESCE(depth_to, 0) AS d FROM layers WHERE borehole_id = boreholes.id\n"
    "           UNION ALL SELECT COALESCE(depth_to, 0) FROM samples WHERE borehole_id = boreholes.id\n"
    "           UNION ALL SELECT COALESCE(depth_to, 0) FROM core_runs WHERE borehole_id = boreholes.id\n"
    "           UNION ALL SELECT COALESCE(depth_to, 0) FROM well_elements WHERE borehole_id = boreholes.id\n"
    "           UNION ALL SELECT COALESCE(depth, 0) FROM water_levels WHERE borehole_id = boreholes.id\n"
    "           UNION ALL SELECT COALESCE(depth, 0) FROM tests WHERE borehole_id = boreholes.id)), 0)";
// Where that column stands: after the sixteen of kBoreholeColumns.
constexpr int kDepthColumnIndex = 16;

// The thirteen columns must match read_site_fields' argument order.
constexpr std::string_view kSitesSelect =
    "SELECT id, code, name, client, locality, coord_system, height_system, notes,\n"
    "       origin, remote_id, remote_rev, pulled_at, updated_at\n"
    "FROM sites ORDER BY position, rowid";

Status read_site_fields(const Statement& row, Site& site) {
    return read_columns(row, site.id, site.code, site.name, site.client, site.locality, site.coordSystem,
                        site.heightSystem, site.notes, site.origin, site.remoteId, site.remoteRev, site.pulledAt,
                        site.updatedAt);
}

}  // namespace

Result<std::vector<Layer>> load_layers(Connection& conn, std::string_view borehole_id) {
    return load_children(conn, kLayers, borehole_id);
}
Result<std::vector<Sample>> load_samples(Connection& conn, std::string_view borehole_id) {
    return load_children(conn, kSamples, borehole_id);
}
Result<std::vector<WaterLevel>> load_water_levels(Connection& conn, std::string_view borehole_id) {
    return load_children(conn, kWaterLevels, borehole_id);
}
Result<std::vector<InSituTest>> load_in_situ_tests(Connection& conn, std::string_view borehole_id) {
    return load_children(conn, kInSituTests, borehole_id);
}
Result<std::vector<CoreRun>> load_core_runs(Connection& conn, std::string_view borehole_id) {
    return load_children(conn, kCoreRuns, borehole_id);
}
Result<std::vector<WellElement>> load_well_elements(Connection& conn, std::string_view borehole_id) {
    return load_children(conn, kWellElements, borehole_id);
}
Result<std::vector<Remark>> load_remarks(Connection& conn, std::string_view borehole_id) {
    return load_children(conn, kRemarks, borehole_id);
}

Result<std::vector<Borehole>> load_boreholes(Connection& conn, std::string_view site_id) {
    auto children = ChildReads::prepare(conn);
    if (!children) return children.error();
    return load_boreholes_with(conn, children.value(), site_id);
}

// Every site read this way carries all its boreholes with their full child lists.
Result<std::vector<Site>> load_all(Connection& conn) {
    // The sites statement stays active for the whole load, so SQLite keeps one
    // implicit read transaction and every nested read sees the same state.
    auto stmt = Statement::prepare(conn, kSitesSelect);
    if (!stmt) return stmt.error();
    Statement& s = stmt.value();
    // Preparing does not step, so the sites statement is first stepped inside collect_rows below.
    auto prepared = ChildReads::prepare(conn);
    if (!prepared) return prepared.error();
    ChildReads& children = prepared.value();
    return collect_rows<Site>(s, [&conn, &children](const Statement& row, Site& site) -> Status {
        if (auto st = read_site_fields(row, site); !st) return st;
        auto boreholes = load_boreholes_with(conn, children, site.id);
        if (!boreholes) return boreholes.error();
        site.boreholes = std::move(boreholes).value();
        return {};
    });
}

Result<std::vector<SiteHeads>> load_heads(Connection& conn) {
    // One read transaction for the whole read, as in load_all.
    auto sites = Statement::prepare(conn, kSitesSelect);
    if (!sites) return sites.error();
    // kDepthColumn comes right after the sixteen borehole columns, which puts it at index 16. For
    // example, a layer to 12.5 and a water level at 3 give 12.5.
    auto heads = Statement::prepare(
        conn, std::string(kBoreholeColumns) + std::string(kDepthColumn) + std::string(kBoreholesOfSite));
    if (!heads) return heads.error();
    Statement& of_site = heads.value();
    return collect_rows<SiteHeads>(sites.value(), [&of_site](const Statement& row, SiteHeads& site) -> Status {
        if (auto st = read_site_fields(row, site.site); !st) return st;
        // One prepared statement serves every site, so it is reset and rebound for each one.
        of_site.reset();
        if (auto st = of_site.bind_text(1, site.site.id); !st) return st;
        auto read = collect_rows<BoreholeHead>(of_site, [](const Statement& b, BoreholeHead& head) -> Status {
            if (auto st = read_borehole_fields(b, head.borehole); !st) return st;
            std::optional<double> depth;
            // Read as optional although COALESCE already yields 0; value_or(0) also covers a NULL.
            if (auto st = rows::get(b, kDepthColumnIndex, depth); !st) return st;
            head.depth = depth.value_or(0);
            return {};
        });
        // Reset before the error check, so a failed read does not leave the statement active for
        // the next site.
        of_site.reset();
        if (!read) return read.error();
        site.boreholes = std::move(read).value();
        return {};
    });
}

// Only the seven child lists of each borehole are replaced; its own fields are left untouched.
Status load_lists(Connection& conn, std::span<Borehole> boreholes) {
    // One read transaction for the chunk: left to themselves, its few hundred
    // selects would each begin and end one of their own.
    if (auto st = conn.exec_batch("BEGIN DEFERRED"); !st) return st;
    Status read;
    auto prepared = ChildReads::prepare(conn);
    if (!prepared) {
        read = prepared.error();
    } else {
        for (Borehole& b : boreholes) {
            // The loop stops at the first failing borehole; those before it keep their filled
            // lists.
            if (read = prepared.value().fill_lists(b); !read) break;
        }
    }
    // Nothing is written here, so COMMIT and ROLLBACK both just end the read transaction.
    Status ended = conn.exec_batch(read ? "COMMIT" : "ROLLBACK");
    // A read error is returned in preference to the ending's status. On success, a failing COMMIT
    // is what gets reported.
    return read ? ended : read;
}

}  // namespace stralo::db
