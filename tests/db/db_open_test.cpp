#include <gtest/gtest.h>

#include <set>

#include <sys/wait.h>
#include <unistd.h>

#include <regex>

#include "db/load.hpp"
#include "db/open.hpp"
#include "db/save.hpp"
#include "db/settings.hpp"
#include "db_fixture.hpp"

namespace stralo::db {
namespace {

using namespace stralo::db::testing;
namespace fs = std::filesystem;

class OpenDb : public DbTest {};

// The schema's objects in creation order (automatic indexes left out).
const char* const kSchemaObjects =
    "meta|sites|boreholes|boreholes_site|layers|layers_bh|samples|samples_bh|water_levels|"
    "water_bh|tests|tests_bh|core_runs|core_bh|well_elements|well_bh|remarks|remarks_bh|deleted";

// The name filter drops objects SQLite creates for itself, such as automatic indexes, so only the
// script's own objects remain.
std::string schema_objects(Connection& conn) {
    return query(conn,
                 "SELECT name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY rowid");
}

TEST_F(OpenDb, NewFileGetsTheWholeSchemaAndVersionOne) {
    EXPECT_EQ(query(conn_, "PRAGMA user_version"), "1");
    EXPECT_EQ(schema_objects(conn_), kSchemaObjects);
    EXPECT_EQ(query(conn_, "SELECT count(*) FROM sqlite_master WHERE type = 'table' "
                           "AND name NOT LIKE 'sqlite_%'"),
              "11");
    // Automatic indexes have NULL sql in sqlite_master, so this lists only the indexes the script
    // declares.
    EXPECT_EQ(query(conn_, "SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_master "
                           "WHERE type = 'index' AND sql IS NOT NULL ORDER BY name)"),
              "boreholes_site,core_bh,layers_bh,remarks_bh,samples_bh,tests_bh,water_bh,well_bh");
    // No table may be WITHOUT ROWID: loading sorts by rowid.
    EXPECT_EQ(query(conn_, "SELECT count(*) FROM sqlite_master WHERE sql LIKE '%WITHOUT ROWID%'"), "0");
}

// SQLite stores each CREATE statement's text as written, so comments inside a table definition
// stay readable in the file.
TEST_F(OpenDb, ColumnCommentsAreKeptInTheStoredTableDefinitions) {
    const std::string sites = query(conn_, "SELECT sql FROM sqlite_master WHERE name = 'sites'");
    EXPECT_NE(sites.find("'local' | 'central'"), std::string::npos) << sites;
    EXPECT_NE(sites.find("id in the central database"), std::string::npos);
    EXPECT_NE(sites.find("central revision when pulled"), std::string::npos);
    const std::string deleted = query(conn_, "SELECT sql FROM sqlite_master WHERE name = 'deleted'");
    EXPECT_NE(deleted.find("'site' | 'borehole'"), std::string::npos) << deleted;
    EXPECT_NE(std::string(SCHEMA).find("-- Deleted locations/boreholes, kept so a later push to the "
                                       "central database can delete them there too."),
              std::string::npos);
}

TEST_F(OpenDb, EveryStatementOfTheSchemaIsGuarded) {
    // Running the script again on a complete file must be harmless.
    EXPECT_TRUE(conn_.exec_batch(SCHEMA).ok());
    EXPECT_EQ(schema_objects(conn_), kSchemaObjects);
}

TEST_F(OpenDb, ConnectionSettingsAndPragmas) {
    EXPECT_EQ(query(conn_, "PRAGMA foreign_keys"), "1");
    EXPECT_EQ(query(conn_, "PRAGMA journal_mode"), "wal");
    // NORMAL is reported as 1. busy_timeout is in milliseconds.
    EXPECT_EQ(query(conn_, "PRAGMA synchronous"), "1");  // NORMAL
    EXPECT_EQ(query(conn_, "PRAGMA busy_timeout"), "5000");
    // Extended result codes: a constraint failure reports its precise code.
    sql(conn_, "INSERT INTO meta (key, value) VALUES ('k', 'v')");
    // The duplicate key fails. SQLite reports the PRIMARYKEY subcode only when extended result
    // codes are on, otherwise it gives plain SQLITE_CONSTRAINT.
    EXPECT_FALSE(conn_.exec_batch("INSERT INTO meta (key, value) VALUES ('k', 'w')").ok());
    EXPECT_EQ(sqlite3_errcode(conn_.get()), SQLITE_CONSTRAINT_PRIMARYKEY);
}

TEST_F(OpenDb, TimeStampDefaultsUseUtcMilliseconds) {
    sql(conn_, "INSERT INTO sites (id) VALUES ('s')");
    const std::string stamp = query(conn_, "SELECT created_at FROM sites");
    EXPECT_TRUE(std::regex_match(stamp, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)")))
        << stamp;
}

// The cascade works only with foreign_keys on, and the count of 0 for each table shows that rows
// two levels down, under the boreholes, go too.
TEST_F(OpenDb, DeletingASiteRowCascadesToEveryChildTable) {
    Site site = make_site("s1");
    ASSERT_TRUE(save_site(conn_, site, 0).ok());
    ASSERT_TRUE(save_borehole(conn_, "s1", full_borehole("b1"), 0).ok());
    ASSERT_TRUE(save_borehole(conn_, "s1", full_borehole("b2"), 1).ok());
    sql(conn_, "DELETE FROM sites WHERE id = 's1'");
    for (const char* t : {"boreholes", "layers", "samples", "water_levels", "tests", "core_runs",
                          "well_elements", "remarks"}) {
        EXPECT_EQ(query(conn_, std::string("SELECT count(*) FROM ") + t), "0") << t;
    }
}

// The file keeps user_version 1 after the drop, so the reopen runs no schema statement and the
// table stays missing.
TEST(OpenDbFile, ReopeningRunsNoSchemaStatement) {
    TempDir dir;
    const fs::path path = dir / "stralo.db";
    {
        auto first = open_db(path);
        ASSERT_TRUE(first.ok()) << first.message();
        sql(first.value(), "DROP TABLE remarks");
    }
    auto again = open_db(path);
    ASSERT_TRUE(again.ok()) << again.message();
    // The dropped table is not recreated, and the first use reports it.
    EXPECT_EQ(query(again.value(), "SELECT count(*) FROM sqlite_master WHERE name = 'remarks'"), "0");
    // Saving a borehole needs the table and fails as a whole with its message.
    ASSERT_TRUE(save_site(again.value(), make_site("s"), 0).ok());
    auto saved = save_borehole(again.value(), "s", full_borehole("b"), 0);
    EXPECT_EQ(saved.message(), "no such table: remarks");
    // A count of 0 shows that the borehole row written before remarks failed was rolled back with
    // the rest of the save.
    EXPECT_EQ(query(again.value(), "SELECT count(*) FROM boreholes"), "0");
    // So does loading once a borehole exists.
    sql(again.value(), "INSERT INTO boreholes (id, site_id) VALUES ('b', 's')");
    auto loaded = load_all(again.value());
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.message(), "no such table: remarks");
}

// A version above 1 is neither migrated nor refused, and no schema object is added.
TEST(OpenDbFile, HigherVersionOpensUnchanged) {
    TempDir dir;
    const fs::path path = dir / "stralo.db";
    {
        Connection raw = open_raw(path);
        sql(raw, "PRAGMA user_version = 7; CREATE TABLE other (a);");
    }
    auto opened = open_db(path);
    ASSERT_TRUE(opened.ok()) << opened.message();
    EXPECT_EQ(query(opened.value(), "PRAGMA user_version"), "7");
    EXPECT_EQ(schema_objects(opened.value()), "other");
}

TEST(OpenDbFile, InterruptedMigrationIsCompletedOnTheNextOpen) {
    TempDir dir;
    const fs::path path = dir / "stralo.db";
    {
        // The script stopped after a few tables; the version was never set.
        Connection raw = open_raw(path);
        const std::string schema(SCHEMA);
        // The script is cut just before the layers table, and user_version stays 0. The guarded
        // statements let the next open run the whole script again and finish it.
        sql(raw, schema.substr(0, schema.find("CREATE TABLE IF NOT EXISTS layers")));
    }
    auto opened = open_db(path);
    ASSERT_TRUE(opened.ok()) << opened.message();
    EXPECT_EQ(query(opened.value(), "PRAGMA user_version"), "1");
    EXPECT_EQ(schema_objects(opened.value()), kSchemaObjects);
}

struct OpenFailure {
    const char* name;
    // make prepares the TempDir and returns the path to open. expected builds the exact message
    // from that path.
    std::string (*make)(const TempDir& dir);  // prepares the folder, returns the path
    std::string (*expected)(const std::string& path);
};

class OpenDbFails : public ::testing::TestWithParam<OpenFailure> {};

TEST_P(OpenDbFails, WithTheLibraryMessage) {
    TempDir dir;
    const std::string path = GetParam().make(dir);
    auto opened = open_db(fs::path(path));
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.message(), GetParam().expected(path));
}

INSTANTIATE_TEST_SUITE_P(
    OpenDb, OpenDbFails,
    ::testing::Values(
        OpenFailure{"missing_folder",
                    [](const TempDir& d) { return (d / "missing" / "stralo.db").string(); },
                    [](const std::string& p) {
                        // The missing folder is named in the message, followed by SQLite's own
                        // text.
                        return "složka " + fs::path(p).parent_path().string() +
                               " neexistuje (unable to open database file)";
                    }},
        OpenFailure{"folder_instead_of_file",
                    [](const TempDir& d) {
                        fs::create_directory(d / "stralo.db");
                        return (d / "stralo.db").string();
                    },
                    [](const std::string& p) { return "unable to open database file: " + p; }},
        OpenFailure{"plain_text_file",
                    [](const TempDir& d) {
                        write_file(d / "stralo.db", "This is not a database, just some text.\n"
                                                    "It is long enough to fill a header page.\n");
                        return (d / "stralo.db").string();
                    },
                    [](const std::string&) { return std::string("file is not a database"); }},
        OpenFailure{"not_utf8",
                    [](const TempDir& d) { return (d / "stralo\xFF.db").string(); },
                    [](const std::string& p) {
                        // The offset is the byte index of the bad byte within the whole path
                        // string.
                        return "path is not valid UTF-8 (invalid byte sequence at byte " +
                               std::to_string(p.find('\xFF')) + ")";
                    }},
        OpenFailure{"nul_character",
                    [](const TempDir& d) { return (d / "a").string() + std::string(1, '\0') + "b"; },
                    [](const std::string&) { return std::string("path contains a NUL character"); }}),
    [](const auto& info) { return std::string(info.param.name); });

// SQLite would open the database read-only without a word when the file or
// its write-ahead log cannot be written, and every save would fail later.
// The open runs in a child that, under root (who may write any file), takes
// an unprivileged user's identity first.
class OpenDbUnwritable : public ::testing::TestWithParam<const char*> {};

// The first open creates the files. The database is then made writable by everyone and the named
// target is made read-only, and the folder is opened to everyone so the unprivileged identity can
// still create files in it. The child reports through the pipe either "opened" or the failure
// message.
TEST_P(OpenDbUnwritable, IsAnOpenFailureNamingTheFile) {
    TempDir dir;
    const fs::path path = dir / "stralo.db";
    ASSERT_TRUE(open_db(path).ok());
    const fs::path unwritable = path.string() + GetParam();
    const auto read_only = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    fs::permissions(path, read_only | fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write);
    // If the first connection left no -wal or -shm file, an empty one is created so there is
    // something to make read-only.
    if (!fs::exists(unwritable)) write_file(unwritable, "");
    fs::permissions(unwritable, read_only);
    fs::permissions(dir.path(), fs::perms::all);
    const auto listing = [&] {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.path())) names.insert(entry.path().filename().string());
        return names;
    };
    const std::set<std::string> before = listing();
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(out[0]);
        // If dropping root fails, the child exits with 2 and the exit-status assertion fails.
        if (::geteuid() == 0 && (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0))
            std::_Exit(2);
        auto opened = open_db(path);
        std::string text = opened ? "opened" : opened.message();
        [[maybe_unused]] auto w = ::write(out[1], text.data(), text.size());
        std::_Exit(0);
    }
    ::close(out[1]);
    std::string text;
    char buf[512];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(text, "program nemá oprávnění k souboru databáze " + unwritable.string() + " (Permission denied)");
    // The refused attempt made no -wal or -shm of its own.
    EXPECT_EQ(listing(), before);
}

INSTANTIATE_TEST_SUITE_P(OpenDbFile, OpenDbUnwritable, ::testing::Values("", "-wal", "-shm"),
                         [](const auto& info) { return *info.param ? std::string(info.param + 1) : std::string("database"); });

// Another writer holding its lock at the start proves nothing about this
// program's right to write; the start neither waits for it nor fails.
TEST(OpenDbFile, AWriteLockHeldElsewhereDoesNotStopTheOpen) {
    TempDir dir;
    const fs::path path = dir / "stralo.db";
    auto other = open_db(path);
    ASSERT_TRUE(other.ok()) << other.message();
    // BEGIN IMMEDIATE holds the write lock until this connection ends. The second open must
    // succeed without waiting out the busy timeout and must not start a transaction of its own.
    ASSERT_TRUE(other.value().exec_batch("BEGIN IMMEDIATE; INSERT INTO meta VALUES ('k', 'v');").ok());
    auto opened = open_db(path);
    ASSERT_TRUE(opened.ok()) << opened.message();
    EXPECT_FALSE(opened.value().in_transaction());
}

TEST(OpenDbFile, UriNamesAreAccepted) {
    TempDir dir;
    const fs::path path = dir / "uri.db";
    auto opened = open_db("file:" + path.string() + "?mode=rwc");
    ASSERT_TRUE(opened.ok()) << opened.message();
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(query(opened.value(), "PRAGMA user_version"), "1");
}

TEST(OpenDbFile, InMemoryDatabaseWorks) {
    auto opened = open_db(":memory:");
    ASSERT_TRUE(opened.ok()) << opened.message();
    EXPECT_EQ(schema_objects(opened.value()), kSchemaObjects);
}

// Handles: moving transfers ownership; a moved-from handle reports errors as
// values instead of touching a freed pointer.
TEST(SqliteHandles, MovesLeaveEmptyHandlesThatFailCleanly) {
    auto opened = open_db(":memory:");
    ASSERT_TRUE(opened.ok());
    Connection a = std::move(opened).value();
    Connection b = std::move(a);
    EXPECT_FALSE(a.is_open());
    EXPECT_TRUE(b.is_open());
    EXPECT_FALSE(a.exec_batch("SELECT 1").ok());
    EXPECT_FALSE(Statement::prepare(a, "SELECT 1").ok());

    auto stmt = Statement::prepare(b, "SELECT 1");
    ASSERT_TRUE(stmt.ok());
    Statement s1 = std::move(stmt).value();
    Statement s2 = std::move(s1);
    EXPECT_EQ(s1.get(), nullptr);
    EXPECT_FALSE(s1.step().ok());
    auto row = s2.step();
    ASSERT_TRUE(row.ok());
    EXPECT_TRUE(row.value());
    // s1 is empty at this point, so assigning into it has nothing of its own to finalize.
    s1 = std::move(s2);  // move-assign finalizes nothing twice
    EXPECT_NE(s1.get(), nullptr);
    // A statement may outlive its connection object: the close waits for it.
    Connection gone = std::move(b);
    { Connection sink = std::move(gone); }
    EXPECT_NE(s1.get(), nullptr);
}

TEST(SqliteHandles, ErrorsCarrySqlitesMessage) {
    auto opened = open_db(":memory:");
    ASSERT_TRUE(opened.ok());
    auto bad = Statement::prepare(opened.value(), "SELECT * FROM nowhere");
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.message(), "no such table: nowhere");
    // The batch stops at the first failing statement, and its message is SQLite's text for that
    // statement.
    auto batch = opened.value().exec_batch("SELECT 1; SELEC 2; SELECT 3");
    EXPECT_EQ(batch.message(), "near \"SELEC\": syntax error");
}

}  // namespace
}  // namespace stralo::db
