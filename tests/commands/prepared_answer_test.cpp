#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include <sqlite3.h>

#include <string>
#include <vector>

#include "command_fixture.hpp"
#include "lib/bridge/prepared_answer.hpp"

namespace {

using namespace stralo;
using namespace stralo::test;

// A raw second connection to the file, as another program would open it.
void commit_from_another_connection(const std::filesystem::path& file, const std::string& sql) {
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(other, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(other);
    sqlite3_close(other);
}

class Prepared : public ::testing::Test {
protected:
    TempDir dir;
    std::filesystem::path file = dir.path() / "stralo.db";
    std::unique_ptr<DbState> db = open_state(file);

    void SetUp() override {
        ASSERT_TRUE(run(*db, "db_save_site", R"({"site":{"id":"s1","name":"Libeň"},"position":0})").ok);
    }
    std::string load_now() { return run(*db, "db_load_all").text; }
};

std::string finished(std::string json) { return "finished " + json; }

TEST_F(Prepared, TheFirstLoadTakesItOnceAfterReadsOnlyAndAnyOtherRequestDropsIt) {
    struct Case {
        std::vector<std::string> before_load;
        bool used;
    };
    const Case cases[] = {
        {{}, true},
        {{"db_info", "db_get_setting", "db_get_setting"}, true},
        {{"db_info", "db_set_setting"}, false},
        {{"db_save_site"}, false},
        {{"db_save_borehole"}, false},
        {{"db_delete_site"}, false},
        {{"db_delete_borehole"}, false},
        {{"fs_write_text"}, false},
        {{"dialog_open"}, false},
    };
    const std::string expected = finished(load_now());
    for (const auto& c : cases) {
        PreparedAnswer prepared(*db, finished);
        std::string trace;
        for (const auto& cmd : c.before_load) {
            trace += cmd + " ";
            EXPECT_EQ(prepared.before(cmd), std::nullopt) << trace;
        }
        std::optional<CommandAnswer> answer = prepared.before("db_load_all");
        EXPECT_EQ(answer.has_value(), c.used) << trace;
        if (answer) EXPECT_EQ(*answer, CommandAnswer::json(expected)) << trace;
        EXPECT_FALSE(prepared.waiting()) << trace;
        EXPECT_EQ(prepared.before("db_load_all"), std::nullopt) << trace << "then a second load";
    }
}

TEST_F(Prepared, ACommitByAnotherConnectionAfterTheLoadBeganHasTheCommandRunAnew) {
    // Committed before the start: the load sees it, and the answer stands.
    commit_from_another_connection(file, "UPDATE sites SET name = 'Karlín'");
    PreparedAnswer before_start(*db, finished);
    std::optional<CommandAnswer> answer = before_start.before("db_load_all");
    ASSERT_TRUE(answer.has_value());
    EXPECT_NE(answer->text.find("Karlín"), std::string::npos) << answer->text;

    // Committed while the loaded answer is being finished: it is stale.
    PreparedAnswer during_load(*db, [this](std::string json) {
        commit_from_another_connection(file, "UPDATE sites SET name = 'Vysočany'");
        return json;
    });
    EXPECT_EQ(during_load.before("db_load_all"), std::nullopt);
    EXPECT_NE(load_now().find("Vysočany"), std::string::npos);
}

TEST_F(Prepared, TheWorkerSaysOnceThatItEndedWithTheAnswerWorkedOutOrNot) {
    for (const bool fails : {false, true}) {
        std::atomic<int> ended = 0;
        std::atomic<bool> finished_before = false;
        std::atomic<bool> was_finished = false;
        PreparedAnswer prepared(
            *db,
            [&](std::string json) {
                if (fails) throw std::runtime_error("no room");
                was_finished = true;
                return json;
            },
            [&] {
                finished_before = was_finished.load();
                ++ended;
            });
        // Ending waits for the worker, so the count is final here.
        std::optional<CommandAnswer> answer = prepared.before("db_load_all");
        EXPECT_EQ(ended, 1) << fails;
        EXPECT_EQ(finished_before, !fails) << "the answer is worked out before the worker says it ended";
        EXPECT_EQ(answer.has_value(), !fails);
    }
}

TEST_F(Prepared, AFailedLoadIsNotHandedOverSoTheCommandReportsItself) {
    commit_from_another_connection(file, "ALTER TABLE sites RENAME TO former_sites");
    PreparedAnswer prepared(*db, finished);
    EXPECT_EQ(prepared.before("db_load_all"), std::nullopt);
    EXPECT_FALSE(run(*db, "db_load_all").ok);
}

}  // namespace
