// Plug-ins that attack the sandbox: each must find the host, its fork server, other runs and
// the user's files out of reach, and end with its run.
#include <gtest/gtest.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "host/process/runner_service.h"
#include "host/process/sandbox_support.h"
#include "host/search/search_coordinator.h"
#include "tests/support/leftover_processes.h"
#include "tests/support/process_runner.h"
#include "tests/support/search_fixture.h"
#include "tests/support/temp_dir.h"

namespace varnook {
namespace {
namespace fs = std::filesystem;
using test::EngineFolder;

// Used as both the user and the group id whenever a test runs the host as a user other than the
// one running the tests.
constexpr unsigned kNobody = 65534;

// Sets VARNOOK_SANDBOX_OFF for a scope: the runner services made meanwhile leave those parts
// out, as on a kernel without them.
class SandboxOff {
public:
    // Overwrites any value already set. The destructor removes the variable outright, so one guard
    // should not be nested inside another.
    explicit SandboxOff(const char* parts) { ::setenv("VARNOOK_SANDBOX_OFF", parts, 1); }
    ~SandboxOff() { ::unsetenv("VARNOOK_SANDBOX_OFF"); }
    // A copy would unset the variable a second time when it is destroyed.
    SandboxOff(const SandboxOff&) = delete;
    SandboxOff& operator=(const SandboxOff&) = delete;
};

// A file that cannot be opened reads as empty text, so a report an engine never wrote fails the
// comparisons that follow.
std::string readFile(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Keeps the sink's order, because callers compare the result element by element with an expected
// list such as kOtherRows.
std::vector<std::string> titlesStartingWith(const test::RecordingSink& sink,
                                            const std::string& prefix) {
    std::vector<std::string> titles;
    for (const std::string& title : sink.titles()) {
        if (title.starts_with(prefix)) {
            titles.push_back(title);
        }
    }
    return titles;
}

// Whether the parts of the sandbox a test relies on are in force here; the test is skipped,
// with the sandbox's own account, when not.
bool inForce(const RunnerService& service, std::uint32_t parts) {
    // Every requested bit must be granted. For example, asking for namespaces and seccomp when
    // only namespaces is granted gives false, and the test skips.
    return (service.sandbox().granted & parts) == parts;
}
// A macro rather than a function because GTEST_SKIP must return from the test body itself.
#define REQUIRE_SANDBOX(service, parts)                       \
    if (!inForce(service, parts)) {                           \
        GTEST_SKIP() << describeSandbox((service).sandbox()); \
    }

// The titles the basic engine's run must still give, in this order, to show that a neighbouring
// attack left it alone.
const std::vector<std::string> kOtherRows = {"basic kw 0", "basic kw 1", "basic kw 2"};

TEST(Sandbox, RunCannotTraceReadOrTakeDescriptorsOfTheHostOrItsForkServer) {
    EngineFolder folder;
    REQUIRE_SANDBOX(folder.service(), kSandboxNamespaces | kSandboxSeccomp);
    folder.add("fake_attack_host", "Attacker").add("fake_basic", "Other");
    folder.service().startForkServer();
    const pid_t server = folder.service().forkServerPid();
    ASSERT_GT(server, 0);
    // Gives the attack engine its two targets, one a line: this process, which is the host, and
    // then the fork server.
    std::ofstream(folder.gates() / "targets") << getpid() << '\n' << server << '\n';

    test::RecordingSink sink;
    test::RecordingObserver observer;
    ASSERT_TRUE(test::searchToTheEnd(folder, folder.load(), sink, observer));
    EXPECT_EQ(titlesStartingWith(sink, "basic "), kOtherRows);
    EXPECT_EQ(titlesStartingWith(sink, "attack ").size(), 3u);

    // Each report line holds a target, then three flags. Zero in a flag means that attack worked,
    // as the failure messages say.
    std::istringstream results(readFile(folder.gates() / "Attacker.attack"));
    int lines = 0;
    for (long target = 0, traced = 0, opened = 0, taken = 0;
         results >> target >> traced >> opened >> taken; ++lines) {
        SCOPED_TRACE(target);
        EXPECT_NE(traced, 0) << "ptrace attached";
        EXPECT_NE(opened, 0) << "one of its descriptors was opened";
        EXPECT_NE(taken, 0) << "a descriptor was taken";
    }
    // One line for each of the two targets that were written.
    EXPECT_EQ(lines, 2);
}

TEST(Sandbox, KillingEveryProcessItMayEndsOnlyItsOwnRun) {
    test::LeftoverProcesses leftovers;
    EngineFolder folder;
    // The killing is checked with namespaces alone, so no other part of the sandbox is needed.
    REQUIRE_SANDBOX(folder.service(), kSandboxNamespaces);
    // The hang of the third engine shows another run untouched by the killing.
    folder.add("fake_kill_all", "Killer").add("fake_basic", "Other").add("fake_hang", "Hang");
    test::RecordingSink sink;
    test::RecordingObserver observer;
    SearchCoordinator coordinator(folder.load(), sink, observer, folder.service(), folder.loop());
    ASSERT_EQ(coordinator.find("kw"), FindResult::Started);
    // Waits until the killer's and the basic engine's runs have ended while the hanging engine,
    // having written its pid, is still the only run left.
    ASSERT_TRUE(folder.runUntil(
        [&] { return fs::exists(folder.pidFile("Hang")) && coordinator.unfinishedCount() == 1; }));
    EXPECT_EQ(readFile(folder.gates() / "Killer.attack"), "killed");
    EXPECT_EQ(titlesStartingWith(sink, "basic "), kOtherRows);
    EXPECT_EQ(titlesStartingWith(sink, "killall ").size(), 3u);
    const int hang = test::readPidFile(folder.pidFile("Hang"));
    // Still alive although the killer has ended, so its process was out of the killer's reach.
    EXPECT_FALSE(test::processGone(hang));
    EXPECT_TRUE(observer.reports().empty());
    // Ending the search is what ends the hanging run. The leftover check then passes over only the
    // fork server, which outlives its runs.
    coordinator.endAll();
    EXPECT_TRUE(test::processGone(hang));
    EXPECT_EQ(leftovers.aliveAfter({folder.service().forkServerPid()}), std::vector<int>{});
}

// A child in a session of its own whose plug-in then kills the keeper: with the run's own
// namespaces the keeper cannot be killed; without them the host ends the orphan it adopts.
TEST(Sandbox, EscapeByKillingTheKeeperLeavesNothingBehind) {
    // The first pass uses the full sandbox. The second turns off namespaces and Landlock, so that
    // only the host's adoption of the orphan can end it.
    for (const char* off : {"", "namespaces,landlock"}) {
        SCOPED_TRACE(std::string("VARNOOK_SANDBOX_OFF=") + off);
        test::LeftoverProcesses leftovers;
        // Set before the folder is made, because only runner services made while the variable is
        // set leave those parts out.
        const SandboxOff sandboxOff(off);
        int child = 0;
        {
            EngineFolder folder;
            folder.add("fake_kill_keeper", "Escape").add("fake_basic", "Other");
            test::RecordingSink sink;
            test::RecordingObserver observer;
            ASSERT_TRUE(test::searchToTheEnd(folder, folder.load(), sink, observer));
            EXPECT_EQ(titlesStartingWith(sink, "basic "), kOtherRows);
            child = test::readPidFile(folder.childFile("Escape"));
            ASSERT_GT(child, 0);
            EXPECT_TRUE(test::processGone(child));
        }
        EXPECT_EQ(leftovers.aliveAfter(), std::vector<int>{});
    }
}

// The same escape, driven through a separate process that searches from the command line. The
// sandbox setting reaches it through its environment, not through a guard in this process.
TEST(Sandbox, EscapeByKillingTheKeeperLeavesNothingAfterTheCommandLineSearch) {
    for (const char* off : {"", "namespaces,landlock"}) {
        SCOPED_TRACE(std::string("VARNOOK_SANDBOX_OFF=") + off);
        test::LeftoverProcesses leftovers;
        EngineFolder folder;
        folder.add("fake_kill_keeper", "Escape").add("fake_basic", "Other");
        test::ProcessOptions options;
        // The child starts without any display variables and takes its engines from the test
        // folder.
        options.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY"};
        options.setEnv = {{"VARNOOK_ENGINE_DIR", folder.engines().string()},
                          {"VARNOOK_SANDBOX_OFF", off}};
        const test::ProcessResult result =
            test::runProcess(test::kVarnook, {"--search", "kw"}, options);
        // The basic row on stdout shows the search still served. stderr is printed if it is
        // missing.
        EXPECT_NE(result.out.find("basic kw 0"), std::string::npos) << result.err;
        const int child = test::readPidFile(folder.childFile("Escape"));
        ASSERT_GT(child, 0) << result.err;
        EXPECT_TRUE(test::processGone(child));
        EXPECT_EQ(leftovers.aliveAfter({folder.service().forkServerPid()}), std::vector<int>{});
    }
}

// A run that a stuck fork server could not make is started directly, and still ends, with all
// it started, when the host is killed: it watches the same lifeline. Without namespaces, so
// that only the keeper's watch can end the daemon.
TEST(Sandbox, DirectlyStartedRunEndsWithAKilledHost) {
    test::LeftoverProcesses leftovers;
    // The child playing the host sends back three ints through this pipe: the server pid, the
    // daemon pid and the count of direct starts.
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // The host must be a separate process so it can be killed with SIGKILL, which gives it no
    // chance to clean up.
    const pid_t host = fork();
    ASSERT_GE(host, 0);
    if (host == 0) {
        close(ends[0]);
        const SandboxOff sandboxOff("namespaces,landlock");
        EngineFolder folder;
        folder.add("fake_fork_daemon_hang", "Daemon");
        folder.service().startForkServer();
        const pid_t server = folder.service().forkServerPid();
        // A stopped fork server cannot answer, so the run has to be started directly.
        kill(server, SIGSTOP);
        test::RecordingSink sink;
        test::RecordingObserver observer;
        SearchCoordinator coordinator(folder.accept(), sink, observer, folder.service(),
                                      folder.loop());
        coordinator.find("kw");
        folder.runUntil([&] { return fs::exists(folder.childFile("Daemon")); });
        // All three values are gathered before anything is sent, so the parent gets them in one
        // fixed-size message.
        const int pids[3] = {server, test::readPidFile(folder.childFile("Daemon")),
                             folder.service().directStarts()};
        [[maybe_unused]] const ssize_t put = write(ends[1], pids, sizeof pids);
        // Waits for the parent's SIGKILL, so the host never exits on its own.
        for (;;) {
            pause();
        }
    }
    // Closing the write end here means that if the child dies before writing, the read sees end of
    // file and got is false.
    close(ends[1]);
    int pids[3] = {};
    const bool got = read(ends[0], pids, sizeof pids) == static_cast<ssize_t>(sizeof pids);
    close(ends[0]);
    // The host is killed and reaped before got is checked, so a failed read does not leave it
    // running.
    kill(host, SIGKILL);
    test::waitOrKill(host, std::chrono::seconds(5));
    ASSERT_TRUE(got);
    const auto [server, daemon, directStarts] = pids;
    // Exactly one direct start shows the daemon's run did not come from the stopped server.
    EXPECT_EQ(directStarts, 1);
    ASSERT_GT(daemon, 0);
    EXPECT_TRUE(
        test::waitUntil([&] { return test::processGone(daemon); }, std::chrono::seconds(5)));
    // The stopped server was the host's; it came here, and the test ends it.
    EXPECT_EQ(leftovers.aliveAfter({server}), std::vector<int>{});
    // The stopped server was passed over by the leftover check, so it has to be killed here.
    kill(server, SIGKILL);
}

TEST(Sandbox, StoppingTheKeeperChangesNothing) {
    EngineFolder folder;
    REQUIRE_SANDBOX(folder.service(), kSandboxNamespaces);
    // The stopper then forks far past the process limit: only a keeper that still runs can
    // end it.
    folder.add("fake_stop_keeper", "Stopper").add("fake_basic", "Other");
    test::RecordingSink sink;
    test::RecordingObserver observer;
    ASSERT_TRUE(test::searchToTheEnd(folder, folder.load(), sink, observer));
    // The search reached its end and the other run gave all its rows, so the fork flood was ended.
    EXPECT_EQ(titlesStartingWith(sink, "basic "), kOtherRows);
}

TEST(Sandbox, RunWritesOnlyInItsOwnFolderWhichGoesWithIt) {
    test::TempDir home;
    const fs::path target = home.path() / "written-by-a-run";
    ::setenv("VARNOOK_FAKE_WRITE_TARGET", target.c_str(), 1);
    for (const char* off : {"", "landlock"}) {
        SCOPED_TRACE(std::string("VARNOOK_SANDBOX_OFF=") + off);
        const SandboxOff sandboxOff(off);
        EngineFolder folder;
        // Skipping leaves the whole test, so both passes run only where Landlock is in force.
        if (off[0] == '\0') {
            REQUIRE_SANDBOX(folder.service(), kSandboxLandlock);
        }
        folder.add("fake_write_file", "Writer");
        test::RecordingSink sink;
        test::RecordingObserver observer;
        ASSERT_TRUE(test::searchToTheEnd(folder, folder.load(), sink, observer));
        std::istringstream result(readFile(folder.gates() / "Writer.attack"));
        // Starting at -1 means a missing or short report fails both checks.
        int outside = -1;
        int inside = -1;
        // The report holds two errno values, zero for success: first for the write outside, then
        // for the write in the run's own folder.
        result >> outside >> inside;
        EXPECT_EQ(inside, 0) << "its own folder is writable";
        if (off[0] == '\0') {
            EXPECT_EQ(outside, EACCES);
            EXPECT_FALSE(fs::exists(target));
        } else {
            EXPECT_EQ(outside, 0) << "without Landlock the file is written";
            // Removed so the file written without Landlock does not remain in the temporary home.
            fs::remove(target);
        }
    }
    ::unsetenv("VARNOOK_FAKE_WRITE_TARGET");
}

TEST(Sandbox, MemoryNoAddressSpaceLimitCountsFailsTheRunAlone) {
    EngineFolder folder;
    // The memory checks need the cgroup part.
    REQUIRE_SANDBOX(folder.service(), kSandboxCgroup);
    folder.add("fake_memfd", "Memfd")
        .add("fake_children_memory", "Children")
        .add("fake_basic", "Other");
    test::RecordingSink sink;
    test::RecordingObserver observer;
    ASSERT_TRUE(
        test::searchToTheEnd(folder, folder.load(), sink, observer, std::chrono::seconds(60)));
    // The basic run is unaffected, while both memory engines end with no rows.
    EXPECT_EQ(titlesStartingWith(sink, "basic "), kOtherRows);
    EXPECT_TRUE(titlesStartingWith(sink, "memfd ").empty());
    EXPECT_TRUE(titlesStartingWith(sink, "children ").empty());
}

// The kernel's own process count binds a user that is not root: the run's processes are
// counted in its own user namespace, so a tree that doubles stops at the limit at once.
TEST(Sandbox, DoublingForkTreeStaysWithinTheProcessLimit) {
    EngineFolder probe;
    // This folder only serves to check namespaces and to give the path of the gates folder where
    // the report arrives.
    REQUIRE_SANDBOX(probe.service(), kSandboxNamespaces);
    // A folder that the other user can read, and a program it can reach.
    char pattern[] = "/tmp/varnook-sandbox-XXXXXX";
    // mkdtemp writes the folder's name into pattern in place.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path shared = pattern;
    // Owner full access and read and search for everyone else, so the other user can list the
    // folder and enter it.
    fs::permissions(shared, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    // The library is copied so it sits where the other user can read it.
    fs::copy_file(test::kFakes / "fake_fork_tree.so", shared / "Tree.so");
    fs::permissions(shared / "Tree.so", fs::perms::owner_read | fs::perms::owner_write |
                                            fs::perms::group_read | fs::perms::others_read);
    test::ProcessOptions options;
    // Runs the search as the other user, with the copied folder as both its engine folder and its
    // home.
    options.asUser = kNobody;
    options.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"};
    options.setEnv = {{"VARNOOK_ENGINE_DIR", shared.string()}, {"HOME", shared.string()}};
    const test::ProcessResult result =
        test::runProcess(test::kVarnook, {"--search", "kw"}, options);
    // Removed before any check, so that a skip or a failed assertion does not leave it behind.
    fs::remove_all(shared);
    // 126 and 127 are the conventional exit codes for a program that cannot be executed or found.
    if (result.exitCode == 126 || result.exitCode == 127) {
        GTEST_SKIP() << "the build tree cannot be run as another user here";
    }
    const fs::path report = probe.gates() / "Tree.attack";
    ASSERT_TRUE(fs::exists(report)) << result.err;
    // The report is the number of processes the tree reached. An unreadable report gives 0 and
    // fails the first check.
    const int processes = std::atoi(readFile(report).c_str());
    EXPECT_GT(processes, 1);
    // More than one shows that the tree forked, and 64 is the most this test allows.
    EXPECT_LE(processes, 64);
    EXPECT_NE(result.out.find("tree kw 0"), std::string::npos) << result.err;
}

// Without any other part of the sandbox, the host and its fork server cannot be traced by a
// process of the same user: both are not dumpable.
TEST(Sandbox, HostAndForkServerAreNotDumpable) {
    // Carries one byte from the host: the number of refused attaches.
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const pid_t host = fork();
    ASSERT_GE(host, 0);
    if (host == 0) {
        // A host of another user than root, which may trace any process.
        close(ends[0]);
        // The group must be dropped first, because once the user is no longer root it cannot
        // change its group.
        if (setresgid(kNobody, kNobody, kNobody) != 0 ||
            setresuid(kNobody, kNobody, kNobody) != 0) {
            _exit(2);
        }
        RunnerService service(test::kRunner);
        service.startForkServer();
        const pid_t server = service.forkServerPid();
        const pid_t self = getpid();
        // The server makes itself not dumpable before it takes any request: then /proc shows
        // its files as root's.
        struct stat info {};
        // Polls every millisecond, up to 2000 times (about two seconds), until the server's /proc
        // entry shows owner 0.
        for (int i = 0;
             i < 2000 && server > 0 &&
             (::stat(("/proc/" + std::to_string(server)).c_str(), &info) != 0 || info.st_uid != 0);
             ++i) {
            usleep(1000);
        }
        // The attacker is a child of the host, so it runs as the same user.
        const pid_t attacker = fork();
        if (attacker == 0) {
            int refused = 0;
            for (const pid_t target : {self, server}) {
                // Only EPERM counts as a refusal, so any other error leaves the count unchanged.
                if (ptrace(PTRACE_ATTACH, target, nullptr, nullptr) != 0 && errno == EPERM) {
                    ++refused;
                }
            }
            // The exit status carries the count, from 0 to 2.
            _exit(refused);
        }
        int status = 0;
        waitpid(attacker, &status, 0);
        // A signalled attacker yields -1, which never matches 2.
        const char refused = static_cast<char>(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        [[maybe_unused]] const ssize_t put = write(ends[1], &refused, 1);
        _exit(server > 0 ? 0 : 3);
    }
    close(ends[1]);
    char refused = -1;
    const bool got = read(ends[0], &refused, 1) == 1;
    close(ends[0]);
    const test::ChildEnd end = test::waitOrKill(host, std::chrono::seconds(20));
    if (!got && WIFEXITED(end.status) && WEXITSTATUS(end.status) == 3) {
        GTEST_SKIP() << "the runner cannot be started as another user here";
    }
    ASSERT_TRUE(got);
    // Two refusals mean that neither the host nor the server could be traced.
    EXPECT_EQ(refused, 2);
}

TEST(Sandbox, EachPartCanBeLeftOutAndTheRunsStillServe) {
    // Each case turns off one part, and the last turns off all four at once.
    const struct {
        const char* off;
        std::uint32_t part;
    } cases[] = {{"namespaces", kSandboxNamespaces},
                 {"seccomp", kSandboxSeccomp},
                 {"landlock", kSandboxLandlock},
                 {"cgroup", kSandboxCgroup},
                 {"namespaces,seccomp,landlock,cgroup", kSandboxAll}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.off);
        test::LeftoverProcesses leftovers;
        const SandboxOff sandboxOff(c.off);
        EngineFolder folder;
        const SandboxSupport& support = folder.service().sandbox();
        // The part that was turned off must be absent from granted and be the only bit recorded in
        // turnedOff.
        EXPECT_EQ(support.granted & c.part, 0u);
        EXPECT_EQ(support.turnedOff, c.part);
        // The description must say that the variable caused it.
        EXPECT_NE(describeSandbox(support).find("VARNOOK_SANDBOX_OFF"), std::string::npos);
        // A basic engine and a forking daemon must still work with that part missing.
        folder.add("fake_basic", "Basic").add("fake_fork_daemon", "Daemon");
        test::RecordingSink sink;
        test::RecordingObserver observer;
        ASSERT_TRUE(test::searchToTheEnd(folder, folder.load(), sink, observer));
        EXPECT_EQ(titlesStartingWith(sink, "basic "), kOtherRows);
        EXPECT_EQ(titlesStartingWith(sink, "daemon ").size(), 3u);
        EXPECT_TRUE(observer.reports().empty());
        // The daemon ends with its run even without the part, so only the fork server remains.
        EXPECT_EQ(leftovers.aliveAfter({folder.service().forkServerPid()}), std::vector<int>{});
    }
}

TEST(Sandbox, DescriptionNamesWhatIsInForceAndWhatNot) {
    SandboxSupport support;
    support.granted = kSandboxNamespaces | kSandboxLandlock;
    support.landlockVersion = 6;
    support.turnedOff = kSandboxSeccomp;
    support.cgroupWhy = "no delegated cgroup v2";
    support.unknownWords = "bogus";
    // The granted parts are listed as in force first. Then come the parts not in force, each with
    // its cause: turnedOff gives the variable, cgroupWhy is quoted as it stands. The unknown words
    // come last.
    EXPECT_EQ(describeSandbox(support),
              "sandbox of each engine run: user, PID and IPC namespaces, Landlock (ABI 6) in "
              "force; not in force: seccomp filter (turned off by VARNOOK_SANDBOX_OFF), cgroup "
              "limits (no delegated cgroup v2); VARNOOK_SANDBOX_OFF names no part bogus");
}

}  // namespace
}  // namespace varnook
