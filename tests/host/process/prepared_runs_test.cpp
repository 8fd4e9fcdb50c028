#include "host/process/prepared_runs.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/process/poll_loop.h"
#include "protocol/run_request.h"
#include "protocol/runner_stream_decoder.h"
#include "tests/support/finished_run.h"
#include "tests/support/run_stream.h"
#include "tests/support/search_fixture.h"
#include "tests/support/temp_dir.h"

namespace varnook {
namespace {
namespace fs = std::filesystem;
using Kind = RunRequest::Kind;
using Strings = std::vector<std::string>;

fs::path fake(const std::string& name) {
    return test::fakeEngine(name);
}

// The titles a run sent, once it has ended; its exit reaped.
Strings titlesOf(RunnerProcess& run) {
    return test::decode(test::finishRun(run).bytes).titles;
}

bool alive(pid_t pid) {
    return ::kill(pid, 0) == 0;
}

// Context switches a process made of its own accord: what a wake-up from a wait costs.
long voluntarySwitches(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) {
            return std::stol(line.substr(line.find(':') + 1));
        }
    }
    return -1;
}

// The first child of `pid` (the keeper's plug-in process), or 0.
pid_t firstChild(pid_t pid) {
    std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                           "/children");
    pid_t child = 0;
    children >> child;
    return child;
}

// Waits until the run has written its first bytes (the engine loaded), at most 10 s.
bool loaded(pid_t keeper) {
    for (int i = 0; i < 1000 && firstChild(keeper) == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return firstChild(keeper) != 0;
}

class PreparedRunsTest : public ::testing::Test {
protected:
    RunnerService service{test::kRunner};
    PollLoop loop;
    PreparedRuns prepared{service, loop, std::chrono::seconds(10)};
};

TEST_F(PreparedRunsTest, TakenRunSearchesTheKeywordItIsHandedOnce) {
    prepared.prepare({{Kind::Search, fake("fake_echo")}, {Kind::Search, fake("fake_basic")}});
    ASSERT_EQ(prepared.size(), 2u);

    std::optional<RunnerProcess> echo = prepared.take(Kind::Search, fake("fake_echo"), "电影 x");
    ASSERT_TRUE(echo);
    EXPECT_EQ(titlesOf(*echo), (Strings{"电影 x"}));
    // Used once: the next search of the engine finds nothing waiting until more are made.
    EXPECT_FALSE(prepared.take(Kind::Search, fake("fake_echo"), "again"));
    EXPECT_EQ(prepared.size(), 1u);

    std::optional<RunnerProcess> basic = prepared.take(Kind::Search, fake("fake_basic"), "kw");
    ASSERT_TRUE(basic);
    EXPECT_EQ(titlesOf(*basic), (Strings{"basic kw 0", "basic kw 1", "basic kw 2"}));
    // Another kind of run of the same file is not the one prepared.
    prepared.prepare({{Kind::Search, fake("fake_basic")}});
    EXPECT_FALSE(prepared.take(Kind::Probe, fake("fake_basic"), "kw"));
}

// What becomes of a run prepared ahead while it waits, as another user than root (whom the
// kernel's process count exempts): 0 when neither its keeper nor its plug-in's process woke
// and the run then searched its keyword, 77 when this cannot be tried here, another value for
// the step that went wrong.
int waitWithoutWaking() {
    RunnerService service(test::kRunner);
    if ((service.sandbox().granted & (kSandboxNamespaces | kSandboxCgroup)) == 0) {
        return 77;
    }
    PollLoop loop;
    PreparedRuns prepared(service, loop, std::chrono::seconds(10));
    prepared.prepare({{Kind::Search, fake("fake_echo")}});
    if (prepared.pids().size() != 1) {
        return 77;  // the runner or the plug-in cannot be run as this user
    }
    const pid_t keeper = prepared.pids().front();
    if (!loaded(keeper)) {
        return 2;
    }
    const pid_t plugin = firstChild(keeper);
    // Let the plug-in's process reach its read of the keyword.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const long keeperBefore = voluntarySwitches(keeper);
    const long pluginBefore = voluntarySwitches(plugin);
    // Three of the keeper's process counts would have come in this time.
    std::this_thread::sleep_for(std::chrono::milliseconds(350));
    if (voluntarySwitches(keeper) != keeperBefore || voluntarySwitches(plugin) != pluginBefore) {
        return 3;
    }
    std::optional<RunnerProcess> run = prepared.take(Kind::Search, fake("fake_echo"), "kw");
    return run && titlesOf(*run) == Strings{"kw"} ? 0 : 4;
}

TEST(PreparedRunsWait, WaitingRunSleepsWhereTheKernelCountsItsProcesses) {
    int result = 0;
    if (getuid() != 0) {
        result = waitWithoutWaking();
    } else {
        // Root's runs are counted by their keepers alone: the wait is tried as nobody.
        const pid_t child = fork();
        if (child == 0) {
            constexpr unsigned kNobody = 65534;
            _exit(setgroups(0, nullptr) == 0 && setresgid(kNobody, kNobody, kNobody) == 0 &&
                          setresuid(kNobody, kNobody, kNobody) == 0
                      ? waitWithoutWaking()
                      : 77);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        result = WEXITSTATUS(status);
    }
    if (result == 77) {
        GTEST_SKIP() << "no namespace or cgroup to bound the run, or no other user to try it as";
    }
    EXPECT_EQ(result, 0) << "2: never loaded, 3: woke while waiting, 4: did not search";
}

// CPU time of a process so far, in clock ticks.
long cpuTicks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(in, stat);
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    // After the name: state is field 3, utime 14 and stime 15.
    for (int index = 3; index <= 15 && fields >> field; ++index) {
        if (index >= 14) {
            ticks += std::stol(field);
        }
    }
    return ticks;
}

TEST_F(PreparedRunsTest, ThreadsTheLoadStartedStandStillUntilTheKeywordComes) {
    prepared.prepare({{Kind::Search, fake("fake_load_spin")}});
    ASSERT_EQ(prepared.pids().size(), 1u);
    const pid_t keeper = prepared.pids().front();
    ASSERT_TRUE(loaded(keeper));
    const pid_t plugin = firstChild(keeper);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const long before = cpuTicks(plugin);
    // A spinning thread would take every tick of this time (about 40 at 100 a second).
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_LE(cpuTicks(plugin) - before, 2);

    std::optional<RunnerProcess> run = prepared.take(Kind::Search, fake("fake_load_spin"), "kw");
    ASSERT_TRUE(run);
    EXPECT_EQ(titlesOf(*run), (Strings{"spin kw 0", "spin kw 1", "spin kw 2"}));
}

TEST_F(PreparedRunsTest, RunThatCannotServeIsThrownAwayNotUsed) {
    test::TempDir folder;
    const fs::path copy = folder.path() / "engine.so";
    const struct {
        const char* name;
        void (*spoil)(const fs::path& library, pid_t keeper);
        std::string keyword;
    } cases[] = {
        {"the file was replaced",
         [](const fs::path& library, pid_t) {
             fs::remove(library);
             fs::copy_file(fake("fake_basic"), library);
         },
         "kw"},
        {"the file was rewritten in place",
         [](const fs::path& library, pid_t) {
             std::ofstream(library, std::ios::binary | std::ios::app) << '\0';
         },
         "kw"},
        {"the file is gone", [](const fs::path& library, pid_t) { fs::remove(library); }, "kw"},
        {"the run ended meanwhile",
         [](const fs::path&, pid_t keeper) {
             ::kill(keeper, SIGKILL);
             siginfo_t info{};
             waitid(P_PID, static_cast<id_t>(keeper), &info, WEXITED | WNOWAIT);
         },
         "kw"},
        {"the keyword is larger than the channel holds", [](const fs::path&, pid_t) {},
         std::string(16 << 20, 'k')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(copy);
        fs::copy_file(fake("fake_echo"), copy);
        prepared.prepare({{Kind::Search, copy}});
        ASSERT_EQ(prepared.pids().size(), 1u);
        const pid_t keeper = prepared.pids().front();
        c.spoil(copy, keeper);
        EXPECT_FALSE(prepared.take(Kind::Search, copy, c.keyword));
        EXPECT_EQ(prepared.size(), 0u);
        EXPECT_FALSE(alive(keeper)) << "the run thrown away is ended and reaped";
    }
}

TEST_F(PreparedRunsTest, EnginesNoLongerListedAndThePoolsEndTakeTheirRunsAlong) {
    std::vector<pid_t> keepers;
    {
        PreparedRuns pool(service, loop, std::chrono::seconds(10));
        pool.prepare({{Kind::Search, fake("fake_echo")}, {Kind::Search, fake("fake_basic")}});
        keepers = pool.pids();
        ASSERT_EQ(keepers.size(), 2u);
        // A second preparation keeps what waits and makes nothing twice.
        pool.prepare({{Kind::Search, fake("fake_echo")}});
        ASSERT_EQ(pool.pids(), std::vector<pid_t>{keepers.front()});
        EXPECT_FALSE(alive(keepers.back()));
        EXPECT_TRUE(alive(keepers.front()));
    }
    EXPECT_FALSE(alive(keepers.front()));
}

TEST_F(PreparedRunsTest, NoMoreRunsWaitThanTheCapTheFirstEnginesFirst) {
    PreparedRuns pool(service, loop, std::chrono::seconds(10), 2);
    const std::vector<PreparedRuns::Order> orders = {{Kind::Search, fake("fake_echo")},
                                                     {Kind::Search, fake("fake_basic")},
                                                     {Kind::Search, fake("fake_alpha")}};
    pool.prepare(orders);
    EXPECT_EQ(pool.size(), 2u);
    EXPECT_FALSE(pool.take(Kind::Search, fake("fake_alpha"), "kw"));
    // The room a taken run leaves goes to the first engines again.
    std::optional<RunnerProcess> echo = pool.take(Kind::Search, fake("fake_echo"), "kw");
    ASSERT_TRUE(echo);
    EXPECT_EQ(titlesOf(*echo), (Strings{"kw"}));
    pool.prepare(orders);
    EXPECT_EQ(pool.size(), 2u);
    EXPECT_FALSE(pool.take(Kind::Search, fake("fake_alpha"), "kw"));
    EXPECT_TRUE(pool.take(Kind::Search, fake("fake_echo"), "kw"));
}

TEST_F(PreparedRunsTest, EngineThatCannotLoadFailsAsAFreshRunWould) {
    // A plug-in that dies while it loads is not handed out dead: Find starts it afresh.
    prepared.prepare({{Kind::Search, fake("fake_load_crash")}});
    ASSERT_EQ(prepared.pids().size(), 1u);
    const pid_t keeper = prepared.pids().front();
    siginfo_t info{};
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(keeper), &info, WEXITED | WNOWAIT), 0);
    EXPECT_FALSE(prepared.take(Kind::Search, fake("fake_load_crash"), "kw"));
    EXPECT_FALSE(alive(keeper));
}

TEST_F(PreparedRunsTest, EngineThatDoesNotLoadInTimeIsEndedAndNotPreparedAgainUntilItChanges) {
    test::TempDir folder;
    const fs::path hang = folder.path() / "hang.so";
    fs::copy_file(fake("fake_load_hang"), hang);
    PreparedRuns pool(service, loop, std::chrono::milliseconds(300));
    pool.prepare({{Kind::Search, hang}, {Kind::Search, fake("fake_echo")}});
    ASSERT_EQ(pool.size(), 2u);
    const pid_t hanging = pool.pids().front();

    // Its load-time code never returns: at the limit its run is ended, the loaded one stays.
    ASSERT_TRUE(loop.runUntil([&] { return pool.size() == 1; }, std::chrono::seconds(10)));
    EXPECT_FALSE(alive(hanging));
    pool.prepare({{Kind::Search, hang}, {Kind::Search, fake("fake_echo")}});
    EXPECT_EQ(pool.size(), 1u);
    EXPECT_FALSE(pool.take(Kind::Search, hang, "kw"));
    std::optional<RunnerProcess> echo = pool.take(Kind::Search, fake("fake_echo"), "kw");
    ASSERT_TRUE(echo);
    EXPECT_EQ(titlesOf(*echo), (Strings{"kw"}));

    // A new file is worth another try.
    fs::remove(hang);
    fs::copy_file(fake("fake_basic"), hang);
    pool.prepare({{Kind::Search, hang}});
    ASSERT_EQ(pool.size(), 1u);
    loop.runUntil([] { return false; }, std::chrono::milliseconds(400));
    std::optional<RunnerProcess> basic = pool.take(Kind::Search, hang, "kw");
    ASSERT_TRUE(basic);
    EXPECT_EQ(titlesOf(*basic), (Strings{"basic kw 0", "basic kw 1", "basic kw 2"}));
}

}  // namespace
}  // namespace varnook
