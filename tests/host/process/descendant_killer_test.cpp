#include "host/process/descendant_killer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>

#include "tests/support/search_fixture.h"
#include "tests/support/test_pipe.h"

namespace varnook {
namespace {

// A stand-in for a runner: adopts its orphans, and leaves below it a plain child and, through
// a double fork, a grandchild in a session of its own; their ids come through `report`.
pid_t startRoot(int report) {
    const pid_t root = fork();
    if (root != 0) {
        return root;
    }
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    std::array<pid_t, 2> pids{};
    pids[0] = fork();
    if (pids[0] == 0) {
        pause();
        _exit(0);
    }
    int inner[2];
    if (pipe(inner) != 0) {
        _exit(1);
    }
    if (fork() == 0) {
        setsid();
        const pid_t escaped = fork();
        if (escaped == 0) {
            pause();
            _exit(0);
        }
        (void)!write(inner[1], &escaped, sizeof escaped);
        _exit(0);  // the escaped one is the root's from now on
    }
    if (read(inner[0], &pids[1], sizeof pids[1]) != sizeof pids[1]) {
        _exit(1);
    }
    (void)!write(report, pids.data(), sizeof pids);
    for (;;) {
        pause();  // reaps nothing: the intermediate stays a zombie
    }
}

TEST(DescendantKiller, KillsEveryProcessBelowTheRootWhateverItsSessionButNotTheRoot) {
    test::TestPipe channel;
    ASSERT_TRUE(channel.read.isValid());
    const pid_t root = startRoot(channel.write.get());
    ASSERT_GT(root, 0);
    channel.write.reset();
    std::array<pid_t, 2> below{};
    ASSERT_EQ(read(channel.read.get(), below.data(), sizeof below),
              static_cast<ssize_t>(sizeof below));
    EXPECT_FALSE(test::processGone(below[0]));
    EXPECT_FALSE(test::processGone(below[1]));

    ASSERT_EQ(::kill(root, SIGSTOP), 0);
    killDescendantsOf(root);
    // Unreaped while the root is stopped, but dead.
    EXPECT_TRUE(test::processGone(below[0]));
    EXPECT_TRUE(test::processGone(below[1]));
    EXPECT_FALSE(test::processGone(root));

    ::kill(root, SIGKILL);
    EXPECT_EQ(waitpid(root, nullptr, 0), root);
}

TEST(DescendantKiller, ReturnsForARootWithoutChildrenAndLeavesItAlone) {
    const pid_t root = fork();
    if (root == 0) {
        pause();
        _exit(0);
    }
    ASSERT_GT(root, 0);
    killDescendantsOf(root);
    EXPECT_FALSE(test::processGone(root));
    ::kill(root, SIGKILL);
    EXPECT_EQ(waitpid(root, nullptr, 0), root);
}

}  // namespace
}  // namespace varnook
