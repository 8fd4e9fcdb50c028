// Ending a run asks it to finish first: an engine on the frame stops between pages or inside a
// fetch, and what it found reaches the list as stopped or as "time limit reached"; one that
// takes no notice is killed after the grace; a new search never sees the rows of the one
// before.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "host/search/engine_run.h"
#include "host/search/search_coordinator.h"
#include "tests/support/leftover_processes.h"
#include "tests/support/search_fixture.h"
#include "tests/support/slow_pages_server.h"

namespace varnook {
namespace {
namespace fs = std::filesystem;
using std::chrono::milliseconds;
using test::SlowPagesServer;

constexpr milliseconds kPageDelay{300};
// Past every test's search: an engine left alone reads this many pages.
constexpr int kLastPage = 7;

class FinishRequest : public ::testing::Test {
protected:
    std::unique_ptr<SearchCoordinator> make(const EngineRegistry& registry) {
        return std::make_unique<SearchCoordinator>(registry, sink, observer, folder->service(),
                                                   folder->loop());
    }
    const EngineOutcome* outcomeOf(const std::string& engine) const {
        const auto& outcomes = observer.outcomes();
        // The last: a test may search more than once.
        const auto found = std::find_if(outcomes.rbegin(), outcomes.rend(),
                                        [&](const auto& o) { return o.engineName == engine; });
        return found == outcomes.rend() ? nullptr : &*found;
    }

    // Before the folder: its fork server, and so every run, takes the server's address.
    SlowPagesServer server{kPageDelay, kLastPage};
    std::unique_ptr<test::EngineFolder> folder = std::make_unique<test::EngineFolder>();
    test::RecordingSink sink;
    test::RecordingObserver observer;
};

// Stop and the time limit both end the paging engine with what its whole pages held: a killed
// run would send nothing (its rows go out after Search returns), and a run that went on would
// fetch every page. The page being fetched is given up, and no further one is asked for.
TEST_F(FinishRequest, StopAndTimeLimitKeepTheRowsOfThePagesRead) {
    const struct {
        const char* keyword;
        bool byTimeLimit;
        const char* said;
    } cases[] = {{"stop", false, "已停止，结果 "}, {"limit", true, "已到时限，结果 "}};
    folder->add("fake_slow_pages", "Slow");
    EngineRegistry& registry = folder->load();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyword);
        test::LeftoverProcesses leftovers;
        const auto coordinator = make(registry);
        if (c.byTimeLimit) {
            coordinator->setRunTimeLimit(kPageDelay * 5);
        }
        const int before = server.requests();
        ASSERT_EQ(coordinator->find(c.keyword), FindResult::Started);
        if (!c.byTimeLimit) {
            // Two pages read, the third on its way.
            ASSERT_TRUE(folder->runUntil([&] { return server.requests() - before >= 3; }));
            EXPECT_EQ(coordinator->stop(), 1);
        }
        const int asked = server.requests() - before;
        ASSERT_TRUE(folder->runUntil([&] { return coordinator->allFinished(); }));
        const int fetched = server.requests() - before;

        const EngineOutcome* outcome = outcomeOf("Slow");
        ASSERT_NE(outcome, nullptr);
        EXPECT_FALSE(outcome->failed) << outcome->reason;
        EXPECT_EQ(outcome->stopped, !c.byTimeLimit);
        EXPECT_EQ(outcome->timeLimitReached, c.byTimeLimit);
        ASSERT_GT(outcome->rows, 0u);
        EXPECT_EQ(outcome->rows % SlowPagesServer::kRowsPerPage, 0u) << outcome->rows;
        EXPECT_EQ(describeOutcome(*outcome), c.said + std::to_string(outcome->rows));
        // The engine table shows the site of a stopped engine too: its notes came with its end.
        EXPECT_EQ(outcome->site, "slow.invalid");
        EXPECT_EQ(sink.rows().size(), outcome->rows);
        EXPECT_EQ(sink.titles().front(), std::string(c.keyword) + " p0 r0");
        EXPECT_LT(fetched, kLastPage + 1) << "it went on to the last page";
        if (!c.byTimeLimit) {
            // The page in progress is given up, not waited for, and none follows it.
            EXPECT_EQ(outcome->rows,
                      static_cast<std::size_t>(asked - 1) * SlowPagesServer::kRowsPerPage);
            EXPECT_EQ(fetched, asked) << "a page was asked for after the stop";
        }
        EXPECT_TRUE(observer.reports().empty());
        EXPECT_EQ(leftovers.aliveAfter({folder->service().forkServerPid()}), std::vector<int>{});
    }
}

// A plug-in that takes no notice of the request goes on through the grace, and is then killed
// as before: stopped, with nothing, and no process of it left.
TEST_F(FinishRequest, AnEngineThatTakesNoNoticeIsKilledAfterTheGrace) {
    test::LeftoverProcesses leftovers;
    folder->add("fake_hang", "Hang");
    const auto coordinator = make(folder->load());
    ASSERT_EQ(coordinator->find("kw"), FindResult::Started);
    ASSERT_TRUE(folder->runUntil([&] { return fs::exists(folder->pidFile("Hang")); }));
    const int plugin = test::readPidFile(folder->pidFile("Hang"));

    EXPECT_EQ(coordinator->stop(), 1);
    folder->runFor(kFinishGrace / 4);
    EXPECT_FALSE(coordinator->allFinished()) << "killed before its grace";
    EXPECT_FALSE(test::processGone(plugin));

    ASSERT_TRUE(folder->runUntil([&] { return coordinator->allFinished(); }));
    const EngineOutcome* outcome = outcomeOf("Hang");
    ASSERT_NE(outcome, nullptr);
    EXPECT_EQ(describeOutcome(*outcome), "已停止");
    EXPECT_TRUE(observer.reports().empty());
    EXPECT_TRUE(test::processGone(plugin));
    EXPECT_EQ(leftovers.aliveAfter({folder->service().forkServerPid()}), std::vector<int>{});
}

// Find while a search runs starts the next one at once; the runs of the first finish in the
// background, and not one of their rows reaches the list, before or after the new search has
// completed.
TEST_F(FinishRequest, FindDuringARunKeepsTheOldRowsOutOfTheNewList) {
    folder->add("fake_slow_pages", "Slow").add("fake_hang", "Hang");
    const auto coordinator = make(folder->load());
    ASSERT_EQ(coordinator->find("old"), FindResult::Started);
    ASSERT_TRUE(folder->runUntil([&] { return server.requestsFor("old") >= 2; }));

    ASSERT_EQ(coordinator->find("new", 1), FindResult::Started);  // Slow alone
    EXPECT_EQ(coordinator->listedCount(), 1);
    ASSERT_TRUE(folder->runUntil([&] { return coordinator->allFinished(); }));
    // Past the old runs' grace: whatever they were going to send has come and gone.
    folder->runFor(kFinishGrace + kPageDelay);

    const std::size_t allPages = (kLastPage + 1) * SlowPagesServer::kRowsPerPage;
    EXPECT_EQ(sink.rows().size(), allPages);
    for (const std::string& title : sink.titles()) {
        EXPECT_TRUE(title.starts_with("new ")) << title;
    }
    for (const EngineOutcome& outcome : observer.outcomes()) {
        EXPECT_EQ(outcome.engineName, "Slow");
        EXPECT_EQ(describeOutcome(outcome), "结果 " + std::to_string(allPages));
    }
    EXPECT_TRUE(coordinator->tick().complete);
}

}  // namespace
}  // namespace varnook
