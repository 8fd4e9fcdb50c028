// One runner watched through the caller's loop: its stream as it comes, its exit, its deadline,
// and the wait at closing that turns a loop of its own.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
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
    // Heard after the ending is counted: a test's own step at the end.
    std::function<void()> then;
};

std::unique_ptr<RunWatch> watchRunner(RunnerProcess runner, EngineFolder& folder, Watched& seen,
                                      std::optional<RunWatch::Clock::time_point> deadline) {
    return std::make_unique<RunWatch>(
        std::move(runner), folder.loop(),
        [&seen](std::string_view bytes) {
            seen.bytes.append(bytes);
            return true;
        },
        [&seen](std::optional<int> status) {
            ++seen.endings;
            seen.status = status;
            if (seen.then) {
                seen.then();
            }
        },
        deadline);
}

std::optional<RunnerProcess> startRun(EngineFolder& folder, const std::string& name) {
    std::string error;
    std::optional<RunnerProcess> runner = folder.service().start(
        RunRequest::Kind::Search, folder.engines() / (name + ".so"), "kw", error);
    EXPECT_TRUE(runner) << error;
    return runner;
}

std::unique_ptr<RunWatch> watchRun(EngineFolder& folder, const std::string& name, Watched& seen,
                                   std::optional<RunWatch::Clock::time_point> deadline = {}) {
    std::optional<RunnerProcess> runner = startRun(folder, name);
    return runner ? watchRunner(std::move(*runner), folder, seen, deadline) : nullptr;
}

// The end a deadline makes: told once, with no status, the runner reaped, the loop clear.
void expectEndedByDeadline(EngineFolder& folder, const Watched& seen, RunWatch& watch) {
    ASSERT_TRUE(folder.runUntil([&] { return seen.endings > 0; }));
    EXPECT_EQ(seen.endings, 1);
    EXPECT_FALSE(seen.status);
    EXPECT_TRUE(watch.runner().isReaped());
    EXPECT_TRUE(folder.loop().empty());
}

std::size_t openDescriptors() {
    const std::filesystem::directory_iterator fds("/proc/self/fd");
    return static_cast<std::size_t>(std::distance(begin(fds), end(fds)));
}

TEST(RunWatch, ARunThatEndsGivesItsStreamThenItsStatusOnce) {
    EngineFolder folder;
    folder.add("fake_basic", "basic");
    Watched seen;
    std::unique_ptr<RunWatch> watch = watchRun(folder, "basic", seen);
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
    std::unique_ptr<RunWatch> watch =
        watchRun(folder, "hang", seen, RunWatch::Clock::now() + 300ms);
    ASSERT_TRUE(watch);
    expectEndedByDeadline(folder, seen, *watch);
}

// A deadline that no timer can keep (no descriptor left for one) must not leave the run
// unbounded: it ends at once, as a run whose deadline came.
TEST(RunWatch, ADeadlineWithoutATimerEndsTheRunAtOnce) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers' own checks need descriptors, which this test takes away";
#endif
    EngineFolder folder;
    folder.add("fake_hang", "hang");
    std::optional<RunnerProcess> runner = startRun(folder, "hang");
    ASSERT_TRUE(runner);
    Watched seen;
    std::unique_ptr<RunWatch> watch;
    {
        rlimit saved{};
        ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
        rlimit none = saved;
        none.rlim_cur = 0;  // no new descriptor, so no timerfd
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
        watch = watchRunner(std::move(*runner), folder, seen, RunWatch::Clock::now() + 1h);
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    }
    expectEndedByDeadline(folder, seen, *watch);
}

// Ending it at once (a second stop signal) tells the end with the kill's status; cancelling tells
// nothing.
TEST(RunWatch, EndNowReportsTheKillAndCancelReportsNothing) {
    EngineFolder folder;
    folder.add("fake_hang", "hang");
    Watched ended;
    std::unique_ptr<RunWatch> first = watchRun(folder, "hang", ended);
    ASSERT_TRUE(first);
    first->endNow();
    EXPECT_EQ(ended.endings, 1);
    ASSERT_TRUE(ended.status);
    EXPECT_TRUE(WIFSIGNALED(*ended.status));

    Watched cancelled;
    std::unique_ptr<RunWatch> second = watchRun(folder, "hang", cancelled);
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
    std::unique_ptr<RunWatch> exits = watchRun(folder, "basic", quick);
    ASSERT_TRUE(exits);
    EXPECT_TRUE(exits->awaitExit(RunWatch::Clock::now() + 30s));
    EXPECT_EQ(quick.endings, 0);

    Watched slow;
    std::unique_ptr<RunWatch> hangs = watchRun(folder, "hang", slow);
    ASSERT_TRUE(hangs);
    EXPECT_FALSE(hangs->awaitExit(RunWatch::Clock::now() + 200ms));
    EXPECT_EQ(slow.endings, 0);
    hangs->cancel();
    EXPECT_TRUE(hangs->runner().isReaped());
}

// Whatever the caller does once the end was told, and an exit that meets its deadline in one
// turn: the end is told once.
TEST(RunWatch, TheEndIsToldOnceWhateverComesAfterIt) {
    const struct {
        const char* name;
        bool deadlineGone;  // the deadline passes at once, while the run exits
        std::function<void(std::unique_ptr<RunWatch>&)> after;
    } cases[] = {
        {"end now", false, [](auto& watch) { watch->endNow(); }},
        {"expire", false, [](auto& watch) { watch->expire(); }},
        {"cancel", false, [](auto& watch) { watch->cancel(); }},
        {"destroyed", false, [](auto& watch) { watch.reset(); }},
        {"exit and deadline together", true, [](auto&) {}},
    };
    EngineFolder folder;
    folder.add("fake_basic", "basic");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Watched seen;
        std::unique_ptr<RunWatch> watch =
            watchRun(folder, "basic", seen,
                     c.deadlineGone ? std::optional(RunWatch::Clock::now()) : std::nullopt);
        ASSERT_TRUE(watch);
        ASSERT_TRUE(folder.runUntil([&] { return seen.endings > 0; }));
        c.after(watch);
        while (folder.loop().runOnce(0ms) > 0) {
        }
        EXPECT_EQ(seen.endings, 1);
        EXPECT_TRUE(folder.loop().empty());
    }
}

// The end is the last word: the callback may destroy the watch, and then no descriptor, no
// process and nothing on the loop is left of it.
TEST(RunWatch, TheEndingCallbackMayDestroyItsWatch) {
    const struct {
        const char* name;
        const char* fake;
        bool deadlineGone;
        bool endNow;
    } cases[] = {
        {"exit", "fake_basic", false, false},
        {"deadline", "fake_hang", true, false},
        {"end now", "fake_hang", false, true},
    };
    EngineFolder folder;
    folder.add("fake_basic", "fake_basic").add("fake_hang", "fake_hang");
    {
        Watched warmUp;  // the fork server's own descriptors are there from its first run on
        watchRun(folder, "fake_basic", warmUp);
    }
    const std::size_t before = openDescriptors();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Watched seen;
        std::unique_ptr<RunWatch> watch =
            watchRun(folder, c.fake, seen,
                     c.deadlineGone ? std::optional(RunWatch::Clock::now()) : std::nullopt);
        ASSERT_TRUE(watch);
        const pid_t pid = watch->runner().pid();
        seen.then = [&watch] { watch.reset(); };
        if (c.endNow) {
            watch->endNow();
        }
        ASSERT_TRUE(folder.runUntil([&] { return seen.endings > 0; }));
        EXPECT_EQ(watch, nullptr);
        EXPECT_EQ(seen.endings, 1);
        EXPECT_TRUE(folder.loop().empty());
        EXPECT_TRUE(test::processGone(pid));
        EXPECT_EQ(openDescriptors(), before);
    }
}

}  // namespace
}  // namespace varnook
