#pragma once

// Finds the processes a search leaves behind. The test process becomes a child subreaper, so
// whatever a runner or Varnook started and orphaned (a plug-in's forked child, even one in a
// session of its own) is re-parented to the test process instead of to init, where the test
// can see it. One test process per test (ctest runs each on its own), so the setting stays
// inside the test that made it.

#include <dirent.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace varnook::test {

class LeftoverProcesses {
public:
    LeftoverProcesses() { prctl(PR_SET_CHILD_SUBREAPER, 1); }
    // Whatever a failed test left alive is not passed on to the next one.
    ~LeftoverProcesses() {
        for (const int pid : aliveChildren()) {
            ::kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        prctl(PR_SET_CHILD_SUBREAPER, 0);
    }
    LeftoverProcesses(const LeftoverProcesses&) = delete;
    LeftoverProcesses& operator=(const LeftoverProcesses&) = delete;

    // Children of this process that are still alive after `grace`. Dead orphans that were
    // re-parented here are reaped on the way; call it only when the code under test has
    // reaped (or let go of) every child of its own, or it would steal their exit statuses.
    // `own`: children that belong to the test's own host (its fork server), not to a search.
    std::vector<int> aliveAfter(const std::vector<int>& own = {},
                                std::chrono::milliseconds grace = std::chrono::seconds(2)) {
        const auto end = std::chrono::steady_clock::now() + grace;
        for (;;) {
            std::vector<int> alive = aliveChildren();
            std::erase_if(alive, [&](int pid) {
                return std::find(own.begin(), own.end(), pid) != own.end();
            });
            if (alive.empty() || std::chrono::steady_clock::now() >= end) {
                return alive;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

private:
    // Reaps zombie children and lists the living ones.
    static std::vector<int> aliveChildren() {
        std::vector<int> alive;
        const pid_t self = getpid();
        DIR* proc = opendir("/proc");
        if (!proc) {
            return alive;
        }
        while (const dirent* entry = readdir(proc)) {
            const int pid = std::atoi(entry->d_name);
            if (pid <= 0) {
                continue;
            }
            std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
            std::string stat;
            std::getline(in, stat);
            const auto close = stat.rfind(')');
            if (close == std::string::npos || close + 4 >= stat.size()) {
                continue;
            }
            // "<pid> (<name>) <state> <ppid> ..."
            const char state = stat[close + 2];
            const int parent = std::atoi(stat.c_str() + close + 4);
            if (parent != self) {
                continue;
            }
            if (state == 'Z') {
                waitpid(pid, nullptr, WNOHANG);
            } else {
                alive.push_back(pid);
            }
        }
        closedir(proc);
        return alive;
    }
};

}  // namespace varnook::test
