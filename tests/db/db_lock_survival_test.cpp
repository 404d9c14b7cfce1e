// The database's locks in a process that also opens and closes the
// database's files elsewhere (a file dialog listing the folder). Each case
// runs in a child process, because the lock mode is fixed per process.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/ofd_locks.hpp"
#include "db/open.hpp"
#include "temp_dir.hpp"

namespace stralo {
namespace {

using test::read_file;
using test::TempDir;
using test::write_file;

// Opens and closes each file the way a folder listing guesses its type.
void touch_files_elsewhere(const std::string& db) {
    for (const char* suffix : {"", "-wal", "-shm"}) {
        int fd = ::open((db + suffix).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            char head[64];
            [[maybe_unused]] auto n = ::read(fd, head, sizeof head);
            ::close(fd);
        }
    }
}

// Another program reads the file once and ends (the command-line driver).
int outside_reader(const TempDir& dir, const std::string& db) {
    write_file(dir / "in.txt", "{\"cmd\":\"db_load_all\",\"args\":{}}\n");
    std::string command = "env -u STRALO_LOG STRALO_DB='" + db + "' '" STRALO_CMD_PATH "' <'" +
                          (dir / "in.txt").string() + "' >/dev/null 2>&1";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The child: one connection writes "before", the files are touched, an
// outside client reads, and the same connection writes "after". It ends
// without closing the connection, as the window program does.
[[noreturn]] void write_around_an_outside_read(const TempDir& dir, const std::string& db, bool ofd) {
    if (ofd && !db::use_open_file_description_locks()) std::_Exit(10);
    auto conn = db::open_db(db);
    if (!conn) std::_Exit(11);
    if (!conn.value().exec_batch("CREATE TABLE t(v TEXT); INSERT INTO t VALUES('before');")) std::_Exit(12);
    touch_files_elsewhere(db);
    if (outside_reader(dir, db) != 0) std::_Exit(13);
    if (!conn.value().exec_batch("INSERT INTO t VALUES('after');")) std::_Exit(14);
    std::_Exit(0);
}

std::vector<std::string> stored_values(const std::string& db) {
    std::vector<std::string> values;
    auto conn = db::open_db(db);
    if (!conn) return {"open failed: " + conn.message()};
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(conn.value().get(), "SELECT v FROM t ORDER BY rowid", -1, &stmt, nullptr) != SQLITE_OK)
        return {sqlite3_errmsg(conn.value().get())};
    while (sqlite3_step(stmt) == SQLITE_ROW) values.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    return values;
}

struct Case {
    const char* name;
    bool ofd;
    std::vector<std::string> stored;
};

class LockSurvival : public ::testing::TestWithParam<Case> {};

TEST_P(LockSurvival, AWriteAfterAForeignCloseAndAnOutsideReadReachesTheFile) {
    const Case& c = GetParam();
    TempDir dir;
    const std::string db = (dir / "stralo.db").string();
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) write_around_an_outside_read(dir, db, c.ofd);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(stored_values(db), c.stored);
}

// With the process's own record locks the foreign close drops them, the
// outside reader takes itself for the last user and deletes the log that
// the connection still writes into: "after" is lost. The first case shows
// the test sees that loss.
INSTANTIATE_TEST_SUITE_P(
    Modes, LockSurvival,
    ::testing::Values(Case{"ProcessLocks", false, {"before"}}, Case{"OpenFileDescriptionLocks", true, {"before", "after"}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace stralo
