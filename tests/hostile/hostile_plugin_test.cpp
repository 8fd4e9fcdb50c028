// Plug-ins that misbehave on purpose: each must cost the host nothing but that engine's rows.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>

#include "protocol/runner_stream_decoder.h"
#include "host/search/search_coordinator.h"
#include "tests/support/leftover_processes.h"
#include "tests/support/memory_slack.h"
#include "tests/support/process_runner.h"
#include "tests/support/search_fixture.h"

namespace varnook {
namespace {
namespace fs = std::filesystem;
using test::EngineFolder;
using test::waitUntil;

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Sends the host's standard error, which runners pass on to plug-ins as their standard output,
// into a file for a scope, so that a flood of binary bytes lands there and not in the log.
class StderrToFile {
public:
    explicit StderrToFile(const fs::path& file)
        : m_saved(dup(2)), m_file(open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)) {
        dup2(m_file, 2);
    }
    ~StderrToFile() {
        dup2(m_saved, 2);
        close(m_saved);
        close(m_file);
    }
    StderrToFile(const StderrToFile&) = delete;
    StderrToFile& operator=(const StderrToFile&) = delete;

private:
    int m_saved;
    int m_file;
};

// The titles of the rows whose title starts with `tag`, top first.
std::vector<std::string> titlesOf(const std::vector<ResultRow>& rows, const std::string& tag) {
    std::vector<std::string> titles;
    for (const ResultRow& row : rows) {
        if (startsWith(row.title, tag)) {
            titles.push_back(row.title);
        }
    }
    return titles;
}

const std::vector<std::string> kOtherRows = {"basic kw 0", "basic kw 1", "basic kw 2"};

struct HostileCase {
    const char* name;
    const char* fake;
    const char* tag;                   // how its rows' titles start
    bool fails;                        // a failure report names the engine
    std::vector<std::string> ownRows;  // rows of the hostile engine that reach the list
    const char* reason;                // part of the report's reason
};

TEST(HostilePlugin, HostKeepsTheOtherEnginesRowsReportsTheEngineAndLeavesNoProcess) {
    const HostileCase cases[] = {
        {"exit() inside Search", "fake_stdexit_search", "x ", true, {}, "stream"},
        {"exit() inside GetData keeps the rows read before",
         "fake_stdexit_getdata",
         "x ",
         true,
         {"x kw 0", "x kw 1"},
         "stream"},
        {"abort() inside Search", "fake_abort_search", "x ", true, {}, "SIGABRT"},
        {"abort() inside GetData keeps the rows read before",
         "fake_abort_getdata",
         "x ",
         true,
         {"x kw 0", "x kw 1"},
         "SIGABRT"},
        {"text without a terminator",
         "fake_unterminated",
         "x ",
         true,
         {"x kw 0", "x kw 1"},
         "SIGSEGV"},
        {"a daemon forked in a session of its own ends with the run",
         "fake_fork_daemon",
         "daemon ",
         false,
         {"daemon kw 0", "daemon kw 1", "daemon kw 2"},
         ""},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::LeftoverProcesses leftovers;
        EngineFolder folder;
        folder.add(c.fake, "Hostile").add("fake_basic", "Other");
        test::RecordingSink sink;
        test::RecordingObserver observer;
        {
            SearchCoordinator coordinator(folder.load(), sink, observer, folder.service(),
                                          folder.loop());
            ASSERT_EQ(coordinator.find("kw"), FindResult::Started);
            ASSERT_TRUE(folder.runUntil([&] { return coordinator.allFinished(); },
                                        std::chrono::seconds(10)));
            EXPECT_TRUE(coordinator.runnerPids().empty());
        }
        const auto rows = sink.rows();
        EXPECT_EQ(titlesOf(rows, "basic "), kOtherRows);
        EXPECT_EQ(titlesOf(rows, c.tag), c.ownRows);
        EXPECT_EQ(rows.size(), kOtherRows.size() + c.ownRows.size());
        const auto reports = observer.reports();
        if (c.fails) {
            ASSERT_EQ(reports.size(), 1u);
            EXPECT_EQ(reports[0].engineName, "Hostile");
            EXPECT_TRUE(startsWith(reports[0].text, "Hostile 引擎出错")) << reports[0].text;
            EXPECT_NE(reports[0].reason.find(c.reason), std::string::npos) << reports[0].reason;
        } else {
            EXPECT_TRUE(reports.empty());
        }
        EXPECT_EQ(leftovers.aliveAfter({folder.service().forkServerPid()}), std::vector<int>{});
    }
}

TEST(HostilePlugin, UnderscoreExitInsideGetDataFailsTheEngineOnly) {
    // _exit leaves no chance to send the rows queued so far; what does arrive is a prefix.
    test::LeftoverProcesses leftovers;
    EngineFolder folder;
    folder.add("fake_underscore_exit_getdata", "Hostile").add("fake_basic", "Other");
    test::RecordingSink sink;
    test::RecordingObserver observer;
    ASSERT_TRUE(test::searchToTheEnd(folder, folder.load(), sink, observer));
    EXPECT_EQ(titlesOf(sink.rows(), "basic "), kOtherRows);
    const auto own = titlesOf(sink.rows(), "x ");
    EXPECT_TRUE(own.empty() || own == (std::vector<std::string>{"x kw 0", "x kw 1"}));
    ASSERT_EQ(observer.reports().size(), 1u);
    EXPECT_EQ(observer.reports()[0].engineName, "Hostile");
    EXPECT_EQ(leftovers.aliveAfter({folder.service().forkServerPid()}), std::vector<int>{});
}

TEST(HostilePlugin, PrintingBinaryFloodsGoToStandardErrorNotIntoTheRows) {
    test::TempDir out;
    const fs::path printed = out.path() / "stderr.bin";
    test::RecordingSink sink;
    test::RecordingObserver observer;
    {
        // Before the fork server starts: runs print where it does.
        StderrToFile redirect(printed);
        EngineFolder folder;
        folder.add("fake_flood", "Flood").add("fake_basic", "Other");
        ASSERT_TRUE(test::searchToTheEnd(folder, folder.load(), sink, observer));
    }
    EXPECT_TRUE(observer.reports().empty());
    EXPECT_EQ(titlesOf(sink.rows(), "flood "),
              (std::vector<std::string>{"flood kw 0", "flood kw 1", "flood kw 2"}));
    EXPECT_EQ(titlesOf(sink.rows(), "basic "), kOtherRows);
    // 4 MiB from Search and 64 KiB from each of the six GetData calls.
    EXPECT_EQ(fs::file_size(printed), (4u << 20) + 6 * (64u << 10));
}

TEST(HostilePlugin, HugeTextsAreCutAtTheFieldCap) {
    EngineFolder folder;
    folder.add("fake_huge_text", "Huge").add("fake_basic", "Other");
    test::RecordingSink sink;
    test::RecordingObserver observer;
    ASSERT_TRUE(
        test::searchToTheEnd(folder, folder.load(), sink, observer, std::chrono::seconds(20)));
    EXPECT_TRUE(observer.reports().empty());
    EXPECT_EQ(titlesOf(sink.rows(), "basic "), kOtherRows);
    const auto rows = sink.rows();
    ASSERT_EQ(rows.size(), 5u);
    for (const ResultRow& row : rows) {
        if (startsWith(row.title, "huge ")) {
            EXPECT_EQ(row.title.size(), RunnerStreamDecoder::kMaxFieldBytes);
            EXPECT_EQ(row.title.find_first_not_of('h', 10), std::string::npos);
        }
    }
    EXPECT_TRUE(startsWith(rows[0].title, "huge kw 0h"));
    EXPECT_TRUE(startsWith(rows[1].title, "huge kw 1h"));
    // Not silently: the engine's outcome says so, once, and the rows count as found.
    ASSERT_EQ(observer.outcomes().size(), 2u);
    for (const EngineOutcome& outcome : observer.outcomes()) {
        SCOPED_TRACE(outcome.engineName);
        EXPECT_FALSE(outcome.failed);
        EXPECT_EQ(outcome.notes, outcome.engineName == "Huge"
                                     ? std::vector<std::string>{"a field over 16 MiB was cut"}
                                     : std::vector<std::string>{});
    }
}

TEST(HostilePlugin, GetDataThatNeverReturnsIsEndedByFindAndByEndAll) {
    test::LeftoverProcesses leftovers;
    EngineFolder folder;
    folder.add("fake_hang_getdata", "Hang").add("fake_basic", "Other");
    test::RecordingSink sink;
    test::RecordingObserver observer;
    SearchCoordinator coordinator(folder.load(), sink, observer, folder.service(), folder.loop());
    for (const bool byFind : {true, false}) {
        SCOPED_TRACE(byFind ? "a new Find" : "endAll");
        fs::remove(folder.pidFile("Hang"));
        ASSERT_EQ(coordinator.find("kw"), FindResult::Started);
        ASSERT_TRUE(folder.runUntil([&] { return fs::exists(folder.pidFile("Hang")); }));
        const int runner = test::readPidFile(folder.pidFile("Hang"));
        ASSERT_TRUE(folder.runUntil([&] { return coordinator.unfinishedCount() == 1; }));
        EXPECT_EQ(titlesOf(sink.rows(), "basic "), kOtherRows);
        if (byFind) {
            ASSERT_EQ(coordinator.find("again"), FindResult::Started);
        } else {
            coordinator.endAll();
        }
        EXPECT_TRUE(
            folder.runUntil([&] { return test::processGone(runner); }, std::chrono::seconds(5)));
        if (!byFind) {
            EXPECT_EQ(coordinator.unfinishedCount(), 0);
            EXPECT_TRUE(coordinator.tick().complete);
        } else {
            // The new search's hanging engine is ended by the next round.
            ASSERT_TRUE(folder.runUntil([&] { return coordinator.unfinishedCount() == 1; }));
            EXPECT_EQ(
                titlesOf(sink.rows(), "basic again"),
                (std::vector<std::string>{"basic again 0", "basic again 1", "basic again 2"}));
            coordinator.endAll();
        }
        EXPECT_TRUE(titlesOf(sink.rows(), "x ").empty());
        EXPECT_TRUE(observer.reports().empty());  // ended, not failed
    }
    EXPECT_TRUE(folder.runUntil([&] { return coordinator.runnerPids().empty(); }));
    EXPECT_EQ(leftovers.aliveAfter({folder.service().forkServerPid()}), std::vector<int>{});
}

TEST(HostilePlugin, DaemonOfAHangingPluginDiesWhenTheSearchIsEnded) {
    // The runner is killed, not left to end on its own: the daemon, in a session of its own,
    // is out of reach of the group signal and must be found below the runner.
    test::LeftoverProcesses leftovers;
    EngineFolder folder;
    folder.add("fake_fork_daemon_hang", "Daemon").add("fake_basic", "Other");
    test::RecordingSink sink;
    test::RecordingObserver observer;
    SearchCoordinator coordinator(folder.load(), sink, observer, folder.service(), folder.loop());
    ASSERT_EQ(coordinator.find("kw"), FindResult::Started);
    ASSERT_TRUE(folder.runUntil([&] { return fs::exists(folder.pidFile("Daemon")); }));
    const int daemon = test::readPidFile(folder.childFile("Daemon"));
    ASSERT_GT(daemon, 0);
    ASSERT_TRUE(folder.runUntil([&] { return coordinator.unfinishedCount() == 1; }));
    coordinator.endAll();
    EXPECT_TRUE(
        folder.runUntil([&] { return test::processGone(daemon); }, std::chrono::seconds(5)));
    EXPECT_TRUE(folder.runUntil([&] { return coordinator.runnerPids().empty(); }));
    EXPECT_EQ(titlesOf(sink.rows(), "basic "), kOtherRows);
    EXPECT_TRUE(observer.reports().empty());
    EXPECT_EQ(leftovers.aliveAfter({folder.service().forkServerPid()}), std::vector<int>{});
}

TEST(HostilePlugin, RunnerThatLeftItsProcessGroupIsStillEnded) {
    // The plug-in moves its process into a group of its own and hangs: the group signal
    // misses it, and it must still die, or the run would never end.
    test::LeftoverProcesses leftovers;
    EngineFolder folder;
    folder.add("fake_leave_group_hang", "Leaver").add("fake_basic", "Other");
    test::RecordingSink sink;
    test::RecordingObserver observer;
    int runner = 0;
    {
        SearchCoordinator coordinator(folder.load(), sink, observer, folder.service(),
                                      folder.loop());
        ASSERT_EQ(coordinator.find("kw"), FindResult::Started);
        ASSERT_TRUE(folder.runUntil([&] { return fs::exists(folder.pidFile("Leaver")); }));
        runner = test::readPidFile(folder.pidFile("Leaver"));
        ASSERT_TRUE(folder.runUntil([&] { return getpgid(runner) == runner; }));
        ASSERT_TRUE(folder.runUntil([&] { return coordinator.unfinishedCount() == 1; }));
        coordinator.endAll();
        EXPECT_TRUE(
            folder.runUntil([&] { return test::processGone(runner); }, std::chrono::seconds(5)));
        EXPECT_TRUE(folder.runUntil([&] { return coordinator.runnerPids().empty(); },
                                    std::chrono::seconds(5)));
    }
    EXPECT_EQ(titlesOf(sink.rows(), "basic "), kOtherRows);
    EXPECT_TRUE(observer.reports().empty());
    EXPECT_EQ(leftovers.aliveAfter({folder.service().forkServerPid()}), std::vector<int>{});
}

TEST(HostilePlugin, CommandLineSearchSurvivesThemAllAndExitsOne) {
    test::LeftoverProcesses leftovers;
    EngineFolder folder;
    folder.add("fake_stdexit_getdata", "Exiter")
        .add("fake_abort_search", "Aborter")
        .add("fake_unterminated", "Unterminated")
        .add("fake_underscore_exit_getdata", "UnderscoreExit")
        .add("fake_fork_daemon", "Daemon")
        .add("fake_flood", "Flood")
        .add("fake_basic", "Basic");
    test::ProcessOptions options;
    options.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY"};
    options.setEnv = {{"VARNOOK_FAKE_GATE_DIR", folder.gates().string()},
                      {"VARNOOK_ENGINE_DIR", folder.engines().string()}};
    options.timeout = std::chrono::seconds(20);
    const auto result = test::runProcess(test::kVarnook, {"--search", "kw"}, options);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 1);
    for (const char* failed : {"Exiter", "Aborter", "Unterminated", "UnderscoreExit"}) {
        EXPECT_NE(result.err.find(std::string(failed) + " 引擎出错\n"), std::string::npos)
            << failed;
    }
    for (const char* fine : {"Daemon", "Flood", "Basic"}) {
        EXPECT_EQ(result.err.find(std::string(fine) + " 引擎出错"), std::string::npos) << fine;
    }
    for (const char* row : {"basic kw 2\t0\thttp://basic.invalid/2\n", "flood kw 0\t0\t",
                            "daemon kw 1\t0\t", "x kw 1\t0\thttp://x.invalid/1\n"}) {
        EXPECT_NE(result.out.find(row), std::string::npos) << row;
    }
    // The end says how many failed, not that all went well.
    EXPECT_NE(result.err.find("4 个引擎失败："), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("已经全部完成"), std::string::npos) << result.err;
    EXPECT_EQ(leftovers.aliveAfter({folder.service().forkServerPid()}), std::vector<int>{});
}

// Counts what reaches the list instead of keeping it in order: millions of rows inserted one
// at a time at the top would measure the sink, not the host.
class CountingSink : public RowSink {
public:
    void clearRows() override {}
    void insertEngineRows(int, std::vector<ResultRow> rows) override {
        m_blocks.push_back(std::move(rows));
    }
    std::size_t rowsOfBlockStartingWith(const std::string& tag) const {
        for (const auto& block : m_blocks) {
            if (!block.empty() && startsWith(block[0].title, tag)) {
                return block.size();
            }
        }
        return 0;
    }

private:
    std::vector<std::vector<ResultRow>> m_blocks;
};

long residentKib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::atol(line.c_str() + 6);
        }
    }
    return 0;
}

TEST(HostilePlugin, RowsWithoutEndStopAtTheRunsBudget) {
    // GetSize answers 2^31 - 1 and GetData has an answer for every index: the runner streams
    // rows until the host's budget for one run is spent; the engine fails, the other engine's rows
    // arrive, the host stays bounded.
    test::LeftoverProcesses leftovers;
    EngineFolder folder;
    folder.add("fake_endless_rows", "Endless").add("fake_basic", "Other");
    CountingSink sink;
    test::RecordingObserver observer;
    const long before = residentKib();
    long peak = before;
    const auto started = std::chrono::steady_clock::now();
    {
        SearchCoordinator coordinator(folder.load(), sink, observer, folder.service(),
                                      folder.loop());
        ASSERT_EQ(coordinator.find("kw"), FindResult::Started);
        ASSERT_TRUE(folder.runUntil(
            [&] {
                peak = std::max(peak, residentKib());
                return coordinator.allFinished();
            },
            std::chrono::seconds(60)));
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const std::size_t rows = sink.rowsOfBlockStartingWith("endless ");
    std::printf("rows without end: %.1f s, %zu rows kept, host RSS %ld -> %ld MiB\n", seconds, rows,
                before / 1024, peak / 1024);
    EXPECT_EQ(sink.rowsOfBlockStartingWith("basic "), 3u);
    // Three real rows ("endless kw <i>", "http://endless.invalid/<i>"), then rows of an empty
    // title and a 1000-byte address, as many as the budget holds.
    constexpr std::uint64_t kRow = RunnerStreamDecoder::kRowOverheadBytes;
    constexpr std::uint64_t kRealRows = 3 * (12 + 24 + kRow);
    EXPECT_EQ(rows, 3 + (RunnerStreamDecoder::kMaxResultBytes - kRealRows) / (1000 + kRow));
    ASSERT_EQ(observer.reports().size(), 1u);
    EXPECT_EQ(observer.reports()[0].engineName, "Endless");
    EXPECT_NE(observer.reports()[0].reason.find("256 MiB"), std::string::npos)
        << observer.reports()[0].reason;
    // The rows the budget holds and little more: far from 2^31 rows.
    constexpr long kBudgetKib = static_cast<long>(RunnerStreamDecoder::kMaxResultBytes >> 10);
    EXPECT_LT(peak - before, kBudgetKib * 3 / 2 * test::kMemoryFactor);
    EXPECT_EQ(leftovers.aliveAfter({folder.service().forkServerPid()}), std::vector<int>{});
}

}  // namespace
}  // namespace varnook
