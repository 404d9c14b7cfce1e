// One window per database file: the hold is taken in a child process (it
// lasts for the process's life) while the test process tries again.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "lib/setup/window_lock.hpp"
#include "temp_dir.hpp"

namespace stralo {
namespace {

using test::read_file;
using test::TempDir;
using test::write_file;

// A child that holds the lock until its stdin pipe closes; the pipe's write
// end is returned.
int hold_lock_in_child(const std::string& db, pid_t* child) {
    int ready[2], release[2];
    if (::pipe(ready) != 0 || ::pipe(release) != 0) return -1;
    *child = ::fork();
    if (*child == 0) {
        ::close(ready[0]);
        ::close(release[1]);
        char ok = lock_database_for_window(db) ? '1' : '0';
        [[maybe_unused]] auto w = ::write(ready[1], &ok, 1);
        char byte;
        [[maybe_unused]] auto r = ::read(release[0], &byte, 1);
        std::_Exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    char ok = '0';
    [[maybe_unused]] auto r = ::read(ready[0], &ok, 1);
    ::close(ready[0]);
    if (ok != '1') {
        ::close(release[1]);
        return -1;
    }
    return release[1];
}

bool locks_in_child(const std::string& db, std::string* message) {
    int out[2];
    if (::pipe(out) != 0) return false;
    pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        auto s = lock_database_for_window(db);
        std::string text = s ? "" : s.message();
        [[maybe_unused]] auto w = ::write(out[1], text.data(), text.size());
        std::_Exit(s ? 0 : 1);
    }
    ::close(out[1]);
    char buf[512];
    message->clear();
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) message->append(buf, static_cast<size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The command-line driver's answers to the given request lines.
std::string run_driver(const TempDir& dir, const std::string& db, const std::string& input) {
    write_file(dir / "in.txt", input);
    std::string command = "env -u STRALO_LOG STRALO_DB='" + db + "' '" STRALO_CMD_PATH "' <'" + (dir / "in.txt").string() +
                          "' >'" + (dir / "out.txt").string() + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return read_file(dir / "out.txt");
}

TEST(WindowLock, ASecondWindowAndOtherWritersAreRefusedWhileTheFirstRunsAndReadersAreNot) {
    TempDir dir;
    const std::string db = (dir / "stralo.db").string();
    const std::string set = "{\"cmd\":\"db_set_setting\",\"args\":{\"key\":\"k\",\"value\":\"v\"}}\n";
    const std::string get = "{\"cmd\":\"db_get_setting\",\"args\":{\"key\":\"k\"}}\n";
    EXPECT_EQ(run_driver(dir, db, set), "{\"ok\":null}\n");
    pid_t first = 0;
    int release = hold_lock_in_child(db, &first);
    ASSERT_GE(release, 0);

    std::string message;
    EXPECT_FALSE(locks_in_child(db, &message));
    EXPECT_EQ(message, "Databáze " + db + " je už otevřená v jiném okně programu Stralo.");

    // The command-line driver reads the held file but writes nothing to it;
    // each writing command tried here is refused with the same text.
    const std::string refused = "{\"err\":\"Databáze " + db +
                                " je otevřená v okně programu Stralo: zápis je odmítnut, okno by ho svým dalším uložením"
                                " přepsalo. Čtení je dovoleno.\"}\n";
    const std::string writes =
        "{\"cmd\":\"db_set_setting\",\"args\":{\"key\":\"k\",\"value\":\"cizí\"}}\n"
        "{\"cmd\":\"db_save_site\",\"args\":{\"site\":{\"id\":\"s\"},\"position\":0}}\n"
        "{\"cmd\":\"db_save_borehole\",\"args\":{\"siteId\":\"s\",\"borehole\":{\"id\":\"b\"},\"position\":0}}\n"
        "{\"cmd\":\"db_delete_borehole\",\"args\":{\"id\":\"b\"}}\n"
        "{\"cmd\":\"db_delete_site\",\"args\":{\"id\":\"s\"}}\n"
        "{\"cmd\":\"db_import_begin\",\"args\":{}}\n";
    const std::string answers = refused + refused + refused + refused + refused + refused + "{\"ok\":\"v\"}\n{\"ok\":{";
    EXPECT_EQ(run_driver(dir, db, writes + get + "{\"cmd\":\"db_info\"}\n").substr(0, answers.size()), answers);

    ::close(release);
    int status = 0;
    ::waitpid(first, &status, 0);
    // Once the first window has ended, the driver writes and the next window starts.
    EXPECT_EQ(run_driver(dir, db, writes.substr(0, writes.find('\n') + 1) + get), "{\"ok\":null}\n{\"ok\":\"cizí\"}\n");
    EXPECT_TRUE(locks_in_child(db, &message)) << message;
}

TEST(WindowLock, SqliteNamesThatAreNoFileNameCreateNothing) {
    TempDir dir;
    const std::filesystem::path cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    for (const std::string name : {"file:stralo.db?mode=rwc", ":memory:", ""}) {
        EXPECT_TRUE(lock_database_for_window(name)) << name;
    }
    std::filesystem::current_path(cwd);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
}  // namespace stralo
