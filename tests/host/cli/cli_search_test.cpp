#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

#include "host/cli/collected_rows.h"
#include "host/cli/search_output_format.h"
#include "tests/support/process_runner.h"
#include "tests/support/search_fixture.h"

namespace varnook {
namespace {
namespace fs = std::filesystem;
using test::EngineFolder;

const std::string kCompletion = "已经全部完成,谢谢您的使用";

test::ProcessResult search(const EngineFolder& folder, const std::vector<std::string>& args) {
    test::ProcessOptions options;
    options.workingDir = folder.root();
    options.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY"};
    options.setEnv = {{"VARNOOK_FAKE_GATE_DIR", folder.gates().string()}};
    return test::runProcess(test::kVarnook, args, options);
}

TEST(OutputFormat, PlainFieldEscapes) {
    EXPECT_EQ(escapePlainField("a\\b\tc\rd\ne"), "a\\\\b\\tc\\rd\\ne");
    EXPECT_EQ(escapePlainField("中文 \"x\""), "中文 \"x\"");
    EXPECT_EQ(plainRow("t\t", "0", "a\n"), "t\\t\t0\ta\\n\n");
}

TEST(OutputFormat, JsonStringEscapes) {
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"", "\"\""},
        {"plain 中文", "\"plain 中文\""},
        {"q\"b\\", "\"q\\\"b\\\\\""},
        {"\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
        {std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\\u007f\""},
        {std::string("nul\0x", 5), "\"nul\\u0000x\""},
        {"bad \xC3 utf8 \xFF", "\"bad \\ufffd utf8 \\ufffd\""},
        {"cut \xE4\xB8", "\"cut \\ufffd\\ufffd\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        EXPECT_EQ(jsonString(c.in), c.out);
    }
    EXPECT_EQ(jsonRow("E", "t", "1", "a"),
              "{\"engine\":\"E\",\"title\":\"t\",\"kind\":\"1\",\"address\":\"a\"}\n");
}

TEST(CollectedRowsOrder, LastBlockFirstAndEachBlocksLastRowFirstStaleBlocksDropped) {
    EngineFolder folder;
    folder.add("fake_alpha", "P").add("fake_gamma", "Q");
    const EngineRegistry& registry = folder.load();
    CollectedRows rows;
    auto ended = std::make_shared<std::atomic<bool>>(true);
    rows.insertEngineRows(1, {{"stale", "0", "s"}}, InsertionTicket(ended));
    rows.insertEngineRows(0, {{"p0", "0", "a0"}, {"p1", "0", "a1"}, {"p2", "0", "a2"}}, {});
    rows.insertEngineRows(1, {{"q0", "-1", "b0"}, {"q1", "-1", "b1"}}, {});
    std::ostringstream plain;
    rows.write(plain, registry, false);
    EXPECT_EQ(plain.str(), "q1\t-1\tb1\nq0\t-1\tb0\np2\t0\ta2\np1\t0\ta1\np0\t0\ta0\n");
    std::ostringstream json;
    rows.write(json, registry, true);
    EXPECT_EQ(json.str().substr(0, json.str().find('\n')),
              "{\"engine\":\"Q\",\"title\":\"q1\",\"kind\":\"-1\",\"address\":\"b1\"}");
    rows.clearRows();
    std::ostringstream none;
    rows.write(none, registry, false);
    EXPECT_EQ(none.str(), "");
}

TEST(CommandLineSearch, PlainRowsAreEscapedAndConvertedToUtf8) {
    EngineFolder folder;
    folder.add("fake_special", "Special");
    const auto result = search(folder, {"--search", "x"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "a\\tb\\r\\nc\\\\d\"e\x01 中文\t0\thttp://special.invalid/?q=中\n");
    EXPECT_NE(result.err.find(kCompletion), std::string::npos) << result.err;
}

TEST(CommandLineSearch, JsonLines) {
    EngineFolder folder;
    folder.add("fake_special", "Special").add("fake_isweb_minus", "Minus");
    const auto result = search(folder, {"--search", "x", "--json", "--engine", "Special"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out,
              "{\"engine\":\"Special\",\"title\":\"a\\tb\\r\\nc\\\\d\\\"e\\u0001 中文\","
              "\"kind\":\"0\",\"address\":\"http://special.invalid/?q=中\"}\n");
}

TEST(CommandLineSearch, KeywordGoesOutInCodePage936AndComesBackInUtf8) {
    EngineFolder folder;
    folder.add("fake_echo", "Echo");
    const struct {
        const char* keyword;
        const char* printed;
    } cases[] = {
        {"测试", "测试"},
        {"   ", "   "},  // three blanks are a keyword
        {"a😀b", "a?b"},  // not in code page 936
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyword);
        const auto result = search(folder, {"--search", c.keyword});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, std::string(c.printed) + "\t0\techo\n");
    }
}

TEST(CommandLineSearch, FailedEngineGivesExitOneAndItsEarlierRowsStay) {
    EngineFolder folder;
    folder.add("fake_crash_getdata", "Crashy").add("fake_basic", "Basic");
    const auto result = search(folder, {"--search", "kw"});
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_NE(result.err.find("Crashy 引擎出错\n"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("Basic 引擎出错"), std::string::npos);
    EXPECT_NE(result.out.find("p kw 1\t0\thttp://p.invalid/1\np kw 0\t0\thttp://p.invalid/0\n"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("basic kw 2\t0\thttp://basic.invalid/2\nbasic kw 1"),
              std::string::npos);
    EXPECT_NE(result.err.find(kCompletion), std::string::npos);
}

TEST(CommandLineSearch, UsageErrorsExitTwo) {
    EngineFolder folder;
    folder.add("fake_basic", "Basic");
    const struct {
        const char* name;
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {"empty keyword", {"--search", ""}, "关键字不能为空"},
        {"unknown engine", {"--search", "kw", "--engine", "basic"}, "basic"},
        {"bad option", {"--search", "kw", "--colour"}, "--colour"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = search(folder, c.args);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
    }
}

TEST(CommandLineSearch, NamedEngineOnlyAndNoEngineAtAll) {
    EngineFolder folder;
    folder.add("fake_alpha", "A").add("fake_gamma", "G");
    auto result = search(folder, {"--search", "kw", "--engine", "G"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "gamma kw 0\t0\thttp://gamma.invalid/0\n");

    EngineFolder empty;
    result = search(empty, {"--search", "kw"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(kCompletion), std::string::npos);
}

TEST(CommandLineSearch, PluginOutputStaysOffStdout) {
    EngineFolder folder;
    folder.add("fake_print", "Printer");
    const auto result = search(folder, {"--search", "kw"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out,
              "print kw 2\t0\thttp://print.invalid/2\nprint kw 1\t0\t"
              "http://print.invalid/1\nprint kw 0\t0\thttp://print.invalid/0\n");
    EXPECT_NE(result.err.find("printed by a plug-in"), std::string::npos);
}

// Starts Varnook --search on a hanging engine, waits until the engine runs, sends `sig` and
// returns Varnook's wait status; `runner` receives the engine runner's pid.
int interruptedSearch(const EngineFolder& folder, int sig, int& runner) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        if (chdir(folder.root().c_str()) != 0) {
            _exit(126);
        }
        execl(test::kVarnook.c_str(), "Varnook", "--search", "kw", static_cast<char*>(nullptr));
        _exit(127);
    }
    const bool started = test::waitUntil([&] { return fs::exists(folder.pidFile("Hang")); });
    runner = started ? test::readPidFile(folder.pidFile("Hang")) : 0;
    kill(pid, started ? sig : SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

TEST(CommandLineSearch, SigintAndSigtermEndEveryRunner) {
    const struct {
        int sig;
        int exitCode;
    } cases[] = {{SIGTERM, 143}, {SIGINT, 130}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sig);
        EngineFolder folder;
        folder.add("fake_hang", "Hang").add("fake_basic", "Basic");
        int runner = 0;
        const int status = interruptedSearch(folder, c.sig, runner);
        ASSERT_GT(runner, 0);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), c.exitCode);
        // Varnook reaped its runner before exiting: not even a zombie is left.
        EXPECT_NE(kill(runner, 0), 0);
        EXPECT_EQ(errno, ESRCH);
    }
}

}  // namespace
}  // namespace varnook
