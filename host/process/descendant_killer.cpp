#include "host/process/descendant_killer.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "host/process/unique_fd.h"

namespace varnook {
namespace {

// The direct children of every thread of `pid`.
std::vector<pid_t> childrenOf(pid_t pid) {
    std::vector<pid_t> children;
    std::error_code ec;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, ec)) {
        std::ifstream in(task.path() / "children");
        pid_t child = 0;
        while (in >> child) {
            children.push_back(child);
        }
    }
    return children;
}

// The parent of `pid` and whether it is still alive (not a zombie); false once it is gone.
bool parentOf(pid_t pid, pid_t& parent, bool& alive) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(in, stat)) {
        return false;
    }
    // "<pid> (<name>) <state> <ppid> ...": the name may hold anything, so the last ')' counts.
    const auto close = stat.rfind(')');
    if (close == std::string::npos || close + 4 >= stat.size()) {
        return false;
    }
    alive = stat[close + 2] != 'Z' && stat[close + 2] != 'X';
    parent = static_cast<pid_t>(std::atol(stat.c_str() + close + 4));
    return true;
}

// Kills `pid` if it is still the child of a process in `tree`; returns its pidfd when it was
// signalled (readable once it has died), else an invalid one.
UniqueFd killIfBelow(pid_t pid, const std::set<pid_t>& tree) {
    UniqueFd handle(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
    if (!handle.isValid()) {
        return {};
    }
    // Checked after the pidfd was opened: from here on the pidfd names this very process.
    pid_t parent = 0;
    bool alive = false;
    if (!parentOf(pid, parent, alive) || !alive || tree.count(parent) == 0 ||
        syscall(SYS_pidfd_send_signal, handle.get(), SIGKILL, nullptr, 0) != 0) {
        return {};
    }
    return handle;
}

using Clock = std::chrono::steady_clock;

// Waits until every signalled process has died, so that their children have moved up to the
// root before the next round looks; never past `end`.
void awaitDeaths(const std::vector<UniqueFd>& killed, Clock::time_point end) {
    std::vector<pollfd> fds;
    for (const UniqueFd& fd : killed) {
        fds.push_back({fd.get(), POLLIN, 0});
    }
    for (pollfd& fd : fds) {
        while (fd.revents == 0) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
            if (left.count() <= 0 ||
                (poll(&fd, 1, static_cast<int>(left.count())) < 0 && errno != EINTR)) {
                return;
            }
        }
    }
}

}  // namespace

void killDescendantsOf(pid_t root) noexcept {
    try {
        // A killed process's children move up to the root, which adopts orphans; the next
        // round finds them there. The bounds keep a tree that grows without end from holding
        // the caller; whatever is still alive below the root after them is out of reach.
        const auto end = Clock::now() + std::chrono::milliseconds(500);
        for (int round = 0; round < 100 && Clock::now() < end; ++round) {
            std::set<pid_t> tree{root};
            std::vector<pid_t> pending{root};
            std::vector<UniqueFd> killed;
            while (!pending.empty()) {
                const pid_t parent = pending.back();
                pending.pop_back();
                for (const pid_t child : childrenOf(parent)) {
                    if (tree.insert(child).second) {
                        pending.push_back(child);
                        if (UniqueFd fd = killIfBelow(child, tree); fd.isValid()) {
                            killed.push_back(std::move(fd));
                        }
                    }
                }
            }
            if (killed.empty()) {
                return;
            }
            awaitDeaths(killed, end);
        }
    } catch (...) {
        // Nothing more can be done; the process group signal still follows.
    }
}

}  // namespace varnook
