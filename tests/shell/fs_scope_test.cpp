// The page's file access reaches the program's own folders and the paths
// picked in a dialog, nothing else: not through "..", not through links.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "lib/bridge/bridge_message.hpp"
#include "lib/startup/app_dirs.hpp"
#include "lib/files/fs_commands.hpp"
#include "lib/files/fs_scope.hpp"
#include "temp_dir.hpp"
#include "lib/files/database_guard.hpp"

namespace stralo::shell {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using test::read_file;
using test::write_file;

// tmp/
//   home/data/cz.stralo.app/         root (with webview/ excluded)
//     sub/  inner.txt  link_out -> tmp/outside  link_file -> tmp/outside/secret.txt
//     link_in -> sub  dangling -> tmp/outside/new.txt (missing)
//   home/data/cz.stralo.app.evil/x.txt
//   outside/secret.txt  outside/picked.txt
class FsScopeTest : public ::testing::Test {
 protected:
  // mkdtemp replaces the XXXXXX in place and creates a fresh folder per test, which TearDown
  // removes whole. root is registered as allowed and root/webview as excluded, and links are
  // created after their targets exist.
  void SetUp() override {
    char tmpl[] = "/tmp/stralo-scope-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    tmp = tmpl;
    root = tmp / "home/data/cz.stralo.app";
    outside = tmp / "outside";
    fs::create_directories(root / "sub");
    fs::create_directories(root / "webview/localstorage");
    fs::create_directories(tmp / "home/data/cz.stralo.app.evil");
    fs::create_directories(outside);
    write_file(root / "inner.txt", "inner");
    write_file(root / "webview/localstorage/db", "web");
    write_file(tmp / "home/data/cz.stralo.app.evil/x.txt", "evil");
    write_file(outside / "secret.txt", "secret");
    write_file(outside / "picked.txt", "picked");
    fs::create_directory_symlink(outside, root / "link_out");
    fs::create_symlink(outside / "secret.txt", root / "link_file");
    fs::create_directory_symlink(root / "sub", root / "link_in");
    fs::create_symlink(outside / "new.txt", root / "dangling");
    scope.add_root(root);
    scope.add_excluded(root / "webview");
  }
  void TearDown() override { fs::remove_all(tmp); }

  // Wraps run_fs_command. The command must be known, meaning an answer is present. The answer
  // becomes {"value": parsed text} on success or {"error": text} on failure, so cases compare
  // whole JSON values.
  json call(const char* cmd, json args) {
    auto answer = run_fs_command(scope, cmd, args);
    EXPECT_TRUE(answer.has_value()) << cmd;
    if (!answer) return json();
    return answer->ok ? json{{"value", json::parse(answer->text)}} : json{{"error", answer->text}};
  }

  fs::path tmp, root, outside;
  FsScope scope;
};

// A path is allowed only if, after ".." and links are followed, it ends under root and outside
// webview; missing parts such as not-yet/deeper are allowed. The cz.stralo.app.evil case starts
// with root's text yet is refused, so a string prefix is not enough. Dangling links, relative
// paths and the empty path are all refused.
TEST_F(FsScopeTest, AllowsTheOwnFolderAndRefusesEverythingElse) {
  struct Case {
    std::string path;
    bool allowed;
  };
  const Case cases[] = {
      {root.string(), true},
      {root.string() + "/", true},
      {(root / "inner.txt").string(), true},
      {(root / "not-yet/deeper/file.json").string(), true},
      {(root / "sub/../inner.txt").string(), true},
      {(root / "link_in/x.txt").string(), true},  // a link that stays inside
      {(root / "../cz.stralo.app/inner.txt").string(), true},
      {(root / "../cz.stralo.app.evil/x.txt").string(), false},  // same prefix, other folder
      {(root / "..").string(), false},
      {(root / "sub/../../../../outside/secret.txt").string(), false},
      {(root / "missing/../../../outside/secret.txt").string(), false},
      {(root / "link_out/secret.txt").string(), false},
      {(root / "link_out").string(), false},
      {(root / "link_file").string(), false},
      {(root / "dangling").string(), false},       // writing would create outside/new.txt
      {(root / "dangling/x").string(), false},
      {(root / "webview").string(), false},        // the web view's own storage
      {(root / "webview/localstorage/db").string(), false},
      {(root / "link_in/../webview/localstorage/db").string(), false},
      {"/etc/passwd", false},
      {"inner.txt", false},                         // relative
      {"", false},
  };
  for (const auto& c : cases) {
    auto check = scope.check(c.path);
    EXPECT_EQ(check.path.has_value(), c.allowed) << c.path << " -> " << check.error;
    if (!c.allowed) {
      // The refusal text repeats the path as it was given, not as it was resolved.
      EXPECT_EQ(check.error, "cesta " + c.path + " leží mimo složky, se kterými program smí pracovat (forbidden path)");
    }
  }
}

// allow_picked admits that single file wherever its spelling leads: "../outside/picked.txt"
// passes, while its folder, a sibling and a path below it do not.
TEST_F(FsScopeTest, APickedPathIsAllowedAloneAndOnlyAfterThePick) {
  auto picked = (outside / "picked.txt").string();
  EXPECT_FALSE(scope.check(picked).path.has_value());
  scope.allow_picked(picked);
  EXPECT_TRUE(scope.check(picked).path.has_value());
  EXPECT_TRUE(scope.check((outside / "../outside/picked.txt").string()).path.has_value());
  EXPECT_FALSE(scope.check((outside / "secret.txt").string()).path.has_value());
  EXPECT_FALSE(scope.check(outside.string()).path.has_value());
  EXPECT_FALSE(scope.check((outside / "picked.txt/x").string()).path.has_value());

  // A file the save dialog named but that does not exist yet.
  auto to_save = (outside / "export.stralo.json").string();
  scope.allow_picked(to_save);
  // A picked path that does not exist yet can be written, and fs_write_text answers null on
  // success.
  EXPECT_EQ(call("fs_write_text", {{"path", to_save}, {"contents", "{}"}}), json({{"value", nullptr}}));
  EXPECT_EQ(read_file(to_save), "{}");

  // Replaced by a link after the pick: the link's target is not what was picked.
  fs::remove(picked);
  fs::create_symlink(outside / "secret.txt", picked);
  // After the picked file is replaced by a link to secret.txt, check refuses it, because the link
  // now leads to a file that was never picked.
  EXPECT_FALSE(scope.check(picked).path.has_value());
}

// The database guard wins over both root and picks. Each of the three commands on the database,
// its -wal, -shm and -journal, and routes through ".." or link_in must return exactly the Czech
// refusal for the path as given.
TEST_F(FsScopeTest, TheOpenDatabaseFilesAreRefusedEvenWhenPicked) {
  // The database lies in the program's own folder and one of its files was
  // also picked in a dialog; beside them, similar names stay reachable.
  const fs::path db = root / "stralo.db";
  for (const char* name : {"stralo.db", "stralo.db-wal", "stralo.db-shm", "stralo.db.json"})
    write_file(root / name, "x");
  guard_database_files(db);
  scope.allow_picked((root / "stralo.db-wal").string());
  for (const char* cmd : {"fs_read_text", "fs_write_text", "fs_exists"}) {
    for (const std::string& path : {db.string(), db.string() + "-wal", db.string() + "-shm", db.string() + "-journal",
                                   (root / "sub/../stralo.db").string(), (root / "link_in/../stralo.db-shm").string()}) {
      auto got = call(cmd, {{"path", path}, {"contents", "y"}});
      EXPECT_EQ(got, json({{"error", "Soubor " + path +
                                         " patří otevřené databázi programu Stralo; program ho nečte ani do něj "
                                         "nezapisuje."}}))
          << cmd << " " << path;
    }
  }
  // Nothing was written or created: the database keeps "x", no journal appeared, and
  // stralo.db.json, whose name only starts like the database's, still reads.
  EXPECT_EQ(read_file(db), "x");
  EXPECT_FALSE(fs::exists(root / "stralo.db-journal"));
  EXPECT_EQ(call("fs_read_text", {{"path", (root / "stralo.db.json").string()}}), json({{"value", "x"}}));
  guard_database_files({});
}

// fs_create_dir makes missing parents and succeeds again on an existing folder. fs_read_text
// returns the written bytes unchanged, \r\n included. fs_read_lines splits on both \n and \r\n and
// keeps empty lines, but a final newline adds no empty line: "a\n" gives ["a"].
TEST_F(FsScopeTest, FileCommandsWorkInsideTheScope) {
  auto dir = (root / "exports/2026").string();
  EXPECT_EQ(call("fs_exists", {{"path", dir}}), json({{"value", false}}));
  EXPECT_EQ(call("fs_create_dir", {{"path", dir}}), json({{"value", nullptr}}));
  EXPECT_EQ(call("fs_create_dir", {{"path", dir}}), json({{"value", nullptr}}));  // already there
  EXPECT_EQ(call("fs_exists", {{"path", dir}}), json({{"value", true}}));

  auto file = dir + "/vrty.txt";
  std::string text = "Vrt V-1\r\nhlína, písek\n\nkonec";
  EXPECT_EQ(call("fs_write_text", {{"path", file}, {"contents", text}}), json({{"value", nullptr}}));
  EXPECT_EQ(call("fs_read_text", {{"path", file}}), json({{"value", text}}));
  EXPECT_EQ(call("fs_read_lines", {{"path", file}}),
            json({{"value", {"Vrt V-1", "hlína, písek", "", "konec"}}}));
  EXPECT_EQ(call("fs_write_text", {{"path", file}, {"contents", "a\n"}}), json({{"value", nullptr}}));
  EXPECT_EQ(call("fs_read_lines", {{"path", file}}), json({{"value", {"a"}}}));
  EXPECT_EQ(call("fs_read_text", {{"path", file}}), json({{"value", "a\n"}}));

  // fs_read_dir lists bare names with an isDir flag, not full paths.
  EXPECT_EQ(call("fs_read_dir", {{"path", root.string() + "/exports"}}),
            json({{"value", {{{"name", "2026"}, {"isDir", true}}}}}));
  // Only the written file is left: no temporary files beside it.
  EXPECT_EQ(call("fs_read_dir", {{"path", dir}}), json({{"value", {{{"name", "vrty.txt"}, {"isDir", false}}}}}));
}

// Each case must answer with an error that contains the given fragment. Afterwards neither
// outside/new.txt, the dangling link's target, nor w.txt exists, so refused writes created
// nothing. A command outside the file set, here db_info, gives no answer at all.
TEST_F(FsScopeTest, FileCommandsRefuseBadArgumentsAndPathsOutside) {
  struct Case {
    const char* cmd;
    json args;
    std::string error_part;
  };
  const Case cases[] = {
      {"fs_read_text", {{"path", "/etc/passwd"}}, "cesta /etc/passwd leží mimo složky"},
      {"fs_read_lines", {{"path", (root / "link_file").string()}}, "forbidden path"},
      {"fs_read_dir", {{"path", (root / "link_out").string()}}, "forbidden path"},
      {"fs_exists", {{"path", (outside / "secret.txt").string()}}, "forbidden path"},
      {"fs_create_dir", {{"path", (root / "webview/x").string()}}, "forbidden path"},
      {"fs_write_text", {{"path", (root / "dangling").string()}, {"contents", "x"}}, "forbidden path"},
      {"fs_read_text", json::object(), "missing required key path"},
      {"fs_read_text", {{"path", 5}}, "expected a string"},
      {"fs_write_text", {{"path", (root / "w.txt").string()}}, "missing required key contents"},
      {"fs_write_text", {{"path", (root / "w.txt").string()}, {"contents", nullptr}}, "expected a string"},
      {"fs_read_text", {{"path", (root / "missing.txt").string()}}, "missing.txt neexistuje"},
      {"fs_read_text", {{"path", (root / "sub").string()}}, "je to složka"},
      {"fs_write_text", {{"path", (root / "sub").string()}, {"contents", "x"}}, "nevede k běžnému souboru, ale k složce"},
  };
  for (const auto& c : cases) {
    auto got = call(c.cmd, c.args);
    ASSERT_TRUE(got.contains("error")) << c.cmd << " " << c.args.dump() << " -> " << got.dump();
    EXPECT_NE(got["error"].get<std::string>().find(c.error_part), std::string::npos)
        << c.cmd << " " << c.args.dump() << " -> " << got.dump();
  }
  EXPECT_FALSE(fs::exists(outside / "new.txt"));
  EXPECT_FALSE(fs::exists(root / "w.txt"));
  EXPECT_FALSE(run_fs_command(scope, "db_info", json::object()).has_value());
}

// A file that is not valid UTF-8 is refused by fs_read_text with a Czech text and is not passed on
// to the page.
TEST_F(FsScopeTest, TextThatIsNotUtf8IsRefused) {
  write_file(root / "latin2.txt", std::string("hl\xEDna"));
  auto got = call("fs_read_text", {{"path", (root / "latin2.txt").string()}});
  ASSERT_TRUE(got.contains("error"));
  EXPECT_NE(got["error"].get<std::string>().find("není to text v UTF-8"), std::string::npos);

  const std::pair<std::string, bool> texts[] = {
      {"plain", true},           {"\xC5\xBEluť", true},     {"\xF0\x9F\x98\x80", true},
      {"\xC0\xAF", false},       {"\xED\xA0\x80", false},   {"\xC5", false},
      {"\xF4\x90\x80\x80", false}, {"a\x80", false},
  };
  // is_valid_utf8 must accept the first three texts of the table and refuse the other five.
  for (const auto& [text, valid] : texts) EXPECT_EQ(is_valid_utf8(text), valid) << text;
}

// A JSON file read for the page is the document itself, as the page parses
// it: its text unchanged but for a byte order mark, non-ASCII text escaped
// only once it is packed; refused as fs_read_text refuses.
TEST_F(FsScopeTest, JsonFileIsAnsweredAsTheDocumentItself) {
  // doc is 54 bytes, and with the three-byte mark 57, both within the 64 passed to
  // read_json_answer, so 65 spaces is the only case over the limit. Text that is not JSON is still
  // answered, since the page's parse reports it. Bytes that are not valid UTF-8 are refused.
  const std::string doc = "{\"sites\": [{\"name\": \"Žluťoučký \\\"kůň\\\" \xF0\x9F\x98\x80\"}]}\n";
  struct Case {
    std::string bytes;
    std::optional<std::string> answer;  // nothing: refused
  };
  const Case cases[] = {
      {doc, doc},
      {"\xEF\xBB\xBF" + doc, doc},
      {"not json", "not json"},  // the page's parse reports it
      {"{\"x\": \"hl\xEDna\"}", std::nullopt},
      {std::string(65, ' '), std::nullopt},
  };
  for (const auto& c : cases) {
    write_file(root / "f.json", c.bytes);
    Answer got = read_json_answer(root / "f.json", 64);
    EXPECT_EQ(got.ok, c.answer.has_value()) << c.bytes;
    if (got.ok && c.answer) {
      EXPECT_EQ(got.text, *c.answer);
    }
  }
  // Packed, the document still parses to the file's values.
  write_file(root / "f.json", doc);
  // Escaping the answer with ascii_json must still parse to the same value as doc.
  EXPECT_EQ(json::parse(ascii_json(read_json_answer(root / "f.json", 1 << 20).text)), json::parse(doc));
}

// app_dirs_from_env reads variables through the function it is given, so the test passes a lookup
// over a map. Without XDG variables each folder is HOME plus the XDG default and cz.stralo.app. An
// absolute XDG value replaces the base, while an empty or relative one falls back to the default.
TEST(AppDirs, FollowTheXdgVariablesOrHome) {
  // The returned lambda captures the map by value, so it stays valid after env_of returns.
  auto env_of = [](std::map<std::string, std::string> vars) {
    return [vars](const char* name) -> std::optional<std::string> {
      auto it = vars.find(name);
      if (it == vars.end()) return std::nullopt;
      return it->second;
    };
  };
  auto d = app_dirs_from_env(env_of({{"HOME", "/home/g"}}));
  EXPECT_EQ(d.config, "/home/g/.config/cz.stralo.app");
  EXPECT_EQ(d.data, "/home/g/.local/share/cz.stralo.app");
  EXPECT_EQ(d.cache, "/home/g/.cache/cz.stralo.app");
  EXPECT_EQ(d.state, "/home/g/.local/state/cz.stralo.app");
  EXPECT_EQ(d.webview_data(), "/home/g/.local/share/cz.stralo.app/webview");

  d = app_dirs_from_env(env_of({{"HOME", "/home/g"}, {"XDG_DATA_HOME", "/d"}, {"XDG_CONFIG_HOME", "relative"},
                                {"XDG_CACHE_HOME", ""}, {"XDG_STATE_HOME", "/s"}}));
  EXPECT_EQ(d.data, "/d/cz.stralo.app");
  EXPECT_EQ(d.config, "/home/g/.config/cz.stralo.app");  // a relative value is ignored
  EXPECT_EQ(d.cache, "/home/g/.cache/cz.stralo.app");
  EXPECT_EQ(d.state, "/s/cz.stralo.app");

  // With neither HOME nor XDG variables no folder can be built, so roots() and webview_data() are
  // both empty.
  d = app_dirs_from_env(env_of({}));
  EXPECT_TRUE(d.roots().empty());
  EXPECT_TRUE(d.webview_data().empty());
}

}  // namespace
}  // namespace stralo::shell
