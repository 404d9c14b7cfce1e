// Drives the stralo-cmd executable through files on its standard streams.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include <sqlite3.h>

#include "command_fixture.hpp"

namespace {

using stralo::test::read_file;
using stralo::test::TempDir;

// Holds one run's results: the exit code (-1 when the process did not exit normally), standard
// output split into lines, and standard error in full.
struct CmdRun {
    int exit_code = -1;
    std::vector<std::string> lines;
    std::string err;
};

// Runs the driver through the shell inside the temporary folder, with its streams redirected to
// files there. `env` is spliced in unquoted, so callers quote values themselves. STRALO_LOG is
// removed from the inherited environment, so logging is on only when a test sets it.
CmdRun run_cmd(const TempDir& dir, const std::string& env, const std::string& input) {
    std::ofstream(dir.path() / "in.txt", std::ios::binary) << input;
    // STRALO_CMD_PATH must be a string literal, because it is joined to the neighbouring literals
    // at compile time.
    std::string command = "cd '" + dir.path().string() + "' && env -u STRALO_LOG " + env + " '" STRALO_CMD_PATH
                          "' <in.txt >out.txt 2>err.txt";
    int status = std::system(command.c_str());
    CmdRun run;
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream out(read_file(dir.path() / "out.txt"));
    // getline drops each '\n', and a final line break yields no empty extra line.
    for (std::string line; std::getline(out, line);) run.lines.push_back(line);
    run.err = read_file(dir.path() / "err.txt");
    return run;
}

TEST(StraloCmd, AnswersTheCommandTableLineByLine) {
    TempDir dir;
    struct Step {
        const char* request;
        std::string answer;
    };
    // db_info reports the linked SQLite version, so the expected answer is built from it.
    const std::string version = sqlite3_libversion();
    // The steps run in order against one database. Argument errors name the field and the type
    // expected, deleting an unknown id still answers null, and command names are matched
    // case-sensitively.
    const Step steps[] = {
        {R"({"cmd":"db_info"})", R"({"ok":{"path":"stralo.db","nextToExe":false,"sqliteVersion":")" + version +
                                     R"(","schemaVersion":1,"sites":0,"boreholes":0,"layers":0,"inUserFolder":false}})"},
        {R"({"cmd":"db_load_all","args":{}})", R"({"ok":[]})"},
        {R"({"cmd":"db_save_site","args":{"site":{"id":"s1","name":"Hráz \"A\""},"position":0}})", R"({"ok":null})"},
        {R"({"cmd":"db_save_borehole","args":{"siteId":"s1","borehole":{"id":"b1","layers":[["L1",2],{"id":"L2","to":0.1}]},"position":0}})",
         R"({"ok":null})"},
        {R"({"cmd":"db_set_setting","args":{"key":"seeded","value":"2026-03-09T07:05:41.127Z"}})", R"({"ok":null})"},
        {R"({"cmd":"db_get_setting","args":{"key":"seeded"}})", R"({"ok":"2026-03-09T07:05:41.127Z"})"},
        {R"({"cmd":"db_get_setting","args":{"key":"session"}})", R"({"ok":null})"},
        {R"({"cmd":"db_save_site","args":{"site":{},"position":3.0}})",
         R"({"err":"invalid args `position` for command `db_save_site`: invalid type: floating point `3.0`, expected i64"})"},
        {R"({"cmd":"db_save_borehole","args":{"siteId":null}})",
         R"({"err":"invalid args `siteId` for command `db_save_borehole`: invalid type: null, expected a string"})"},
        {R"({"cmd":"db_delete_borehole","args":{"id":"b1"}})", R"({"ok":null})"},
        {R"({"cmd":"db_delete_site","args":{"id":"nope"}})", R"({"ok":null})"},
        {R"({"cmd":"DB_INFO"})", R"({"err":"command DB_INFO not found"})"},
        // The window's export needs a path picked in its dialog: not a command here.
        {R"({"cmd":"db_export_file","args":{"path":"/tmp/x.json"}})", R"({"err":"command db_export_file not found"})"},
    };
    std::string input;
    for (const auto& s : steps) input += std::string(s.request) + "\n";
    input += R"({"cmd":"db_load_all"})";  // last line without a line break
    input += "\n";
    CmdRun run = run_cmd(dir, "STRALO_DB=stralo.db", input);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.err, "");
    // There is one answer per request line, plus the closing db_load_all.
    ASSERT_EQ(run.lines.size(), std::size(steps) + 1);
    for (std::size_t i = 0; i < std::size(steps); ++i) EXPECT_EQ(run.lines[i], steps[i].answer) << steps[i].request;

    // The closing load shows that the quoted site name survived and that deleting b1 left the site
    // with no boreholes.
    nlohmann::json last = nlohmann::json::parse(run.lines.back());
    ASSERT_TRUE(last.contains("ok"));
    EXPECT_EQ(last["ok"][0]["name"], "Hráz \"A\"");
    EXPECT_EQ(last["ok"][0]["boreholes"], nlohmann::json::array());
    // This searches the raw text, so the field's position in the object does not matter.
    EXPECT_NE(run.lines.back().find(R"("origin":"local")"), std::string::npos);
}

TEST(StraloCmd, BadLinesGetAnErrorAndTheDriverGoesOn) {
    TempDir dir;
    // Covers input that is not JSON, empty lines, non-objects, a missing or non-string cmd, array
    // args, an unterminated object and ill-formed UTF-8 bytes.
    const char* bad[] = {
        "garbage", "", "[]", "5", R"({"args":{}})", R"({"cmd":5})", R"({"cmd":"db_info","args":[]})",
        R"({"cmd":"db_info")", "\xff\xfe",
    };
    std::string input;
    for (const char* line : bad) input += std::string(line) + "\n";
    // The '\r' that getline leaves on a CRLF line must not spoil the request.
    input += "{\"cmd\":\"db_load_all\"}\r\n";
    CmdRun run = run_cmd(dir, "STRALO_DB=stralo.db", input);
    EXPECT_EQ(run.exit_code, 0);
    ASSERT_EQ(run.lines.size(), std::size(bad) + 1);
    for (std::size_t i = 0; i < std::size(bad); ++i) {
        nlohmann::json line = nlohmann::json::parse(run.lines[i]);  // always valid JSON
        EXPECT_TRUE(line.contains("err") && line["err"].is_string()) << run.lines[i];
        EXPECT_EQ(line.size(), 1u);
    }
    EXPECT_EQ(run.lines.back(), R"({"ok":[]})");
}

TEST(StraloCmd, StartUpFailureGoesToStandardErrorWithNonZeroExit) {
    TempDir dir;
    // The parent folder does not exist, so opening fails before any request is read and nothing
    // reaches standard output.
    CmdRun run = run_cmd(dir, "STRALO_DB=missing/folder/stralo.db", R"({"cmd":"db_info"})"
                                                                  "\n");
    EXPECT_NE(run.exit_code, 0);
    EXPECT_TRUE(run.lines.empty());
    // rfind at position 0 is a prefix check, so the system's reason after the colon is not
    // compared.
    EXPECT_EQ(run.err.rfind("Databázi missing/folder/stralo.db nelze otevřít: ", 0), 0u) << run.err;
}

// A path from STRALO_DB is used exactly as given: a leading blank names
// another file, and the flag stays false.
TEST(StraloCmd, VariableWithALeadingBlankOpensThatExactFile) {
    TempDir dir;
    // The single quotes keep the blank inside the value when the shell splits the command.
    CmdRun run = run_cmd(dir, "'STRALO_DB= lead.db'", R"({"cmd":"db_info"})"
                                                     "\n");
    EXPECT_EQ(run.exit_code, 0) << run.err;
    ASSERT_EQ(run.lines.size(), 1u);
    // This is a prefix check; fields after nextToExe vary and are not compared.
    EXPECT_EQ(run.lines[0].rfind(R"({"ok":{"path":" lead.db","nextToExe":false,)", 0), 0u) << run.lines[0];
    EXPECT_TRUE(std::filesystem::exists(dir.path() / " lead.db"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "lead.db"));
}

TEST(StraloCmd, LogsTheDatabasePathOnlyWhenAsked) {
    TempDir dir;
    // With empty input the driver opens the database and exits at once, so only the log line can
    // differ between the two runs.
    CmdRun quiet = run_cmd(dir, "STRALO_DB=a.db", "");
    EXPECT_EQ(quiet.err, "");
    CmdRun logged = run_cmd(dir, "STRALO_DB=a.db STRALO_LOG=1", "");
    EXPECT_EQ(logged.err, "[INFO app_lib] Stralo database: a.db\n");
}

// Started for help, or on a terminal where nobody types JSON, the driver
// says how it is used and opens (and so creates) no database.
struct UsageCase {
    const char* name;
    bool help_argument;  // else: no argument, a terminal on standard input
};

// Parameterised over the help argument and a bare start on a terminal.
class StraloCmdUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(StraloCmdUsage, PrintsHowToUseItAndCreatesNothing) {
    TempDir dir;
    // A terminal for standard input, or the empty file.
    int input = -1;
    // With --help, standard input is /dev/null, so only the argument can trigger the usage text;
    // otherwise a pseudo-terminal makes isatty true.
    if (GetParam().help_argument) {
        input = ::open("/dev/null", O_RDONLY);
    } else {
        // The parent creates and unlocks the master side; the child opens the slave side by the
        // name ptsname gives.
        input = ::posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(input, 0);
        ASSERT_EQ(::grantpt(input), 0);
        ASSERT_EQ(::unlockpt(input), 0);
    }
    ASSERT_GE(input, 0);
    // The slave name is taken in the parent, before the fork, so the child only has to open it.
    const std::string terminal = GetParam().help_argument ? "" : ::ptsname(input);
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // O_NOCTTY keeps the terminal from becoming the child's controlling terminal.
        int in = GetParam().help_argument ? input : ::open(terminal.c_str(), O_RDWR | O_NOCTTY);
        // std::_Exit skips the exit handlers inherited from the test process. Codes 90 and 91 mark
        // a failed set-up and a failed exec, distinct from the expected 0.
        if (in < 0 || ::chdir(dir.path().c_str()) != 0) std::_Exit(90);
        ::dup2(in, 0);
        ::dup2(out[1], 1);
        ::setenv("STRALO_DB", "stralo.db", 1);
        // STRALO_DB points into the temporary folder, so any database created by mistake would
        // show up there.
        const char* help[] = {STRALO_CMD_PATH, "--help", nullptr};
        const char* bare[] = {STRALO_CMD_PATH, nullptr};
        ::execv(STRALO_CMD_PATH, const_cast<char* const*>(GetParam().help_argument ? help : bare));
        std::_Exit(91);
    }
    ::close(out[1]);
    // The parent has closed its write end of the pipe, so read returns 0 once the child's output
    // ends.
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(input);
    // A child killed by a signal fails here, before its exit code is checked.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(text.find("jeden požadavek JSON na řádek"), std::string::npos) << text;
    EXPECT_NE(text.find("STRALO_DB"), std::string::npos) << text;
    // An empty folder shows that no database file was created or opened for writing.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "the folder was left as it was";
}

// The name lambda gives the instances the suffixes "help" and "terminal".
INSTANTIATE_TEST_SUITE_P(StraloCmd, StraloCmdUsage,
                         ::testing::Values(UsageCase{"help", true}, UsageCase{"terminal", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
