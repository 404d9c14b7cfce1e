/*
 * Checks that load_all returns what save_site and save_borehole wrote: every field, the order of
 * sites and boreholes by position and then by first insertion, and child lists in their stored
 * order. It also checks that load_heads and load_lists split the same data between them, and that
 * a wrong storage class or invalid UTF-8 fails the load with an exact message and leaves the file
 * unchanged. The Load fixture wraps the DbTest connection conn_ in helpers that report failures
 * through gtest, so the test bodies stay short.
 */
#include <gtest/gtest.h>

#include <regex>

#include "db/load.hpp"
#include "db/save.hpp"
#include "db_fixture.hpp"

namespace stralo::db {
namespace {

using namespace stralo::db::testing;

class Load : public DbTest {
protected:
    // A failed load records a failed expectation and returns an empty vector, so the calling test
    // goes on and fails at its size checks instead of touching a value that is not there.
    std::vector<Site> load() {
        auto r = load_all(conn_);
        EXPECT_TRUE(r.ok()) << r.message();
        return r.ok() ? std::move(r).value() : std::vector<Site>{};
    }
    // ASSERT_TRUE in a void helper returns only from the helper, and the calling test keeps
    // running after the recorded failure.
    void save(const Site& s, std::int64_t pos) {
        auto st = save_site(conn_, s, pos);
        ASSERT_TRUE(st.ok()) << st.message();
    }
    void save(const std::string& site_id, const Borehole& b, std::int64_t pos) {
        auto st = save_borehole(conn_, site_id, b, pos);
        ASSERT_TRUE(st.ok()) << st.message();
    }
};

TEST_F(Load, EmptyDatabaseGivesNoSites) { EXPECT_TRUE(load().empty()); }

// The stored site is compared with a default Site whose origin is "local". updatedAt is checked on
// its own: it must be a UTC time with milliseconds, such as 2026-01-02T03:04:05.006Z.
TEST_F(Load, DefaultSiteComesBackWithLocalOriginAndATimeStamp) {
    Site s;  // every text empty, even the id
    save(s, 0);
    auto sites = load();
    ASSERT_EQ(sites.size(), 1u);
    Site expected;
    expected.origin = "local";
    EXPECT_EQ(describe(sites[0]), describe(expected));
    ASSERT_TRUE(sites[0].updatedAt.has_value());
    EXPECT_TRUE(std::regex_match(*sites[0].updatedAt,
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)")))
        << *sites[0].updatedAt;
}

TEST_F(Load, EveryFieldSurvivesASaveAndALoad) {
    Site s = make_site("s1");
    s.origin = "central";
    s.remoteId = "r-17";
    s.remoteRev = "";
    s.pulledAt = "2026-01-02T03:04:05.006Z";
    // The site goes back with remoteRev empty and updatedAt set. Both describe comparisons only
    // agree if describe leaves updatedAt out, and the NE check below shows that the stored stamp
    // replaced this value.
    s.updatedAt = "ignored";  // the database sets it
    Borehole a = full_borehole("a");
    Borehole b = full_borehole("b", 0);  // only the NULL-depth layer
    b.x = std::nullopt;
    // A value near the bottom of the double range and one with several decimals check that REAL
    // columns return the same double exactly.
    b.y = 1e-300;
    b.elevation = 1234.5678;
    save(s, 0);
    save("s1", a, 0);
    save("s1", b, 1);
    s.boreholes = {a, b};

    auto sites = load();
    ASSERT_EQ(sites.size(), 1u);
    EXPECT_EQ(describe(sites[0]), describe(s));
    EXPECT_NE(sites[0].updatedAt, std::optional<std::string>("ignored"));
    EXPECT_EQ(sites[0].remoteRev, std::optional<std::string>(""));  // empty is not absent
}

// Order check. The sites sort as a and b at position 0 (a saved first), then c and d at position 1
// (c saved first), which gives "abcd". The boreholes sort as b2 (-1), b1 (2), b3 (5) and b4 (5),
// with b3 ahead of b4 only because it was saved first.
TEST_F(Load, SitesAndBoreholesComeByPositionThenFirstInsertion) {
    // Saved out of order, with ties that only the insertion order breaks.
    save(make_site("c", "C"), 1);
    save(make_site("a", "A"), 0);
    save(make_site("d", "D"), 1);
    save(make_site("b", "B"), 0);
    for (auto [id, pos] : std::vector<std::pair<const char*, int>>{
             {"b3", 5}, {"b1", 2}, {"b4", 5}, {"b2", -1}}) {
        save("a", bare_borehole(id), pos);
    }
    auto sites = load();
    std::string order;
    for (const auto& s : sites) order += s.id;
    EXPECT_EQ(order, "abcd");
    ASSERT_FALSE(sites.empty());
    std::string bh;
    for (const auto& b : sites[0].boreholes) bh += b.id + " ";
    EXPECT_EQ(bh, "b2 b1 b3 b4 ");

    // Resaving keeps the row (and its rowid): the tie order stays.
    save(make_site("a", "A2"), 0);
    sites = load();
    order.clear();
    for (const auto& s : sites) order += s.id;
    EXPECT_EQ(order, "abcd");
}

// Every layer has depth 2.0 and every remark has depth 1.0, and the layer ids run from L5 down to
// L0, so only the saved list order can bring them back as they were.
TEST_F(Load, ChildListsKeepTheirOrderIncludingEqualDepths) {
    save(make_site("s"), 0);
    Borehole b = bare_borehole("b");
    for (int i = 0; i < 6; ++i) {
        b.layers.push_back({"L" + std::to_string(5 - i), 2.0, "", "#" + std::to_string(i), "", "", "", ""});
        b.remarks.push_back({"R" + std::to_string(i), 1.0, std::to_string(i)});
    }
    save("s", b, 0);
    auto sites = load();
    ASSERT_EQ(sites.size(), 1u);
    EXPECT_EQ(describe(sites[0].boreholes.at(0)), describe(b));
}

TEST_F(Load, SitesAndBoreholesWithoutRowsGiveEmptyLists) {
    save(make_site("s1"), 0);
    save(make_site("s2"), 1);
    save("s2", bare_borehole("b"), 0);
    auto sites = load();
    ASSERT_EQ(sites.size(), 2u);
    EXPECT_TRUE(sites[0].boreholes.empty());
    ASSERT_EQ(sites[1].boreholes.size(), 1u);
    EXPECT_EQ(describe(sites[1].boreholes[0]), describe(bare_borehole("b")));
}

// Other tools may write INTEGER values where the program writes REAL.
TEST_F(Load, IntegersInNumberColumnsLoadAsDoubles) {
    sql(conn_,
        "INSERT INTO sites (id) VALUES ('s');"
        "INSERT INTO boreholes (id, site_id, x, y, elevation) VALUES ('b', 's', 12, -3, 0);"
        "INSERT INTO tests (id, borehole_id, position, depth, value) VALUES ('t', 'b', 0, 5, 9007199254740993);");
    EXPECT_EQ(query(conn_, "SELECT typeof(x) FROM boreholes"), "real");  // REAL affinity converts
    // Bypass the column affinity so the stored class really is INTEGER.
    sql(conn_, "UPDATE boreholes SET x = CAST(12 AS INTEGER)");
    auto sites = load();
    ASSERT_EQ(sites.size(), 1u);
    const Borehole& b = sites[0].boreholes.at(0);
    EXPECT_EQ(b.x, std::optional<double>(12.0));
    EXPECT_EQ(b.y, std::optional<double>(-3.0));
    EXPECT_EQ(b.elevation, std::optional<double>(0.0));  // 0 is a value, not absent
    EXPECT_EQ(b.tests.at(0).depth, std::optional<double>(5.0));
    EXPECT_EQ(b.tests.at(0).value, std::optional<double>(9007199254740992.0));
}

// A schema like ours but without types or NOT NULL on the text columns, as
// another tool might create it: then any storage class can reach them.
std::string loose_schema() {
    // Removing NOT NULL lets NULL in. Declaring BLOB instead of TEXT drops text affinity, so an
    // integer or real keeps its own class rather than being turned into text. TEXT PRIMARY KEY
    // columns keep their declaration.
    std::string s = std::regex_replace(std::string(SCHEMA), std::regex(" NOT NULL"), "");
    return std::regex_replace(s, std::regex(R"(\bTEXT\b(?! PRIMARY))"), "BLOB");
}

// A head's depth is the largest of the counted depths, and an absent depth counts as 0. So no
// records gives 0, layers at -3.0 and -1.5 give -1.5, and -3.0 with an absent depth gives 0.
// Sample bottoms, core run and well element bottoms, water level depths and test depths count.
// Sample tops, remark depths and test values do not.
TEST_F(Load, HeadsCarryTheBoreholesOwnFieldsAndTheDeepestRecordedDepth) {
    // Each case is one borehole; its lists hold what the case adds.
    struct Case {
        const char* name;
        void (*fill)(Borehole&);
        double depth;
    };
    const Case cases[] = {
        {"no records", [](Borehole&) {}, 0},
        {"only absent depths",
         [](Borehole& b) {
             b.layers.push_back({b.id + "-L", std::nullopt});
             b.water.push_back({b.id + "-W", std::nullopt});
         },
         0},
        {"deepest in layers", [](Borehole& b) { b.layers = {{b.id + "-L0", 2.5}, {b.id + "-L1", 9.25}}; }, 9.25},
        {"deepest in samples",
         [](Borehole& b) {
             b.layers = {{b.id + "-L", 2.5}};
             b.samples = {{b.id + "-S", 1.0, 9.25}};
         },
         9.25},
        {"deepest in core runs",
         [](Borehole& b) {
             b.layers = {{b.id + "-L", 2.5}};
             b.coreRuns = {{b.id + "-C", 0.0, 9.25}};
         },
         9.25},
        {"deepest in the well",
         [](Borehole& b) {
             b.layers = {{b.id + "-L", 2.5}};
             b.well = {{b.id + "-E", 0.0, 9.25, "screen"}};
         },
         9.25},
        {"deepest water level",
         [](Borehole& b) {
             b.layers = {{b.id + "-L", 2.5}};
             b.water = {{b.id + "-W", 9.25, "struck"}};
         },
         9.25},
        {"deepest test",
         [](Borehole& b) {
             b.layers = {{b.id + "-L", 2.5}};
             b.tests = {{b.id + "-T", 9.25, "SPT", 40.0}};
         },
         9.25},
        {"negative only", [](Borehole& b) { b.layers = {{b.id + "-L0", -3.0}, {b.id + "-L1", -1.5}}; }, -1.5},
        {"an absent depth beats negatives", [](Borehole& b) { b.layers = {{b.id + "-L0", -3.0}, {b.id + "-L1", std::nullopt}}; }, 0},
        {"sample tops, remarks and test values do not count",
         [](Borehole& b) {
             b.samples = {{b.id + "-S", 20.0, 1.0}};
             b.remarks = {{b.id + "-R", 30.0, "hluboko"}};
             b.tests = {{b.id + "-T", 2.0, "SPT", 50.0}};
             b.coreRuns = {{b.id + "-C", 25.0, std::nullopt, 60.0, 70.0}};
         },
         2.0},
    };
    save(make_site("s1"), 0);
    // Site s2 has no boreholes, which checks that a site with none still gets a head with an empty
    // list.
    save(make_site("s2"), 1);
    std::vector<Borehole> saved;
    for (const Case& c : cases) {
        // Each borehole keeps full_borehole's own fields and loses every list, so only what the
        // case's fill adds affects the depth. Ids b0, b1, … and positions equal to the index keep
        // borehole i paired with cases[i].
        Borehole b = full_borehole("b" + std::to_string(saved.size()), 0);
        b.layers.clear();
        b.samples.clear();
        b.water.clear();
        b.tests.clear();
        b.coreRuns.clear();
        b.well.clear();
        b.remarks.clear();
        c.fill(b);
        save("s1", b, static_cast<std::int64_t>(saved.size()));
        saved.push_back(b);
    }
    auto heads = load_heads(conn_);
    ASSERT_TRUE(heads.ok()) << heads.message();
    const std::vector<Site> full = load();
    ASSERT_EQ(heads.value().size(), 2u);
    for (std::size_t s = 0; s < full.size(); ++s) {
        const SiteHeads& site = heads.value()[s];
        Site without = full[s];
        without.boreholes.clear();
        EXPECT_EQ(describe(site.site), describe(without));
        // describe leaves updatedAt out, so this line compares the head's time stamp with the full
        // load's.
        EXPECT_EQ(site.site.updatedAt, full[s].updatedAt);
        ASSERT_EQ(site.boreholes.size(), full[s].boreholes.size());
        for (std::size_t i = 0; i < site.boreholes.size(); ++i) {
            const std::string name = cases[i].name;
            Borehole own = full[s].boreholes[i];
            own.layers.clear();
            own.samples.clear();
            own.water.clear();
            own.tests.clear();
            own.coreRuns.clear();
            own.well.clear();
            own.remarks.clear();
            EXPECT_EQ(describe(site.boreholes[i].borehole), describe(own)) << name;
            EXPECT_EQ(site.boreholes[i].depth, cases[i].depth) << name;
        }
    }

    // The lists read fills exactly what the full load holds, by id.
    std::vector<Borehole> lists(saved.size());
    for (std::size_t i = 0; i < saved.size(); ++i) lists[i].id = saved[i].id;
    ASSERT_TRUE(load_lists(conn_, lists).ok());
    for (std::size_t i = 0; i < saved.size(); ++i) {
        // Both copies come from the full load, and got takes only its lists from load_lists, so
        // any difference can come only from the lists.
        Borehole expected = full[0].boreholes[i];
        Borehole got = full[0].boreholes[i];
        got.layers = lists[i].layers;
        got.samples = lists[i].samples;
        got.water = lists[i].water;
        got.tests = lists[i].tests;
        got.coreRuns = lists[i].coreRuns;
        got.well = lists[i].well;
        got.remarks = lists[i].remarks;
        EXPECT_EQ(describe(got), describe(expected)) << cases[i].name;
    }
}

struct WrongClass {
    const char* name;
    bool loose;          // needs the loose schema
    const char* change;  // SQL run on a file holding site s, borehole b, one row per child table
    const char* error;
};

class LoadRejects : public ::testing::TestWithParam<WrongClass> {};

// The site, the borehole and one row in each child table are inserted, and a first load_all must
// succeed. Then c.change breaks a single value. The TRUNCATE checkpoint moves everything into the
// main file, so the snapshot taken before the failing load can show any write that load makes. The
// index in each message is the column's place in the load's query.
TEST_P(LoadRejects, ValuesOfTheWrongStorageClassWithTheExactText) {
    const WrongClass& c = GetParam();
    TempDir dir;
    const auto path = dir / "stralo.db";
    // Under the normal schema, TEXT affinity would turn 5 or 1.5 into text and NOT NULL would
    // refuse NULL, so those cases need the loose schema. Setting user_version to 1 makes open_db
    // take the file as already set up and keep it as written, and the raw connection closes at the
    // end of the block, before open_db opens the file.
    if (c.loose) {
        Connection raw = open_raw(path);
        sql(raw, loose_schema() + "PRAGMA user_version = 1;");
    }
    auto opened = open_db(path);
    ASSERT_TRUE(opened.ok()) << opened.message();
    Connection& conn = opened.value();
    sql(conn,
        "INSERT INTO sites (id, position, code, name, client, locality, coord_system, height_system,"
        " notes, origin) VALUES ('s', 0, '', '', '', '', '', '', '', 'local');"
        "INSERT INTO boreholes (id, site_id, position, name, purpose, date_start, date_end, method,"
        " diameter, inclination, contractor, driller, logged_by, checked_by, notes)"
        " VALUES ('b', 's', 0, '', '', '', '', '', '', '', '', '', '', '', '');"
        "INSERT INTO layers (id, borehole_id, position, lithology, description, classification,"
        " consistency, weathering, stratigraphy) VALUES ('l', 'b', 0, '', '', '', '', '', '');"
        "INSERT INTO samples (id, borehole_id, position, type, label) VALUES ('sa', 'b', 0, '', '');"
        "INSERT INTO water_levels (id, borehole_id, position, kind, date) VALUES ('w', 'b', 0, '', '');"
        "INSERT INTO tests (id, borehole_id, position, kind) VALUES ('t', 'b', 0, '');"
        "INSERT INTO core_runs (id, borehole_id, position) VALUES ('c', 'b', 0);"
        "INSERT INTO well_elements (id, borehole_id, position, kind) VALUES ('e', 'b', 0, '');"
        "INSERT INTO remarks (id, borehole_id, position, text) VALUES ('r', 'b', 0, '');");
    {
        auto ok = load_all(conn);
        ASSERT_TRUE(ok.ok()) << ok.message();  // the fixture itself loads
    }
    sql(conn, c.change);
    sql(conn, "PRAGMA wal_checkpoint(TRUNCATE)");
    const FileSnapshot before = snapshot(path);
    auto loaded = load_all(conn);
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.message(), c.error);
    EXPECT_TRUE(snapshot(path) == before) << "a failed load changed the file";
}

INSTANTIATE_TEST_SUITE_P(
    Load, LoadRejects,
    ::testing::Values(
        WrongClass{"text_in_layer_depth", false, "UPDATE layers SET depth_to = 'abc'",
                   "Invalid column type Text at index: 1, name: depth_to"},
        WrongClass{"blob_in_borehole_x", false, "UPDATE boreholes SET x = X'00'",
                   "Invalid column type Blob at index: 3, name: x"},
        WrongClass{"blob_in_site_text", false, "UPDATE sites SET locality = X'4B'",
                   "Invalid column type Blob at index: 4, name: locality"},
        WrongClass{"text_in_test_value", false, "UPDATE tests SET value = 'N=12'",
                   "Invalid column type Text at index: 3, name: value"},
        WrongClass{"blob_in_core_rqd", false, "UPDATE core_runs SET rqd = X'01'",
                   "Invalid column type Blob at index: 4, name: rqd"},
        WrongClass{"text_in_remark_depth", false, "UPDATE remarks SET depth = 'hluboko'",
                   "Invalid column type Text at index: 1, name: depth"},
        WrongClass{"null_in_site_name", true, "UPDATE sites SET name = NULL",
                   "Invalid column type Null at index: 2, name: name"},
        WrongClass{"integer_in_site_code", true, "UPDATE sites SET code = 5",
                   "Invalid column type Integer at index: 1, name: code"},
        WrongClass{"real_in_borehole_notes", true, "UPDATE boreholes SET notes = 1.5",
                   "Invalid column type Real at index: 15, name: notes"},
        WrongClass{"integer_in_remote_id", true, "UPDATE sites SET remote_id = 3",
                   "Invalid column type Integer at index: 9, name: remote_id"},
        WrongClass{"null_in_sample_type", true, "UPDATE samples SET type = NULL",
                   "Invalid column type Null at index: 3, name: type"},
        WrongClass{"integer_in_well_kind", true, "UPDATE well_elements SET kind = 2",
                   "Invalid column type Integer at index: 3, name: kind"},
        WrongClass{"null_in_water_date", true, "UPDATE water_levels SET date = NULL",
                   "Invalid column type Null at index: 3, name: date"},
        WrongClass{"null_in_layer_id", true, "UPDATE layers SET id = NULL",
                   "Invalid column type Null at index: 0, name: id"},
        WrongClass{"invalid_utf8_in_description", false,
                   "UPDATE layers SET description = CAST(X'4AC3AD6CFF21' AS TEXT)",
                   "Invalid UTF-8 text at index: 3, name: description: invalid byte sequence at byte 4"},
        WrongClass{"truncated_utf8_in_site_name", false,
                   "UPDATE sites SET name = CAST(X'C5' AS TEXT)",
                   "Invalid UTF-8 text at index: 2, name: name: invalid byte sequence at byte 0"}),
    [](const auto& info) { return std::string(info.param.name); });

// The result is the byte offset where the first bad sequence starts, not where it is found to be
// bad. A truncated three-byte sequence reports 0, and "ok" followed by three bytes of a four-byte
// sequence reports 2.
TEST(Utf8, ErrorOffsets) {
    struct Case { std::string text; std::optional<std::size_t> bad; };
    for (const Case& c : std::vector<Case>{
             {"", std::nullopt}, {"žluťoučký kůň", std::nullopt}, {"\U0010FFFF", std::nullopt},
             {"a\x80", 1}, {"\xC0\xAF", 0} /* overlong */, {"ab\xED\xA0\x80", 2} /* surrogate */,
             {"\xF4\x90\x80\x80", 0} /* above U+10FFFF */, {"\xE2\x82", 0} /* truncated */,
             {"ok\xF0\x9F\x98", 2}}) {
        EXPECT_EQ(utf8_error_offset(c.text), c.bad) << c.text;
    }
}

}  // namespace
}  // namespace stralo::db
