/*
 * Tests PreparedAnswer, which reads the first load ahead in two parts. The heads hold the sites
 * and borehole heads with a depth. The lists hold one line per borehole, starting with its id. The
 * tests rebuild the db_load_all result from the two parts, and check that each part is handed out
 * at most once and only while every command passed to before is one that keeps it. They also check
 * that a commit by another connection after the heads read began refuses what is left, and that
 * each part's end hook runs once and in order. Finally, read_start_lists must release the
 * connection lock between chunks and stop when told.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>

#include <sqlite3.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "command_fixture.hpp"
#include "db/save.hpp"
#include "db_fixture.hpp"
#include "lib/bridge/prepared_answer.hpp"

namespace {

using namespace stralo;
using namespace stralo::test;
using ordered = nlohmann::ordered_json;

// A raw second connection to the file, as another program would open it.
void commit_from_another_connection(const std::filesystem::path& file, const std::string& sql) {
    // A separate sqlite3 handle commits outside DbState's connection, so the change looks like
    // another program's. The ASSERT works here because the function returns void.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(other, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(other);
    sqlite3_close(other);
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    // Empty text gives no lines at all, so a load with no boreholes matches zero ids.
    if (text.empty()) return lines;
    std::size_t at = 0;
    for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(text.substr(at, end - at));
    // The text after the last line break becomes the final line. For example, "x\ny" gives
    // {"x","y"}.
    lines.push_back(text.substr(at));
    return lines;
}

// The deepest recorded value of a borehole of db_load_all, as the page
// reckons it.
double page_depth(const ordered& b) {
    // This is the maximum of to over layers, samples, core runs and well, and of depth over water
    // and tests. A null counts as 0, remarks are not read, and a borehole with none of these rows
    // gives 0. For example, layers ending at 2.5 and 4 with one null water depth give 4.
    double max = -INFINITY;
    auto over = [&](const char* list, const char* key) {
        for (const ordered& r : b[list]) max = std::max(max, r[key].is_null() ? 0.0 : r[key].get<double>());
    };
    over("layers", "to");
    over("samples", "to");
    over("coreRuns", "to");
    over("well", "to");
    over("water", "depth");
    over("tests", "depth");
    return max == -INFINITY ? 0 : max;
}

// These keys leave the head and go to the borehole's lists line. Erasing them from a full borehole
// leaves the head's own fields.
constexpr const char* kLists[] = {"layers", "samples", "water", "tests", "coreRuns", "well", "remarks"};

class Prepared : public ::testing::Test {
protected:
    TempDir dir;
    std::filesystem::path file = dir.path() / "stralo.db";
    std::unique_ptr<DbState> db = open_state(file);

    void SetUp() override {
        // Every test starts with site s1 at position 0 and no boreholes.
        ASSERT_TRUE(run(*db, "db_save_site", R"({"site":{"id":"s1","name":"Libeň"},"position":0})").ok);
    }
    std::string load_now() { return run(*db, "db_load_all").text; }

    // Sites with the given numbers of full boreholes, saved in this order.
    void fill(const std::vector<int>& boreholes_per_site, int layers = 2) {
        // All saves run under one lock, and the first failing save ends the loop with its status.
        // Positions s + 1 put the filled sites after s1.
        Status st = db->run_locked([&](db::Connection& c) -> Status {
            for (std::size_t s = 0; s < boreholes_per_site.size(); ++s) {
                std::string site_id = "site-" + std::to_string(s);
                if (Status saved = db::save_site(c, db::testing::make_site(site_id, "Lokalita č. " + site_id),
                                                 static_cast<std::int64_t>(s + 1));
                    !saved)
                    return saved;
                for (int b = 0; b < boreholes_per_site[s]; ++b) {
                    // The layer count cycles with b: with layers = 2, boreholes 0, 1, 2 and 3 get
                    // 2, 3, 4 and 2 layers.
                    Borehole bh = db::testing::full_borehole(site_id + "-b" + std::to_string(b), layers + b % 3);
                    // Line break, tab, a control byte, quotes and a backslash must all be escaped
                    // for a lists line to stay on one line.
                    bh.remarks[1].text = "řádek\nřádek\ttab \x01 \"uvozovky\" \\";
                    if (Status saved = db::save_borehole(c, site_id, bh, b); !saved) return saved;
                }
            }
            return {};
        });
        ASSERT_TRUE(st.ok()) << st.message();
    }
};

// The "finished " prefix shows that the finishing function was applied to each part. same leaves
// the text unchanged.
std::string finished(std::string json) { return "finished " + json; }
std::string same(std::string json) { return json; }

TEST_F(Prepared, HeadsAndListsTogetherAreExactlyTheFullLoad) {
    // Two rounds: no sites, then three sites with 17, 0 and 3 boreholes.
    for (const std::vector<int>& sites : {std::vector<int>{}, std::vector<int>{17, 0, 3}}) {
        TempDir other;
        // Each round gets its own file, so the s1 saved by SetUp is not in it, and the first round
        // really is empty.
        file = other.path() / "stralo.db";
        db = open_state(file);
        fill(sites);
        const ordered full = ordered::parse(load_now());

        // Nothing is sent between the two takes, so both parts must be handed out.
        PreparedAnswer prepared(*db, same);
        std::optional<CommandAnswer> heads_text = prepared.take_heads();
        ASSERT_TRUE(heads_text && heads_text->ok);
        CommandAnswer lists_text = prepared.take_lists();
        ASSERT_TRUE(lists_text.ok) << lists_text.text;
        EXPECT_FALSE(prepared.waiting());

        const ordered heads = ordered::parse(heads_text->text);
        ASSERT_EQ(heads.size(), 1u);
        ASSERT_EQ(heads["sites"].size(), full.size());
        const std::vector<std::string> lines = lines_of(lists_text.text);
        std::size_t line = 0;
        for (std::size_t s = 0; s < full.size(); ++s) {
            // Every key in db_load_all's order: ordered_json compares order too.
            const ordered& site = heads["sites"][s];
            ordered expected_site = full[s];
            expected_site["boreholes"] = ordered::array();
            ordered site_without = site;
            site_without["boreholes"] = ordered::array();
            // Site fields must be equal and in the same order, with boreholes compared separately
            // below.
            EXPECT_EQ(site_without, expected_site);
            ASSERT_EQ(site["boreholes"].size(), full[s]["boreholes"].size());
            for (std::size_t b = 0; b < full[s]["boreholes"].size(); ++b) {
                const ordered& expected = full[s]["boreholes"][b];
                const ordered& head = site["boreholes"][b];
                ordered own = expected;
                for (const char* list : kLists) own.erase(list);
                // depth is added as the last key, after the head's remaining fields.
                own["depth"] = page_depth(expected);
                // The first site's boreholes come whole, for the overview's first frame.
                EXPECT_EQ(head, s == 0 ? expected : own);

                ASSERT_LT(line, lines.size());
                const ordered lists = ordered::parse(lines[line++]);
                ordered joined = head;
                // The whole first-site heads have no depth key, so erasing it does nothing there.
                // For the others, removing depth and appending each list after id must give back
                // the full borehole, in key order.
                joined.erase("depth");
                // Lines come in the same order as the heads, and each one starts with its borehole
                // id.
                EXPECT_EQ(lists.begin().key(), "id");
                EXPECT_EQ(lists["id"], expected["id"]);
                for (auto it = std::next(lists.begin()); it != lists.end(); ++it) joined[it.key()] = it.value();
                EXPECT_EQ(joined, expected);
            }
        }
        EXPECT_EQ(line, lines.size()) << "one line per borehole, and no line break inside one";
        if (full.empty()) {
            // With no sites, the lists text is empty, not a single blank line.
            EXPECT_EQ(heads_text->text, R"({"sites":[]})");
            EXPECT_EQ(lists_text.text, "");
        }
    }
}

TEST_F(Prepared, EachPartGoesOnceAfterReadsOnlyAndAnyOtherRequestDropsWhatIsLeft) {
    struct Case {
        std::vector<std::string> before_heads;
        std::vector<std::string> before_lists;
        bool heads;
        bool lists;
    };
    // before_heads runs before the heads are taken, and before_lists runs between the two takes.
    // Only db_info and db_get_setting keep both parts. The other commands drop both parts when
    // sent before the heads, and only the lists when sent after.
    const Case cases[] = {
        {{}, {}, true, true},
        {{"db_info", "db_get_setting"}, {"db_get_setting", "db_info"}, true, true},
        {{"db_info", "db_set_setting"}, {}, false, false},
        {{"db_load_all"}, {}, false, false},
        {{"db_save_site"}, {}, false, false},
        {{"fs_write_text"}, {}, false, false},
        {{"dialog_open"}, {}, false, false},
        {{}, {"db_load_all"}, true, false},
        {{}, {"db_save_borehole"}, true, false},
        {{}, {"db_delete_site"}, true, false},
        {{}, {"db_info", "db_import_publish"}, true, false},
    };
    const std::string expected_heads = finished(R"({"sites":[)");
    for (const auto& c : cases) {
        PreparedAnswer prepared(*db, finished);
        std::string trace;
        // Asking for the lists before the heads is refused.
        EXPECT_FALSE(prepared.take_lists().ok) << "not before the heads";
        for (const auto& cmd : c.before_heads) {
            trace += cmd + " ";
            prepared.before(cmd);
        }
        std::optional<CommandAnswer> heads = prepared.take_heads();
        EXPECT_EQ(heads.has_value(), c.heads) << trace;
        if (heads) {
            EXPECT_EQ(heads->text.rfind(expected_heads, 0), 0u) << heads->text;
        }
        EXPECT_EQ(prepared.take_heads(), std::nullopt) << trace << "then the heads again";
        trace += "| ";
        for (const auto& cmd : c.before_lists) {
            trace += cmd + " ";
            prepared.before(cmd);
        }
        CommandAnswer lists = prepared.take_lists();
        EXPECT_EQ(lists.ok, c.lists) << trace << lists.text;
        if (lists.ok) {
            // Site s1 has no boreholes, so the lists text is empty and only the prefix is left.
            EXPECT_EQ(lists.text, "finished ") << "site s1 has no boreholes";
        }
        EXPECT_FALSE(prepared.waiting()) << trace;
        EXPECT_FALSE(prepared.take_lists().ok) << trace << "then the lists again";
    }
}

// db_load_all is answered in full even while a prepared answer is pending, and
// before("db_load_all") drops what is pending.
TEST_F(Prepared, TheLoadCommandAlwaysRunsAndGivesTheFullArray) {
    fill({2});
    const std::string full = load_now();
    PreparedAnswer prepared(*db, finished);
    prepared.before("db_load_all");
    CommandAnswer answer = run(*db, "db_load_all");
    EXPECT_EQ(answer, CommandAnswer::json(full));
    EXPECT_EQ(answer.text.front(), '[');
    EXPECT_FALSE(prepared.waiting());
}

TEST_F(Prepared, ACommitByAnotherConnectionSinceTheHeadsReadBeganRefusesWhatIsLeft) {
    fill({3});
    // Committed before the start: the heads see it, and both parts stand.
    commit_from_another_connection(file, "UPDATE sites SET name = 'Karlín'");
    {
        PreparedAnswer prepared(*db, same);
        std::optional<CommandAnswer> heads = prepared.take_heads();
        ASSERT_TRUE(heads.has_value());
        EXPECT_NE(heads->text.find("Karlín"), std::string::npos) << heads->text;
        EXPECT_TRUE(prepared.take_lists().ok);
    }
    // Committed while the heads are being finished: neither part is the file's.
    {
        std::atomic<int> finishes = 0;
        // The first call of the finishing function is for the heads. Committing there falls after
        // the heads read began, so neither part is handed out.
        PreparedAnswer prepared(*db, [&](std::string json) {
            if (finishes++ == 0) commit_from_another_connection(file, "UPDATE sites SET name = 'Vysočany'");
            return json;
        });
        EXPECT_EQ(prepared.take_heads(), std::nullopt);
        EXPECT_FALSE(prepared.take_lists().ok);
    }
    // Committed after the heads were handed out, while the lists are read,
    // or after they were read: the lists are refused.
    for (const bool during_read : {true, false}) {
        std::promise<void> heads_taken;
        std::promise<void> lists_read;
        std::shared_future<void> taken = heads_taken.get_future().share();
        // The heads end hook blocks until the test has taken the heads. In the first round the
        // commit therefore lands before the lists are read. The lists end hook signals when the
        // read is done, and the second round commits only after that.
        PreparedAnswer prepared(
            *db, same, [taken] { taken.wait(); }, [&lists_read] { lists_read.set_value(); });
        ASSERT_TRUE(prepared.take_heads().has_value());
        if (during_read) commit_from_another_connection(file, "UPDATE boreholes SET name = 'HV-2'");
        heads_taken.set_value();
        lists_read.get_future().wait();
        if (!during_read) commit_from_another_connection(file, "UPDATE boreholes SET name = 'HV-3'");
        // The lists are ready yet refused, and the answer text says why: they are stale.
        ASSERT_TRUE(prepared.lists_ready());
        CommandAnswer lists = prepared.take_lists();
        EXPECT_FALSE(lists.ok) << during_read;
        EXPECT_NE(lists.text.find("stale"), std::string::npos) << lists.text;
    }
}

TEST_F(Prepared, TheWorkerSaysOnceForEachPartThatItEndedWithThePartWorkedOutOrNot) {
    for (const bool fails : {false, true}) {
        std::atomic<int> heads_ended = 0;
        std::atomic<int> lists_ended = 0;
        std::atomic<int> finished_parts = 0;
        std::atomic<int> finished_at_heads_end = -1;
        std::atomic<int> heads_ended_at_lists_end = -1;
        PreparedAnswer prepared(
            *db,
            [&](std::string json) {
                // When fails is true, the throw stands for finishing failing on both parts.
                if (fails) throw std::runtime_error("no room");
                ++finished_parts;
                return json;
            },
            [&] {
                // Recorded when the heads end: 1 finished part on success shows that finishing
                // came before the hook.
                finished_at_heads_end = finished_parts.load();
                ++heads_ended;
            },
            [&] {
                // Recorded when the lists end: the heads hook must already have run once.
                heads_ended_at_lists_end = heads_ended.load();
                ++lists_ended;
            });
        std::optional<CommandAnswer> heads = prepared.take_heads();
        CommandAnswer lists = prepared.take_lists();
        prepared.before("db_save_site");  // waits for the worker
        EXPECT_EQ(heads_ended, 1) << fails;
        EXPECT_EQ(lists_ended, 1) << fails;
        EXPECT_EQ(finished_at_heads_end, fails ? 0 : 1) << "the heads are worked out before their end is told";
        EXPECT_EQ(heads_ended_at_lists_end, 1) << "heads first";
        EXPECT_EQ(heads.has_value(), !fails);
        EXPECT_EQ(lists.ok, !fails);
    }
}

TEST_F(Prepared, AFailedReadIsNotHandedOverSoTheFullLoadReportsItself) {
    // The sites table is renamed, so every read of it fails.
    commit_from_another_connection(file, "ALTER TABLE sites RENAME TO former_sites");
    PreparedAnswer prepared(*db, finished);
    EXPECT_EQ(prepared.take_heads(), std::nullopt);
    EXPECT_FALSE(prepared.take_lists().ok);
    // The pending parts are dropped, so db_load_all runs its own read and reports the failure
    // itself.
    EXPECT_FALSE(run(*db, "db_load_all").ok);
}

TEST_F(Prepared, TheListsReadLetsOthersUseTheConnectionBetweenItsChunks) {
    // Two sites with 20 boreholes each and 5 to 7 layers, so the lists take more than one chunk.
    fill({20, 20}, 5);
    std::vector<std::string> ids;
    for (int s = 0; s < 2; ++s)
        for (int b = 0; b < 20; ++b) ids.push_back("site-" + std::to_string(s) + "-b" + std::to_string(b));

    // Between the first two chunks another thread runs on the connection to
    // its end; the lists read goes on afterwards.
    int asked = 0;
    bool other_done_before_second_chunk = false;
    // The callback runs between chunks, and returning true lets the read go on.
    Result<std::string> lists = read_start_lists(*db, ids, [&] {
        if (++asked == 1) {
            // The other thread only takes the lock and reads the data version.
            auto other = std::async(std::launch::async, [&] {
                return db->run_locked([](db::Connection& c) { return db::read_data_version(c); });
            });
            // Only a guard against hanging: a lock held across chunks never lets it end.
            other_done_before_second_chunk = other.wait_for(std::chrono::seconds(60)) == std::future_status::ready &&
                                             other.get().ok();
        }
        return true;
    });
    ASSERT_TRUE(lists.ok()) << lists.message();
    EXPECT_TRUE(other_done_before_second_chunk);
    EXPECT_GE(asked, 2) << "the read went on after the other thread's turn";
    EXPECT_EQ(lines_of(lists.value()).size(), ids.size());

    // Told to stop, it stops at the next chunk.
    int stops = 0;
    // The first call gives 1 < 2, which is true, so the read goes on. The second gives 2 < 2,
    // which is false, so the read stops and answers with an error.
    Result<std::string> stopped = read_start_lists(*db, ids, [&] { return ++stops < 2; });
    EXPECT_FALSE(stopped.ok());
    EXPECT_EQ(stops, 2);
}

}  // namespace
