/*
 * Checks how save_site, save_borehole, save_sites, delete_site and delete_borehole write sites,
 * boreholes, their child tables and the deleted tombstones through the DbTest fixture's
 * connection. Each test writes through the Save helpers, then reads back with q, loaded or
 * tombstones, whose query results arrive as one string with rows joined by '|'. Failure tests
 * first checkpoint the WAL into the main file and take a FileSnapshot. After the failing call they
 * compare the file, the loaded rows and the tombstones, and check that no transaction is left
 * open.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <thread>

#include "db/load.hpp"
#include "db/save.hpp"
#include "db_fixture.hpp"

namespace stralo::db {
namespace {

using namespace stralo::db::testing;

class Save : public DbTest {
protected:
    // Records a fatal failure carrying the status message when save_site fails; a fatal assertion
    // in a helper returns only from the helper, so callers that need a valid setup rely on later
    // checks failing too.
    void site(const Site& s, std::int64_t pos = 0) {
        auto st = save_site(conn_, s, pos);
        ASSERT_TRUE(st.ok()) << st.message();
    }
    void borehole(const std::string& site_id, const Borehole& b, std::int64_t pos = 0) {
        auto st = save_borehole(conn_, site_id, b, pos);
        ASSERT_TRUE(st.ok()) << st.message();
    }
    std::string loaded() { return loaded_text(conn_); }
    // Renders each tombstone as entity:id:remote_id with a missing remote id spelled NULL, sorted
    // by entity then id, e.g. "borehole:b1:NULL|site:s:central-9"; an empty table gives "".
    std::string tombstones() {
        return query(conn_,
                     "SELECT entity || ':' || id || ':' || coalesce(remote_id, 'NULL') FROM deleted "
                     "ORDER BY entity, id");
    }
    std::string q(const std::string& text) { return query(conn_, text); }
};

// Only an empty origin is replaced by "local"; every other value, including a different case, a
// trailing space or non-ASCII text, is stored byte for byte. Each case uses its own id s0..s4 at
// position i, so the rows never collide.
TEST_F(Save, OriginIsLocalWhenEmptyAndOtherwiseKept) {
    struct Case { const char* given; const char* stored; };
    int i = 0;
    for (const Case& c : {Case{"", "local"}, Case{"local", "local"}, Case{"central", "central"},
                          Case{"Central ", "Central "}, Case{"jiný", "jiný"}}) {
        Site s = make_site("s" + std::to_string(i));
        s.origin = c.given;
        site(s, i);
        EXPECT_EQ(q("SELECT origin FROM sites WHERE id = 's" + std::to_string(i) + "'"), c.stored)
            << "origin [" << c.given << "]";
        ++i;
    }
}

// Empty strings must stay text rather than turn into NULL, an absent optional must be NULL, and
// both extreme 64-bit positions must round-trip exactly.
TEST_F(Save, ValuesAreBoundWithTheirStorageClasses) {
    Site s = make_site("s");
    s.notes = "";
    s.remoteId = "";
    site(s, INT64_MIN);
    Borehole b = full_borehole("b", 1);
    b.x = std::nullopt;
    borehole("s", b, INT64_MAX);
    EXPECT_EQ(q("SELECT typeof(notes) || typeof(remote_id) || typeof(remote_rev) || position FROM sites"),
              "texttextnull" + std::to_string(INT64_MIN));
    EXPECT_EQ(q("SELECT typeof(x) || typeof(y) || typeof(elevation) || typeof(checked_by) || position "
                "FROM boreholes"),
              "nullrealrealtext" + std::to_string(INT64_MAX));
    // With one regular layer, full_borehole adds a second layer whose depth_to is NULL, giving
    // "real|null" in position order.
    EXPECT_EQ(q("SELECT typeof(depth_to) FROM layers ORDER BY position"), "real|null");
    EXPECT_EQ(q("SELECT typeof(rqd) FROM core_runs ORDER BY position"), "null|real");
}

// Re-saving the same id must update the existing row: the rowid and created_at stay, while name,
// position and updated_at change.
TEST_F(Save, SavingAgainUpdatesInPlaceAndKeepsCreatedAt) {
    site(make_site("s", "první"));
    borehole("s", full_borehole("b"));
    const std::string site_row = q("SELECT rowid || ' ' || created_at || ' ' || updated_at FROM sites");
    const std::string bh_row = q("SELECT rowid || ' ' || created_at || ' ' || updated_at FROM boreholes");
    std::this_thread::sleep_for(std::chrono::milliseconds(5));  // let the clock's millisecond move
    site(make_site("s", "druhý"), 3);
    borehole("s", full_borehole("b"), 2);

    EXPECT_EQ(q("SELECT count(*) || name || position FROM sites"), "1druhý3");
    EXPECT_EQ(q("SELECT count(*) || position FROM boreholes"), "12");
    const std::string site_after = q("SELECT rowid || ' ' || created_at || ' ' || updated_at FROM sites");
    const std::string bh_after = q("SELECT rowid || ' ' || created_at || ' ' || updated_at FROM boreholes");
    // Same rowid and created_at; a later updated_at.
    EXPECT_EQ(site_after.substr(0, site_after.rfind(' ')), site_row.substr(0, site_row.rfind(' ')));
    EXPECT_GT(site_after.substr(site_after.rfind(' ')), site_row.substr(site_row.rfind(' ')));
    EXPECT_EQ(bh_after.substr(0, bh_after.rfind(' ')), bh_row.substr(0, bh_row.rfind(' ')));
    EXPECT_GT(bh_after.substr(bh_after.rfind(' ')), bh_row.substr(bh_row.rfind(' ')));
}

// updated_at is set by the save itself, so a value carried in the record is dropped.
TEST_F(Save, IncomingUpdatedAtIsIgnored) {
    Site s = make_site("s");
    s.updatedAt = "1999-01-01T00:00:00.000Z";
    site(s);
    EXPECT_NE(q("SELECT updated_at FROM sites"), "1999-01-01T00:00:00.000Z");
}

// Children are replaced as a whole list, and each child's position is its index in the new list.
TEST_F(Save, ChildListsAreRewrittenWhole) {
    site(make_site("s"));
    Borehole b = full_borehole("b", 5);  // five layers plus the NULL-depth one
    borehole("s", b);
    EXPECT_EQ(q("SELECT count(*) FROM layers"), "6");

    // Shrink to two, reordered; reuse an id in another table.
    Borehole shrunk = b;
    // Taken in reverse order, so b-L3 gets position 0 and b-L1 position 1.
    shrunk.layers = {b.layers[3], b.layers[1]};
    // A sample may reuse a layer's id because ids need only be unique within one table.
    shrunk.samples = {{"b-L0", 0.5, 0.7, "core", "id reused across tables"}};
    shrunk.water.clear();
    borehole("s", shrunk);
    EXPECT_EQ(q("SELECT id || '@' || position FROM layers ORDER BY position"), "b-L3@0|b-L1@1");
    EXPECT_EQ(q("SELECT count(*) FROM water_levels"), "0");
    Site expected = make_site("s");
    expected.boreholes = {shrunk};
    EXPECT_EQ(loaded(), describe(expected) + "\n");
}

TEST_F(Save, ChildIdsMayMoveWithinTheSameBorehole) {
    // The old rows go before the new ones are inserted, so swapping ids
    // between records of one borehole is no conflict.
    site(make_site("s"));
    Borehole b = bare_borehole("b");
    b.layers = {{"x", 1.0, "A", "", "", "", "", ""}, {"y", 2.0, "B", "", "", "", "", ""}};
    borehole("s", b);
    // After the swap the record with lithology A carries id y, so the stored order reads yA|xB.
    std::swap(b.layers[0].id, b.layers[1].id);
    borehole("s", b);
    EXPECT_EQ(q("SELECT id || lithology FROM layers ORDER BY position"), "yA|xB");
}

// Saving an existing borehole id under another site updates its site_id and position; its four
// layers follow it, and loading shows it only under s2.
TEST_F(Save, BoreholeSavedUnderAnotherSiteMovesWithItsChildren) {
    site(make_site("s1"), 0);
    site(make_site("s2"), 1);
    borehole("s1", full_borehole("b"));
    borehole("s2", full_borehole("b"), 4);
    EXPECT_EQ(q("SELECT site_id || position FROM boreholes"), "s24");
    EXPECT_EQ(q("SELECT count(*) FROM layers WHERE borehole_id = 'b'"), "4");
    // load_all returns sites in position order, so index 0 is s1 and index 1 is s2.
    auto sites = load_all(conn_);
    ASSERT_TRUE(sites.ok());
    EXPECT_TRUE(sites.value().at(0).boreholes.empty());
    ASSERT_EQ(sites.value().at(1).boreholes.size(), 1u);
    EXPECT_EQ(describe(sites.value()[1].boreholes[0]), describe(full_borehole("b")));
}

// Boreholes are keyed by id, so two of them may share the name HV-1 produced by full_borehole.
TEST_F(Save, BoreholesWithTheSameNameAreDistinctRecords) {
    site(make_site("s"));
    borehole("s", full_borehole("b1"), 0);
    borehole("s", full_borehole("b2"), 1);
    EXPECT_EQ(q("SELECT count(*) FROM boreholes WHERE name = 'HV-1'"), "2");
}

// Many sites in one call: each stored as save_site would, at its own
// position, with its tombstone gone; an empty list writes nothing.
TEST_F(Save, SitesAreStoredTogetherAtTheirPositions) {
    const char* ids[] = {"a", "b", "c", "d"};
    for (int i = 0; i < 4; ++i) site(make_site(ids[i], ids[i]), i);
    // Leaves a tombstone for d, which the later save_sites call must remove.
    ASSERT_TRUE(delete_site(conn_, "d").ok());
    // Moves the WAL content into the main file, so the snapshot covers every committed row and an
    // empty call has nothing left to flush.
    sql(conn_, "PRAGMA wal_checkpoint(TRUNCATE)");
    const FileSnapshot before = snapshot(path_);
    ASSERT_TRUE(save_sites(conn_, {}).ok());
    EXPECT_TRUE(snapshot(path_) == before) << "an empty list changed the file";

    // As after deleting "a": the later sites move up by one.
    ASSERT_TRUE(save_sites(conn_, {{make_site("b", "druhá"), 0}, {make_site("c", "c"), 1}, {make_site("d", "d"), 2}}).ok());
    EXPECT_EQ(q("SELECT id || ':' || name || ':' || position FROM sites ORDER BY id"), "a:a:0|b:druhá:0|c:c:1|d:d:2");
    EXPECT_EQ(tombstones(), "");
    EXPECT_FALSE(conn_.in_transaction());
}

// One site the file refuses keeps every other site of the call out too.
TEST_F(Save, OneRefusedSiteLeavesTheFileAsItWas) {
    site(make_site("a", "a"), 0);
    site(make_site("b", "b"), 1);
    ASSERT_TRUE(delete_site(conn_, "b").ok());
    // The trigger fires only when a new row is inserted, and of the three sites only c is new.
    // Saving a and b before it succeeds, so their rollback is what the check confirms.
    sql(conn_,
        "CREATE TRIGGER refuse_site BEFORE INSERT ON sites WHEN NEW.name = 'vadná' "
        "BEGIN SELECT RAISE(ABORT, 'site refused'); END");
    sql(conn_, "PRAGMA wal_checkpoint(TRUNCATE)");
    const std::string before_rows = loaded();
    const FileSnapshot before = snapshot(path_);

    auto st = save_sites(conn_, {{make_site("a", "změněná"), 5}, {make_site("b", "b"), 6}, {make_site("c", "vadná"), 7}});
    EXPECT_EQ(st.ok() ? "ok" : st.message(), "site refused");
    EXPECT_FALSE(conn_.in_transaction());
    EXPECT_TRUE(snapshot(path_) == before) << "the refused call changed the file";
    EXPECT_EQ(loaded(), before_rows);
    // Site b's tombstone survives because re-saving b was rolled back with the rest.
    EXPECT_EQ(tombstones(), "site:b:NULL");
}

// ---- failures leave exactly the previous file --------------------------

struct SaveFault {
    const char* name;
    const char* site_id;
    Borehole (*make)();  // the faulty borehole
    const char* error;
};

// Two layers where four are stored, plus a new name, so a save that got through would be visible
// in both the layer count and the name.
Borehole changed_b1() {
    Borehole b = full_borehole("b1", 1);  // fewer layers than stored
    b.name = "changed";
    return b;
}

class SaveFails : public Save, public ::testing::WithParamInterface<SaveFault> {};

TEST_P(SaveFails, AndLeavesTheFileExactlyAsItWas) {
    const SaveFault& c = GetParam();
    site(make_site("s"));
    borehole("s", full_borehole("b1"), 0);
    borehole("s", full_borehole("b2"), 1);
    ASSERT_TRUE(delete_borehole(conn_, "gone").ok());
    // b1 still exists, so a save of b1 that went through would delete this tombstone; finding it
    // afterwards shows the rollback.
    sql(conn_, "INSERT INTO deleted (entity, id) VALUES ('borehole', 'b1')");  // a stale tombstone
    sql(conn_, "PRAGMA wal_checkpoint(TRUNCATE)");
    const std::string before_rows = loaded();
    const FileSnapshot before = snapshot(path_);

    auto st = save_borehole(conn_, c.site_id, c.make(), 0);
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.message(), c.error);
    EXPECT_FALSE(conn_.in_transaction());
    EXPECT_TRUE(snapshot(path_) == before) << "the failed save changed the file";
    EXPECT_EQ(loaded(), before_rows);
    EXPECT_EQ(tombstones(), "borehole:b1:NULL");

    // The connection stays usable.
    borehole("s", changed_b1(), 0);
    EXPECT_EQ(q("SELECT name FROM boreholes WHERE id = 'b1'"), "changed");
    EXPECT_EQ(tombstones(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Save, SaveFails,
    ::testing::Values(
        SaveFault{"existing_borehole_to_unknown_site", "nowhere", &changed_b1,
                  "FOREIGN KEY constraint failed"},
        SaveFault{"new_borehole_for_unknown_site", "nowhere",
                  [] { return full_borehole("b3"); }, "FOREIGN KEY constraint failed"},
        SaveFault{"same_layer_id_twice", "s",
                  [] {
                      Borehole b = changed_b1();
                      b.layers.push_back(b.layers[0]);
                      return b;
                  },
                  "UNIQUE constraint failed: layers.id"},
        SaveFault{"sample_id_of_another_borehole", "s",
                  [] {
                      Borehole b = changed_b1();
                      b.samples[1].id = "b2-S0";
                      return b;
                  },
                  "UNIQUE constraint failed: samples.id"},
        SaveFault{"remark_id_twice_after_everything_else", "s",
                  [] {
                      Borehole b = changed_b1();
                      b.remarks[1].id = b.remarks[0].id;
                      return b;
                  },
                  "UNIQUE constraint failed: remarks.id"}),
    [](const auto& info) { return std::string(info.param.name); });

// A COMMIT that fails leaves the transaction open; it must be rolled back so
// that nothing of the save survives. Deferring the foreign keys moves the
// unknown site's constraint failure from the upsert to the COMMIT.
TEST_F(Save, FailedCommitIsRolledBack) {
    site(make_site("s"));
    borehole("s", full_borehole("b1"), 0);
    sql(conn_, "PRAGMA wal_checkpoint(TRUNCATE)");
    const std::string before_rows = loaded();
    const FileSnapshot before = snapshot(path_);

    sql(conn_, "PRAGMA defer_foreign_keys = ON");
    auto st = save_borehole(conn_, "nowhere", changed_b1(), 0);
    EXPECT_EQ(st.ok() ? "ok" : st.message(), "FOREIGN KEY constraint failed");
    EXPECT_FALSE(conn_.in_transaction());
    EXPECT_TRUE(snapshot(path_) == before) << "the failed commit left rows behind";
    EXPECT_EQ(loaded(), before_rows);
}

// When BEGIN itself fails nothing else runs, and a transaction that was
// already open (not ours) is left alone rather than rolled back.
TEST_F(Save, FailingBeginRunsNothingAndLeavesTheOpenTransaction) {
    site(make_site("s"));
    borehole("s", full_borehole("b1"), 0);
    const std::string before_rows = loaded();
    struct Call {
        const char* name;
        Status (*run)(Connection&);
    };
    // Capture-less lambdas convert to the plain function pointer in Call.
    const Call calls[] = {
        {"save_borehole", [](Connection& c) { return save_borehole(c, "s", changed_b1(), 0); }},
        {"delete_borehole", [](Connection& c) { return delete_borehole(c, "b1"); }},
        {"delete_site", [](Connection& c) { return delete_site(c, "s"); }},
        {"save_sites", [](Connection& c) { return save_sites(c, {{make_site("s", "jiná"), 1}}); }},
    };
    for (const Call& call : calls) {
        // Our own open transaction with a write in it; the call's BEGIN fails, and the meta row
        // still being there shows the call did not roll it back.
        sql(conn_, "BEGIN");
        sql(conn_, "INSERT INTO meta (key, value) VALUES ('mine', '1')");
        auto st = call.run(conn_);
        EXPECT_EQ(st.ok() ? "ok" : st.message(), "cannot start a transaction within a transaction")
            << call.name;
        EXPECT_TRUE(conn_.in_transaction()) << call.name;
        EXPECT_EQ(q("SELECT value FROM meta WHERE key = 'mine'"), "1") << call.name;
        // Dropping our transaction must return the database to the state before the loop, with no
        // tombstones from any call.
        sql(conn_, "ROLLBACK");
        EXPECT_EQ(loaded(), before_rows) << call.name;
        EXPECT_EQ(tombstones(), "") << call.name;
    }
}

// Without a transaction around it, a site whose upsert worked stays saved
// even when removing its tombstone fails; the next save removes it.
TEST_F(Save, SiteStaysSavedWhenItsTombstoneCannotBeRemoved) {
    site(make_site("s", "první"));
    ASSERT_TRUE(delete_site(conn_, "s").ok());
    sql(conn_,
        "CREATE TRIGGER keep_tombstones BEFORE DELETE ON deleted "
        "BEGIN SELECT RAISE(ABORT, 'tombstone kept'); END");

    // The site upsert has already committed, so the status reports the trigger's failure even
    // though the new name and position are stored and the tombstone stays.
    auto st = save_site(conn_, make_site("s", "druhý"), 2);
    EXPECT_EQ(st.ok() ? "ok" : st.message(), "tombstone kept");
    EXPECT_FALSE(conn_.in_transaction());
    EXPECT_EQ(q("SELECT name || position FROM sites"), "druhý2");
    EXPECT_EQ(tombstones(), "site:s:NULL");

    // Inside save_borehole the same failure undoes the whole save.
    borehole("s", full_borehole("b1"), 0);  // no tombstone of b1: nothing to delete
    // This tombstone gives the next save of b1 a delete to run, which the trigger aborts, undoing
    // the borehole and its layers.
    ASSERT_TRUE(delete_borehole(conn_, "b1").ok());
    auto bh = save_borehole(conn_, "s", full_borehole("b1"), 0);
    EXPECT_EQ(bh.ok() ? "ok" : bh.message(), "tombstone kept");
    EXPECT_FALSE(conn_.in_transaction());
    EXPECT_EQ(q("SELECT count(*) FROM boreholes"), "0");
    EXPECT_EQ(q("SELECT count(*) FROM layers"), "0");

    // With the trigger gone, the next saves of s and b1 each remove their own tombstone.
    sql(conn_, "DROP TRIGGER keep_tombstones");
    site(make_site("s", "třetí"), 0);
    borehole("s", full_borehole("b1"), 0);
    EXPECT_EQ(tombstones(), "");
}

// Another process holding the write lock: the save waits out the busy
// timeout, fails, rolls back, and works once the lock is gone.
TEST_F(Save, LockedFileFailsAfterTheBusyTimeoutAndSucceedsWhenRepeated) {
    site(make_site("s"));
    borehole("s", full_borehole("b1"));
    borehole("s", full_borehole("b2"), 1);
    sql(conn_, "PRAGMA wal_checkpoint(TRUNCATE)");
    const std::string before_rows = loaded();

    Connection other = open_raw(path_);
    // BEGIN IMMEDIATE makes the second connection hold the write lock until its ROLLBACK.
    sql(other, "BEGIN IMMEDIATE");
    const FileSnapshot before = snapshot(path_);

    // In Czech, naming the file, with SQLite's own text kept.
    const std::string locked = "soubor databáze " + std::string(sqlite3_db_filename(conn_.get(), "main")) +
                               " právě zamyká jiný program (database is locked)";
    auto saved = save_borehole(conn_, "s", changed_b1(), 0);
    EXPECT_EQ(saved.message(), locked);
    EXPECT_FALSE(conn_.in_transaction());
    // The deletes read before their first write; SQLite then reports the
    // lock at once instead of waiting, with the same text and rollback.
    for (auto* del : {&delete_site, &delete_borehole}) {
        // Each delete gets an id that exists, so it would otherwise write.
        auto deleted = (*del)(conn_, del == &delete_site ? "s" : "b2");
        EXPECT_EQ(deleted.message(), locked);
        EXPECT_FALSE(conn_.in_transaction());
    }
    EXPECT_TRUE(snapshot(path_) == before);

    // Releasing the lock must leave the rows as they were and let every refused call succeed on
    // retry.
    sql(other, "ROLLBACK");
    EXPECT_EQ(loaded(), before_rows);
    borehole("s", changed_b1(), 0);
    EXPECT_EQ(q("SELECT name FROM boreholes WHERE id = 'b1'"), "changed");
    EXPECT_TRUE(delete_borehole(conn_, "b2").ok());
    EXPECT_TRUE(delete_site(conn_, "s").ok());
    EXPECT_EQ(q("SELECT count(*) FROM boreholes"), "0");
    // b1 still sits under s, so deleting s leaves a tombstone for b1 as well as for s and the
    // earlier b2.
    EXPECT_EQ(tombstones(), "borehole:b1:NULL|borehole:b2:NULL|site:s:NULL");
}

// ---- deletes and tombstones ---------------------------------------------

TEST_F(Save, DeletingASiteRemovesEverythingAndLeavesOneTombstoneEach) {
    Site s = make_site("s");
    s.remoteId = "central-9";
    site(s);
    site(make_site("keep"), 1);
    for (int i = 0; i < 3; ++i) borehole("s", full_borehole("b" + std::to_string(i)), i);
    borehole("keep", full_borehole("k"));

    ASSERT_TRUE(delete_site(conn_, "s").ok());
    EXPECT_EQ(tombstones(), "borehole:b0:NULL|borehole:b1:NULL|borehole:b2:NULL|site:s:central-9");
    EXPECT_EQ(q("SELECT group_concat(id) FROM sites"), "keep");
    EXPECT_EQ(q("SELECT group_concat(id) FROM boreholes"), "k");
    for (const char* t : {"layers", "samples", "water_levels", "tests", "core_runs",
                          "well_elements", "remarks"}) {
        EXPECT_EQ(q(std::string("SELECT count(DISTINCT borehole_id) FROM ") + t), "1") << t;
    }
}

TEST_F(Save, SiteWithoutRemoteIdLeavesANullRemoteIdTombstone) {
    site(make_site("s"));
    ASSERT_TRUE(delete_site(conn_, "s").ok());
    EXPECT_EQ(tombstones(), "site:s:NULL");
}

// Deleting a borehole removes its child rows; saving the same id again restores the four layers
// and clears the tombstone.
TEST_F(Save, DeletingABoreholeCascadesAndSavingItAgainRemovesTheTombstone) {
    site(make_site("s"));
    borehole("s", full_borehole("b"));
    ASSERT_TRUE(delete_borehole(conn_, "b").ok());
    EXPECT_EQ(tombstones(), "borehole:b:NULL");
    EXPECT_EQ(q("SELECT count(*) FROM boreholes"), "0");
    EXPECT_EQ(q("SELECT (SELECT count(*) FROM layers) + (SELECT count(*) FROM remarks)"), "0");

    borehole("s", full_borehole("b"));
    EXPECT_EQ(tombstones(), "");
    EXPECT_EQ(q("SELECT count(*) FROM layers"), "4");
}

TEST_F(Save, SavingADeletedSiteAgainRemovesItsTombstone) {
    site(make_site("s"));
    ASSERT_TRUE(delete_site(conn_, "s").ok());
    site(make_site("s"));
    EXPECT_EQ(tombstones(), "");
}

// Deleting an existing id twice or an unknown id succeeds each round; only the first real delete
// of b and s leaves a tombstone, one each.
TEST_F(Save, DeletingUnknownOrAlreadyDeletedIdsSucceedsAndWritesNothing) {
    site(make_site("s"));
    borehole("s", full_borehole("b"));
    for (int round = 0; round < 2; ++round) {
        EXPECT_TRUE(delete_borehole(conn_, "b").ok());
        EXPECT_TRUE(delete_site(conn_, "s").ok());
        EXPECT_TRUE(delete_borehole(conn_, "never").ok());
        EXPECT_TRUE(delete_site(conn_, "never").ok());
        EXPECT_FALSE(conn_.in_transaction());
    }
    EXPECT_EQ(tombstones(), "borehole:b:NULL|site:s:NULL");
}

// A second delete replaces the single tombstone, taking the restored remote id r and a later
// deleted_at.
TEST_F(Save, DeletingAgainAfterARestoreReplacesTheTombstoneWithALaterTime) {
    site(make_site("s"));
    ASSERT_TRUE(delete_site(conn_, "s").ok());
    const std::string first = q("SELECT deleted_at FROM deleted");
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Site restored = make_site("s");
    restored.remoteId = "r";
    site(restored);
    ASSERT_TRUE(delete_site(conn_, "s").ok());
    EXPECT_EQ(tombstones(), "site:s:r");
    EXPECT_GT(q("SELECT deleted_at FROM deleted"), first);
}

}  // namespace
}  // namespace stralo::db
