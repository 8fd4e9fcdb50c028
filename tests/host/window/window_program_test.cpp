// The window as a program: Varnook without arguments, under the offscreen platform.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/leftover_processes.h"
#include "tests/support/process_runner.h"
#include "tests/support/search_fixture.h"

namespace varnook {
namespace {
namespace fs = std::filesystem;

// Whether process `pid` blocks signal `sig` (its SigBlk mask in /proc).
bool blocks(pid_t pid, int sig) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigBlk:", 0) == 0) {
            const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
            return (mask >> (sig - 1)) & 1u;
        }
    }
    return false;
}

// A stop signal to the program closes the window as Ctrl+Q does: its fork server and every
// probe end with it, and it exits with the status of a normal close. (The same during a search
// is main_window_test's StopSignalDuringASearchClosesTheWindow.)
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
        // The signal goes once the program has taken the stop signals over: before that it
        // would die of the default action, and a loaded machine may take long to get there.
        ASSERT_TRUE(
            test::waitUntil([&] { return blocks(varnook, sig); }, std::chrono::seconds(20)));
        kill(varnook, sig);
        const test::ChildEnd end = test::waitOrKill(varnook, std::chrono::seconds(10));
        ASSERT_TRUE(end.ended);
        ASSERT_TRUE(WIFEXITED(end.status)) << end.status;
        EXPECT_EQ(WEXITSTATUS(end.status), 0);
        EXPECT_EQ(leftovers.aliveAfter({folder.service().forkServerPid()}), std::vector<int>{});
    }
}

std::string fileText(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The window's lines on stderr (the sandbox's report, an engine left out) open with the name
// the program was called by, as the command line's do.
TEST(WindowProgram, StderrLinesNameTheProgramAsCalled) {
    test::LeftoverProcesses leftovers;
    test::EngineFolder folder;
    folder.add("fake_basic", "Basic").add("fake_no_isweb", "Broken");
    const fs::path err = folder.engines().parent_path() / "err.txt";
    const pid_t varnook = fork();
    if (varnook == 0) {
        const int null = open("/dev/null", O_RDWR);
        const int log = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(null, 0);
        dup2(null, 1);
        dup2(log, 2);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("VARNOOK_SANDBOX_OFF", "cgroup", 1);  // so that the report has a line to write
        execl(test::kVarnook.c_str(), "/somewhere/vk-called", "--engine-dir",
              folder.engines().c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    const bool reported = test::waitUntil(
        [&] {
            // The window opens before its engines are bound: the left-out line comes when
            // their probes have answered.
            const std::string text = fileText(err);
            return text.find("vk-called: sandbox") != std::string::npos &&
                   text.find("vk-called: left out engine Broken") != std::string::npos;
        },
        std::chrono::seconds(20));
    kill(varnook, SIGTERM);
    const test::ChildEnd end = test::waitOrKill(varnook, std::chrono::seconds(10));
    ASSERT_TRUE(end.ended);
    ASSERT_TRUE(reported) << fileText(err);
    const std::string text = fileText(err);
    EXPECT_NE(text.find("vk-called: left out engine Broken"), std::string::npos) << text;
    EXPECT_EQ(text.find("Varnook:"), std::string::npos) << text;
    EXPECT_EQ(leftovers.aliveAfter({folder.service().forkServerPid()}), std::vector<int>{});
}

}  // namespace
}  // namespace varnook
