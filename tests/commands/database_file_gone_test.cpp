// The database file deleted or renamed while the program has it open.
#include <gtest/gtest.h>

#include <filesystem>

#include "command_fixture.hpp"
#include "db/file_identity.hpp"
#include "db/open.hpp"

namespace {

using namespace stralo;
using namespace stralo::test;
namespace fs = std::filesystem;

class DatabaseFile : public ::testing::Test {
protected:
    TempDir dir;
    fs::path file = dir.path() / "stralo.db";
    std::unique_ptr<DbState> db = open_state(file);

    CommandAnswer call(std::string_view name, const std::string& args = "{}") { return run(*db, name, args); }
};

// Every write is refused once no name leads to the file: what it wrote
// would be lost with the file while the window said it was saved.
TEST_F(DatabaseFile, DeletedRefusesEveryWriteAndSaysSo) {
    ASSERT_TRUE(call("db_save_site", R"({"site":{"id":"s1"},"position":0})").ok);
    fs::remove(file);
    const CommandAnswer refused = CommandAnswer::error(db::database_deleted_text(file));
    EXPECT_EQ(refused.text.rfind("soubor databáze " + file.string() + " byl smazán", 0), 0u) << refused.text;
    struct Write {
        const char* name;
        const char* args;
    };
    for (const Write& w : {Write{"db_save_site", R"({"site":{"id":"s2"},"position":1})"},
                           Write{"db_save_sites", R"({"sites":[]})"},
                           Write{"db_save_borehole", R"({"siteId":"s1","borehole":{"id":"b1"},"position":0})"},
                           Write{"db_import_begin", "{}"},
                           Write{"db_import_stage", R"({"importId":"i1","sites":[],"boreholes":[]})"},
                           Write{"db_import_publish", R"({"importId":"i1"})"},
                           Write{"db_delete_site", R"({"id":"s1"})"},
                           Write{"db_delete_borehole", R"({"id":"b1"})"},
                           Write{"db_set_setting", R"({"key":"k","value":"v"})"}}) {
        EXPECT_EQ(call(w.name, w.args), refused) << w.name;
    }
    // What the window shows can still be read, for an export.
    EXPECT_TRUE(call("db_load_all").ok);
}

// A renamed file keeps a name: the edits go on into it, under its new name.
TEST_F(DatabaseFile, RenamedTakesTheEditsUnderItsNewName) {
    const fs::path moved = dir.path() / "moved.db";
    fs::rename(file, moved);
    ASSERT_EQ(call("db_save_site", R"({"site":{"id":"after-rename"},"position":0})"), CommandAnswer::json("null"));
    ASSERT_TRUE(db->close().ok());
    auto reopened = db::open_db(moved);
    ASSERT_TRUE(reopened.ok()) << reopened.message();
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(reopened.value().get(), "SELECT count(*) FROM sites WHERE id = 'after-rename'", -1, &stmt,
                                 nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(stmt, 0), 1);
    sqlite3_finalize(stmt);
}

}  // namespace
