// Files written in parts: whatever was at the path stays as it was until the
// whole file has been written, and a failed or oversized write leaves no trace.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lib/files/fs_commands.hpp"
#include "lib/files/fs_scope.hpp"
#include "lib/files/partial_writes.hpp"
#include "temp_dir.hpp"

namespace stralo::shell {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using test::read_file;

// The temporary folder is a root of the scope, and the target already holds "the user's file", so
// each test can check that the old text survives until the write is committed.
class PartialWritesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scope.add_root(dir.path());
    std::ofstream(target) << "the user's file";
  }
  // Counts the entries in the temporary folder. A count of 1 means that only the target is there
  // and no temporary file was left behind.
  std::size_t files() const { return std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()); }
  // Starts a partial write to the target with a byte limit, 1000 unless given, and returns the
  // handle parsed from the reply text.
  json open(std::uint64_t max = 1000) {
    auto a = writes.run(scope, "fs_write_open", {{"path", target.string()}, {"maxBytes", max}});
    EXPECT_TRUE(a && a->ok) << (a ? a->text : "declined");
    return json::parse(a->text);
  }

  test::TempDir dir;
  // target is built from dir.path(), so dir must be declared above it, since members are
  // initialized in declaration order.
  fs::path target = dir.path() / "export.stralo.json";
  FsScope scope;
  PartialWrites writes;
};

TEST_F(PartialWritesTest, TheFileReplacesTheOldOneOnlyWhenFinished) {
  json handle = open();
  for (const char* part : {"{\n  \"app\": ", "\"Stralo\"\n}"}) {
    auto a = writes.run(scope, "fs_write_append", {{"handle", handle}, {"text", part}});
    ASSERT_TRUE(a && a->ok) << a->text;
  }
  // After both parts have been appended, the target still holds the old text.
  EXPECT_EQ(read_file(target), "the user's file");
  std::string error;
  // After take and a commit that returns nullopt, the target holds the joined parts, only one file
  // is in the folder, and no write is open.
  auto file = writes.take({{"handle", handle}}, &error);
  ASSERT_TRUE(file) << error;
  EXPECT_EQ(file->commit(), std::nullopt);
  EXPECT_EQ(read_file(target), "{\n  \"app\": \"Stralo\"\n}");
  EXPECT_EQ(files(), 1u);
  EXPECT_EQ(writes.open_count(), 0u);
}

TEST_F(PartialWritesTest, PassingTheLimitOrAbortingLeavesTheOldFile) {
  // With a limit of 10, exactly 10 bytes are accepted. The eleventh byte is refused with
  // too_large_text(10), and a further append fails too.
  json handle = open(10);
  ASSERT_TRUE(writes.run(scope, "fs_write_append", {{"handle", handle}, {"text", "0123456789"}})->ok);
  auto over = writes.run(scope, "fs_write_append", {{"handle", handle}, {"text", "x"}});
  EXPECT_FALSE(over->ok);
  EXPECT_EQ(over->text, too_large_text(10));
  EXPECT_FALSE(writes.run(scope, "fs_write_append", {{"handle", handle}, {"text", "x"}})->ok);

  // A second write is aborted after one part. The target keeps its old text, and no other file
  // remains.
  json aborted = open();
  ASSERT_TRUE(writes.run(scope, "fs_write_append", {{"handle", aborted}, {"text", "part"}})->ok);
  EXPECT_TRUE(writes.run(scope, "fs_write_abort", {{"handle", aborted}})->ok);
  EXPECT_EQ(read_file(target), "the user's file");
  EXPECT_EQ(files(), 1u);
}

// Parts that come as plain text join those that come inside JSON, under the same limit.
TEST_F(PartialWritesTest, PlainPartsJoinPartsInJson) {
  // With a limit of 16, the JSON part "{\"a\": " has 6 bytes. The plain part "\"ž\n\"}" also has
  // 6, since ž is two bytes. The total of 12 fits.
  json handle = open(16);
  const std::string h = handle.dump();
  ASSERT_TRUE(writes.run(scope, "fs_write_append", {{"handle", handle}, {"text", "{\"a\": "}})->ok);
  // A plain part is the command name, a space and the handle's JSON, then a newline. Everything
  // after that first newline is appended verbatim, including its own newline.
  auto plain = writes.append_plain("fs_write_append " + h + "\n\"\xc5\xbe\n\"}");
  ASSERT_TRUE(plain && plain->ok) << (plain ? plain->text : "declined");
  std::string error;
  auto file = writes.take({{"handle", handle}}, &error);
  ASSERT_TRUE(file) << error;
  EXPECT_EQ(file->commit(), std::nullopt);
  EXPECT_EQ(read_file(target), "{\"a\": \"\xc5\xbe\n\"}");

  // Text that is not in the plain form is declined with an empty result, not refused.
  EXPECT_FALSE(writes.append_plain("{\"cmd\": \"fs_write_append\"}"));
  json small = open(3);
  // A handle that is not JSON, a message with no newline and an unknown handle are each taken as
  // plain parts but refused.
  for (const std::string& bad : std::vector<std::string>{"fs_write_append x\n1", "fs_write_append " + small.dump(), "fs_write_append 99\n1"}) {
    auto refused = writes.append_plain(bad);
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->ok) << bad;
  }
  // Four bytes against a limit of 3 are refused with too_large_text(3). Since open_count is 0
  // afterwards, the overflowing write no longer stays open.
  auto over = writes.append_plain("fs_write_append " + small.dump() + "\n1234");
  ASSERT_TRUE(over);
  EXPECT_EQ(over->text, too_large_text(3));
  EXPECT_EQ(writes.open_count(), 0u);
}

// Each bad path fails when the write is opened. Messages are matched by substring, because they
// also contain the path.
TEST_F(PartialWritesTest, RefusedPathsFailAtOpening) {
  struct Case {
    fs::path path;
    const char* expected;
  };
  fs::path plain = dir.path() / "plain.txt";
  std::ofstream(plain) << "x";
  // Lets the path under the plain file pass the scope, so its refusal comes from the file system
  // rather than from the scope.
  scope.allow_picked(plain / "under.json");
  for (const Case& c : {Case{dir.path() / "sub/missing.json", "/sub neexistuje (No such file or directory)"},
                        Case{plain / "under.json", "nelze zapsat (Not a directory)"},
                        Case{fs::path("/elsewhere/x.json"), "leží mimo složky, se kterými program smí pracovat (forbidden path)"}}) {
    auto a = writes.run(scope, "fs_write_open", {{"path", c.path.string()}});
    ASSERT_TRUE(a);
    EXPECT_FALSE(a->ok);
    EXPECT_NE(a->text.find(c.expected), std::string::npos) << a->text;
  }
  EXPECT_EQ(writes.open_count(), 0u);
}

// A write replaces the file at the path with a new one: a device, a named
// pipe, a socket or a folder there is refused and stays what it was. A link
// to a plain file stays a link, and the file it leads to gets the text.
TEST_F(PartialWritesTest, OnlyPlainFilesAreReplaced) {
  // make creates the special entry and returns its path; kind is the word for that entry in the
  // error message.
  struct Case {
    const char* name;
    fs::path (*make)(const fs::path& dir);
    const char* kind;
  };
  for (const Case& c : {
           Case{"pipe", [](const fs::path& d) { fs::path p = d / "pipe"; ::mkfifo(p.c_str(), 0644); return p; }, "pojmenované rouře"},
           Case{"socket",
                [](const fs::path& d) {
                  fs::path p = d / "socket";
                  // Binding a Unix socket to p creates the socket file, and the file stays after
                  // the descriptor is closed.
                  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
                  sockaddr_un addr{};
                  addr.sun_family = AF_UNIX;
                  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", p.c_str());
                  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
                  ::close(fd);
                  return p;
                },
                "soketu"},
           Case{"folder", [](const fs::path& d) { fs::path p = d / "folder"; fs::create_directory(p); return p; }, "složce"},
           Case{"device", [](const fs::path&) { return fs::path("/dev/null"); }, "zařízení"},
       }) {
    const fs::path path = c.make(dir.path());
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0) << c.name;
    auto failed = write_file_atomically(path, "text");
    ASSERT_TRUE(failed) << c.name;
    EXPECT_EQ(*failed, "cesta " + path.string() + " nevede k běžnému souboru, ale k " + c.kind +
                           ": program ji souborem nenahradí");
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0) << c.name;
    // The same file type and inode before and after show that the entry was not replaced.
    EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT) << c.name;
    EXPECT_EQ(after.st_ino, before.st_ino) << c.name;
  }
  const fs::path link = dir.path() / "link.json";
  fs::create_symlink(target, link);
  // Writing through the link succeeds. The link stays a link, and the target gets the text.
  EXPECT_EQ(write_file_atomically(link, "through the link"), std::nullopt);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(read_file(target), "through the link");
  std::size_t temporaries = 0;
  // Counts every name that contains ".XXXXXX" or starts with "export.stralo.json."; each match
  // adds 1 through its bool.
  for (const auto& entry : fs::directory_iterator(dir.path()))
    temporaries += entry.path().filename().string().find(".XXXXXX") != std::string::npos ||
                   entry.path().filename().string().rfind("export.stralo.json.", 0) == 0;
  EXPECT_EQ(temporaries, 0u) << "no temporary file is left";
}

// A file larger than the reader's limit is refused from its size alone.
TEST_F(PartialWritesTest, ReadingRefusesALargerFileBeforeReadingIt) {
  // The target holds 15 bytes, more than the limit of 5, so the read is refused with
  // too_large_text(5).
  auto refused = run_fs_command(scope, "fs_read_text", {{"path", target.string()}, {"maxBytes", 5}});
  EXPECT_FALSE(refused->ok);
  EXPECT_EQ(refused->text, too_large_text(5));
  auto read = run_fs_command(scope, "fs_read_text", {{"path", target.string()}, {"maxBytes", 100}});
  EXPECT_TRUE(read->ok);
  // A successful read returns the contents as a JSON string.
  EXPECT_EQ(read->text, json("the user's file").dump());
}

}  // namespace
}  // namespace stralo::shell
