/*
 * Checks the settings and database-info helpers: get_setting and set_setting store exact key/value
 * text in the meta table, and read_info combines the caller's path and flags with the schema
 * version and row counts. count_rows only accepts the schema's own table names, and path_display
 * turns bytes that are not valid UTF-8 into replacement characters.
 */
#include <gtest/gtest.h>

#include "db/save.hpp"
#include "db/settings.hpp"
#include "db_fixture.hpp"

namespace stralo::db {
namespace {

using namespace stralo::db::testing;

class Settings : public DbTest {};

// A key that is absent gives nullopt, while an empty stored value is a real value "".
TEST_F(Settings, MissingKeyIsNoneAndEmptyValueIsAValue) {
    auto missing = get_setting(conn_, "options");
    ASSERT_TRUE(missing.ok());
    EXPECT_EQ(missing.value(), std::nullopt);

    ASSERT_TRUE(set_setting(conn_, "options", "").ok());
    auto empty = get_setting(conn_, "options");
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(empty.value(), std::optional<std::string>(""));
}

// Keys match exactly, so case, an empty key and a trailing space all count. Six writes leave five
// rows because the second write of session overwrites the first.
TEST_F(Settings, KeysAreExactAndTheLastWriteWins) {
    struct Write { std::string key, value; };
    for (const Write& w : std::vector<Write>{{"session", "1"}, {"Session", "2"}, {"session", "3"},
                                             {"", "prázdný klíč"}, {"seeded", "{\"a\":[1,2]}"},
                                             {"multi\nline", "a\tb"}}) {
        ASSERT_TRUE(set_setting(conn_, w.key, w.value).ok()) << w.key;
    }
    struct Read { std::string key; std::optional<std::string> value; };
    for (const Read& r : std::vector<Read>{{"session", "3"}, {"Session", "2"}, {"SESSION", std::nullopt},
                                           {"", "prázdný klíč"}, {"seeded", "{\"a\":[1,2]}"},
                                           {"multi\nline", "a\tb"}, {"session ", std::nullopt}}) {
        auto got = get_setting(conn_, r.key);
        ASSERT_TRUE(got.ok()) << got.message();
        EXPECT_EQ(got.value(), r.value) << "key [" << r.key << "]";
    }
    EXPECT_EQ(query(conn_, "SELECT count(*) FROM meta"), "5");
}

// A blob value makes the read fail with the column type error instead of being converted.
TEST_F(Settings, NonTextValueFailsWithTheColumnTypeError) {
    sql(conn_, "INSERT INTO meta (key, value) VALUES ('blob', X'00FF')");
    auto got = get_setting(conn_, "blob");
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.message(), "Invalid column type Blob at index: 0, name: value");
}

// The two booleans pass straight through: true, false gives nextToExe true and inUserFolder false.
// A new database reports schema version 1 and no rows.
TEST_F(Settings, InfoOfANewDatabase) {
    auto info = read_info(conn_, path_, true, false);
    ASSERT_TRUE(info.ok()) << info.message();
    EXPECT_EQ(info.value().path, path_.string());
    EXPECT_TRUE(info.value().nextToExe);
    EXPECT_FALSE(info.value().inUserFolder);
    EXPECT_EQ(info.value().sqliteVersion, sqlite3_libversion());
    EXPECT_EQ(info.value().schemaVersion, 1);
    EXPECT_EQ(info.value().sites, 0);
    EXPECT_EQ(info.value().boreholes, 0);
    EXPECT_EQ(info.value().layers, 0);
}

// The count is 2 sites × 3 boreholes × 4 layers = 24 layers. Setting user_version to 7 afterwards
// shows the version is read on each call.
TEST_F(Settings, InfoCountsAllRowsAndReadsTheVersionEachTime) {
    for (int s = 0; s < 2; ++s) {
        const std::string sid = "s" + std::to_string(s);
        ASSERT_TRUE(save_site(conn_, make_site(sid), s).ok());
        for (int b = 0; b < 3; ++b) {
            // full_borehole(id, 3) has four layers: three plus one without a depth.
            ASSERT_TRUE(save_borehole(conn_, sid, full_borehole(sid + "b" + std::to_string(b)), b).ok());
        }
    }
    sql(conn_, "PRAGMA user_version = 7");
    auto info = read_info(conn_, "stralo.db", false, true);
    ASSERT_TRUE(info.ok()) << info.message();
    EXPECT_EQ(info.value().path, "stralo.db");
    EXPECT_FALSE(info.value().nextToExe);
    EXPECT_TRUE(info.value().inUserFolder);
    EXPECT_EQ(info.value().schemaVersion, 7);
    EXPECT_EQ(info.value().sites, 2);
    EXPECT_EQ(info.value().boreholes, 6);
    EXPECT_EQ(info.value().layers, 24);
}

// A single failing count query fails read_info as a whole, with SQLite's message.
TEST_F(Settings, InfoFailsWholeWhenOneQueryFails) {
    sql(conn_, "DROP TABLE layers");
    auto info = read_info(conn_, path_, false, false);
    ASSERT_FALSE(info.ok());
    EXPECT_EQ(info.message(), "no such table: layers");
}

// Only exact table names are accepted, so injected text, sqlite_master, a different case and the
// empty name are rejected with the name in the message. meta still holding its two rows shows the
// injected DROP never ran.
TEST_F(Settings, CountRowsAcceptsOnlyTheSchemasTables) {
    sql(conn_, "INSERT INTO meta (key, value) VALUES ('a', '1'), ('b', '2')");
    struct Case { std::string table; std::string result; };
    for (const Case& c : std::vector<Case>{
             {"meta", "2"}, {"sites", "0"}, {"deleted", "0"},
             {"sites; DROP TABLE meta", "count_rows: unknown table sites; DROP TABLE meta"},
             {"sqlite_master", "count_rows: unknown table sqlite_master"},
             {"Sites", "count_rows: unknown table Sites"}, {"", "count_rows: unknown table "}}) {
        auto n = count_rows(conn_, c.table);
        EXPECT_EQ(n.ok() ? std::to_string(n.value()) : n.message(), c.result) << c.table;
    }
    EXPECT_EQ(query(conn_, "SELECT count(*) FROM meta"), "2");
}

// Each invalid byte becomes one U+FFFD, so two bad bytes give two, and a multibyte sequence cut
// off at the end gives one.
TEST(PathDisplay, InvalidBytesBecomeReplacementCharacters) {
    struct Case { std::string raw, shown; };
    for (const Case& c : std::vector<Case>{{"/data/stralo.db", "/data/stralo.db"},
                                           {"/vrty/průzkum.db", "/vrty/průzkum.db"},
                                           {"/a\xFF\xFE/b.db", "/a\uFFFD\uFFFD/b.db"},
                                           {"/x\xC5", "/x\uFFFD"}}) {
        EXPECT_EQ(path_display(c.raw), c.shown);
    }
}

}  // namespace
}  // namespace stralo::db
