#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>

#include "host/cli/row_writer.h"
#include "host/cli/search_output_format.h"
#include "tests/support/leftover_processes.h"
#include "tests/support/process_runner.h"
#include "tests/support/search_fixture.h"
#include "tests/support/slow_pages_server.h"

namespace varnook {
namespace {
namespace fs = std::filesystem;
using test::EngineFolder;

const std::string kCompletion = "已经全部完成,谢谢您的使用";

test::ProcessResult search(const EngineFolder& folder, const std::vector<std::string>& args) {
    test::ProcessOptions options;
    options.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY"};
    options.setEnv = {{"VARNOOK_FAKE_GATE_DIR", folder.gates().string()},
                      {"VARNOOK_ENGINE_DIR", folder.engines().string()}};
    return test::runProcess(test::kVarnook, args, options);
}

// A title or an address comes from a web page: nothing in it may set the terminal's title,
// write its clipboard, clear the screen or rewrite earlier rows.
TEST(OutputFormat, PlainFieldEscapes) {
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"a\\b\tc\rd\ne", "a\\\\b\\tc\\rd\\ne"},
        {"中文 \"x\"", "中文 \"x\""},
        {"\x1b]0;owned\x07", "\\x1b]0;owned\\x07"},                    // window title
        {"\x1b]52;c;cm0gLXJm\x1b\\", "\\x1b]52;c;cm0gLXJm\\x1b\\\\"},  // clipboard
        {"\x1b[2J\x1b[1A\x1b[K", "\\x1b[2J\\x1b[1A\\x1b[K"},           // clear, erase rows
        {std::string("nul\0\x08\x7f", 6), "nul\\x00\\x08\\x7f"},
        {"c1 \xc2\x9b"
         "2J \xc2\x9d"
         "0;t\xc2\x9c \xc2\x85",
         "c1 \\u{9b}2J \\u{9d}0;t\\u{9c} \\u{85}"},
        {"\xc2\xa0 and \xc3\xa9 stay", "\xc2\xa0 and \xc3\xa9 stay"},
        {"bare \x9b"
         "2J \xff",
         "bare \\x9b2J \\xff"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        EXPECT_EQ(escapePlainField(c.in), c.out);
    }
    EXPECT_EQ(plainRow("t\t\x1b", "0", "a\n"), "t\\t\\x1b\t0\ta\\n\n");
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
        {"\x1b]0;t\x07", "\"\\u001b]0;t\\u0007\""},
        {"c1 \xc2\x80\xc2\x9b\xc2\x9f \xc2\xa0", "\"c1 \\u0080\\u009b\\u009f \xc2\xa0\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        EXPECT_EQ(jsonString(c.in), c.out);
    }
    EXPECT_EQ(jsonRow("E", "t", "1", "a"),
              "{\"engine\":\"E\",\"title\":\"t\",\"kind\":1,\"address\":\"a\"}\n");
}

// The kind is a JSON number; a text that is none (no run gives one) must still leave valid
// JSON.
TEST(OutputFormat, JsonKindIsANumber) {
    const struct {
        const char* kind;
        const char* json;
    } cases[] = {
        {"0", "0"},        {"1", "1"},     {"-1", "-1"},   {"2147483647", "2147483647"},
        {"007", "7"},      {"", "null"},   {"1x", "null"}, {"2147483648", "null"},
        {"\"1\"", "null"}, {" 1", "null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(jsonKind(c.kind), c.json);
    }
}

// Each block is written whole and flushed the moment it comes, in the engine's order; blocks
// stand in the order they came. A failed write stops the writing.
TEST(RowWriter, WritesEachBlockAsItComesInTheEnginesOrder) {
    EngineFolder folder;
    folder.add("fake_alpha", "P").add("fake_gamma", "Q");
    const EngineRegistry& registry = folder.load();
    std::ostringstream plain;
    RowWriter rows(plain, registry, false);
    rows.clearRows();
    rows.insertEngineRows(1, {{"q0", "-1", "b0"}, {"q1", "-1", "b1"}});
    EXPECT_EQ(plain.str(), "q0\t-1\tb0\nq1\t-1\tb1\n");
    rows.insertEngineRows(0, {{"p0", "0", "a0"}, {"p1", "0", "a1"}, {"p2", "0", "a2"}});
    rows.clearRows();  // what was written stays
    EXPECT_EQ(plain.str(), "q0\t-1\tb0\nq1\t-1\tb1\np0\t0\ta0\np1\t0\ta1\np2\t0\ta2\n");
    EXPECT_FALSE(rows.failed());

    std::ostringstream json;
    RowWriter jsonRows(json, registry, true);
    jsonRows.insertEngineRows(1, {{"q0", "-1", "b0"}, {"q1", "-1", "b1"}});
    EXPECT_EQ(json.str(),
              "{\"engine\":\"Q\",\"title\":\"q0\",\"kind\":-1,\"address\":\"b0\"}\n"
              "{\"engine\":\"Q\",\"title\":\"q1\",\"kind\":-1,\"address\":\"b1\"}\n");

    std::ostringstream broken;
    broken.setstate(std::ios::badbit);
    RowWriter failing(broken, registry, false);
    failing.insertEngineRows(0, {{"p0", "0", "a0"}});
    EXPECT_TRUE(failing.failed());
    broken.clear();
    failing.insertEngineRows(0, {{"p1", "0", "a1"}});
    EXPECT_EQ(broken.str(), "");
}

TEST(CommandLineSearch, PlainRowsAreEscapedAndConvertedToUtf8) {
    EngineFolder folder;
    folder.add("fake_special", "Special");
    const auto result = search(folder, {"--search", "x"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "a\\tb\\r\\nc\\\\d\"e\\x01 中文\t0\thttp://special.invalid/?q=中\n");
    EXPECT_NE(result.err.find(kCompletion), std::string::npos) << result.err;
}

TEST(CommandLineSearch, JsonLines) {
    EngineFolder folder;
    folder.add("fake_special", "Special").add("fake_isweb_minus", "Minus");
    const auto result = search(folder, {"--search", "x", "--json", "--engine", "Special"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out,
              "{\"engine\":\"Special\",\"title\":\"a\\tb\\r\\nc\\\\d\\\"e\\u0001 中文\","
              "\"kind\":0,\"address\":\"http://special.invalid/?q=中\"}\n");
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
        {"a?b", "a?b"},  // a typed "?" is sent as it is
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyword);
        const auto result = search(folder, {"--search", c.keyword});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, std::string(c.printed) + "\t0\techo\n");
    }
}

// Never searched with "?" in its place: one line names the first character code page 936
// cannot carry, and nothing runs.
TEST(CommandLineSearch, KeywordThatCannotBeSentExitsTwo) {
    EngineFolder folder;
    folder.add("fake_echo", "Echo");
    const struct {
        const char* keyword;
        const char* named;
    } cases[] = {
        {"a😀b", "U+1F600"},
        {"电影한국", "U+D55C"},
        {"ok\xFF", "byte 0xFF"},
        {"下\xE4\xB8", "byte 0xE4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        auto result = search(folder, {"--search", c.keyword});
        EXPECT_EQ(result.exitCode, 2);
        // Only the sandbox's line may come first: it tells what is not in force.
        if (result.err.starts_with("Varnook: sandbox of each engine run: ")) {
            result.err.erase(0, result.err.find('\n') + 1);
        }
        EXPECT_EQ(result.err,
                  std::string("Varnook: the keyword holds a character that cannot be sent: ") +
                      c.named + "\n");
        EXPECT_EQ(result.out, "");
    }
}

TEST(CommandLineSearch, FailedEngineGivesExitOneAndItsEarlierRowsStay) {
    EngineFolder folder;
    folder.add("fake_crash_getdata", "Crashy").add("fake_basic", "Basic");
    const auto result = search(folder, {"--search", "kw"});
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_NE(result.err.find("Crashy 引擎出错\n"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("Basic 引擎出错"), std::string::npos);
    EXPECT_NE(result.out.find("p kw 0\t0\thttp://p.invalid/0\np kw 1\t0\thttp://p.invalid/1\n"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("basic kw 0\t0\thttp://basic.invalid/0\nbasic kw 1"),
              std::string::npos);
    EXPECT_NE(result.err.find("\n1 个引擎失败："), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find(kCompletion), std::string::npos) << result.err;
}

// An engine's name is a file name, which may hold anything but a slash: on standard error it
// is escaped like a result.
TEST(CommandLineSearch, EngineNamesOnStandardErrorCannotDriveTheTerminal) {
    EngineFolder folder;
    folder.add("fake_crash_search", "Crash\x1b]0;owned\x07").add("fake_basic", "Basic");
    const auto result = search(folder, {"--search", "kw"});
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_NE(result.err.find("Crash\\x1b]0;owned\\x07 引擎出错\n"), std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("Crash\\x1b]0;owned\\x07: 失败："), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find('\x1b'), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find('\x07'), std::string::npos) << result.err;

    const auto unknown = search(folder, {"--search", "kw", "--engine", "No\x1b[2J"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_NE(unknown.err.find("no engine named 'No\\x1b[2J'"), std::string::npos) << unknown.err;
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

    // No engine, or none whose plug-in loads: a message naming the folder, and no success.
    EngineFolder empty;
    EngineFolder broken;
    broken.add("fake_no_isweb", "B");
    for (EngineFolder* folder : {&empty, &broken}) {
        result = search(*folder, {"--search", "kw"});
        EXPECT_EQ(result.exitCode, 2) << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find("Varnook: no engine found in " +
                                  (folder->root() / "Engine").string() + "\n"),
                  std::string::npos)
            << result.err;
    }
}

// The command line speaks the locale's language: the specified Chinese texts under a Chinese
// locale and under C/POSIX (which names no language, so LANGUAGE is not read), English under
// any other.
TEST(CommandLineSearch, MessagesInTheLanguageOfTheLocale) {
    EngineFolder folder;
    folder.add("fake_crash_search", "Crash").add("fake_alpha", "Alpha");
    const std::string chineseFailure = "Crash 引擎出错\n";
    const std::string englishFailure = "Engine Crash failed\n";
    // One engine failed: the end says so, not the thanks of a search that went well.
    const std::string chineseCompletion = "\n1 个引擎失败：运行进程被信号 11 (SIGSEGV) 终止";
    const std::string englishCompletion = "\n1 engine failed: runner killed by signal 11 (SIGSEGV)";
    const std::string chineseSummary = "Alpha: 结果 2, ";
    const std::string englishSummary = "Alpha: rows 2, ";
    const struct {
        const char* name;
        std::map<std::string, std::string> locale;
        std::string failure;
        std::string completion;
        std::string summary;
    } cases[] = {
        {"Chinese", {{"LANG", "zh_CN.UTF-8"}}, chineseFailure, chineseCompletion, chineseSummary},
        {"C",
         {{"LC_ALL", "C.UTF-8"}, {"LANGUAGE", "en"}},
         chineseFailure,
         chineseCompletion,
         chineseSummary},
        {"English", {{"LANG", "en_US.UTF-8"}}, englishFailure, englishCompletion, englishSummary},
        {"another language",
         {{"LC_MESSAGES", "de_DE.UTF-8"}},
         englishFailure,
         englishCompletion,
         englishSummary},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ProcessOptions options;
        options.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY"};
        for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"}) {
            if (c.locale.count(variable) == 0) {
                options.unsetEnv.push_back(variable);
            }
        }
        options.setEnv = c.locale;
        options.setEnv["VARNOOK_ENGINE_DIR"] = folder.engines().string();
        const auto result = test::runProcess(test::kVarnook, {"--search", "kw"}, options);
        EXPECT_EQ(result.exitCode, 1) << result.err;
        EXPECT_NE(result.err.find(c.failure), std::string::npos) << result.err;
        EXPECT_NE(result.err.find(c.completion), std::string::npos) << result.err;
        EXPECT_NE(result.err.find(c.summary), std::string::npos) << result.err;
    }
}

TEST(CommandLineSearch, PluginOutputStaysOffStdout) {
    EngineFolder folder;
    folder.add("fake_print", "Printer");
    const auto result = search(folder, {"--search", "kw"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out,
              "print kw 0\t0\thttp://print.invalid/0\nprint kw 1\t0\t"
              "http://print.invalid/1\nprint kw 2\t0\thttp://print.invalid/2\n");
    EXPECT_NE(result.err.find("printed by a plug-in"), std::string::npos);
}

// Starts Varnook --search kw in `folder` with standard output on `out` and standard error on
// `err` (each /dev/null when -1), standard input on /dev/null.
pid_t startSearch(const EngineFolder& folder, int out = -1, int err = -1) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(out >= 0 ? out : null, 1);
        dup2(err >= 0 ? err : null, 2);
        execl(test::kVarnook.c_str(), "Varnook", "--engine-dir", folder.engines().c_str(),
              "--search", "kw", static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// A pipe whose read end the test holds; the write end goes to Varnook.
struct Pipe {
    Pipe() { EXPECT_EQ(pipe2(ends, O_CLOEXEC), 0); }
    ~Pipe() {
        closeRead();
        closeWrite();
    }
    void closeRead() { closeEnd(ends[0]); }
    void closeWrite() { closeEnd(ends[1]); }
    static void closeEnd(int& fd) {
        if (fd >= 0) {
            close(fd);
            fd = -1;
        }
    }
    int ends[2] = {-1, -1};
};

// Reads from `fd` until `text` holds `lines` lines, or until the end of file or a generous
// deadline (a safety net against a hang, not a measure of speed).
void readLines(int fd, std::string& text, std::size_t lines) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) < lines &&
           std::chrono::steady_clock::now() < deadline) {
        pollfd readable{fd, POLLIN, 0};
        if (poll(&readable, 1, 100) != 1) {
            continue;
        }
        char buffer[4096];
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0) {
            return;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

// What `fd` holds now, for a writer that has exited (its children may still hold the pipe,
// so no end of file is awaited).
std::string readWritten(int fd) {
    std::string text;
    pollfd readable{fd, POLLIN, 0};
    char buffer[4096];
    while (poll(&readable, 1, 0) == 1 && (readable.revents & POLLIN) != 0) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

// Each engine's rows come out when that engine completes, in its own order, while the others
// still run: the first engine's block is readable before the second may even go on.
TEST(CommandLineSearch, EachEnginesRowsComeOutWhenItCompletes) {
    EngineFolder folder;
    folder.add("fake_gated", "P").add("fake_gated", "Q");
    Pipe out;
    const pid_t varnook = startSearch(folder, out.ends[1]);
    out.closeWrite();
    ASSERT_TRUE(test::waitUntil(
        [&] { return fs::exists(folder.pidFile("P")) && fs::exists(folder.pidFile("Q")); }));
    folder.open("Q");
    std::string text;
    readLines(out.ends[0], text, 3);
    EXPECT_EQ(text,
              "Q kw 0\t0\thttp://Q.invalid/0\nQ kw 1\t0\thttp://Q.invalid/1\n"
              "Q kw 2\t0\thttp://Q.invalid/2\n");
    EXPECT_FALSE(test::processGone(test::readPidFile(folder.pidFile("P"))));  // still waiting
    folder.open("P");
    const test::ChildEnd end = test::waitOrKill(varnook, std::chrono::seconds(10));
    ASSERT_TRUE(end.ended);
    EXPECT_TRUE(WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0) << end.status;
    EXPECT_EQ(readWritten(out.ends[0]),
              "P kw 0\t0\thttp://P.invalid/0\nP kw 1\t0\thttp://P.invalid/1\n"
              "P kw 2\t0\thttp://P.invalid/2\n");
}

// A stop signal keeps what was written, and standard error still ends with one line an engine:
// the unfinished ones stopped. A reader that leaves after the first row (`| head -1`) ends the
// search at once, told in one line, and the lines an engine end standard error too.
TEST(CommandLineSearch, AnEarlyEndKeepsTheRowsWrittenAndEndsWithTheSummary) {
    const struct {
        const char* name;
        int sig;  // 0: the reader leaves after the first row
        int exitCode;
        std::string out;
        std::string told;
    } cases[] = {
        {"interrupt", SIGINT, 130,
         "P kw 0\t0\thttp://P.invalid/0\nP kw 1\t0\thttp://P.invalid/1\n"
         "P kw 2\t0\thttp://P.invalid/2\n",
         ""},
        {"reader gone", 0, 1, "P kw 0\t0\thttp://P.invalid/0\n",
         "Varnook: standard output was closed; the search was ended\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::LeftoverProcesses leftovers;
        EngineFolder folder;
        folder.add("fake_hang", "Hang").add("fake_gated", "P");
        Pipe out;
        Pipe err;
        const pid_t varnook = startSearch(folder, out.ends[1], err.ends[1]);
        out.closeWrite();
        err.closeWrite();
        ASSERT_TRUE(test::waitUntil([&] { return fs::exists(folder.pidFile("Hang")); }));
        folder.open("P");
        std::string text;
        readLines(out.ends[0], text, c.sig != 0 ? 3 : 1);
        if (c.sig != 0) {
            kill(varnook, c.sig);
        } else {
            text.erase(text.find('\n') + 1);  // all that `head -1` takes
            out.closeRead();
        }
        const test::ChildEnd end = test::waitOrKill(varnook, std::chrono::seconds(10));
        if (c.sig != 0) {
            text += readWritten(out.ends[0]);
        }
        const std::string told = readWritten(err.ends[0]);
        ASSERT_TRUE(end.ended);
        ASSERT_TRUE(WIFEXITED(end.status)) << end.status;
        EXPECT_EQ(WEXITSTATUS(end.status), c.exitCode);
        EXPECT_EQ(text, c.out);
        // The summary, in registry order, is the end of standard error.
        const std::size_t summary = told.find("Hang: 已停止, ");
        ASSERT_NE(summary, std::string::npos) << told;
        EXPECT_NE(told.find("\nP: 结果 3, ", summary), std::string::npos) << told;
        EXPECT_EQ(std::count(told.begin() + static_cast<std::ptrdiff_t>(summary), told.end(), '\n'),
                  2)
            << told;
        EXPECT_EQ(told.substr(0, summary).ends_with(c.told), true) << told;
        EXPECT_EQ(told.find("cannot write to standard output"), std::string::npos) << told;
        EXPECT_TRUE(test::processGone(test::readPidFile(folder.pidFile("Hang"))));
        EXPECT_EQ(leftovers.aliveAfter({folder.service().forkServerPid()}), std::vector<int>{});
    }
}

// The search's plug-ins hang, one of them with a child that it made with CLONE_PARENT in a
// session of its own: a stop signal must still leave no process of the search behind.
TEST(CommandLineSearch, StopSignalsEndEveryProcessOfTheSearchFirst) {
    const struct {
        int sig;
        int exitCode;
    } cases[] = {{SIGTERM, 143}, {SIGINT, 130}, {SIGHUP, 129}, {SIGQUIT, 131}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sig);
        test::LeftoverProcesses leftovers;
        EngineFolder folder;
        folder.add("fake_hang", "Hang").add("fake_clone_parent_hang", "Sibling");
        folder.add("fake_basic", "Basic");
        const pid_t varnook = startSearch(folder);
        ASSERT_TRUE(test::waitUntil([&] {
            return fs::exists(folder.pidFile("Hang")) && fs::exists(folder.childFile("Sibling"));
        }));
        const int runner = test::readPidFile(folder.pidFile("Hang"));
        const int sibling = test::readPidFile(folder.childFile("Sibling"));
        kill(varnook, c.sig);
        const test::ChildEnd end = test::waitOrKill(varnook, std::chrono::seconds(10));
        ASSERT_TRUE(end.ended);
        ASSERT_TRUE(WIFEXITED(end.status)) << end.status;
        EXPECT_EQ(WEXITSTATUS(end.status), c.exitCode);
        // Gone before Varnook exited: nothing was left to be re-parented here.
        EXPECT_TRUE(test::processGone(runner));
        EXPECT_TRUE(test::processGone(sibling));
        EXPECT_EQ(leftovers.aliveAfter({folder.service().forkServerPid()}), std::vector<int>{});
    }
}

// A reader that goes away ends the search like a signal, and so does a write error: a failure
// with a message, never a silent exit 0.
TEST(CommandLineSearch, OutputThatCannotBeWrittenIsAFailure) {
    test::LeftoverProcesses leftovers;
    EngineFolder folder;
    folder.add("fake_hang", "Hang").add("fake_clone_parent_hang", "Sibling");
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    const pid_t varnook = startSearch(folder, ends[1]);
    close(ends[1]);
    const bool started = test::waitUntil([&] { return fs::exists(folder.childFile("Sibling")); });
    const int sibling = started ? test::readPidFile(folder.childFile("Sibling")) : 0;
    close(ends[0]);  // the reader leaves, as `head` does
    const test::ChildEnd end = test::waitOrKill(varnook, std::chrono::seconds(10));
    ASSERT_TRUE(started);
    ASSERT_TRUE(end.ended);
    ASSERT_TRUE(WIFEXITED(end.status)) << end.status;
    EXPECT_EQ(WEXITSTATUS(end.status), 1);
    EXPECT_TRUE(test::processGone(sibling));
    EXPECT_EQ(leftovers.aliveAfter({folder.service().forkServerPid()}), std::vector<int>{});

    // Every mode that prints: a full disk loses what it wrote, so the exit status says so.
    EngineFolder basic;
    basic.add("fake_basic", "Basic");
    test::ProcessOptions options;
    options.setEnv = {{"VARNOOK_ENGINE_DIR", basic.engines().string()}};
    options.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY"};
    for (const char* mode :
         {"--search kw", "--search kw --json", "--list-engines", "--help", "--version"}) {
        SCOPED_TRACE(mode);
        const auto full = test::runProcess(
            "/bin/sh",
            {"-c", std::string("exec \"$0\" ") + mode + " >/dev/full", test::kVarnook.string()},
            options);
        EXPECT_EQ(full.exitCode, 1);
        EXPECT_NE(full.err.find("Varnook: cannot write to standard output\n"), std::string::npos)
            << full.err;
    }
}

// --time-limit ends an engine's run that goes on too long: an engine on the frame with the
// rows of the pages it read, one that takes no notice killed after the grace; each outcome
// says so, no failure line (the user's limit is no engine's failure), the other engines' rows
// stay, and no process of the run is left.
TEST(CommandLineSearch, TimeLimitEndsARunAndSaysSo) {
    test::LeftoverProcesses leftovers;
    // Before the folder: its runs take the server's address.
    test::SlowPagesServer pages(std::chrono::milliseconds(300));
    EngineFolder folder;
    folder.add("fake_clone_parent_hang", "Hang").add("fake_basic", "Basic");
    folder.add("fake_slow_pages", "Slow");
    const auto result = search(folder, {"--search", "kw", "--time-limit", "2"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("basic kw 0"), std::string::npos) << result.out;
    EXPECT_NE(result.err.find("Hang: 已到时限, "), std::string::npos) << result.err;
    const std::string slowPrefix = "Slow: 已到时限，结果 ";
    const std::size_t slow = result.err.find(slowPrefix);
    ASSERT_NE(slow, std::string::npos) << result.err;
    const std::size_t slowRows = std::stoul(result.err.substr(slow + slowPrefix.size()));
    EXPECT_GT(slowRows, 0u);
    EXPECT_EQ(slowRows % test::SlowPagesServer::kRowsPerPage, 0u);
    EXPECT_EQ(static_cast<std::size_t>(std::count(result.out.begin(), result.out.end(), '\n')),
              slowRows + 3);
    EXPECT_NE(result.out.find("kw p0 r0\t0\thttp://slow.invalid/0/0\n"), std::string::npos)
        << result.out;
    EXPECT_NE(result.err.find("Basic: 结果 3, "), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("引擎出错"), std::string::npos) << result.err;
    EXPECT_TRUE(test::processGone(test::readPidFile(folder.childFile("Hang"))));
    EXPECT_EQ(leftovers.aliveAfter({folder.service().forkServerPid()}), std::vector<int>{});
}

// A plug-in whose load-time code crashes is named once on stderr; the others still work.
TEST(CommandLineSearch, PluginLeftOutAtLoadIsNamedOnceAndTheRestWork) {
    EngineFolder folder;
    folder.add("fake_load_crash", "Broken").add("fake_basic", "Basic");
    for (const char* mode : {"--list-engines", "--search"}) {
        SCOPED_TRACE(mode);
        std::vector<std::string> args{mode};
        if (std::string(mode) == "--search") {
            args.push_back("kw");
        }
        const auto result = search(folder, args);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_NE(result.out.find(std::string(mode) == "--search" ? "basic kw 0" : "Basic\n"),
                  std::string::npos)
            << result.out;
        const std::string line = "left out engine Broken (";
        const auto first = result.err.find(line);
        ASSERT_NE(first, std::string::npos) << result.err;
        EXPECT_EQ(result.err.find(line, first + 1), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("crashed while loading (SIGSEGV)"), std::string::npos);
    }
}

}  // namespace
}  // namespace varnook
