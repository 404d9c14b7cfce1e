/*
 * Sends storage commands through run and dispatch_command to a new database file in each test, and
 * compares the whole CommandAnswer each command gives. The Commands fixture opens a DbState on a
 * temporary file. Its call helper passes a command name and JSON argument text, and ok and err
 * build the answers to compare against. The tests cover which names are served, argument checks
 * that must finish before the connection lock is taken, site order by signed position, settings,
 * records loaded back, staged imports, storage errors, and the poisoned state left after a throw
 * inside run_locked.
 */
#include <gtest/gtest.h>

#include <future>
#include <sqlite3.h>
#include <stdexcept>
#include <thread>

#include "command_fixture.hpp"
#include "db/import_stage.hpp"
#include "db/open.hpp"
#include "db/settings.hpp"
#include "json_fixture.hpp"
#include "lib/json/json_write.hpp"

namespace {

using namespace stralo;
using namespace stralo::test;
using nlohmann::json;
using nlohmann::ordered_json;

// Members are initialised in declaration order: the temporary directory exists before file is
// built from it, and file is set before open_state opens it.
class Commands : public ::testing::Test {
protected:
    TempDir dir;
    std::filesystem::path file = dir.path() / "stralo.db";
    std::unique_ptr<DbState> db = open_state(file);

    // The default "{}" lets commands that need no arguments be called by name alone.
    CommandAnswer call(std::string_view name, const std::string& args = "{}") { return run(*db, name, args); }
    std::string load_all() {
        CommandAnswer a = call("db_load_all");
        // EXPECT rather than ASSERT, because ASSERT only works in functions returning void. A
        // failed load still returns its text, and the test goes on with it.
        EXPECT_TRUE(a.ok) << a.text;
        return a.text;
    }
    // For example, save_site("a", 3) sends {"site":{"id":"a"},"position":3}. ASSERT ends the
    // calling test when the answer is not the JSON null.
    void save_site(const std::string& id, long long position) {
        ASSERT_EQ(call("db_save_site", R"({"site":{"id":")" + id + R"("},"position":)" + std::to_string(position) + "}"),
                  CommandAnswer::json("null"));
    }
};

// Short forms for the expected answers, so whole CommandAnswer values can be compared with
// EXPECT_EQ.
CommandAnswer ok(const std::string& text) { return CommandAnswer::json(text); }
CommandAnswer err(const std::string& text) { return CommandAnswer::error(text); }

TEST_F(Commands, ServesExactlyTheStorageNames) {
    // For each of these names, is_storage_command must agree, and dispatch_command must give some
    // answer, even for empty arguments.
    const char* served[] = {"db_info",          "db_load_all",        "db_save_site",   "db_save_sites",   "db_save_borehole",
                            "db_delete_site",   "db_delete_borehole", "db_get_setting", "db_set_setting",
                            "db_import_begin",  "db_import_stage",    "db_import_publish", "db_import_abort"};
    for (const char* name : served) {
        EXPECT_TRUE(is_storage_command(name)) << name;
        EXPECT_TRUE(dispatch_command(*db, name, json::object()).has_value()) << name;
    }
    // Matching is exact and case-sensitive. Surrounding spaces, a longer or shorter name, and
    // names that are not storage commands all give no answer, so another handler can take them.
    const char* declined[] = {"DB_INFO", "Db_info", "db_info ", " db_info", "db_infos", "db_load", "", "fs_read_text",
                              "db_export_file"};
    for (const char* name : declined) EXPECT_FALSE(dispatch_command(*db, name, json::object()).has_value()) << name;
    // The view is eight bytes long and includes a trailing NUL, so a comparison that stopped at
    // the NUL would wrongly match db_info.
    EXPECT_FALSE(dispatch_command(*db, std::string_view("db_info\0", 8), json::object()).has_value());
}

TEST_F(Commands, InfoAndLoadAllOnAFreshDatabase) {
    // The db_info answer is compared as whole text, so its key order and every field count. A new
    // file reports schema version 1 and zero rows.
    EXPECT_EQ(call("db_info"), ok(R"({"path":")" + file.string() + R"(","nextToExe":false,"sqliteVersion":")" +
                                  sqlite3_libversion() + R"(","schemaVersion":1,"sites":0,"boreholes":0,"layers":0,"inUserFolder":false})"));
    // An empty database loads as an empty array, not null.
    EXPECT_EQ(call("db_load_all"), ok("[]"));
    // Arguments the commands do not read are ignored.
    EXPECT_EQ(call("db_load_all", R"({"anything":[1,2]})"), ok("[]"));
}

TEST_F(Commands, MalformedArgumentsAreRejectedBeforeTheDatabase) {
    struct Case {
        const char* command;
        const char* args;
        const char* text;
    };
    // Each case expects the key that failed and the reason. Several notes on the cases follow.
    // When two keys are bad, the first key the command reads is reported: site before position.
    // Integral floats such as 3.0 and 1e3 (shown as 1000.0) are still rejected.
    // 9223372036854775808 is one above the i64 maximum and is parsed as an unsigned integer, so it
    // is an "invalid value". -9223372036854775809 fits no integer type and becomes the double
    // -9.223372036854776e+18. Errors inside db_save_sites are prefixed with their item index.
    const Case cases[] = {
        {"db_save_site", "{}",
         "invalid args `site` for command `db_save_site`: command db_save_site missing required key site"},
        {"db_save_site", "null",
         "invalid args `site` for command `db_save_site`: command db_save_site missing required key site"},
        {"db_save_site", R"({"site":{"id":"s"}})",
         "invalid args `position` for command `db_save_site`: command db_save_site missing required key position"},
        {"db_save_site", R"({"site":{"id":"s"},"position":3.0})",
         "invalid args `position` for command `db_save_site`: invalid type: floating point `3.0`, expected i64"},
        {"db_save_site", R"({"site":{"id":"s"},"position":1e3})",
         "invalid args `position` for command `db_save_site`: invalid type: floating point `1000.0`, expected i64"},
        {"db_save_site", R"({"site":{"id":"s"},"position":"3"})",
         R"(invalid args `position` for command `db_save_site`: invalid type: string "3", expected i64)"},
        {"db_save_site", R"({"site":{"id":"s"},"position":null})",
         "invalid args `position` for command `db_save_site`: invalid type: null, expected i64"},
        {"db_save_site", R"({"site":{"id":"s"},"position":9223372036854775808})",
         "invalid args `position` for command `db_save_site`: invalid value: integer `9223372036854775808`, expected i64"},
        {"db_save_site", R"({"site":{"id":"s"},"position":-9223372036854775809})",
         "invalid args `position` for command `db_save_site`: invalid type: floating point `-9.223372036854776e+18`, expected i64"},
        {"db_save_site", R"({"site":5,"position":0})",
         "invalid args `site` for command `db_save_site`: invalid type: integer `5`, expected struct Site"},
        {"db_save_site", R"({"site":{"name":null},"position":"x"})",
         "invalid args `site` for command `db_save_site`: invalid type: null, expected a string"},
        {"db_save_site", R"({"site":{"boreholes":[{"x":"a"}]},"position":0})",
         R"(invalid args `site` for command `db_save_site`: invalid type: string "a", expected f64)"},
        {"db_save_site", R"({"site":["s",1],"position":0})",
         "invalid args `site` for command `db_save_site`: invalid type: integer `1`, expected a string"},
        {"db_save_sites", "{}",
         "invalid args `sites` for command `db_save_sites`: command db_save_sites missing required key sites"},
        {"db_save_sites", R"({"sites":{"site":{"id":"s"},"position":0}})",
         "invalid args `sites` for command `db_save_sites`: invalid type: map, expected a sequence"},
        {"db_save_sites", R"({"sites":[{"site":{"id":"s"},"position":0},{"site":{"id":"t"}}]})",
         "invalid args `sites` for command `db_save_sites`: item 1: invalid args `position` for command `db_save_sites`: "
         "command db_save_sites missing required key position"},
        {"db_save_sites", R"({"sites":[{"site":{"id":"s"},"position":3.0}]})",
         "invalid args `sites` for command `db_save_sites`: item 0: invalid args `position` for command `db_save_sites`: "
         "invalid type: floating point `3.0`, expected i64"},
        {"db_save_sites", R"({"sites":[{"site":["s",1],"position":0}]})",
         "invalid args `sites` for command `db_save_sites`: item 0: invalid args `site` for command `db_save_sites`: "
         "invalid type: integer `1`, expected a string"},
        {"db_save_borehole", R"({"siteId":null,"borehole":5})",
         "invalid args `siteId` for command `db_save_borehole`: invalid type: null, expected a string"},
        {"db_save_borehole", R"({"borehole":{}, "position":0})",
         "invalid args `siteId` for command `db_save_borehole`: command db_save_borehole missing required key siteId"},
        {"db_save_borehole", R"({"siteId":"s","borehole":{"layers":[null]},"position":"x"})",
         "invalid args `borehole` for command `db_save_borehole`: invalid type: null, expected struct Layer"},
        {"db_save_borehole", R"({"siteId":"s","borehole":[1,2,3]})",
         "invalid args `borehole` for command `db_save_borehole`: invalid type: integer `1`, expected a string"},
        {"db_save_borehole", R"({"siteId":"s","borehole":{}})",
         "invalid args `position` for command `db_save_borehole`: command db_save_borehole missing required key position"},
        {"db_delete_site", "{}",
         "invalid args `id` for command `db_delete_site`: command db_delete_site missing required key id"},
        {"db_delete_site", R"({"id":1})", "invalid args `id` for command `db_delete_site`: invalid type: integer `1`, expected a string"},
        {"db_delete_borehole", R"({"id":null})",
         "invalid args `id` for command `db_delete_borehole`: invalid type: null, expected a string"},
        {"db_get_setting", R"({"Key":"k"})",
         "invalid args `key` for command `db_get_setting`: command db_get_setting missing required key key"},
        {"db_set_setting", R"({"key":"k"})",
         "invalid args `value` for command `db_set_setting`: command db_set_setting missing required key value"},
        {"db_set_setting", R"({"key":"k","value":{"a":1}})",
         "invalid args `value` for command `db_set_setting`: invalid type: map, expected a string"},
        {"db_set_setting", R"({"key":["k"],"value":null})",
         "invalid args `key` for command `db_set_setting`: invalid type: sequence, expected a string"},
    };
    // The command name and argument text are streamed so a failing case can be found in the table.
    for (const auto& c : cases) EXPECT_EQ(call(c.command, c.args), err(c.text)) << c.command << " " << c.args;
    // None of the rejected requests wrote anything: there are still no sites, and key k is unset.
    EXPECT_EQ(call("db_load_all"), ok("[]"));
    EXPECT_EQ(call("db_get_setting", R"({"key":"k"})"), ok("null"));
}

TEST_F(Commands, ArgumentsAreReadWithoutTakingTheLock) {
    // Hold the connection lock on another thread: a malformed request must
    // still be answered, because its arguments fail before the lock.
    std::promise<void> entered, release;
    // The holder takes the connection lock and keeps it until release is set.
    std::thread holder([&] {
        (void)db->run_locked([&](db::Connection&) -> Status {
            entered.set_value();
            release.get_future().wait();
            return {};
        });
    });
    // Waiting for entered makes sure the lock is held before the request is sent.
    entered.get_future().wait();
    // The request runs on its own thread. If it waited for the lock, wait_for would time out
    // instead of hanging the test.
    auto answer = std::async(std::launch::async, [&] { return call("db_save_site", R"({"site":null})"); });
    bool answered = answer.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    // The holder is released and joined before the ASSERT. Otherwise a failed ASSERT would return
    // while the thread is still blocked, and destroying a joinable std::thread terminates the
    // program.
    release.set_value();
    holder.join();
    ASSERT_TRUE(answered);
    EXPECT_EQ(answer.get(),
              err("invalid args `site` for command `db_save_site`: invalid type: null, expected struct Site"));
}

TEST_F(Commands, PositionsAreSignedIntegersPassedOn) {
    save_site("a", 3);
    save_site("b", -1);
    save_site("c", 9223372036854775807LL);
    // The minimum is written as -max - 1 because the literal 9223372036854775808 does not fit in
    // long long.
    save_site("d", -9223372036854775807LL - 1);
    // Sites load in position order, so the stored positions show in the order.
    json sites = json::parse(load_all());
    std::vector<std::string> ids;
    for (const auto& s : sites) ids.push_back(s["id"]);
    // Ascending positions are -2^63 (d), -1 (b), 3 (a) and 2^63-1 (c), so both extremes were
    // stored without clamping or wrapping.
    EXPECT_EQ(ids, (std::vector<std::string>{"d", "b", "a", "c"}));
}

TEST_F(Commands, SettingsRoundTrip) {
    // A key that was never set reads as null.
    EXPECT_EQ(call("db_get_setting", R"({"key":"options"})"), ok("null"));
    EXPECT_EQ(call("db_set_setting", R"({"key":"options","value":""})"), ok("null"));
    // An empty string is kept and reads back as "", which is distinct from the null of an unset
    // key.
    EXPECT_EQ(call("db_get_setting", R"({"key":"options"})"), ok(R"("")"));
    // The value is stored as opaque text: the JSON inside it comes back with its escapes as
    // written. The unknown "extra" key is ignored.
    EXPECT_EQ(call("db_set_setting", R"({"key":"options","value":"{\"a\":\"ř\\n\"}","extra":1})"), ok("null"));
    EXPECT_EQ(call("db_get_setting", R"({"key":"options"})"), ok(R"("{\"a\":\"ř\\n\"}")"));
    // Keys are case-sensitive, so "Options" is a separate, unset key.
    EXPECT_EQ(call("db_get_setting", R"({"key":"Options"})"), ok("null"));
}

TEST_F(Commands, SavedRecordsLoadBackAndCount) {
    save_site("s1", 0);
    Borehole b = full_borehole("b1");
    std::string args = R"({"siteId":"s1","borehole":)" + borehole_text(b) + R"(,"position":0})";
    EXPECT_EQ(call("db_save_borehole", args), ok("null"));

    json sites = json::parse(load_all());
    ASSERT_EQ(sites.size(), 1u);
    // The site was saved with only an id, yet it loads with origin "local" and an updatedAt
    // string, so the load fills these in.
    EXPECT_EQ(sites[0]["origin"], "local");
    EXPECT_TRUE(sites[0]["updatedAt"].is_string());
    ASSERT_EQ(sites[0]["boreholes"].size(), 1u);
    // The borehole comes back byte for byte as it was written.
    EXPECT_EQ(sites[0]["boreholes"][0].dump(), json::parse(borehole_text(b)).dump());

    CommandAnswer info = call("db_info");
    ASSERT_TRUE(info.ok);
    json parsed = json::parse(info.text);
    EXPECT_EQ(parsed["sites"], 1);
    EXPECT_EQ(parsed["boreholes"], 1);
    // The expected layer count is the number of layers in full_borehole("b1"), saved once.
    EXPECT_EQ(parsed["layers"], 2);

    EXPECT_EQ(call("db_delete_borehole", R"({"id":"b1"})"), ok("null"));
    // "cascade" is passed but nothing here shows it being read. The second delete of an id that is
    // already gone still answers null.
    EXPECT_EQ(call("db_delete_site", R"({"id":"s1","cascade":false})"), ok("null"));
    EXPECT_EQ(call("db_delete_site", R"({"id":"s1"})"), ok("null"));
    EXPECT_EQ(call("db_load_all"), ok("[]"));
}

// Replaces every object by the array of its values in key order.
ordered_json to_positional(const ordered_json& v) {
    // Scalars are leaves. Arrays and objects are both iterated over their values, and an
    // ordered_json object yields its values in insertion order.
    if (!v.is_structured()) return v;
    ordered_json arr = ordered_json::array();
    for (const auto& item : v) arr.push_back(to_positional(item));
    return arr;
}

TEST_F(Commands, PositionalBoreholeStoresTheSameAsTheObjectForm) {
    save_site("s1", 0);
    std::string object = borehole_text(full_borehole("b1"));
    ASSERT_EQ(call("db_save_borehole", R"({"siteId":"s1","borehole":)" + object + R"(,"position":0})"), ok("null"));
    std::string from_object = load_all();
    std::string positional = to_positional(ordered_json::parse(object)).dump();
    // The second save uses the same id b1, so it replaces the first one, and the loaded text must
    // be identical.
    ASSERT_EQ(call("db_save_borehole", R"({"siteId":"s1","borehole":)" + positional + R"(,"position":0})"), ok("null"));
    EXPECT_EQ(load_all(), from_object);
}

// A missing list key reads as an empty list, and saving rewrites the child
// rows, so the stored layers go. A site may come in the positional form too.
TEST_F(Commands, MissingListKeyEmptiesTheStoredListAndPositionalSitesSave) {
    // The thirteen items are the site's fields in order. The test expects the third item back as
    // its name, and the empty-string items to be accepted.
    ASSERT_EQ(call("db_save_site", R"({"site":["s1","Z-1","Hráz","","","","","","",null,null,null,null],"position":0})"),
              ok("null"));
    ASSERT_EQ(call("db_save_borehole", R"({"siteId":"s1","borehole":)" + borehole_text(full_borehole("b1")) +
                                           R"(,"position":0})"),
              ok("null"));
    EXPECT_EQ(json::parse(call("db_info").text)["layers"], 2);

    // This save has no layers key, so the stored layers are expected to drop from 2 to 0.
    ASSERT_EQ(call("db_save_borehole", R"({"siteId":"s1","borehole":{"id":"b1","name":"V-1"},"position":0})"),
              ok("null"));
    EXPECT_EQ(json::parse(call("db_info").text)["layers"], 0);
    json site = json::parse(load_all())[0];
    EXPECT_EQ(site["name"], "Hráz");
    EXPECT_EQ(site["origin"], "local");  // the empty origin of the array
    // The expected borehole is a default Borehole with only id and name set, so every missing list
    // reads back empty.
    EXPECT_EQ(site["boreholes"][0].dump(), json::parse(borehole_text([] {
                                               Borehole b;
                                               b.id = "b1";
                                               b.name = "V-1";
                                               return b;
                                           }())).dump());
}

// Sites in either form, each at its position; an empty list does nothing.
TEST_F(Commands, SitesAreSavedTogether) {
    save_site("a", 0);
    EXPECT_EQ(call("db_save_sites", R"({"sites":[]})"), ok("null"));
    EXPECT_EQ(call("db_save_sites", R"({"sites":[{"site":{"id":"b","name":"Hráz"},"position":-1},)"
                                    R"({"site":["c","Z-1","Jez","","","","","","",null,null,null,null],"position":1}]})"),
              ok("null"));
    json sites = json::parse(load_all());
    std::vector<std::string> names;
    for (const auto& s : sites) names.push_back(s["id"].get<std::string>() + ":" + s["name"].get<std::string>());
    // In position order: b at -1, a at 0, c at 1. Site a shows an empty name because save_site
    // sends only an id.
    EXPECT_EQ(names, (std::vector<std::string>{"b:Hráz", "a:", "c:Jez"}));
    EXPECT_EQ(sites[2]["origin"], "local");
}

TEST_F(Commands, StorageFailureAnswersItsTextAndKeepsTheLockUsable) {
    // A borehole under a site id that does not exist is refused by SQLite's foreign key check, and
    // its message is the answer text.
    EXPECT_EQ(call("db_save_borehole", R"({"siteId":"missing","borehole":{"id":"b"},"position":0})"),
              err("FOREIGN KEY constraint failed"));
    save_site("s1", 0);
    // Two layers with the same id L break the unique layer id.
    EXPECT_EQ(call("db_save_borehole",
                   R"({"siteId":"s1","borehole":{"id":"b","layers":[{"id":"L"},{"id":"L"}]},"position":0})"),
              err("UNIQUE constraint failed: layers.id"));
    // A storage error is an answer, not a fault, so the lock stays usable.
    EXPECT_FALSE(db->poisoned());
    // The failed borehole left no row behind: site s1 loads with no boreholes.
    EXPECT_EQ(json::parse(load_all())[0]["boreholes"], json::array());
}

// An import's batches are staged out of sight and published together; a
// batch that cannot be read or stored adds nothing.
TEST_F(Commands, ImportIsStagedThenPublishedWhole) {
    CommandAnswer begun = call("db_import_begin");
    ASSERT_TRUE(begun.ok) << begun.text;
    // db_import_begin answers with the import id as a JSON string.
    const std::string id = json::parse(begun.text).get<std::string>();
    // The fragment ends with a comma so more keys can follow it inside the argument object.
    const std::string import_id = R"("importId":")" + id + R"(",)";
    const std::string b1 = borehole_text(full_borehole("b1"));
    const std::string site = R"({"site":{"id":"s1","name":"Hráz"},"position":0})";
    const std::string faulty = R"({"siteId":"s1","borehole":{"id":"b2","layers":[{"id":"L"},{"id":"L"}]},"position":1})";
    // The batch holds a valid borehole and one that breaks the unique layer id, and the whole
    // batch is expected to fail.
    EXPECT_EQ(call("db_import_stage", "{" + import_id + R"("sites":[)" + site + R"(],"boreholes":[{"siteId":"s1","borehole":)" +
                                          b1 + R"(,"position":0},)" + faulty + "]}"),
              err("UNIQUE constraint failed: layers.id"));
    // An item that cannot be read is named.
    CommandAnswer bad = call("db_import_stage", "{" + import_id + R"("sites":[],"boreholes":[{"siteId":"s1","position":0}]})");
    EXPECT_FALSE(bad.ok);
    // Only the prefix is checked. It names the boreholes key and item 0, whose borehole key is
    // missing.
    EXPECT_NE(bad.text.find("invalid args `boreholes` for command `db_import_stage`: item 0: "), std::string::npos) << bad.text;
    EXPECT_EQ(call("db_import_stage", "{" + import_id + R"("sites":[)" + site + R"(],"boreholes":[{"siteId":"s1","borehole":)" +
                                          b1 + R"(,"position":0}]})"),
              ok("null"));
    // Staged rows stay out of the loaded data until the import is published.
    EXPECT_EQ(call("db_load_all"), ok("[]"));

    // The trailing comma is dropped, which gives {"importId":"..."}.
    EXPECT_EQ(call("db_import_publish", "{" + import_id.substr(0, import_id.size() - 1) + "}"), ok("null"));
    json sites = json::parse(load_all());
    ASSERT_EQ(sites.size(), 1u);
    EXPECT_EQ(sites[0]["name"], "Hráz");
    EXPECT_EQ(sites[0]["boreholes"][0].dump(), json::parse(b1).dump());
    // A published import is gone, so publishing it again gives IMPORT_GONE_TEXT, while aborting it
    // still answers null.
    EXPECT_EQ(call("db_import_publish", R"({"importId":")" + id + R"("})"), err(std::string(db::IMPORT_GONE_TEXT)));
    EXPECT_EQ(call("db_import_abort", R"({"importId":")" + id + R"("})"), ok("null"));
    EXPECT_EQ(call("db_import_abort", "{}"),
              err("invalid args `importId` for command `db_import_abort`: command db_import_abort missing required key importId"));
}

TEST_F(Commands, FaultInsideTheLockPoisonsEveryLaterCommand) {
    // The exception passes out through run_locked and leaves the state poisoned.
    EXPECT_THROW(db->run_locked([](db::Connection&) -> Status { throw std::runtime_error("boom"); }),
                 std::runtime_error);
    EXPECT_TRUE(db->poisoned());

    const char* poisoned = "poisoned lock: another task failed inside";
    // Each command that reaches the lock now answers with the poison text, reads as well as
    // writes.
    EXPECT_EQ(call("db_set_setting", R"({"key":"k","value":"v"})"), err(poisoned));
    EXPECT_EQ(call("db_info"), err(poisoned));
    EXPECT_EQ(call("db_load_all"), err(poisoned));
    EXPECT_EQ(call("db_get_setting", R"({"key":"k"})"), err(poisoned));
    // Arguments are still read first.
    EXPECT_EQ(call("db_set_setting", "{}"),
              err("invalid args `key` for command `db_set_setting`: command db_set_setting missing required key key"));

    // Nothing was written: look with a connection of our own.
    auto conn = db::open_db(file);
    ASSERT_TRUE(conn.ok());
    auto value = db::get_setting(conn.value(), "k");
    ASSERT_TRUE(value.ok());
    EXPECT_FALSE(value.value().has_value());
}

}  // namespace
