// The storage worker runs the page's commands off the window's thread, one
// at a time in the order they came; the orderly end leaves the file alone
// holding every answered write.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "command_fixture.hpp"
#include "lib/storage_worker.hpp"

namespace {

using namespace stralo;
using namespace stralo::test;
using nlohmann::json;

TEST(StorageWorker, RunsRequestsInOrderOffTheCallersThreadAndTheEndLeavesTheFileAlone) {
    TempDir dir;
    const auto file = dir.path() / "stralo.db";
    auto db = open_state(file);
    std::mutex mutex;
    std::vector<std::string> answers;
    bool off_thread = true;
    const auto caller = std::this_thread::get_id();
    {
        StorageWorker worker(*db);
        auto note = [&](CommandAnswer a) {
            std::lock_guard guard(mutex);
            off_thread = off_thread && std::this_thread::get_id() != caller;
            answers.push_back(a.text);
        };
        for (int i = 1; i <= 20; ++i)
            worker.post("db_set_setting", {{"key", "k"}, {"value", std::to_string(i)}}, note);
        worker.post("db_get_setting", {{"key", "k"}}, note);
        worker.post("db_set_setting", {{"key", "k"}}, note);  // no value: refused
        worker.finish();  // runs what is queued
        worker.post("db_set_setting", {{"key", "k"}, {"value", "after the end"}}, note);
    }
    ASSERT_EQ(answers.size(), 22u);
    EXPECT_TRUE(off_thread);
    EXPECT_EQ(answers[20], "\"20\"");
    EXPECT_EQ(answers[21], "invalid args `value` for command `db_set_setting`: command db_set_setting missing required key value");

    ASSERT_TRUE(db->close());
    EXPECT_FALSE(std::filesystem::exists(file.string() + "-wal"));
    EXPECT_FALSE(std::filesystem::exists(file.string() + "-shm"));
    EXPECT_EQ(run(*db, "db_info").text, std::string(CLOSED_TEXT));
    // The file alone, copied away, holds the last write.
    const auto copy = dir.path() / "copy.db";
    std::filesystem::copy_file(file, copy);
    auto reopened = open_state(copy);
    EXPECT_EQ(run(*reopened, "db_get_setting", R"({"key":"k"})").text, "\"20\"");
}

TEST(StorageWorker, AJobRunsInTheQueuesOrderAndAFaultInItIsAnAnswer) {
    TempDir dir;
    auto db = open_state(dir.path() / "stralo.db");
    std::vector<std::string> answers;
    {
        StorageWorker worker(*db);
        auto note = [&](CommandAnswer a) { answers.push_back((a.ok ? "ok " : "error ") + a.text); };
        worker.post("db_set_setting", {{"key", "k"}, {"value", "before"}}, note);
        // The job sees every write posted before it, and none posted after.
        worker.post_job([](DbState& state) { return run(state, "db_get_setting", R"({"key":"k"})"); }, note);
        worker.post("db_set_setting", {{"key", "k"}, {"value", "after"}}, note);
        worker.post_job([](DbState&) -> CommandAnswer { throw std::runtime_error("broken"); }, note);
        worker.post("db_get_setting", {{"key", "k"}}, note);
        worker.finish();
    }
    EXPECT_EQ(answers, (std::vector<std::string>{"ok null", "ok \"before\"", "ok null",
                                                 "error storage work failed: broken", "ok \"after\""}));
}

}  // namespace
