#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "db/import_stage.hpp"
#include "db/load.hpp"
#include "db/save.hpp"
#include "db/settings.hpp"
#include "db_fixture.hpp"

namespace stralo::db {
namespace {

using namespace stralo::db::testing;

// Two sites of an import, the second with its boreholes split over two
// batches; 201 layers a borehole, so the import needs pages of its own.
struct ImportBatches {
    std::vector<SiteAt> first_sites{{make_site("i1", "Import 1"), 0}, {make_site("i2", "Import 2"), 1}};
    std::vector<BoreholeAt> first_boreholes{{"i1", full_borehole("ib1", 200), 0}, {"i2", full_borehole("ib2", 200), 0}};
    std::vector<BoreholeAt> second_boreholes{{"i2", full_borehole("ib3", 200), 1}};
};

class ImportStage : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        ASSERT_TRUE(save_site(conn_, make_site("own", "Vlastní"), 2).ok());
        ASSERT_TRUE(save_borehole(conn_, "own", full_borehole("ob1"), 0).ok());
    }
    std::string begin() {
        auto id = begin_import(conn_);
        EXPECT_TRUE(id.ok()) << id.message();
        return id.ok() ? id.value() : std::string();
    }
    void stage(const std::string& id, const std::vector<SiteAt>& sites, const std::vector<BoreholeAt>& boreholes) {
        auto st = stage_import(conn_, id, sites, boreholes);
        ASSERT_TRUE(st.ok()) << st.message();
    }
    // Stages the whole import of ImportBatches.
    std::string staged_import() {
        const std::string id = begin();
        ImportBatches in;
        stage(id, in.first_sites, in.first_boreholes);
        stage(id, {}, in.second_boreholes);
        return id;
    }
    std::string loaded() { return loaded_text(conn_); }
    // What the file holds, as another program reads it.
    std::string counts() {
        Connection other = open_raw(path_);
        return query(other, "SELECT (SELECT count(*) FROM sites) || '/' || (SELECT count(*) FROM boreholes) || '/' || "
                            "(SELECT count(*) FROM layers)");
    }
    std::string q(const std::string& text) { return query(conn_, text); }
};

// The same records saved directly, for comparing what a publish stores.
std::string saved_directly(const TempDir& dir) {
    auto conn = open_db(dir.path() / "direct.db");
    EXPECT_TRUE(conn.ok());
    ImportBatches in;
    EXPECT_TRUE(save_site(conn.value(), make_site("own", "Vlastní"), 2).ok());
    EXPECT_TRUE(save_borehole(conn.value(), "own", full_borehole("ob1"), 0).ok());
    std::vector<BoreholeAt> all = in.first_boreholes;
    all.push_back(in.second_boreholes[0]);
    EXPECT_TRUE(save_batch(conn.value(), in.first_sites, all).ok());
    return loaded_text(conn.value());
}

TEST_F(ImportStage, StagedRecordsAreUnseenUntilPublishedThenStoredAsSavesStoreThem) {
    const std::string before = loaded();
    // A tombstone of an imported borehole goes as a save would remove it.
    sql(conn_, "INSERT INTO deleted (entity, id) VALUES ('borehole', 'ib3'), ('site', 'own-old')");
    const std::string id = staged_import();
    EXPECT_EQ(loaded(), before);
    EXPECT_EQ(counts(), "1/1/4");
    auto info = read_info(conn_, path_, false, false);
    ASSERT_TRUE(info.ok());
    EXPECT_EQ(info.value().sites, 1);

    ASSERT_TRUE(publish_import(conn_, id).ok());
    EXPECT_EQ(loaded(), saved_directly(dir_));
    EXPECT_EQ(counts(), "3/4/607");
    EXPECT_EQ(q("SELECT entity || ':' || id FROM deleted"), "site:own-old");
    // The import is over: nothing more goes in under its id.
    EXPECT_EQ(stage_import(conn_, id, {}, {}).message(), IMPORT_GONE_TEXT);
    EXPECT_EQ(q("SELECT count(*) FROM pragma_database_list WHERE name = 'import_stage'"), "0");
}

// Whatever fails the publish (the full disk comes first, while the file
// has no free pages that the import could use), the file keeps none of the import and the
// staging is gone; the user's own saves go on as before.
TEST_F(ImportStage, AFailedPublishStoresNothing) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::function<void()> undo;
        const char* message;
    };
    Connection other;
    const Case cases[] = {
        {"the disk is full",
         [&] {
             const std::string pages = q("PRAGMA page_count");
             sql(conn_, "PRAGMA max_page_count = " + pages);
         },
         [&] { sql(conn_, "PRAGMA max_page_count = 1073741823"); },
         "database or disk is full"},
        {"another program holds the write lock",
         [&] {
             other = open_raw(path_);
             sql(other, "BEGIN IMMEDIATE");
             sqlite3_busy_timeout(conn_.get(), 50);
         },
         [&] { sql(other, "ROLLBACK"); },
         "database is locked"},
        {"a child id is stored under a borehole of the file",
         [&] {
             Borehole b = full_borehole("ob1");
             b.layers[0].id = "ib3-L1";
             ASSERT_TRUE(save_borehole(conn_, "own", b, 0).ok());
         },
         [&] { ASSERT_TRUE(save_borehole(conn_, "own", full_borehole("ob1"), 0).ok()); },
         "UNIQUE constraint failed: layers.id"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string id = staged_import();
        const std::string before = loaded();
        c.arrange();
        // The system's own text stays after the Czech sentence.
        const std::string message = publish_import(conn_, id).message();
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        EXPECT_FALSE(conn_.in_transaction());
        c.undo();
        sqlite3_busy_timeout(conn_.get(), 5000);
        EXPECT_EQ(loaded(), before);
        EXPECT_EQ(counts(), "1/1/4");
        EXPECT_EQ(q("PRAGMA integrity_check"), "ok");
        EXPECT_EQ(publish_import(conn_, id).message(), IMPORT_GONE_TEXT);
        // A later import of the same records completes.
        ASSERT_TRUE(publish_import(conn_, staged_import()).ok());
        EXPECT_EQ(counts(), "3/4/607");
        ASSERT_TRUE(delete_site(conn_, "i1").ok());
        ASSERT_TRUE(delete_site(conn_, "i2").ok());
    }
}

// The user goes on editing while an import is staged: those saves reach
// the file at once and stay whether the import is published or dropped.
TEST_F(ImportStage, SavesBetweenBatchesAreKeptWhetherTheImportIsPublishedOrDropped) {
    for (bool publish : {true, false}) {
        SCOPED_TRACE(publish ? "published" : "dropped");
        const std::string id = begin();
        ImportBatches in;
        stage(id, in.first_sites, in.first_boreholes);
        Borehole edited = full_borehole("ob1", 5);
        edited.name = publish ? "upraveno při importu" : "upraveno před zrušením";
        ASSERT_TRUE(save_borehole(conn_, "own", edited, 0).ok());
        // Seen by another program already, without the import.
        EXPECT_EQ(counts(), "1/1/6");
        stage(id, {}, in.second_boreholes);
        ASSERT_TRUE((publish ? publish_import(conn_, id) : abort_import(conn_, id)).ok());
        EXPECT_EQ(q("SELECT name FROM boreholes WHERE id = 'ob1'"), edited.name);
        EXPECT_EQ(counts(), publish ? "3/4/609" : "1/1/6");
        ASSERT_TRUE(delete_site(conn_, "i1").ok());
        ASSERT_TRUE(delete_site(conn_, "i2").ok());
    }
}

TEST_F(ImportStage, ABatchThatFailsLeavesTheEarlierOnesStaged) {
    const std::string id = begin();
    ImportBatches in;
    stage(id, in.first_sites, in.first_boreholes);
    Borehole faulty = full_borehole("bad");
    faulty.layers[1].id = faulty.layers[0].id;
    EXPECT_EQ(stage_import(conn_, id, {}, {{"i2", full_borehole("ib9"), 5}, {"i2", faulty, 6}}).message(),
              "UNIQUE constraint failed: layers.id");
    ASSERT_TRUE(publish_import(conn_, id).ok());
    EXPECT_EQ(counts(), "3/3/406");
}

// A new import drops one left open (a reloaded page); the old id is then
// refused, and dropping it again touches nothing of the new one.
TEST_F(ImportStage, ANewImportReplacesOneLeftOpen) {
    const std::string old_id = staged_import();
    const std::string id = begin();
    EXPECT_NE(id, old_id);
    EXPECT_EQ(stage_import(conn_, old_id, {}, {}).message(), IMPORT_GONE_TEXT);
    EXPECT_TRUE(abort_import(conn_, old_id).ok());
    ImportBatches in;
    stage(id, {in.first_sites[0]}, {in.first_boreholes[0]});
    ASSERT_TRUE(publish_import(conn_, id).ok());
    EXPECT_EQ(counts(), "2/2/205");
    EXPECT_TRUE(abort_import(conn_, id).ok());
}

// A program killed in the middle of an import: the next open finds the file
// as it was before the import, intact, and nothing of the staging anywhere.
TEST_F(ImportStage, AProgramKilledWhileStagingLeavesNothingBehind) {
    sql(conn_, "PRAGMA wal_checkpoint(TRUNCATE)");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto conn = open_db(path_);
        if (!conn) ::_exit(2);
        auto id = begin_import(conn.value());
        ImportBatches in;
        if (!id || !stage_import(conn.value(), id.value(), in.first_sites, in.first_boreholes)) ::_exit(3);
        // Killed: no close, no rollback.
        ::kill(::getpid(), SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << WEXITSTATUS(status);
    conn_ = Connection();
    auto reopened = open_db(path_);
    ASSERT_TRUE(reopened.ok()) << reopened.message();
    conn_ = std::move(reopened).value();
    EXPECT_EQ(counts(), "1/1/4");
    EXPECT_EQ(q("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(q("SELECT count(*) FROM sqlite_master WHERE sql LIKE '%import%'"), "0");
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(dir_.path())) files.push_back(entry.path().filename());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"stralo.db", "stralo.db-shm", "stralo.db-wal"}));
}

}  // namespace
}  // namespace stralo::db
