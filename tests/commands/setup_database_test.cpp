/*
 * Checks how setup_database picks and opens the database file, and how user_data_dir applies the
 * XDG rules through an injected environment lookup. An explicit path from inputs_with_db is used
 * as given. With no such path, a writable folder beside the executable gets "stralo.db". A
 * "stralo.db" there that cannot be used sends the program to the data directory instead. A failed
 * open gives a Czech start-up text that names the path and adds a reason.
 */
#include <gtest/gtest.h>

#include <fstream>

#include <sqlite3.h>

#include "command_fixture.hpp"
#include "lib/setup/app_setup.hpp"

namespace {

using namespace stralo;
using namespace stralo::test;

TEST(SetupDatabase, UserDataDirFollowsXdgRules) {
    struct Case {
        std::optional<std::string> xdg;
        std::optional<std::string> home;
        std::optional<std::string> expected;
    };
    // An absolute XDG_DATA_HOME wins. A relative or empty one falls back to HOME plus
    // ".local/share". A missing or empty HOME gives no directory at all.
    const Case cases[] = {
        {"/data", "/home/g", "/data/cz.stralo.app"},
        {"relative/data", "/home/g", "/home/g/.local/share/cz.stralo.app"},
        {"", "/home/g", "/home/g/.local/share/cz.stralo.app"},
        {std::nullopt, "/home/g", "/home/g/.local/share/cz.stralo.app"},
        {std::nullopt, std::nullopt, std::nullopt},
        {std::nullopt, "", std::nullopt},
    };
    for (const auto& c : cases) {
        // The lookup is a lambda, so the real environment is never read. Any name other than the
        // two shown reports as unset.
        auto dir = user_data_dir([&](const std::string& name) -> std::optional<std::string> {
            if (name == "XDG_DATA_HOME") return c.xdg;
            if (name == "HOME") return c.home;
            return std::nullopt;
        });
        // The result is turned into an optional string, so a missing directory compares equal to
        // an expected std::nullopt.
        EXPECT_EQ(dir ? std::optional<std::string>(dir->string()) : std::nullopt, c.expected);
    }
}

TEST(SetupDatabase, OpensTheChosenFile) {
    TempDir dir;
    std::string path = (dir.path() / "mine.db").string();
    // No data directory is given, so the explicit path is the only location. Both location flags
    // stay false.
    auto state = setup_database(std::nullopt, inputs_with_db(path));
    ASSERT_TRUE(state.ok()) << state.message();
    EXPECT_EQ(state.value()->path.string(), path);
    EXPECT_FALSE(state.value()->next_to_exe);
    EXPECT_FALSE(state.value()->in_user_folder);
    EXPECT_FALSE(state.value()->poisoned());
    // Opening creates the file, which did not exist before.
    EXPECT_TRUE(std::filesystem::exists(path));
}

TEST(SetupDatabase, BesideTheExecutableWhenThatFolderIsWritable) {
    TempDir exe_dir, data_dir;
    db::LocationInputs inputs;
    // Every variable reads as unset, so only exe_dir and the given data directory can be chosen.
    inputs.env = [](const std::string&) -> std::optional<std::string> { return std::nullopt; };
    inputs.exe_dir = exe_dir.path();
    // The data directory is passed in, but the writable exe folder is preferred over it.
    auto state = setup_database(data_dir.path(), inputs);
    ASSERT_TRUE(state.ok()) << state.message();
    EXPECT_EQ(state.value()->path, exe_dir.path() / "stralo.db");
    EXPECT_TRUE(state.value()->next_to_exe);
    EXPECT_FALSE(state.value()->in_user_folder);
    EXPECT_EQ(run(*state.value(), "db_info").text.find(R"("nextToExe":true)") != std::string::npos, true);
}

// A "stralo.db" beside the executable that cannot be opened for appending (a
// folder of that name fails for every user) sends the program to a new, empty
// database in the data directory.
TEST(SetupDatabase, UnusableFileBesideTheExecutableGivesANewDatabaseInTheDataDirectory) {
    TempDir exe_dir, data_root;
    std::filesystem::create_directory(exe_dir.path() / "stralo.db");
    // The data directory does not exist yet. The checks below show that setup creates it and the
    // file inside.
    const std::filesystem::path data_dir = data_root.path() / "cz.stralo.app";
    db::LocationInputs inputs;
    inputs.env = [](const std::string&) -> std::optional<std::string> { return std::nullopt; };
    inputs.exe_dir = exe_dir.path();
    auto state = setup_database(data_dir, inputs);
    ASSERT_TRUE(state.ok()) << state.message();
    EXPECT_EQ(state.value()->path, data_dir / "stralo.db");
    EXPECT_FALSE(state.value()->next_to_exe);
    EXPECT_TRUE(state.value()->in_user_folder);
    EXPECT_TRUE(std::filesystem::is_regular_file(data_dir / "stralo.db"));
    // A fresh database reports schema version 1 and zero sites, boreholes and layers, with
    // inUserFolder true.
    EXPECT_EQ(run(*state.value(), "db_info").text,
              R"({"path":")" + (data_dir / "stralo.db").string() + R"(","nextToExe":false,"sqliteVersion":")" +
                  sqlite3_libversion() + R"(","schemaVersion":1,"sites":0,"boreholes":0,"layers":0,"inUserFolder":true})");
}

TEST(SetupDatabase, FailureGivesTheStartUpText) {
    TempDir dir;
    // One path has parent folders that do not exist. The other is a plain text file that SQLite
    // will not accept as a database.
    std::string missing_folder = (dir.path() / "no" / "such" / "stralo.db").string();
    std::string not_a_db = (dir.path() / "text.db").string();
    std::ofstream(not_a_db) << "this is a plain text file, long enough to be looked at by SQLite\n";

    for (const std::string& path : {missing_folder, not_a_db}) {
        auto state = setup_database(std::nullopt, inputs_with_db(path));
        ASSERT_FALSE(state.ok()) << path;
        // The message must start with this prefix and carry a non-empty reason after it, as the
        // size check requires.
        std::string prefix = "Databázi " + path + " nelze otevřít: ";
        EXPECT_EQ(state.message().substr(0, prefix.size()), prefix) << state.message();
        EXPECT_GT(state.message().size(), prefix.size());
    }
}

}  // namespace
