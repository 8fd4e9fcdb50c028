/*
 * Runs SearchCoordinator end to end against fake plug-in engines kept in an EngineFolder. Each
 * test adds fakes, then loads a registry, or accepts one without probes, and builds a coordinator.
 * The coordinator sends rows to a RecordingSink and sends outcomes, failure reports and left-out
 * engines to a RecordingObserver. The test then calls find and pumps the folder's loop through
 * runUntil until a condition, often allFinished, holds. A gated fake finishes only once
 * folder.open names it, which lets a test choose the order in which engines end. The tests cover
 * progress ticks, block order, failures kept to their own engine, stop and endAll, per-engine
 * keyword encoding, fork-server replacement, resource limits, row caps and prepared runs.
 */
#include "host/search/search_coordinator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>

#include "protocol/runner_stream_decoder.h"
#include "host/search/search_messages.h"
#include "tests/support/leftover_processes.h"
#include "tests/support/search_fixture.h"

namespace varnook {
namespace {
namespace fs = std::filesystem;
using test::EngineFolder;

// A prefix longer than the text makes compare see unequal lengths and return nonzero, so the
// result is false. An empty prefix is always true.
bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Shares one folder, sink and observer across a test, so every search a coordinator makes in that
// test is recorded in the same sink and observer.
class Coordinator : public ::testing::Test {
protected:
    // The coordinator holds the fixture's sink, observer, runner service and loop. It is a local
    // unique_ptr, so it is destroyed before those fixture members.
    std::unique_ptr<SearchCoordinator> make(const EngineRegistry& registry) {
        return std::make_unique<SearchCoordinator>(registry, sink, observer, folder.service(),
                                                   folder.loop());
    }
    // Returns runUntil's result. Putting ASSERT_TRUE around it ends the test when the loop stops
    // before every run has finished.
    bool finishAll(SearchCoordinator& coordinator) {
        return folder.runUntil([&] { return coordinator.allFinished(); });
    }
    bool runUntil(const std::function<bool()>& done) { return folder.runUntil(done); }

    // Holds the engines directory, the runner service with its fork server, and the event loop
    // that every run's progress depends on.
    EngineFolder folder;
    test::RecordingSink sink;
    test::RecordingObserver observer;
};

// Three gated engines let the test end them one at a time and see the remaining count in each
// tick's status follow unfinishedCount.
TEST_F(Coordinator, ThreeEnginesTickThreeTwoOneThenComplete) {
    folder.add("fake_gated", "A").add("fake_gated", "B").add("fake_gated", "C");
    const auto coordinator = make(folder.load());

    ASSERT_EQ(coordinator->find("kw"), FindResult::Started);
    EXPECT_EQ(coordinator->listedCount(), 3);
    ProgressTick tick = coordinator->tick();
    EXPECT_EQ(tick.status, "还剩3个引擎没有完成");
    EXPECT_FALSE(tick.complete);

    // Opening A's gate lets that run finish; runUntil pumps the loop until the coordinator has
    // counted it.
    folder.open("A");
    ASSERT_TRUE(runUntil([&] { return coordinator->unfinishedCount() == 2; }));
    EXPECT_EQ(coordinator->tick().status, "还剩2个引擎没有完成");
    folder.open("B");
    ASSERT_TRUE(runUntil([&] { return coordinator->unfinishedCount() == 1; }));
    EXPECT_EQ(coordinator->tick().status, "还剩1个引擎没有完成");
    folder.open("C");
    ASSERT_TRUE(finishAll(*coordinator));

    tick = coordinator->tick();
    EXPECT_TRUE(tick.complete);
    EXPECT_TRUE(startsWith(tick.status, "已经全部完成,谢谢您的使用 ")) << tick.status;
    // Finished engines leave the list, so listedCount drops from 3 to 0. Each gated fake sends
    // three rows, giving 9 in all.
    EXPECT_EQ(coordinator->listedCount(), 0);
    EXPECT_EQ(sink.rows().size(), 9u);
    EXPECT_TRUE(observer.reports().empty());
}

// P finishes first, yet Q's rows come first: each finished engine's rows go in as one block at the
// top, and each block keeps its own order.
TEST_F(Coordinator, EachEngineIsOneBlockAtTheTopInItsOwnOrder) {
    folder.add("fake_gated", "P").add("fake_gated", "Q");
    const auto coordinator = make(folder.load());
    ASSERT_EQ(coordinator->find("kw"), FindResult::Started);
    folder.open("P");
    // Waits until engine 0 (P) is recorded as finished before opening Q, so the order in which the
    // blocks arrive is fixed.
    ASSERT_TRUE(runUntil([&] { return observer.finished() == std::vector<int>{0}; }));
    folder.open("Q");
    ASSERT_TRUE(finishAll(*coordinator));

    EXPECT_EQ(sink.titles(), (std::vector<std::string>{"Q kw 0", "Q kw 1", "Q kw 2", "P kw 0",
                                                       "P kw 1", "P kw 2"}));
    EXPECT_EQ(sink.rows()[0].address, "http://Q.invalid/0");
}

// Each fake sends three rows with its own title prefix. A row's kind must be that engine's IsWeb
// value written in decimal, including -1.
TEST_F(Coordinator, KindTextIsIsWebInDecimal) {
    folder.add("fake_basic", "Zero").add("fake_isweb_one", "One").add("fake_isweb_minus", "Minus");
    const auto coordinator = make(folder.load());
    ASSERT_EQ(coordinator->find("kw"), FindResult::Started);
    ASSERT_TRUE(finishAll(*coordinator));

    const struct {
        const char* tag;
        const char* kind;
    } cases[] = {{"basic", "0"}, {"web", "1"}, {"minus", "-1"}};
    const auto rows = sink.rows();
    ASSERT_EQ(rows.size(), 9u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        // Counts the rows whose title prefix and kind both match, so a row with the right title
        // but the wrong kind is not counted.
        const auto count = std::count_if(rows.begin(), rows.end(), [&](const ResultRow& row) {
            return startsWith(row.title, c.tag) && row.kind == c.kind;
        });
        EXPECT_EQ(count, 3);
    }
}

// An empty or negative size and a failing Search all count as normal finishes: all three are
// recorded as finished, with no rows and no report.
TEST_F(Coordinator, NoResultsIsANormalFinish) {
    // GetSize 0, GetSize negative, Search returning 0.
    folder.add("fake_empty_size", "Zero")
        .add("fake_negative_size", "Negative")
        .add("fake_search_fails", "Fails");
    const auto coordinator = make(folder.load());
    ASSERT_EQ(coordinator->find("kw"), FindResult::Started);
    ASSERT_TRUE(finishAll(*coordinator));
    EXPECT_TRUE(sink.rows().empty());
    EXPECT_TRUE(observer.reports().empty());
    EXPECT_EQ(observer.finished().size(), 3u);
    EXPECT_TRUE(coordinator->tick().complete);
}

// The fake sends two rows and then crashes in GetData. The rows it already sent stay, the other
// engine still sends its three, and exactly one report names the crashed engine.
TEST_F(Coordinator, CrashInGetDataKeepsEarlierRowsReportsAndBlocksNoOne) {
    folder.add("fake_crash_getdata", "Crashy").add("fake_basic", "Other");
    const auto coordinator = make(folder.load());
    ASSERT_EQ(coordinator->find("kw"), FindResult::Started);
    ASSERT_TRUE(finishAll(*coordinator));

    std::vector<std::string> crashy;
    for (const std::string& title : sink.titles()) {
        if (startsWith(title, "p ")) {
            crashy.push_back(title);
        }
    }
    EXPECT_EQ(crashy, (std::vector<std::string>{"p kw 0", "p kw 1"}));
    EXPECT_EQ(sink.rows().size(), 5u);  // and the other engine's three

    const auto reports = observer.reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].engineName, "Crashy");
    EXPECT_EQ(reports[0].caption, "提示");
    EXPECT_TRUE(startsWith(reports[0].text, "Crashy 引擎出错\r\n发生错误,请加入QQ群咨询:"))
        << reports[0].text;
    EXPECT_GT(reports[0].text.size(),
              std::string("Crashy 引擎出错\r\n发生错误,请加入QQ群咨询:").size());
    // The reason comes from how the runner ended, so a crash shows up as the signal number.
    EXPECT_NE(reports[0].reason.find("signal 11"), std::string::npos) << reports[0].reason;
}

TEST_F(Coordinator, EveryWayARunnerCanFailIsAnEngineFailure) {
    struct Case {
        const char* name;
        const char* fake;
        bool removeLibrary;
        bool badRunner;
    };
    // Four ways a run can end badly without sending an end record. Every one must give one report
    // with a reason and no rows.
    const Case cases[] = {
        {"crash in Search", "fake_crash_search", false, false},
        {"exit inside Search, no end record", "fake_exit_search", false, false},
        {"library gone, runner exits non-zero", "fake_basic", true, false},
        {"runner missing", "fake_basic", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own folder, sink and observer, so one case's engine and reports cannot
        // count in another.
        EngineFolder own;
        own.add(c.fake, "E");
        test::RecordingSink rows;
        test::RecordingObserver reports;
        EngineRegistry& registry = own.load();
        if (c.removeLibrary) {
            // The library is removed after the registry has loaded it, so the engine is still
            // chosen but its runner cannot load it.
            fs::remove(own.engines() / "E.so");
        }
        // A runner path where no file exists. The coordinator is built on this service only in the
        // badRunner case.
        RunnerService badRunner(own.root() / "no-such-runner");
        SearchCoordinator coordinator(registry, rows, reports,
                                      c.badRunner ? badRunner : own.service(), own.loop());
        ASSERT_EQ(coordinator.find("kw"), FindResult::Started);
        ASSERT_TRUE(own.runUntil([&] { return coordinator.allFinished(); }));
        EXPECT_TRUE(rows.rows().empty());
        ASSERT_EQ(reports.reports().size(), 1u);
        EXPECT_EQ(reports.reports()[0].engineName, "E");
        EXPECT_FALSE(reports.reports()[0].reason.empty());
    }
}

// The second find comes before the first has finished, so no row of "first" may reach the sink.
// The 4 rows are Echo's one plus Basic's three, and each find clears the sink once.
TEST_F(Coordinator, FindTwiceQuicklyKeepsOnlyTheSecondSearchsRows) {
    folder.add("fake_echo", "Echo").add("fake_basic", "Basic");
    const auto coordinator = make(folder.load());
    ASSERT_EQ(coordinator->find("first"), FindResult::Started);
    ASSERT_EQ(coordinator->find("second"), FindResult::Started);
    ASSERT_TRUE(finishAll(*coordinator));
    for (const std::string& title : sink.titles()) {
        EXPECT_EQ(title.find("first"), std::string::npos) << title;
    }
    EXPECT_EQ(sink.rows().size(), 4u);
    EXPECT_EQ(sink.clears(), 2);
}

// The hanging run is ended by the next find and again by the coordinator's destructor, and neither
// ending counts as a failure.
TEST_F(Coordinator, HangingEngineIsEndedByTheNextFindAndByTheDestructor) {
    folder.add("fake_hang", "Hang").add("fake_echo", "Echo");
    auto coordinator = make(folder.load());
    ASSERT_EQ(coordinator->find("one"), FindResult::Started);
    ASSERT_TRUE(runUntil([&] { return fs::exists(folder.pidFile("Hang")); }));
    const int firstRunner = test::readPidFile(folder.pidFile("Hang"));
    ASSERT_GT(firstRunner, 0);
    ASSERT_TRUE(runUntil([&] { return coordinator->unfinishedCount() == 1; }));
    fs::remove(folder.pidFile("Hang"));

    ASSERT_EQ(coordinator->find("two"), FindResult::Started);
    // The new find ends the earlier hanging runner; the test waits because the process goes away
    // asynchronously.
    EXPECT_TRUE(runUntil([&] { return test::processGone(firstRunner); }));
    ASSERT_TRUE(runUntil([&] { return fs::exists(folder.pidFile("Hang")); }));
    const int secondRunner = test::readPidFile(folder.pidFile("Hang"));
    ASSERT_TRUE(runUntil([&] { return coordinator->unfinishedCount() == 1; }));
    EXPECT_EQ(coordinator->tick().status, "还剩1个引擎没有完成");
    // Only Echo's row for "two" is present, because the first search's rows were cleared and the
    // hanging run sends nothing.
    EXPECT_EQ(sink.titles(), std::vector<std::string>{"two"});
    EXPECT_TRUE(observer.reports().empty());  // an ended engine is not a failed one

    // Destroying the coordinator must end the run that is still hanging; this is checked right
    // after, without pumping the loop.
    coordinator.reset();
    EXPECT_TRUE(test::processGone(secondRunner));
}

// endAll counts ended runs as finished at once (unfinishedCount is 0 before the loop runs), while
// the process ending and runnerPids emptying only follow as the loop is pumped.
TEST_F(Coordinator, EndAllCountsEndedRunsAsFinished) {
    folder.add("fake_hang", "Hang");
    const auto coordinator = make(folder.load());
    ASSERT_EQ(coordinator->find("kw"), FindResult::Started);
    ASSERT_TRUE(runUntil([&] { return !coordinator->runnerPids().empty(); }));
    const int runner = coordinator->runnerPids().front();
    coordinator->endAll();
    EXPECT_EQ(coordinator->unfinishedCount(), 0);
    EXPECT_TRUE(runUntil([&] { return test::processGone(runner); }));
    EXPECT_TRUE(runUntil([&] { return coordinator->runnerPids().empty(); }));
    EXPECT_TRUE(coordinator->tick().complete);
}

// Stop ends what still runs (these take no notice of the request to finish: killed after the
// grace), as stopped and not failed; the rows in the list stay, the report says how each
// engine stands, and no process of the search is left.
TEST_F(Coordinator, StopEndsTheRunsThatAreLeftAsStoppedAndKeepsTheRows) {
    // The four engines cover a run that finished, a gated run, a run that ignores the request to
    // finish, and a run that crashes.
    test::LeftoverProcesses leftovers;
    folder.add("fake_basic", "Done").add("fake_gated", "Waiting").add("fake_hang", "Hang");
    folder.add("fake_crash_search", "Crash");
    const auto coordinator = make(folder.load());
    ASSERT_EQ(coordinator->find("kw"), FindResult::Started);
    ASSERT_TRUE(runUntil([&] { return observer.finished().size() == 2; }));  // Crash and Done
    ASSERT_TRUE(runUntil([&] { return fs::exists(folder.pidFile("Hang")); }));

    EXPECT_EQ(coordinator->stop(), 2);
    ASSERT_TRUE(finishAll(*coordinator));
    // Nothing is running any more, so a second stop ends no run and returns 0.
    EXPECT_EQ(coordinator->stop(), 0);
    EXPECT_EQ(sink.titles(), (std::vector<std::string>{"basic kw 0", "basic kw 1", "basic kw 2"}));
    ASSERT_EQ(observer.reports().size(), 1u);  // the crash, not the stop
    EXPECT_EQ(observer.reports()[0].engineName, "Crash");

    std::map<std::string, std::string> told;
    for (const EngineOutcome& outcome : observer.outcomes()) {
        told[outcome.engineName] = describeOutcome(outcome);
    }
    EXPECT_EQ(told["Done"], "结果 3");
    EXPECT_EQ(told["Waiting"], "已停止");
    EXPECT_EQ(told["Hang"], "已停止");
    EXPECT_TRUE(startsWith(told["Crash"], "失败：运行进程被信号 11")) << told["Crash"];

    const std::vector<EngineReportRow> report = coordinator->report().rows();
    ASSERT_EQ(report.size(), 4u);
    const std::map<std::string, EngineState> states = {{"Crash", EngineState::Failed},
                                                       {"Done", EngineState::Done},
                                                       {"Hang", EngineState::Stopped},
                                                       {"Waiting", EngineState::Stopped}};
    for (const EngineReportRow& row : report) {
        EXPECT_EQ(row.state, states.at(row.engineName)) << row.engineName;
    }
    // Stopped runs count as finished: Done, Waiting and Hang give 3. Crash is the only failure,
    // and only Done's 3 rows are counted.
    const SearchTally tally = coordinator->report().tally();
    EXPECT_EQ(tally.rows, 3u);
    EXPECT_EQ(tally.finished, 3);
    EXPECT_EQ(tally.running, 0);
    EXPECT_EQ(tally.failed, 1);
    EXPECT_TRUE(coordinator->tick().complete);
    EXPECT_EQ(leftovers.aliveAfter({folder.service().forkServerPid()}), std::vector<int>{});
}

// The report lists the chosen engines as running from the find on, and counts them as they
// end; the next find starts it again.
TEST_F(Coordinator, ReportFollowsTheSearch) {
    // Checks the engine report during a search: chosen engines are running from find on, finished
    // ones show their detail, and each new find rebuilds the report.
    folder.add("fake_gated", "A").add("fake_gated", "B");
    const auto coordinator = make(folder.load());
    ASSERT_EQ(coordinator->find("kw"), FindResult::Started);
    SearchTally tally = coordinator->report().tally();
    EXPECT_EQ(tally.running, 2);
    EXPECT_EQ(tally.finished + tally.failed, 0);
    folder.open("A");
    // Once A's gate opens, the tally shows its 3 rows while B is still running.
    ASSERT_TRUE(runUntil([&] { return coordinator->report().tally().finished == 1; }));
    tally = coordinator->report().tally();
    EXPECT_EQ(tally.rows, 3u);
    EXPECT_EQ(tally.running, 1);
    const std::vector<EngineReportRow> rows = coordinator->report().rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].engineName, "A");
    EXPECT_EQ(rows[0].detail, "结果 3");
    EXPECT_EQ(rows[1].state, EngineState::Running);

    // A find limited to engine index 1 rebuilds the report with B alone.
    ASSERT_EQ(coordinator->find("kw", 1), FindResult::Started);
    ASSERT_EQ(coordinator->report().rows().size(), 1u);
    EXPECT_EQ(coordinator->report().rows()[0].engineName, "B");
    // An empty keyword starts nothing and leaves the report with no rows, even with an engine
    // index given.
    EXPECT_EQ(coordinator->find("", 1), FindResult::EmptyKeyword);
    EXPECT_TRUE(coordinator->report().rows().empty());
}

// The plug-in contract's edge, both ways: the host's UTF-8 keyword reaches the plug-in in code
// page 936, byte for byte, and what GetData gives comes back in UTF-8.
TEST_F(Coordinator, KeywordReachesThePluginInCodePage936AndComesBackInUtf8) {
    // The echo fake returns the keyword as the title and, as the address, the bytes it received
    // written in hex. The title shows the return trip into UTF-8; the address shows what was sent.
    folder.add("fake_echo_bytes", "Echo");
    const auto coordinator = make(folder.load());
    const struct {
        std::string keyword;
        const char* bytes;
    } cases[] = {
        {"   ", "bytes:202020"},
        {"测试 a\tb",
         "bytes:b2e2cad4206109"
         "62"},
        {"café", "bytes:636166a8a6"},
        {"a?b", "bytes:613f62"},
        {"€5", "bytes:8035"},
    };
    // Each case runs a full search. The sink is cleared on each find, so it holds exactly that
    // case's one row.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyword);
        ASSERT_EQ(coordinator->find(c.keyword), FindResult::Started);
        ASSERT_TRUE(finishAll(*coordinator));
        ASSERT_EQ(sink.rows().size(), 1u);
        EXPECT_EQ(sink.rows()[0].title, c.keyword);
        EXPECT_EQ(sink.rows()[0].address, c.bytes);
    }
}

// What a plug-in gives that is not code page 936 becomes U+FFFD; no row is lost.
TEST_F(Coordinator, APluginsTextsLeaveTheRunInUtf8EveryRowKept) {
    // Bytes the plug-in gives that code page 936 cannot decode become U+FFFD, each row is still
    // kept, and the address is converted too.
    folder.add("fake_raw_texts", "Raw");
    const auto coordinator = make(folder.load());
    ASSERT_EQ(coordinator->find("kw"), FindResult::Started);
    ASSERT_TRUE(finishAll(*coordinator));
    EXPECT_EQ(sink.titles(), (std::vector<std::string>{"中文",
                                                       "a\uFFFD"
                                                       "b",
                                                       "\uFFFD x", "€"}));
    for (const ResultRow& row : sink.rows()) {
        EXPECT_EQ(row.address, "http://raw.invalid/中");
    }
}

// A definition whose service is gone: its run fetches nothing, and says so, which shows that
// it was searched.
void writeDefinition(const fs::path& file, const std::string& encoding) {
    // Writes a definition with the given keyword encoding and a request to a local port that the
    // tests expect nothing to answer, so its run fetches nothing and fails.
    std::ofstream(file) << "encoding = \"" << encoding << "\"\n"
                        << "[request]\nurl = \"http://127.0.0.1:9/?q={keyword}\"\n"
                        << "[results]\npattern = '(?<title>t)(?<address>a)'\n";
}

// The keyword is UTF-8 in the host; the plug-in gets it in code page 936, a definition in its
// own encoding. An engine that cannot take it is skipped alone, with the character.
TEST_F(Coordinator, EachEngineTakesTheKeywordInItsEncodingOrIsSkippedAlone) {
    // One plug-in and two definitions. The registry lists the plug-in first, then the definitions
    // in the order the checks below expect.
    folder.add("fake_echo_bytes", "Echo");
    writeDefinition(folder.engines() / "Gbk.toml", "gbk");
    writeDefinition(folder.engines() / "Utf.toml", "utf-8");
    const EngineRegistry& registry = folder.load();
    ASSERT_EQ(registry.count(), 3);
    EXPECT_EQ(registry.entry(0).keywordEncoding, KeywordEncoding::Cp936);
    EXPECT_EQ(registry.entry(1).keywordEncoding, KeywordEncoding::Cp936);
    EXPECT_EQ(registry.entry(2).keywordEncoding, KeywordEncoding::Utf8);
    const auto coordinator = make(registry);

    // Every engine can take this keyword. Only the plug-in returns a row, because the definitions'
    // fetches fail.
    ASSERT_EQ(coordinator->find("电影"), FindResult::Started);
    ASSERT_TRUE(finishAll(*coordinator));
    ASSERT_EQ(sink.rows().size(), 1u);
    EXPECT_EQ(sink.rows()[0].title, "电影");
    EXPECT_EQ(sink.rows()[0].address, "bytes:b5e7d3b0");  // code page 936
    EXPECT_EQ(coordinator->report().tally().skipped, 0);

    // The Hangul character cannot be sent in code page 936, so only the UTF-8 definition runs. The
    // other two are each skipped, and their report detail names that character.
    ASSERT_EQ(coordinator->find("电影 한국"), FindResult::Started);
    EXPECT_EQ(coordinator->listedCount(), 1);  // only the UTF-8 definition runs
    ASSERT_TRUE(finishAll(*coordinator));
    const std::vector<EngineReportRow> lines = coordinator->report().rows();
    ASSERT_EQ(lines.size(), 3u);
    for (const int skipped : {0, 1}) {
        SCOPED_TRACE(lines[skipped].engineName);
        EXPECT_EQ(lines[skipped].state, EngineState::Skipped);
        EXPECT_EQ(lines[skipped].detail, "已跳过，无法发送 U+D55C");
    }
    // Failed rather than Skipped shows that the UTF-8 definition was actually searched.
    EXPECT_EQ(lines[2].state, EngineState::Failed);  // searched: its fetch was refused
    const SearchTally tally = coordinator->report().tally();
    EXPECT_EQ(tally.skipped, 2);
    EXPECT_EQ(tally.skippedCharacter, "U+D55C");
    EXPECT_EQ(tally.failed, 1);
    EXPECT_TRUE(sink.rows().empty());
}

// Only when no chosen engine can take the keyword is the search refused, before anything is
// ended or cleared.
TEST_F(Coordinator, AKeywordNoChosenEngineCanTakeIsRefusedLosingNothing) {
    // The plug-in can take only code page 936; the UTF-8 definition can take any valid UTF-8.
    folder.add("fake_echo_bytes", "Echo");
    writeDefinition(folder.engines() / "Utf.toml", "utf-8");
    const auto coordinator = make(folder.load());
    ASSERT_EQ(coordinator->find("kw"), FindResult::Started);
    ASSERT_TRUE(finishAll(*coordinator));
    const int clears = sink.clears();

    // With only engine 0 chosen, no chosen engine can take the keyword, so the search is refused
    // and refusedCharacter names the character.
    EXPECT_EQ(coordinator->find("한", 0), FindResult::Unsendable);
    EXPECT_EQ(describeUnsendable(coordinator->refusedCharacter()), "U+D55C");
    // A stray 0xFF byte is not valid UTF-8 and not valid code page 936, so even with every engine
    // chosen the search is refused, and the refusal names the byte.
    EXPECT_EQ(coordinator->find("ok\xFF"), FindResult::Unsendable);  // no engine takes that
    EXPECT_EQ(describeUnsendable(coordinator->refusedCharacter()), "byte 0xFF");
    // The refusals happen before anything is cleared: the clear count, the earlier row and the
    // two-line report are unchanged.
    EXPECT_EQ(sink.clears(), clears);
    EXPECT_EQ(sink.titles(), std::vector<std::string>{"kw"});
    EXPECT_EQ(coordinator->report().rows().size(), 2u);

    // With all engines chosen, the UTF-8 definition can take the keyword, so the search starts.
    EXPECT_EQ(coordinator->find("한"), FindResult::Started);  // the definition takes it
    ASSERT_TRUE(finishAll(*coordinator));
}

// Without probes (the command line) the host does not know a definition's encoding: its run
// finds out, and skips the engine itself.
TEST_F(Coordinator, ARunSkipsAnEngineWhoseEncodingTheHostDidNotKnow) {
    // accept loads without probes, so the registry entry has no keywordEncoding and the
    // coordinator cannot skip the engine in advance.
    writeDefinition(folder.engines() / "Gbk.toml", "gbk");
    const EngineRegistry& registry = folder.accept();
    ASSERT_FALSE(registry.entry(0).keywordEncoding);
    const auto coordinator = make(registry);
    // The engine is still listed and started; its own run finds that it cannot send the keyword
    // and reports a skip, not a failure.
    ASSERT_EQ(coordinator->find("한"), FindResult::Started);
    EXPECT_EQ(coordinator->listedCount(), 1);
    ASSERT_TRUE(finishAll(*coordinator));
    ASSERT_EQ(observer.outcomes().size(), 1u);
    EXPECT_EQ(observer.outcomes()[0].skipped, "U+D55C");
    EXPECT_FALSE(observer.outcomes()[0].failed);
    EXPECT_EQ(coordinator->report().rows()[0].state, EngineState::Skipped);
}

// After one finished search, an empty keyword clears the rows (the second clear) and starts
// nothing, so the next tick already reports the search complete.
TEST_F(Coordinator, EmptyKeywordClearsRowsAndStartsNothing) {
    folder.add("fake_echo", "Echo");
    const auto coordinator = make(folder.load());
    ASSERT_EQ(coordinator->find("kw"), FindResult::Started);
    ASSERT_TRUE(finishAll(*coordinator));
    ASSERT_EQ(sink.rows().size(), 1u);

    EXPECT_EQ(coordinator->find(""), FindResult::EmptyKeyword);
    EXPECT_TRUE(sink.rows().empty());
    EXPECT_EQ(sink.clears(), 2);
    EXPECT_EQ(coordinator->listedCount(), 0);  // the earlier search is over
    EXPECT_TRUE(coordinator->tick().complete);
}

// With two engines, index 2 and -2 are both refused before anything is cleared. Index 1 runs only
// G.
TEST_F(Coordinator, EngineChoice) {
    folder.add("fake_alpha", "A").add("fake_gamma", "G");
    const auto coordinator = make(folder.load());
    EXPECT_EQ(coordinator->find("kw", 2), FindResult::NoSuchEngine);
    EXPECT_EQ(coordinator->find("kw", -2), FindResult::NoSuchEngine);
    EXPECT_EQ(sink.clears(), 0);

    ASSERT_EQ(coordinator->find("kw", 1), FindResult::Started);
    EXPECT_EQ(coordinator->listedCount(), 1);
    ASSERT_TRUE(finishAll(*coordinator));
    EXPECT_EQ(sink.titles(), std::vector<std::string>{"gamma kw 0"});
}

// With no engines at all, find still reports Started, and the first tick completes with the plain
// completion message.
TEST_F(Coordinator, NoEngineCompletesAtTheFirstTick) {
    const auto coordinator = make(folder.load());
    EXPECT_EQ(coordinator->find("kw"), FindResult::Started);
    EXPECT_EQ(coordinator->listedCount(), 0);
    const ProgressTick tick = coordinator->tick();
    EXPECT_TRUE(tick.complete);
    EXPECT_EQ(tick.status, completionMessage());
}

// Whatever the plug-in prints does not reach the row stream: the rows arrive intact and no report
// is raised.
TEST_F(Coordinator, PluginThatPrintsDoesNotTouchTheStream) {
    folder.add("fake_print", "Printer");
    const auto coordinator = make(folder.load());
    ASSERT_EQ(coordinator->find("kw"), FindResult::Started);
    ASSERT_TRUE(finishAll(*coordinator));
    EXPECT_EQ(sink.titles(), (std::vector<std::string>{"print kw 0", "print kw 1", "print kw 2"}));
    EXPECT_TRUE(observer.reports().empty());
}

// A child forked by the plug-in does not hold the run open: the run ends with the runner, and the
// child is killed afterwards.
TEST_F(Coordinator, ChildForkedByAPluginIsKilledAndDoesNotHoldTheRunOpen) {
    folder.add("fake_fork_child", "Forker");
    const auto coordinator = make(folder.load());
    ASSERT_EQ(coordinator->find("kw"), FindResult::Started);
    // The child keeps the stream's pipe open; the run still ends when the runner does.
    ASSERT_TRUE(finishAll(*coordinator));
    EXPECT_EQ(sink.rows().size(), 3u);
    EXPECT_TRUE(observer.reports().empty());
    const int child = test::readPidFile(folder.childFile("Forker"));
    ASSERT_GT(child, 0);
    EXPECT_TRUE(runUntil([&] { return test::processGone(child); }));
}

// All runs are forked by the fork server (directStarts stays 0). After the server is killed, the
// next search gets a new server instead of starting runs directly.
TEST_F(Coordinator, RunsAreForksOfTheForkServerAndASearchSurvivesItsDeath) {
    folder.add("fake_alpha", "A").add("fake_gamma", "G");
    const auto coordinator = make(folder.load());
    const pid_t server = folder.service().forkServerPid();
    ASSERT_GT(server, 0);
    ASSERT_EQ(coordinator->find("kw"), FindResult::Started);
    ASSERT_TRUE(finishAll(*coordinator));
    EXPECT_EQ(folder.service().directStarts(), 0);
    EXPECT_EQ(sink.rows().size(), 3u);

    ::kill(server, SIGKILL);
    ASSERT_TRUE(runUntil([&] { return test::processGone(server); }));
    ASSERT_EQ(coordinator->find("again"), FindResult::Started);
    ASSERT_TRUE(finishAll(*coordinator));
    std::vector<std::string> titles = sink.titles();
    // The rows are sorted because blocks arrive in the order the runs end, which can differ
    // between runs.
    std::sort(titles.begin(), titles.end());  // blocks arrive in the order the runs end
    EXPECT_EQ(titles,
              (std::vector<std::string>{"alpha again 0", "alpha again 1", "gamma again 0"}));
    EXPECT_TRUE(observer.reports().empty());
    // The first run after the death found a new server; none had to start on its own.
    EXPECT_EQ(folder.service().directStarts(), 0);
    EXPECT_GT(folder.service().forkServerPid(), 0);
    EXPECT_NE(folder.service().forkServerPid(), server);
}

// Without probes (the command-line search), a run whose plug-in does not load leaves that
// engine out, as a probe would have; a plug-in that loads and then fails is still a failure.
TEST_F(Coordinator, UnprobedEnginesThatDoNotLoadAreLeftOutNotFailed) {
    // Three fakes fail while loading and one fails later in Search. Without probes, the load
    // failures are left out and listed, and only the later crash is reported.
    folder.add("fake_load_crash", "Crash")
        .add("fake_load_hang", "Hang")
        .add("fake_no_isweb", "NoIsWeb")
        .add("fake_crash_search", "Late")
        .add("fake_basic", "Basic");
    const auto coordinator = make(folder.accept());
    // With a 1000 ms load limit, the hanging load is described as not loading within 1 s.
    coordinator->setLoadTimeLimit(std::chrono::milliseconds(1000));
    ASSERT_EQ(coordinator->find("kw"), FindResult::Started);
    ASSERT_TRUE(finishAll(*coordinator));
    EXPECT_EQ(sink.titles(), (std::vector<std::string>{"basic kw 0", "basic kw 1", "basic kw 2"}));
    ASSERT_EQ(observer.reports().size(), 1u);
    EXPECT_EQ(observer.reports()[0].engineName, "Late");
    std::map<std::string, std::string> leftOut;
    for (const BindFailure& failure : observer.leftOut()) {
        leftOut[failure.name] = describeBindFailure(failure);
    }
    ASSERT_EQ(leftOut.size(), 3u);
    EXPECT_NE(leftOut["Crash"].find("crashed while loading (SIGSEGV)"), std::string::npos);
    EXPECT_NE(leftOut["Hang"].find("did not load within 1 s"), std::string::npos);
    EXPECT_NE(leftOut["NoIsWeb"].find("no entry point IsWeb"), std::string::npos);
}

// A run that a server started goes on when that server dies and another replaces it.
TEST_F(Coordinator, RunsOfAReplacedForkServerGoOn) {
    // Two coordinators share one service. The first coordinator's gated run was started by a
    // server that dies; a second coordinator's find replaces the server, and the first run still
    // finishes with all its rows.
    folder.add("fake_gated", "G").add("fake_basic", "B");
    EngineRegistry& registry = folder.load();
    const auto first = make(registry);
    // Engine index 1 is G, so only the gated run starts and it stays running until its gate opens.
    ASSERT_EQ(first->find("kw", 1), FindResult::Started);  // G; B is engine 0
    ASSERT_TRUE(runUntil([&] { return first->runnerPids().size() == 1; }));
    const pid_t server = folder.service().forkServerPid();
    ::kill(server, SIGKILL);
    ASSERT_TRUE(runUntil([&] { return test::processGone(server); }));

    test::RecordingSink otherSink;
    test::RecordingObserver otherObserver;
    SearchCoordinator second(registry, otherSink, otherObserver, folder.service(), folder.loop());
    // This is the first start after the kill, so it brings up the replacement server.
    ASSERT_EQ(second.find("kw", 0), FindResult::Started);  // this start replaces the server
    ASSERT_TRUE(runUntil([&] { return second.allFinished(); }));
    EXPECT_NE(folder.service().forkServerPid(), server);

    folder.open("G");
    ASSERT_TRUE(finishAll(*first));
    EXPECT_EQ(sink.titles(), (std::vector<std::string>{"G kw 0", "G kw 1", "G kw 2"}));
    EXPECT_TRUE(observer.reports().empty());
    EXPECT_EQ(otherSink.rows().size(), 3u);
}

// A server that stops answering (here: stopped by a signal) is replaced, and the run that
// found it so starts on its own: the search does not fail because of the server.
TEST_F(Coordinator, StuckForkServerIsReplacedAndTheRunStartsDirectly) {
    // Stopping the server with SIGSTOP leaves its process alive but unable to answer. The run must
    // still start, directly (directStarts is 1), and the stuck server must be gone and replaced.
    folder.add("fake_alpha", "A");
    const auto coordinator = make(folder.load());
    const pid_t server = folder.service().forkServerPid();
    ::kill(server, SIGSTOP);
    ASSERT_EQ(coordinator->find("kw"), FindResult::Started);
    ASSERT_TRUE(finishAll(*coordinator));
    EXPECT_EQ(sink.titles(), (std::vector<std::string>{"alpha kw 0", "alpha kw 1"}));
    EXPECT_TRUE(observer.reports().empty());
    EXPECT_EQ(folder.service().directStarts(), 1);
    EXPECT_TRUE(test::processGone(server));
    EXPECT_NE(folder.service().forkServerPid(), server);
}

// A process created with CLONE_PARENT (and setsid) is the keeper's child, not the host's, and
// ends with its run, whether the run completes or is ended.
TEST_F(Coordinator, ProcessesMadeWithCloneParentEndWithTheirRun) {
    // Sibling's clone-parent child must be gone once its run completes. Hanging's child must be
    // gone as soon as endAll returns; that check runs without pumping the loop.
    folder.add("fake_clone_parent", "Sibling").add("fake_clone_parent_hang", "Hanging");
    const auto coordinator = make(folder.load());
    ASSERT_EQ(coordinator->find("kw"), FindResult::Started);
    ASSERT_TRUE(runUntil([&] { return coordinator->unfinishedCount() == 1; }));
    const int finished = test::readPidFile(folder.childFile("Sibling"));
    ASSERT_GT(finished, 0);
    EXPECT_TRUE(runUntil([&] { return test::processGone(finished); }));
    EXPECT_EQ(sink.rows().size(), 3u);

    ASSERT_TRUE(runUntil([&] { return fs::exists(folder.childFile("Hanging")); }));
    const int ended = test::readPidFile(folder.childFile("Hanging"));
    ASSERT_GT(ended, 0);
    coordinator->endAll();
    EXPECT_TRUE(test::processGone(ended));
}

TEST_F(Coordinator, RunOverItsProcessLimitFailsAloneAndLeavesNothing) {
    // A folder with its own RunnerLimits, tight enough that fake_fork_many goes over the process
    // limit while Basic is unaffected.
    EngineFolder limited(RunnerLimits{std::uint64_t{1} << 30, 20});
    limited.add("fake_fork_many", "Forks").add("fake_basic", "Basic");
    SearchCoordinator coordinator(limited.load(), sink, observer, limited.service(),
                                  limited.loop());
    ASSERT_EQ(coordinator.find("kw"), FindResult::Started);
    ASSERT_TRUE(limited.runUntil([&] { return coordinator.allFinished(); }));
    ASSERT_EQ(observer.reports().size(), 1u);
    EXPECT_EQ(observer.reports()[0].engineName, "Forks");
    EXPECT_NE(observer.reports()[0].reason.find("process limit"), std::string::npos)
        << observer.reports()[0].reason;
    // Caught while it searches or once it has ended: the rows it sent first stay either way,
    // and the other engine loses none.
    std::vector<std::string> basic = sink.titles();
    // The forks rows are removed before comparing, because how many arrive depends on when the
    // limit caught the run.
    std::erase_if(basic, [](const std::string& title) { return startsWith(title, "forks"); });
    EXPECT_EQ(basic, (std::vector<std::string>{"basic kw 0", "basic kw 1", "basic kw 2"}));
    // The fake writes the pids of its children to this file. Each one listed must be gone.
    std::ifstream children(limited.childFile("Forks"));
    int child = 0;
    while (children >> child) {
        EXPECT_TRUE(test::processGone(child)) << child;
    }
}

// The huge allocation fails alone with a memory-limit reason, and the small one sends its three
// rows.
TEST_F(Coordinator, RunOverItsMemoryLimitFailsAlone) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a sanitizer build runs engines without the address-space limit";
#endif
    folder.add("fake_alloc_huge", "Huge").add("fake_alloc_small", "Small");
    const auto coordinator = make(folder.load());
    ASSERT_EQ(coordinator->find("kw"), FindResult::Started);
    ASSERT_TRUE(finishAll(*coordinator));
    ASSERT_EQ(observer.reports().size(), 1u);
    EXPECT_EQ(observer.reports()[0].engineName, "Huge");
    EXPECT_NE(observer.reports()[0].reason.find("memory limit"), std::string::npos)
        << observer.reports()[0].reason;
    EXPECT_EQ(sink.titles(), (std::vector<std::string>{"alloc kw 0", "alloc kw 1", "alloc kw 2"}));
}

// An engine whose rows never end fails at its own share of the search's rows, with the cap
// named; an engine that sends its rows after the flood has ended still keeps every one. Each
// run's share is the search's cap split evenly, or the run's own cap where that is lower.
TEST_F(Coordinator, AFloodOfRowsCostsOnlyItsOwnEnginesShare) {
    folder.add("fake_endless_rows", "Endless").add("fake_gated", "Small");
    const auto coordinator = make(folder.load());
    const struct {
        const char* name;
        std::uint64_t searchCap;
        std::uint64_t runCap;
        std::uint64_t share;
        const char* named;
    } cases[] = {
        {"half the search's cap", 1u << 20, 256u << 20, 512u << 10, "512 KiB"},
        {"the run's own cap", 4u << 20, 300u << 10, 300u << 10, "300 KiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the open file closes Small's gate again, so in each case Small waits until the
        // flood has failed.
        fs::remove(folder.gates() / "Small.open");
        coordinator->setRowCaps(c.searchCap, c.runCap);
        // rowShare(2) is the smaller of the search cap split over two engines and the run cap.
        // First case: 1 MiB / 2 = 512 KiB, which is below 256 MiB. Second case: 4 MiB / 2 = 2 MiB,
        // so the 300 KiB run cap applies.
        EXPECT_EQ(coordinator->rowShare(2), c.share);
        const std::size_t reportsBefore = observer.reports().size();
        ASSERT_EQ(coordinator->find("kw"), FindResult::Started);
        // The flood ends first, while the other engine has sent nothing yet.
        ASSERT_TRUE(runUntil([&] { return observer.reports().size() > reportsBefore; }));
        // The flood has ended through its cap while Small has sent nothing yet, so exactly one run
        // is still unfinished.
        EXPECT_EQ(coordinator->unfinishedCount(), 1);
        folder.open("Small");
        ASSERT_TRUE(finishAll(*coordinator));

        ASSERT_EQ(observer.reports().size(), reportsBefore + 1);
        const EngineFailureReport& report = observer.reports().back();
        EXPECT_EQ(report.engineName, "Endless");
        EXPECT_NE(report.reason.find(std::string("rows beyond the cap of ") + c.named),
                  std::string::npos)
            << report.reason;
        std::size_t small = 0;
        std::size_t endless = 0;
        // Rows are assigned to Small by address prefix; every other row belongs to Endless.
        for (const ResultRow& row : sink.rows()) {
            (startsWith(row.address, "http://Small.invalid/") ? small : endless) += 1;
        }
        EXPECT_EQ(small, 3u);
        // Three real rows ("endless kw <i>", "http://endless.invalid/<i>"), then rows of an
        // empty title and a 1000-byte address, as many as the share holds.
        constexpr std::uint64_t kRow = RunnerStreamDecoder::kRowOverheadBytes;
        constexpr std::uint64_t kRealRows = 3 * (12 + 24 + kRow);
        // After the three real rows, filler rows fit in what is left of the share, rounded down,
        // so the count follows directly from the share.
        EXPECT_EQ(endless, 3 + (c.share - kRealRows) / (1000 + kRow));
    }
}

}  // namespace
}  // namespace varnook

namespace varnook {
namespace {

// Takes the vector by value and sorts the copy, so pid lists can be compared regardless of start
// order.
std::vector<int> sorted(std::vector<int> pids) {
    std::sort(pids.begin(), pids.end());
    return pids;
}

// prepareRuns starts one runner per engine that waits for a keyword. find hands the keyword to
// those runners, so runnerPids equals the waiting pids and nothing is left prepared.
TEST_F(Coordinator, FindHandsTheKeywordToRunsPreparedAheadAndStartsAFreshOneForAChangedEngine) {
    folder.add("fake_echo", "Echo").add("fake_basic", "Basic");
    const EngineRegistry& registry = folder.load();
    PreparedRuns prepared(folder.service(), folder.loop(), std::chrono::seconds(10));
    const auto coordinator = make(registry);
    coordinator->setPreparedRuns(&prepared);

    coordinator->prepareRuns();
    const std::vector<pid_t> waiting = prepared.pids();
    ASSERT_EQ(waiting.size(), 2u);
    ASSERT_EQ(coordinator->find("kw"), FindResult::Started);
    EXPECT_EQ(sorted(coordinator->runnerPids()), sorted({waiting.begin(), waiting.end()}));
    EXPECT_EQ(prepared.size(), 0u);
    ASSERT_TRUE(finishAll(*coordinator));
    std::vector<std::string> titles = sink.titles();
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(titles, (std::vector<std::string>{"basic kw 0", "basic kw 1", "basic kw 2", "kw"}));

    // Basic's file is replaced while its next run waits: that run is not used.
    coordinator->prepareRuns();
    const std::vector<pid_t> again = prepared.pids();
    ASSERT_EQ(again.size(), 2u);
    // Replacing Basic's file while its prepared run waits means that run is not used. Exactly one
    // waiting pid (Echo's) runs, and Basic gets a fresh run, whose "gamma two 0" row shows the new
    // file.
    folder.add("fake_gamma", "Basic");
    ASSERT_EQ(coordinator->find("two"), FindResult::Started);
    const std::vector<int> running = coordinator->runnerPids();
    EXPECT_EQ(std::count(running.begin(), running.end(), again[0]) +
                  std::count(running.begin(), running.end(), again[1]),
              1);
    ASSERT_TRUE(finishAll(*coordinator));
    titles = sink.titles();
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(titles, (std::vector<std::string>{"gamma two 0", "two"}));
    EXPECT_TRUE(observer.reports().empty());
}

}  // namespace
}  // namespace varnook

