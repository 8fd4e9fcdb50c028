/*
 * Tests that RunnerService starts search and probe runs through a fork server, and that it starts
 * a runner directly when that server does not answer. Each test builds a service on test::kRunner
 * and starts runs with start or startAll. It drains each run with finishRun, then checks the exit
 * status against the run_status codes and the decoded stream. forkServerPid is 0 while no server
 * is up. The tests expect directStarts to stay 0 while the server answers. LeftoverProcesses
 * checks that no started process outlives the test.
 */
#include "host/process/runner_service.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "protocol/run_request.h"
#include "tests/support/finished_run.h"
#include "tests/support/gate_reporter.h"
#include "tests/support/leftover_processes.h"
#include "tests/support/run_stream.h"
#include "tests/support/scoped_env.h"
#include "tests/support/search_fixture.h"
#include "tests/support/temp_dir.h"

namespace varnook {
namespace {
namespace fs = std::filesystem;
using Kind = RunRequest::Kind;
using Strings = std::vector<std::string>;

using test::finishRun;
using test::RunOutput;

fs::path fake(const std::string& name) {
    return test::fakeEngine(name);
}

// True only for a normal exit with that code; a run killed by a signal, as at the kill test below,
// gives false instead of reading a meaningless WEXITSTATUS.
bool exitedWith(int status, int code) {
    return WIFEXITED(status) && WEXITSTATUS(status) == code;
}

TEST(RunnerService, SearchStreamsTheRowsAndEndsDone) {
    RunnerService service(test::kRunner);
    std::string error;
    std::optional<RunnerProcess> run = service.start(Kind::Search, fake("fake_basic"), "kw", error);
    ASSERT_TRUE(run) << error;
    // A positive pid here, with directStarts still 0 at the end, shows the run went through the
    // fork server.
    EXPECT_GT(service.forkServerPid(), 0);
    const RunOutput output = finishRun(*run);
    EXPECT_TRUE(exitedWith(output.status, run_status::kDone)) << output.status;
    const test::DecodedRun decoded = test::decode(output.bytes);
    EXPECT_TRUE(decoded.complete);
    EXPECT_EQ(decoded.titles, (Strings{"basic kw 0", "basic kw 1", "basic kw 2"}));
    EXPECT_EQ(service.directStarts(), 0);
}

TEST(RunnerService, ProbeAnswersBoundOrWhyNot) {
    RunnerService service(test::kRunner);
    const struct {
        const char* name;
        fs::path library;
        std::string answerHas;
        int exitCode;
    } cases[] = {
        {"binds", fake("fake_basic"), std::string(kProbeBound), run_status::kDone},
        {"lacks an export", fake("fake_no_isweb"), "no entry point IsWeb", run_status::kLoadFailed},
        {"no such file", fake("no_such_engine"), "no_such_engine.so", run_status::kLoadFailed},
    };
    // Every case must start a run, even for a library that is missing; the failure shows only in
    // the answer text and the exit code, as kLoadFailed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        std::optional<RunnerProcess> run = service.start(Kind::Probe, c.library, "", error);
        ASSERT_TRUE(run) << error;
        const RunOutput output = finishRun(*run);
        EXPECT_NE(output.bytes.find(c.answerHas), std::string::npos) << output.bytes;
        EXPECT_TRUE(exitedWith(output.status, c.exitCode)) << output.status;
    }
}

TEST(RunnerService, StartAllGivesEachOrderItsOwnRun) {
    RunnerService service(test::kRunner);
    const std::vector<RunnerService::RunOrder> orders = {
        {Kind::Search, fake("fake_alpha"), "one"},
        {Kind::Probe, fake("no_such_engine"), ""},
        {Kind::Search, fake("fake_gamma"), "two"},
        {Kind::Search, fake("fake_basic"), "three"},
    };
    // The results come back one per order and in the same order, so index 1 is the probe of the
    // missing library. It still gets a run, and its kLoadFailed end does not disturb the three
    // searches around it.
    std::vector<RunnerService::StartedRun> started = service.startAll(orders);
    ASSERT_EQ(started.size(), orders.size());
    for (const auto& one : started) {
        ASSERT_TRUE(one.run) << one.error;
    }
    EXPECT_EQ(test::decode(finishRun(*started[0].run).bytes).titles,
              (Strings{"alpha one 0", "alpha one 1"}));
    const RunOutput probe = finishRun(*started[1].run);
    EXPECT_TRUE(exitedWith(probe.status, run_status::kLoadFailed)) << probe.status;
    EXPECT_EQ(test::decode(finishRun(*started[2].run).bytes).titles, (Strings{"gamma two 0"}));
    EXPECT_EQ(test::decode(finishRun(*started[3].run).bytes).titles,
              (Strings{"basic three 0", "basic three 1", "basic three 2"}));
    EXPECT_EQ(service.directStarts(), 0);
    // An empty list of orders yields an empty result.
    EXPECT_TRUE(service.startAll({}).empty());
}

TEST(RunnerService, MissingRunnerIsAClearErrorForEveryRun) {
    test::LeftoverProcesses leftovers;
    test::TempDir dir;
    RunnerService service(dir.path() / "no-such-runner");
    // With no runner file the fork server cannot start, so its pid stays 0 and each start must
    // fail on its own with the ENOENT text.
    service.startForkServer();
    EXPECT_EQ(service.forkServerPid(), 0);

    std::string error;
    EXPECT_FALSE(service.start(Kind::Search, fake("fake_basic"), "kw", error));
    EXPECT_NE(error.find(std::strerror(ENOENT)), std::string::npos) << error;

    const std::vector<RunnerService::StartedRun> started = service.startAll(
        {{Kind::Probe, fake("fake_basic"), ""}, {Kind::Search, fake("fake_alpha"), "kw"}});
    ASSERT_EQ(started.size(), 2u);
    for (const auto& one : started) {
        EXPECT_FALSE(one.run);
        EXPECT_NE(one.error.find(std::strerror(ENOENT)), std::string::npos) << one.error;
    }
    EXPECT_EQ(service.forkServerPid(), 0);
    // Failed starts must leave no process behind.
    EXPECT_EQ(leftovers.aliveAfter(), std::vector<int>{});
}

// A plug-in that hangs in Search after leaving a child in a session of its own: killing the run
// ends both, with the run's own namespaces and without them.
TEST(RunnerService, KilledRunLeavesNoProcessBehind) {
    // Runs the same check twice: once with the variable set to empty, and once with the namespaces
    // turned off.
    for (const char* off : {"", "namespaces"}) {
        SCOPED_TRACE(std::string("VARNOOK_SANDBOX_OFF=") + off);
        test::LeftoverProcesses leftovers;
        const test::ScopedEnv sandboxOff("VARNOOK_SANDBOX_OFF", off);
        test::TempDir dir;
        const test::GateReporter gates(dir.path());
        {
            RunnerService service(test::kRunner);
            std::string error;
            std::optional<RunnerProcess> run =
                service.start(Kind::Search, fake("fake_fork_daemon_hang"), "kw", error);
            ASSERT_TRUE(run) << error;
            const fs::path pidFile = dir.path() / "fake_fork_daemon_hang.pid";
            const fs::path childFile = dir.path() / "fake_fork_daemon_hang.child";
            // Waits until both pid files hold a pid, so the kill comes only after the plug-in has
            // forked its daemon child.
            ASSERT_TRUE(test::waitUntil([&] {
                return test::readPidFile(pidFile) > 0 && test::readPidFile(childFile) > 0;
            }));
            const int plugin = test::readPidFile(pidFile);
            const int child = test::readPidFile(childFile);
            EXPECT_FALSE(test::processGone(plugin));
            EXPECT_FALSE(test::processGone(child));

            // Kills the whole group and then reaps it; the status must be a SIGKILL death, and
            // both the plug-in and its child, which lives in its own session, must be gone.
            run->killGroup();
            const int status = run->reap();
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
            EXPECT_TRUE(run->isReaped());
            EXPECT_TRUE(test::processGone(plugin));
            EXPECT_TRUE(test::processGone(child));
            // The fork server is passed in to be excluded, because the service is still alive in
            // this scope.
            EXPECT_EQ(leftovers.aliveAfter({service.forkServerPid()}), std::vector<int>{});
        }
        // The service has ended its fork server too.
        EXPECT_EQ(leftovers.aliveAfter(), std::vector<int>{});
    }
}

TEST(RunnerService, DeadForkServerIsReplacedAndAStoppedOneIsGoneAround) {
    test::LeftoverProcesses leftovers;
    RunnerService service(test::kRunner);
    service.startForkServer();
    const pid_t first = service.forkServerPid();
    ASSERT_GT(first, 0);
    // The server is killed and the test waits until it is gone, so the next start meets a dead
    // server rather than a dying one.
    ASSERT_EQ(::kill(first, SIGKILL), 0);
    ASSERT_TRUE(test::waitUntil([&] { return test::processGone(first); }));

    std::string error;
    std::optional<RunnerProcess> run = service.start(Kind::Search, fake("fake_gamma"), "a", error);
    ASSERT_TRUE(run) << error;
    EXPECT_EQ(test::decode(finishRun(*run).bytes).titles, (Strings{"gamma a 0"}));
    // A new, different server pid shows the dead one was replaced, and directStarts stays 0
    // because the replacement answered.
    const pid_t second = service.forkServerPid();
    EXPECT_GT(second, 0);
    EXPECT_NE(second, first);
    EXPECT_EQ(service.directStarts(), 0);

    // A server that never answers: the run is made by a server of its own, and the stopped
    // one is replaced for the next.
    ASSERT_EQ(::kill(second, SIGSTOP), 0);
    // The second server was stopped just before, so this start is expected to count as a direct
    // start, with directStarts going to 1.
    std::optional<RunnerProcess> direct =
        service.start(Kind::Search, fake("fake_gamma"), "b", error);
    ASSERT_TRUE(direct) << error;
    EXPECT_EQ(test::decode(finishRun(*direct).bytes).titles, (Strings{"gamma b 0"}));
    EXPECT_EQ(service.directStarts(), 1);
    // The stopped server is replaced, and aliveAfter then allows only the new one.
    EXPECT_NE(service.forkServerPid(), second);
    EXPECT_GT(service.forkServerPid(), 0);
    EXPECT_EQ(leftovers.aliveAfter({service.forkServerPid()}), std::vector<int>{});
}

}  // namespace
}  // namespace varnook
