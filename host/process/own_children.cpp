#include "host/process/own_children.h"

#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/process/unique_fd.h"

namespace varnook {
namespace {

// A process that escaped may leave children that come to the host only when it dies: each
// round takes the next generation, and a bound ends a tree that keeps growing.
constexpr int kMostRounds = 64;

std::vector<pid_t> childrenOfThisProcess() {
    std::vector<pid_t> children;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        std::ifstream in(task.path() / "children");
        pid_t child = 0;
        while (in >> child) {
            children.push_back(child);
        }
    }
    return children;
}

}  // namespace

void OwnChildren::endAdopted() const noexcept {
    try {
        for (int round = 0; round < kMostRounds; ++round) {
            bool ended = false;
            for (const pid_t child : childrenOfThisProcess()) {
                if (m_pids.count(child) != 0) {
                    continue;
                }
                // Through a pidfd: an id that was reaped and reused meanwhile is never hit,
                // and only a child of ours can be waited for below.
                const UniqueFd handle(static_cast<int>(syscall(SYS_pidfd_open, child, 0)));
                if (!handle.isValid()) {
                    continue;
                }
                syscall(SYS_pidfd_send_signal, handle.get(), SIGKILL, nullptr, 0);
                siginfo_t info{};
                while (waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(handle.get()),
                              &info, WEXITED) < 0 &&
                       errno == EINTR) {
                }
                ended = true;
            }
            if (!ended) {
                return;
            }
        }
    } catch (...) {
        // Out of memory while listing: the next keeper's end tries again.
    }
}

}  // namespace varnook
