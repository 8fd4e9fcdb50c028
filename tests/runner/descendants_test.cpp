#include "runner/descendants.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <sstream>
#include <string>

#include "tests/runner/child_process.h"
#include "tests/support/search_fixture.h"

namespace varnook {
namespace {

// A child of the caller that sleeps, holding no descriptor of the test's stream.
pid_t sleeper() {
    const pid_t pid = fork();
    if (pid == 0) {
        close(3);
        pause();
        _exit(0);
    }
    return pid;
}

// In a child that stands for a runner: a child with a child of its own, and a grandchild that
// left by a double fork into a session of its own (and so was adopted). Reports
// "<count before> <count after> <pid> <pid> <pid>".
int buildAndKillATree() {
    runner::adoptDescendants();
    int ends[2];
    if (pipe(ends) != 0) {
        return 1;
    }
    const pid_t parent = fork();
    if (parent == 0) {
        const pid_t grandchild = sleeper();
        (void)!write(ends[1], &grandchild, sizeof grandchild);
        close(3);
        pause();
        _exit(0);
    }
    const pid_t leaver = fork();
    if (leaver == 0) {
        setsid();
        const pid_t escaped = sleeper();
        (void)!write(ends[1], &escaped, sizeof escaped);
        _exit(0);
    }
    std::array<pid_t, 2> below{};
    for (pid_t& pid : below) {
        if (read(ends[0], &pid, sizeof pid) != sizeof pid) {
            return 1;
        }
    }
    if (waitpid(leaver, nullptr, 0) != leaver) {
        return 1;
    }
    const long before = runner::countDescendants();
    runner::killDescendants();
    std::ostringstream report;
    report << before << ' ' << runner::countDescendants() << ' ' << parent << ' ' << below[0] << ' '
           << below[1];
    const std::string text = report.str();
    return ::write(3, text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 1;
}

TEST(Descendants, CountsAndKillsEveryProcessBelowWhateverItsSession) {
    const test::ChildOutput output = test::runInChild(buildAndKillATree);
    ASSERT_TRUE(WIFEXITED(output.status) && WEXITSTATUS(output.status) == 0) << output.status;
    std::istringstream report(output.stream);
    long before = -1;
    long after = -1;
    std::array<int, 3> pids{};
    report >> before >> after >> pids[0] >> pids[1] >> pids[2];
    EXPECT_EQ(before, 3);  // the parent, its child, the escaped one
    EXPECT_EQ(after, 0);
    for (const int pid : pids) {
        ASSERT_GT(pid, 0) << output.stream;
        EXPECT_TRUE(test::processGone(pid)) << pid;
    }
}

TEST(Descendants, NothingBelowCountsNothingAndKillsNothing) {
    const test::ChildOutput output = test::runInChild([] {
        runner::adoptDescendants();
        if (runner::countDescendants() != 0) {
            return 1;
        }
        runner::killDescendants();  // returns at once
        return runner::countDescendants() == 0 ? 0 : 2;
    });
    EXPECT_TRUE(WIFEXITED(output.status) && WEXITSTATUS(output.status) == 0) << output.status;
}

}  // namespace
}  // namespace varnook
