// save_borehole of a borehole with 1,000 child records, against raw SQLite
// writing the same rows in one transaction with reused statements.
#include <cstdio>
#include <string>

#include "db/open.hpp"
#include "db/save.hpp"
#include "db_bench_util.hpp"

using namespace stralo;
using namespace stralo::db;

namespace {

// Builds one borehole with 400 layers, 150 samples, 100 water levels, 150 tests, 100 core runs, 50
// well elements and 50 remarks, which is 1,000 child records in all.
Borehole borehole_with_children() {
    Borehole b;
    b.id = "bench-borehole";
    b.name = "HV-1";
    b.x = -743210.25;
    b.y = -1043567.5;
    b.elevation = 231.4;
    b.dateStart = "2026-03-09";
    b.method = "jádrové vrtání";
    auto id = [](const char* p, int i) { return std::string(p) + std::to_string(i); };
    // 1,000 records over the seven lists.
    for (int i = 0; i < 400; ++i)
        b.layers.push_back({id("L", i), 0.25 * (i + 1), "CL", "jíl písčitý, tuhý, hnědý s úlomky",
                            "F4", "tuhá", "W2", "kvartér"});
    for (int i = 0; i < 150; ++i) b.samples.push_back({id("S", i), 0.5 * i, 0.5 * i + 0.2, "disturbed", id("A", i)});
    for (int i = 0; i < 100; ++i) b.water.push_back({id("W", i), 0.9 * i, "struck", "2026-03-09"});
    // Values cycle through 10 to 49; for example, i = 45 gives 15.
    for (int i = 0; i < 150; ++i) b.tests.push_back({id("T", i), 0.6 * i, "SPT", 10.0 + i % 40});
    // The last field is left empty, which raw_save writes as NULL through its num helper.
    for (int i = 0; i < 100; ++i) b.coreRuns.push_back({id("C", i), 1.0 * i, 1.0 * i + 1, 95.0, std::nullopt});
    for (int i = 0; i < 50; ++i) b.well.push_back({id("E", i), 2.0 * i, 2.0 * i + 2, "casing"});
    for (int i = 0; i < 50; ++i) b.remarks.push_back({id("R", i), 2.0 * i, "poznámka k vrtu"});
    return b;
}

// Prints what failed along with the Status message, and returns whether the call succeeded so
// callers can return early.
bool check(const Status& st, const char* what) {
    if (!st) std::fprintf(stderr, "%s failed: %s\n", what, st.message().c_str());
    return st.ok();
}

// The same writes with the C API directly: one transaction, each statement
// prepared once, old child rows deleted first.
bool raw_save(sqlite3* db, const Borehole& b) {
    auto exec = [&](const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; };
    auto prep = [&](const char* sql) {
        sqlite3_stmt* s = nullptr;
        // A length of -1 reads the SQL up to its terminating NUL.
        sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
        return s;
    };
    // SQLITE_TRANSIENT makes SQLite copy the bytes at bind time, so the bound string need not
    // outlive the call. The explicit size binds the whole string.
    auto text = [](sqlite3_stmt* s, int i, const std::string& v) {
        sqlite3_bind_text(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    };
    // An empty optional binds NULL; a value binds as a double.
    auto num = [](sqlite3_stmt* s, int i, const std::optional<double>& v) {
        v ? sqlite3_bind_double(s, i, *v) : sqlite3_bind_null(s, i);
    };
    // Steps once and then resets, so the same prepared statement can be rebound and run for the
    // next row. A row counts as written only when the step returns SQLITE_DONE.
    auto done = [](sqlite3_stmt* s) {
        const bool ok = sqlite3_step(s) == SQLITE_DONE;
        sqlite3_reset(s);
        return ok;
    };
    // Each later step is written as ok && ..., so after the first failure no further statement
    // runs. Every statement is still prepared and finalized.
    bool ok = exec("BEGIN");
    // An upsert: on a repeated id only the listed columns change, while site_id and position keep
    // their stored values. The site id is fixed to the one that main saves first.
    sqlite3_stmt* bh = prep(
        "INSERT INTO boreholes (id, site_id, position, name, x, y, elevation, date_start, method) "
        "VALUES (?1, 'bench-site', 0, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT(id) DO UPDATE SET "
        "name = excluded.name, x = excluded.x, y = excluded.y, elevation = excluded.elevation, "
        "date_start = excluded.date_start, method = excluded.method");
    text(bh, 1, b.id); text(bh, 2, b.name); num(bh, 3, b.x); num(bh, 4, b.y); num(bh, 5, b.elevation);
    text(bh, 6, b.dateStart); text(bh, 7, b.method);
    ok = ok && done(bh);
    sqlite3_finalize(bh);
    // Old child rows of all seven tables are deleted first, so reinserting the same ids on every
    // run does not collide with the previous run's rows.
    for (const char* t : {"layers", "samples", "water_levels", "tests", "core_runs", "well_elements", "remarks"}) {
        sqlite3_stmt* d = prep((std::string("DELETE FROM ") + t + " WHERE borehole_id = ?1").c_str());
        text(d, 1, b.id);
        ok = ok && done(d);
        sqlite3_finalize(d);
    }
    sqlite3_stmt* s = prep("INSERT INTO layers (id, borehole_id, position, depth_to, lithology, description, "
                           "classification, consistency, weathering, stratigraphy) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10)");
    for (std::size_t i = 0; i < b.layers.size(); ++i) {
        const Layer& r = b.layers[i];
        // The list index is bound as the position column, which keeps the borehole's order of
        // layers.
        text(s, 1, r.id); text(s, 2, b.id); sqlite3_bind_int64(s, 3, static_cast<sqlite3_int64>(i)); num(s, 4, r.to);
        text(s, 5, r.lithology); text(s, 6, r.description); text(s, 7, r.classification);
        text(s, 8, r.consistency); text(s, 9, r.weathering); text(s, 10, r.stratigraphy);
        ok = ok && done(s);
    }
    sqlite3_finalize(s);
    s = prep("INSERT INTO samples (id, borehole_id, position, depth_from, depth_to, type, label) VALUES (?1,?2,?3,?4,?5,?6,?7)");
    for (std::size_t i = 0; i < b.samples.size(); ++i) {
        const Sample& r = b.samples[i];
        text(s, 1, r.id); text(s, 2, b.id); sqlite3_bind_int64(s, 3, static_cast<sqlite3_int64>(i));
        num(s, 4, r.from); num(s, 5, r.to); text(s, 6, r.type); text(s, 7, r.label);
        ok = ok && done(s);
    }
    sqlite3_finalize(s);
    s = prep("INSERT INTO water_levels (id, borehole_id, position, depth, kind, date) VALUES (?1,?2,?3,?4,?5,?6)");
    for (std::size_t i = 0; i < b.water.size(); ++i) {
        const WaterLevel& r = b.water[i];
        text(s, 1, r.id); text(s, 2, b.id); sqlite3_bind_int64(s, 3, static_cast<sqlite3_int64>(i));
        num(s, 4, r.depth); text(s, 5, r.kind); text(s, 6, r.date);
        ok = ok && done(s);
    }
    sqlite3_finalize(s);
    s = prep("INSERT INTO tests (id, borehole_id, position, depth, kind, value) VALUES (?1,?2,?3,?4,?5,?6)");
    for (std::size_t i = 0; i < b.tests.size(); ++i) {
        const InSituTest& r = b.tests[i];
        text(s, 1, r.id); text(s, 2, b.id); sqlite3_bind_int64(s, 3, static_cast<sqlite3_int64>(i));
        num(s, 4, r.depth); text(s, 5, r.kind); num(s, 6, r.value);
        ok = ok && done(s);
    }
    sqlite3_finalize(s);
    s = prep("INSERT INTO core_runs (id, borehole_id, position, depth_from, depth_to, recovery, rqd) VALUES (?1,?2,?3,?4,?5,?6,?7)");
    for (std::size_t i = 0; i < b.coreRuns.size(); ++i) {
        const CoreRun& r = b.coreRuns[i];
        text(s, 1, r.id); text(s, 2, b.id); sqlite3_bind_int64(s, 3, static_cast<sqlite3_int64>(i));
        num(s, 4, r.from); num(s, 5, r.to); num(s, 6, r.recovery); num(s, 7, r.rqd);
        ok = ok && done(s);
    }
    sqlite3_finalize(s);
    s = prep("INSERT INTO well_elements (id, borehole_id, position, depth_from, depth_to, kind) VALUES (?1,?2,?3,?4,?5,?6)");
    for (std::size_t i = 0; i < b.well.size(); ++i) {
        const WellElement& r = b.well[i];
        text(s, 1, r.id); text(s, 2, b.id); sqlite3_bind_int64(s, 3, static_cast<sqlite3_int64>(i));
        num(s, 4, r.from); num(s, 5, r.to); text(s, 6, r.kind);
        ok = ok && done(s);
    }
    sqlite3_finalize(s);
    s = prep("INSERT INTO remarks (id, borehole_id, position, depth, text) VALUES (?1,?2,?3,?4,?5)");
    for (std::size_t i = 0; i < b.remarks.size(); ++i) {
        const Remark& r = b.remarks[i];
        text(s, 1, r.id); text(s, 2, b.id); sqlite3_bind_int64(s, 3, static_cast<sqlite3_int64>(i));
        num(s, 4, r.depth); text(s, 5, r.text);
        ok = ok && done(s);
    }
    sqlite3_finalize(s);
    // COMMIT is sent only if every step succeeded. Otherwise ROLLBACK undoes this call's partial
    // writes.
    ok = ok && exec("COMMIT");
    if (!ok) {
        std::fprintf(stderr, "raw save failed: %s\n", sqlite3_errmsg(db));
        exec("ROLLBACK");
    }
    return ok;
}

}  // namespace

// Saves the site the boreholes belong to and warms up both save paths once. It then alternates 21
// timed runs of save_borehole and raw_save on the same connection and prints both medians and
// their ratio.
int main() {
    bench::TempFolder dir;
    auto opened = open_db(dir.path() / "save.db");
    if (!opened) {
        std::fprintf(stderr, "open failed: %s\n", opened.message().c_str());
        return 1;
    }
    Connection& conn = opened.value();
    Site site;
    site.id = "bench-site";
    // The site must exist first, because raw_save's insert names it as the borehole's site.
    if (!check(save_site(conn, site, 0), "save_site")) return 1;
    const Borehole b = borehole_with_children();

    // Warm up both paths (first insert, page cache), then alternate runs so
    // drift in the machine's load hits both alike.
    if (!check(save_borehole(conn, site.id, b, 0), "save_borehole")) return 1;
    // raw_save works on the connection's underlying sqlite3 handle, so both paths write to the
    // same file and tables.
    if (!raw_save(conn.get(), b)) return 1;
    constexpr int kRuns = 21;
    std::vector<double> store_ms, raw_ms;
    for (int i = 0; i < kRuns; ++i) {
        bool ok = true;
        store_ms.push_back(bench::time_ms([&] { ok = check(save_borehole(conn, site.id, b, 0), "save_borehole"); }));
        // raw_save runs only when this round's store save succeeded.
        raw_ms.push_back(bench::time_ms([&] { ok = ok && raw_save(conn.get(), b); }));
        if (!ok) return 1;
    }
    const double store = bench::median(store_ms);
    const double raw = bench::median(raw_ms);
    bench::print_bench("db.save_borehole_1000_children", store, "ms", "-");
    bench::print_bench("db.raw_sqlite_same_1000_rows", raw, "ms", "-");
    // For example, medians of 12 ms and 8 ms give 1.5, which is the upper limit of the target.
    bench::print_bench("db.save_borehole_vs_raw_ratio", store / raw, "x", "<= 1.5");
    return 0;
}
