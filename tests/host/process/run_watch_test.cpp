// One runner watched through the caller's loop: its stream as it comes, its exit, its deadline,
// and the wait at closing that turns a loop of its own.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <optional>
#include <string>

#include "host/process/run_watch.h"
#include "tests/support/search_fixture.h"

namespace varnook {
namespace {
using namespace std::chrono_literals;
using test::EngineFolder;

struct Watched {
    std::string bytes;
    int endings = 0;
    std::optional<int> status;
};

std::optional<RunWatch> watchRun(EngineFolder& folder, const std::string& name, Watched& seen,
                                 std::optional<RunWatch::Clock::time_point> deadline = {}) {
    std::string error;
    std::optional<RunnerProcess> runner = folder.service().start(
        RunRequest::Kind::Search, folder.engines() / (name + ".so"), "kw", error);
    EXPECT_TRUE(runner) << error;
    std::optional<RunWatch> watch;
    if (runner) {
        watch.emplace(
            std::move(*runner), folder.loop(),
            [&seen](std::string_view bytes) {
                seen.bytes.append(bytes);
                return true;
            },
            [&seen](std::optional<int> status) {
                ++seen.endings;
                seen.status = status;
            },
            deadline);
    }
    return watch;
}

TEST(RunWatch, ARunThatEndsGivesItsStreamThenItsStatusOnce) {
    EngineFolder folder;
    folder.add("fake_basic", "basic");
    Watched seen;
    std::optional<RunWatch> watch = watchRun(folder, "basic", seen);
    ASSERT_TRUE(watch);
    ASSERT_TRUE(folder.runUntil([&] { return seen.endings > 0; }));
    EXPECT_EQ(seen.endings, 1);
    ASSERT_TRUE(seen.status);
    EXPECT_TRUE(WIFEXITED(*seen.status) && WEXITSTATUS(*seen.status) == 0);
    EXPECT_FALSE(seen.bytes.empty());
    EXPECT_TRUE(watch->isEnded());
    EXPECT_TRUE(folder.loop().empty());  // nothing of it is left on the loop
}

TEST(RunWatch, TheDeadlineKillsARunThatHangsAndSaysSo) {
    EngineFolder folder;
    folder.add("fake_hang", "hang");
    Watched seen;
    std::optional<RunWatch> watch = watchRun(folder, "hang", seen, RunWatch::Clock::now() + 300ms);
    ASSERT_TRUE(watch);
    ASSERT_TRUE(folder.runUntil([&] { return seen.endings > 0; }));
    EXPECT_FALSE(seen.status);
    EXPECT_TRUE(watch->runner().isReaped());
    EXPECT_TRUE(folder.loop().empty());
}

// Ending it at once (a second stop signal) still hands over what it sent, and its status.
TEST(RunWatch, EndNowReportsTheKillAndCancelReportsNothing) {
    EngineFolder folder;
    folder.add("fake_hang", "hang");
    Watched ended;
    std::optional<RunWatch> first = watchRun(folder, "hang", ended);
    ASSERT_TRUE(first);
    first->endNow();
    EXPECT_EQ(ended.endings, 1);
    ASSERT_TRUE(ended.status);
    EXPECT_TRUE(WIFSIGNALED(*ended.status));

    Watched cancelled;
    std::optional<RunWatch> second = watchRun(folder, "hang", cancelled);
    ASSERT_TRUE(second);
    second->cancel();
    EXPECT_EQ(cancelled.endings, 0);
    EXPECT_TRUE(second->runner().isReaped());
    EXPECT_TRUE(folder.loop().empty());
}

// Closing: the wait turns no loop of the caller's, and tells whether the runner exited.
TEST(RunWatch, AwaitExitWaitsForAnExitAndGivesUpAtTheDeadline) {
    EngineFolder folder;
    folder.add("fake_basic", "basic").add("fake_hang", "hang");
    Watched quick;
    std::optional<RunWatch> exits = watchRun(folder, "basic", quick);
    ASSERT_TRUE(exits);
    EXPECT_TRUE(exits->awaitExit(RunWatch::Clock::now() + 30s));
    EXPECT_EQ(quick.endings, 0);

    Watched slow;
    std::optional<RunWatch> hangs = watchRun(folder, "hang", slow);
    ASSERT_TRUE(hangs);
    EXPECT_FALSE(hangs->awaitExit(RunWatch::Clock::now() + 200ms));
    EXPECT_EQ(slow.endings, 0);
    hangs->cancel();
    EXPECT_TRUE(hangs->runner().isReaped());
}

}  // namespace
}  // namespace varnook
