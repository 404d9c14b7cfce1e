// Whatever path leads to the open database or a companion file of it is
// caught by the file it reaches, not by its text.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "lib/files/database_guard.hpp"
#include "lib/files/fs_commands.hpp"
#include "temp_dir.hpp"

namespace stralo::shell {
namespace {

namespace fs = std::filesystem;

// data/ holds stralo.db and its -wal. other/ holds an unrelated file, a symbolic link and a hard
// link to the database, a link to data/, and a dangling link to the journal that does not exist.
// Open descriptors give /proc/self/fd routes, and moving the working directory into other/ makes
// "../data/stralo.db" reach the database. covers must be true for each route and false for the
// three look-alikes.
TEST(DatabaseGuard, CatchesEveryPathToTheDatabaseAndItsCompanions) {
  test::TempDir tmp;
  const fs::path dbdir = tmp / "data";
  const fs::path other = tmp / "other";
  fs::create_directories(dbdir);
  fs::create_directories(other);
  const fs::path db = dbdir / "stralo.db";
  test::write_file(db, "database");
  test::write_file(dbdir / "stralo.db-wal", "log");
  test::write_file(other / "report.pdf", "pdf");
  fs::create_symlink(db, other / "link.pdf");
  fs::create_symlink(dbdir, other / "folder-link");
  fs::create_symlink(dbdir / "stralo.db-journal", other / "dangling.pdf");
  // A hard link shares the database's file while its path and name have nothing in common with it.
  fs::create_hard_link(db, other / "hard.pdf");
  // The descriptor stays open through the cases, so /proc/self/fd/N keeps pointing at the
  // database; it is closed at the end.
  const int fd = ::open(db.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const int dirfd = ::open(dbdir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(dirfd, 0);
  const fs::path cwd = fs::current_path();
  // The working directory is process-wide; it is set back to cwd at the end of the test.
  fs::current_path(other);

  auto files = DatabaseFiles::of(db);
  ASSERT_TRUE(files.has_value());
  struct Case {
    std::string what;
    fs::path path;
    bool covered;
  };
  // Companion names count whether they exist or not: the -shm file and the journal reached through
  // a dangling link are both covered. A name that only resembles the database's, or a companion
  // name in another folder, is not covered.
  const Case cases[] = {
      {"the same file", db, true},
      {"a symbolic link to it", other / "link.pdf", true},
      {"a hard link to it", other / "hard.pdf", true},
      {"its open descriptor under /proc", "/proc/self/fd/" + std::to_string(fd), true},
      {"a relative path", "../data/stralo.db", true},
      {"through a linked folder", other / "folder-link/stralo.db", true},
      {"the existing write-ahead log", dbdir / "stralo.db-wal", true},
      {"the shared memory, not there yet", dbdir / "stralo.db-shm", true},
      {"the journal through the folder's descriptor", "/proc/self/fd/" + std::to_string(dirfd) + "/stralo.db-journal", true},
      {"a dangling link to the journal", other / "dangling.pdf", true},
      {"an unrelated file", other / "report.pdf", false},
      {"a new file beside the database", dbdir / "stralo.db.pdf", false},
      {"a companion name in another folder", other / "stralo.db-wal", false},
  };
  for (const Case& c : cases) EXPECT_EQ(files->covers(c.path), c.covered) << c.what << ": " << c.path;

  // The one host file write refuses it and leaves the file whole.
  guard_database_files(db);
  // With the guard set to db, write_file_atomically refuses the hard link with exactly the text
  // that database_file_refusal builds for that path. It still writes an unrelated file in the same
  // folder and returns nullopt.
  auto refused = write_file_atomically(other / "hard.pdf", "%PDF");
  EXPECT_EQ(refused, database_file_refusal((other / "hard.pdf").string()));
  EXPECT_EQ(write_file_atomically(other / "report.pdf", "new"), std::nullopt);
  // An empty path clears the guard, so later tests do not start with it set.
  guard_database_files({});
  // The database keeps its text, so the refused write did not reach it through the hard link.
  EXPECT_EQ(test::read_file(db), "database");
  EXPECT_EQ(test::read_file(other / "report.pdf"), "new");

  fs::current_path(cwd);
  ::close(fd);
  ::close(dirfd);
}

}  // namespace
}  // namespace stralo::shell
