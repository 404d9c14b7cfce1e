/*
 * Checks how resolve_db_path picks the database file. A STRALO_DB value that is valid UTF-8 and
 * not all white space is used exactly as written. Otherwise stralo.db next to the executable is
 * used when that folder passes a write probe or an existing file there can be opened for
 * appending. Otherwise the data directory is used, created with its parents. Without one,
 * ./stralo.db is used. inputs() supplies a map-backed environment and a chosen executable folder,
 * so the tests never read the real process environment.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <map>

#include "db/location.hpp"
#include "db_fixture.hpp"

namespace stralo::db {
namespace {

using testing::TempDir;
using testing::read_file;
using testing::write_file;
namespace fs = std::filesystem;

LocationInputs inputs(std::map<std::string, std::string> env, std::optional<fs::path> exe_dir) {
    LocationInputs in;
    // An unset name gives nullopt and a name set to "" gives an empty string, so the unset and
    // empty cases differ.
    in.env = [env = std::move(env)](const std::string& name) -> std::optional<std::string> {
        auto it = env.find(name);
        if (it == env.end()) return std::nullopt;
        return it->second;
    };
    in.exe_dir = std::move(exe_dir);
    return in;
}

bool has_probe(const fs::path& dir) { return fs::exists(dir / ".stralo-write-test"); }

struct EnvCase {
    const char* name;
    std::optional<std::string> value;
    bool used;  // true: the value itself is the path
};

class EnvRule : public ::testing::TestWithParam<EnvCase> {};

// When the variable is ignored, the choice falls to the TempDir executable folder, which is
// writable, so next_to_exe is expected.
TEST_P(EnvRule, ChoosesTheVariableOnlyWhenItHoldsMoreThanWhiteSpace) {
    const EnvCase& c = GetParam();
    TempDir exe, data;
    std::map<std::string, std::string> env;
    if (c.value) env["STRALO_DB"] = *c.value;
    DbLocation loc = resolve_db_path(data.path(), inputs(env, exe.path()));
    if (c.used) {
        EXPECT_EQ(loc.path.native(), *c.value);  // verbatim, blanks kept
        EXPECT_FALSE(loc.next_to_exe);
        EXPECT_FALSE(loc.in_user_folder);
    } else {
        EXPECT_EQ(loc.path, exe.path() / "stralo.db");
        EXPECT_TRUE(loc.next_to_exe);
        EXPECT_FALSE(loc.in_user_folder);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Location, EnvRule,
    ::testing::Values(
        EnvCase{"unset", std::nullopt, false},
        EnvCase{"empty", "", false},
        EnvCase{"blanks", "  ", false},
        EnvCase{"tabs_and_newlines", "\t\n\r\v\f", false},
        EnvCase{"unicode_spaces", "\u00A0\u2003\u3000\u2029", false},
        EnvCase{"not_utf8", "/tmp/\xFF\xFE.db", false},
        EnvCase{"plain", "/data/projects/stralo.db", true},
        EnvCase{"relative", "stralo.db", true},
        EnvCase{"leading_and_trailing_blank", " /data/a.db ", true},
        EnvCase{"memory", ":memory:", true},
        EnvCase{"uri", "file:/tmp/x.db?mode=rwc", true},
        EnvCase{"czech", "/data/vrty/průzkum.db", true}),
    [](const auto& info) { return std::string(info.param.name); });

// The flags describe where the path came from, not where it points. A value with a leading blank
// that names the executable folder's own file still counts as coming from the variable.
TEST(Location, VariableNamingTheExecutableFolderFileStillCountsAsNotNextToExe) {
    TempDir exe, data;
    const std::string value = " " + (exe.path() / "stralo.db").string();
    DbLocation loc = resolve_db_path(data.path(), inputs({{"STRALO_DB", value}}, exe.path()));
    EXPECT_EQ(loc.path.native(), value);
    EXPECT_FALSE(loc.next_to_exe);
}

TEST(Location, WritableExecutableFolderIsProbedAndTheProbeRemoved) {
    TempDir exe, data;
    // The data directory does not exist, and because the executable folder wins it is never
    // created.
    DbLocation loc = resolve_db_path(data.path() / "sub", inputs({}, exe.path()));
    EXPECT_EQ(loc.path, exe.path() / "stralo.db");
    EXPECT_TRUE(loc.next_to_exe);
    EXPECT_FALSE(has_probe(exe.path()));
    EXPECT_FALSE(fs::exists(exe.path() / "stralo.db"));  // only the open creates it
    EXPECT_FALSE(fs::exists(data.path() / "sub"));      // data folder not needed, not made
}

TEST(Location, LeftoverProbeFileIsTruncatedAndRemoved) {
    TempDir exe, data;
    write_file(exe.path() / ".stralo-write-test", "stale");
    DbLocation loc = resolve_db_path(data.path(), inputs({}, exe.path()));
    EXPECT_TRUE(loc.next_to_exe);
    EXPECT_FALSE(has_probe(exe.path()));
}

TEST(Location, ExistingAppendableFileIsUsedAndLeftUntouched) {
    TempDir exe, data;
    write_file(exe.path() / "stralo.db", "contents");
    DbLocation loc = resolve_db_path(data.path(), inputs({}, exe.path()));
    EXPECT_EQ(loc.path, exe.path() / "stralo.db");
    EXPECT_TRUE(loc.next_to_exe);
    EXPECT_EQ(read_file(exe.path() / "stralo.db"), "contents");
    EXPECT_FALSE(has_probe(exe.path()));  // the append test replaces the probe
}

// "stralo.db" that exists but cannot be opened for appending sends the choice
// to the data directory even though the folder itself is writable. A folder of
// that name fails the append test for every user, root included.
TEST(Location, ExistingFileThatCannotBeAppendedFallsBackToDataDirectory) {
    TempDir exe, data;
    // A directory named stralo.db exists, so the name is taken but cannot be opened for appending.
    fs::create_directory(exe.path() / "stralo.db");
    const fs::path data_dir = data.path() / "a" / "b";
    DbLocation loc = resolve_db_path(data_dir, inputs({}, exe.path()));
    EXPECT_EQ(loc.path, data_dir / "stralo.db");
    EXPECT_FALSE(loc.next_to_exe);
    EXPECT_TRUE(fs::is_directory(data_dir));  // created with its parents
    EXPECT_FALSE(has_probe(exe.path()));
}

TEST(Location, ReadOnlyFileFallsBackToDataDirectory) {
    // Skipped under root, because root may write the file despite its permissions.
    if (::geteuid() == 0) GTEST_SKIP() << "root may write read-only files";
    TempDir exe, data;
    write_file(exe.path() / "stralo.db", "x");
    fs::permissions(exe.path() / "stralo.db", fs::perms::owner_read);
    DbLocation loc = resolve_db_path(data.path(), inputs({}, exe.path()));
    EXPECT_EQ(loc.path, data.path() / "stralo.db");
    EXPECT_FALSE(loc.next_to_exe);
}

TEST(Location, ReadOnlyFolderFallsBackToDataDirectoryWithoutLeavingAProbe) {
    if (::geteuid() == 0) GTEST_SKIP() << "root may write read-only folders";
    TempDir exe, data;
    // The folder can be read and entered but not written. Permissions are restored right after the
    // call so the TempDir can remove it.
    fs::permissions(exe.path(), fs::perms::owner_read | fs::perms::owner_exec);
    DbLocation loc = resolve_db_path(data.path() / "new", inputs({}, exe.path()));
    fs::permissions(exe.path(), fs::perms::owner_all);
    EXPECT_EQ(loc.path, data.path() / "new" / "stralo.db");
    EXPECT_FALSE(loc.next_to_exe);
    EXPECT_FALSE(has_probe(exe.path()));
}

// The same rule for every user, root included: nothing can be created in
// /proc/self, so the probe fails there.
TEST(Location, UnwritableFolderForEveryUserFallsBackToDataDirectory) {
    TempDir data;
    const fs::path exe_dir = "/proc/self";
    ASSERT_TRUE(fs::is_directory(exe_dir));
    const fs::path data_dir = data.path() / "new" / "cz.stralo.app";
    DbLocation loc = resolve_db_path(data_dir, inputs({}, exe_dir));
    EXPECT_EQ(loc.path, data_dir / "stralo.db");
    EXPECT_FALSE(loc.next_to_exe);
    EXPECT_TRUE(loc.in_user_folder);
    EXPECT_TRUE(fs::is_directory(data_dir));
    EXPECT_FALSE(has_probe(exe_dir));
}

struct FallbackCase {
    const char* name;
    bool exe_known;      // executable folder could be determined
    bool exe_exists;     // that folder exists (a missing one is not writable)
    bool data_known;     // data directory could be determined
};

class Fallback : public ::testing::TestWithParam<FallbackCase> {};

TEST_P(Fallback, UsesDataDirectoryOrCurrentFolder) {
    const FallbackCase& c = GetParam();
    TempDir exe, data;
    // When exe_exists is false, the folder points to a subfolder that does not exist, and the
    // check at the end shows the probe did not create it.
    std::optional<fs::path> exe_dir;
    if (c.exe_known) exe_dir = c.exe_exists ? exe.path() : exe.path() / "missing";
    std::optional<fs::path> data_dir;
    if (c.data_known) data_dir = data.path() / "cz.stralo.app";
    DbLocation loc = resolve_db_path(data_dir, inputs({}, exe_dir));
    if (c.exe_known && c.exe_exists) {
        EXPECT_TRUE(loc.next_to_exe);
        return;
    }
    EXPECT_FALSE(loc.next_to_exe);
    // Without a data directory the fallback is ./stralo.db, which does not count as a user folder.
    EXPECT_EQ(loc.in_user_folder, c.data_known);  // the current folder is no user folder
    if (c.data_known) {
        EXPECT_EQ(loc.path, data.path() / "cz.stralo.app" / "stralo.db");
        EXPECT_TRUE(fs::is_directory(data.path() / "cz.stralo.app"));
    } else {
        EXPECT_EQ(loc.path, fs::path(".") / "stralo.db");
    }
    if (c.exe_known) {
        EXPECT_FALSE(fs::exists(exe.path() / "missing"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Location, Fallback,
    ::testing::Values(FallbackCase{"exe_folder_writable", true, true, true},
                      FallbackCase{"exe_folder_missing", true, false, true},
                      FallbackCase{"exe_folder_unknown", false, false, true},
                      FallbackCase{"no_data_directory", false, false, false},
                      FallbackCase{"exe_missing_no_data_directory", true, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The lookup reads the real environment each time it is called: a variable set and then unset
// after the inputs were made is seen both ways.
TEST(Location, ProcessInputsFindThisExecutablesFolder) {
    LocationInputs in = process_location_inputs();
    ASSERT_TRUE(in.exe_dir.has_value());
    EXPECT_TRUE(fs::is_directory(*in.exe_dir));
    ASSERT_TRUE(in.env);
    ::setenv("STRALO_TEST_LOCATION_VAR", " v ", 1);
    EXPECT_EQ(in.env("STRALO_TEST_LOCATION_VAR"), std::optional<std::string>(" v "));
    ::unsetenv("STRALO_TEST_LOCATION_VAR");
    EXPECT_EQ(in.env("STRALO_TEST_LOCATION_VAR"), std::nullopt);
}

// Only code points classed as white space count as blank. Zero-width space, invalid UTF-8 and a
// truncated lead byte all count as not blank.
TEST(Location, BlankMeansOnlyUnicodeWhiteSpace) {
    struct Case { std::string text; bool blank; };
    for (const Case& c : std::vector<Case>{
             {"", true}, {" ", true}, {"\t\n\v\f\r ", true}, {"\u0085\u00A0\u1680", true},
             {"\u2000\u200A\u2028\u202F\u205F\u3000", true},
             {"\u200B", false},  // zero-width space is not white space
             {" a ", false}, {"\xFF", false}, {"\xC2", false}}) {
        EXPECT_EQ(is_blank_unicode(c.text), c.blank) << "text: [" << c.text << "]";
    }
}

}  // namespace
}  // namespace stralo::db
