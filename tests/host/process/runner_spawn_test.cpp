/*
 * Checks that a child spawned with RunnerSpawn's file actions and attributes leads its own process
 * group and starts with no blocked and no ignored signals, even when the spawning thread blocks
 * some signals and ignores others. The child is /bin/cat, which stays alive reading a pipe while
 * the test reads its masks from /proc. The test then closes the pipe and reaps it.
 */
#include "host/process/runner_spawn.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "tests/support/test_pipe.h"

// Passed to posix_spawn so the child gets the test's environment.
extern char** environ;

namespace varnook {
namespace {

// A signal mask line of /proc/<pid>/status ("SigBlk:\t0000000000010000"), as bits.
std::uint64_t statusMask(pid_t pid, const std::string& field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with(field + ":")) {
            // Parses the hex after "Field:"; stoull skips the leading tab.
            return std::stoull(line.substr(field.size() + 1), nullptr, 16);
        }
    }
    // A missing field fails the test and reads as an empty mask.
    ADD_FAILURE() << field << " not found";
    return 0;
}

// Signal numbers start at 1, so SIGINT (2) maps to bit 1, or 0x2.
std::uint64_t bit(int sig) {
    return std::uint64_t{1} << (sig - 1);
}

pid_t processGroupOf(pid_t pid) {
    return getpgid(pid);
}

// Whatever the host blocks or ignores, a runner starts clean, in a process group of its own.
TEST(RunnerSpawn, RunnerLeadsItsOwnGroupWithNoSignalBlockedOrIgnored) {
    // posix_spawn children inherit the caller's signal mask and ignored signals unless the
    // attributes reset them, so the host blocks and ignores several signals first to make the
    // check meaningful.
    sigset_t hostMask;
    sigemptyset(&hostMask);
    for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGCHLD, SIGUSR1}) {
        sigaddset(&hostMask, sig);
    }
    sigset_t previousMask;
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &hostMask, &previousMask), 0);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction previousPipe {};
    struct sigaction previousQuit {};
    sigaction(SIGPIPE, &ignore, &previousPipe);
    sigaction(SIGQUIT, &ignore, &previousQuit);

    test::TestPipe channel;
    ASSERT_TRUE(channel.read.isValid());
    pid_t pid = 0;
    int rc = 0;
    {
        RunnerSpawn spawn;
        // cat waits on its input until the test closes the pipe.
        posix_spawn_file_actions_adddup2(spawn.actions(), channel.read.get(), 0);
        char program[] = "/bin/cat";
        char* argv[] = {program, nullptr};
        rc = posix_spawn(&pid, program, spawn.actions(), spawn.attributes(), argv, environ);
    }
    // The host mask and handlers are restored before the first ASSERT, so a failure cannot leave
    // the test process altered.
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    sigaction(SIGPIPE, &previousPipe, nullptr);
    sigaction(SIGQUIT, &previousQuit, nullptr);
    ASSERT_EQ(rc, 0);

    // A group id equal to the pid means the child leads its own group.
    EXPECT_EQ(processGroupOf(pid), pid);
    EXPECT_EQ(statusMask(pid, "SigBlk"), 0u);
    const std::uint64_t ignored = statusMask(pid, "SigIgn");
    for (const int sig : {SIGPIPE, SIGQUIT, SIGINT, SIGTERM, SIGHUP, SIGCHLD}) {
        EXPECT_EQ(ignored & bit(sig), 0u) << sig;
    }

    // Closing the write end gives cat end of file, so it exits 0 and can be reaped.
    channel.write.reset();
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
}  // namespace varnook
