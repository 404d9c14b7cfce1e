// Shared helpers of the database store tests: a temporary folder per test, a
// freshly opened database inside it, raw SQL access, byte snapshots of the
// database files, and a readable text form of records for comparisons.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "db/load.hpp"
#include "db/open.hpp"
#include "db/records.hpp"
#include "db/sqlite.hpp"
#include "temp_dir.hpp"

namespace stralo::db::testing {

namespace fs = std::filesystem;

using stralo::test::read_file;
using stralo::test::TempDir;
using stralo::test::write_file;

// Runs SQL that the test relies on; fails the test on error.
inline void sql(Connection& conn, const std::string& text) {
    auto st = conn.exec_batch(text);
    ASSERT_TRUE(st.ok()) << st.message() << "\nSQL: " << text;
}

// First column of every row, as text ("NULL" for NULL), joined by "|".
inline std::string query(Connection& conn, const std::string& text) {
    auto stmt = Statement::prepare(conn, text);
    if (!stmt) return "ERROR: " + stmt.message();
    std::string out;
    for (bool first = true;; first = false) {
        auto row = stmt.value().step();
        if (!row) return "ERROR: " + row.message();
        if (!row.value()) break;
        if (!first) out += "|";
        const unsigned char* t = sqlite3_column_text(stmt.value().get(), 0);
        out += t ? reinterpret_cast<const char*>(t) : "NULL";
    }
    return out;
}

// Opens a raw second connection with no pragmas, as another tool would.
inline Connection open_raw(const fs::path& path) {
    sqlite3* raw = nullptr;
    sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    return Connection(raw);
}

// Byte content of the database and its write-ahead log: equal snapshots mean
// the call changed nothing on disk.
struct FileSnapshot {
    std::string db;
    std::string wal;
    bool operator==(const FileSnapshot&) const = default;
};

inline FileSnapshot snapshot(const fs::path& db_path) {
    fs::path wal = db_path;
    wal += "-wal";
    return {read_file(db_path), fs::exists(wal) ? read_file(wal) : std::string()};
}

// A test with its own folder and an open database "stralo.db" in it.
class DbTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = dir_ / "stralo.db";
        auto opened = open_db(path_);
        ASSERT_TRUE(opened.ok()) << opened.message();
        conn_ = std::move(opened).value();
    }

    TempDir dir_;
    fs::path path_;
    Connection conn_;
};

// ---- readable text form of records, for comparisons with useful diffs ----

inline std::string show(const std::string& s) { return "\"" + s + "\""; }
inline std::string show(const std::optional<std::string>& s) { return s ? show(*s) : "null"; }
inline std::string show(const std::optional<double>& v) {
    if (!v) return "null";
    std::ostringstream o;
    o.precision(17);
    o << *v;
    return o.str();
}

inline std::string describe(const Layer& r) {
    return "L{" + show(r.id) + "," + show(r.to) + "," + show(r.lithology) + "," +
           show(r.description) + "," + show(r.classification) + "," + show(r.consistency) +
           "," + show(r.weathering) + "," + show(r.stratigraphy) + "}";
}
inline std::string describe(const Sample& r) {
    return "S{" + show(r.id) + "," + show(r.from) + "," + show(r.to) + "," + show(r.type) + "," +
           show(r.label) + "}";
}
inline std::string describe(const WaterLevel& r) {
    return "W{" + show(r.id) + "," + show(r.depth) + "," + show(r.kind) + "," + show(r.date) + "}";
}
inline std::string describe(const InSituTest& r) {
    return "T{" + show(r.id) + "," + show(r.depth) + "," + show(r.kind) + "," + show(r.value) + "}";
}
inline std::string describe(const CoreRun& r) {
    return "C{" + show(r.id) + "," + show(r.from) + "," + show(r.to) + "," + show(r.recovery) +
           "," + show(r.rqd) + "}";
}
inline std::string describe(const WellElement& r) {
    return "E{" + show(r.id) + "," + show(r.from) + "," + show(r.to) + "," + show(r.kind) + "}";
}
inline std::string describe(const Remark& r) {
    return "R{" + show(r.id) + "," + show(r.depth) + "," + show(r.text) + "}";
}
std::string describe(const Borehole& b);
template <class T>
std::string describe(const std::vector<T>& list) {
    std::string out = "[";
    for (const auto& r : list) out += describe(r) + "\n";
    return out + "]";
}
inline std::string describe(const Borehole& b) {
    return "B{" + show(b.id) + "," + show(b.name) + "," + show(b.purpose) + "," + show(b.x) + "," +
           show(b.y) + "," + show(b.elevation) + "," + show(b.dateStart) + "," +
           show(b.dateEnd) + "," + show(b.method) + "," + show(b.diameter) + "," +
           show(b.inclination) + "," + show(b.contractor) + "," + show(b.driller) + "," +
           show(b.loggedBy) + "," + show(b.checkedBy) + "," + show(b.notes) + "\n" +
           describe(b.layers) + describe(b.samples) + describe(b.water) + describe(b.tests) +
           describe(b.coreRuns) + describe(b.well) + describe(b.remarks) + "}";
}
// The site without `updatedAt`, which the database sets on every save.
inline std::string describe(const Site& s) {
    return "P{" + show(s.id) + "," + show(s.code) + "," + show(s.name) + "," + show(s.client) +
           "," + show(s.locality) + "," + show(s.coordSystem) + "," + show(s.heightSystem) + "," +
           show(s.notes) + "," + show(s.origin) + "," + show(s.remoteId) + "," +
           show(s.remoteRev) + "," + show(s.pulledAt) + "\n" + describe(s.boreholes) + "}";
}

// Everything load_all reads from the database, a described site per line.
inline std::string loaded_text(Connection& conn) {
    auto r = load_all(conn);
    if (!r) return "ERROR: " + r.message();
    std::string out;
    for (const auto& s : r.value()) out += describe(s) + "\n";
    return out;
}

// A borehole with every list filled; ids are prefixed so several can coexist.
inline Borehole full_borehole(const std::string& id, int layers = 3) {
    Borehole b;
    b.id = id;
    b.name = "HV-1";
    b.purpose = "průzkum";
    b.x = -743210.25;
    b.y = -1043567.5;
    b.elevation = 0.0;  // zero must stay zero, not become NULL
    b.dateStart = "2026-03-09";
    b.dateEnd = "";
    b.method = "jádrové";
    b.diameter = "156 mm";
    b.inclination = "svislý";
    b.contractor = "Vrty s.r.o.";
    b.driller = "Novák";
    b.loggedBy = "Dvořáková";
    b.checkedBy = "";
    b.notes = "řádek 1\nřádek 2 'uvozovky' \"a\"";
    for (int i = 0; i < layers; ++i) {
        b.layers.push_back({id + "-L" + std::to_string(i), 1.5 * (i + 1), "CL", "jíl písčitý",
                            "F4", "tuhá", "W2", "kvartér"});
    }
    b.layers.push_back({id + "-Lnull", std::nullopt, "", "", "", "", "", ""});
    b.samples = {{id + "-S0", 1.0, 1.2, "undisturbed", "A1"},
                 {id + "-S1", std::nullopt, std::nullopt, "water", ""}};
    b.water = {{id + "-W0", 2.3, "struck", "2026-03-09"}, {id + "-W1", std::nullopt, "standing", ""}};
    b.tests = {{id + "-T0", 3.0, "SPT", 17.0}, {id + "-T1", 4.5, "SPT", std::nullopt}};
    b.coreRuns = {{id + "-C0", 0.0, 1.5, 93.5, std::nullopt}, {id + "-C1", 1.5, 3.0, 100.0, 0.0}};
    b.well = {{id + "-E0", 0.0, 1.0, "casing"}, {id + "-E1", 1.0, 4.0, "screen"}};
    b.remarks = {{id + "-R0", 2.0, "voda naražena"}, {id + "-R1", std::nullopt, ""}};
    return b;
}

// A borehole with only its id set.
inline Borehole bare_borehole(const std::string& id) {
    Borehole b;
    b.id = id;
    return b;
}

inline Site make_site(const std::string& id, const std::string& name = "Lokalita") {
    Site s;
    s.id = id;
    s.code = "Z-2026/01";
    s.name = name;
    s.client = "Město Kolín";
    s.locality = "Kolín";
    s.coordSystem = "S-JTSK";
    s.heightSystem = "Bpv";
    s.notes = "";
    s.origin = "local";
    return s;
}

}  // namespace stralo::db::testing
