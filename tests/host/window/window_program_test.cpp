// The window as a program: Varnook without arguments, under the offscreen platform.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/leftover_processes.h"
#include "tests/support/process_runner.h"
#include "tests/support/search_fixture.h"

namespace varnook {
namespace {
namespace fs = std::filesystem;

// Whether process `pid` has `sig` blocked (SigBlk of its main thread): from then on the signal
// is Varnook's to handle, not its end by the default action.
bool blocks(pid_t pid, int sig) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("SigBlk:")) {
            return (std::stoull(line.substr(7), nullptr, 16) >> (sig - 1) & 1) != 0;
        }
    }
    return false;
}

// A stop signal to the program closes the window as Escape does: its fork server and every
// probe end with it, and it exits with the status of a normal close. (The same during a search
// is main_window_test's StopSignalDuringASearchClosesAsEscapeDoes.)
TEST(WindowProgram, StopSignalClosesTheWindowAndEndsTheSearch) {
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        test::LeftoverProcesses leftovers;
        test::EngineFolder folder;
        folder.add("fake_hang", "Hang").add("fake_clone_parent_hang", "Sibling");
        const pid_t varnook = fork();
        if (varnook == 0) {
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
            execl(test::kVarnook.c_str(), "Varnook", "--engine-dir", folder.engines().c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        // Its start (loading Qt takes a while, longer under a sanitizer) ends with the stop
        // signals blocked; a signal sent before would simply kill it.
        EXPECT_TRUE(test::waitUntil([&] { return blocks(varnook, sig); }));
        kill(varnook, sig);
        const test::ChildEnd end = test::waitOrKill(varnook, std::chrono::seconds(10));
        ASSERT_TRUE(end.ended);
        ASSERT_TRUE(WIFEXITED(end.status)) << end.status;
        EXPECT_EQ(WEXITSTATUS(end.status), 0);
        EXPECT_EQ(leftovers.aliveAfter({folder.service().forkServerPid()}), std::vector<int>{});
    }
}

}  // namespace
}  // namespace varnook
