#include "host/process/own_children.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/leftover_processes.h"
#include "tests/support/search_fixture.h"
#include "tests/support/test_pipe.h"

namespace varnook {
namespace {

pid_t sleeper() {
    const pid_t pid = fork();
    if (pid == 0) {
        pause();
        _exit(0);
    }
    return pid;
}

bool isLiveChild(pid_t pid) {
    return waitpid(pid, nullptr, WNOHANG) == 0;
}

// Ends every child that is not listed as its own, and the orphans those leave behind; the
// listed ones live on.
TEST(OwnChildren, EndAdoptedEndsOnlyWhatIsNotOwnAndWhatItLeaves) {
    test::LeftoverProcesses leftovers;  // makes this process a subreaper, as the host is
    OwnChildren own;
    const pid_t mine = sleeper();
    const pid_t adopted = sleeper();
    ASSERT_GT(mine, 0);
    ASSERT_GT(adopted, 0);
    own.add(mine);

    // A child with a grandchild that comes to this process only once the child has died.
    test::TestPipe channel;
    ASSERT_TRUE(channel.read.isValid());
    const pid_t parent = fork();
    if (parent == 0) {
        const pid_t grandchild = sleeper();
        (void)!write(channel.write.get(), &grandchild, sizeof grandchild);
        pause();
        _exit(0);
    }
    channel.write.reset();
    pid_t grandchild = 0;
    ASSERT_EQ(read(channel.read.get(), &grandchild, sizeof grandchild),
              static_cast<ssize_t>(sizeof grandchild));

    own.endAdopted();
    EXPECT_TRUE(isLiveChild(mine));
    for (const pid_t ended : {adopted, parent}) {
        // Already reaped: no child of this process any more.
        EXPECT_EQ(waitpid(ended, nullptr, WNOHANG), -1);
        EXPECT_EQ(errno, ECHILD);
    }
    EXPECT_TRUE(test::processGone(grandchild));
    EXPECT_EQ(leftovers.aliveAfter({mine}), std::vector<int>{});

    own.remove(mine);
    own.endAdopted();
    EXPECT_EQ(leftovers.aliveAfter({}, std::chrono::milliseconds(0)), std::vector<int>{});
}

}  // namespace
}  // namespace varnook
