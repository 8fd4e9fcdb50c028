/*
 * Collects the pids listed in each thread's /proc children file of this process, then reaps,
 * without blocking, each one not in `own`.
 */
#include "host/process/adopted_children.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

namespace varnook {

void reapAdoptedChildren(const std::vector<pid_t>& own) {
    std::error_code ec;
    const std::filesystem::path tasks = "/proc/" + std::to_string(getpid()) + "/task";
    std::vector<pid_t> children;
    // With the error code, an unreadable /proc gives no children instead of throwing.
    for (const auto& task : std::filesystem::directory_iterator(tasks, ec)) {
        std::ifstream in(task.path() / "children");
        pid_t child = 0;
        while (in >> child) {
            children.push_back(child);
        }
    }
    for (const pid_t child : children) {
        if (std::find(own.begin(), own.end(), child) == own.end()) {
            // WNOHANG leaves a child that still runs in place; a later call reaps it once it has
            // exited.
            waitpid(child, nullptr, WNOHANG);
        }
    }
}

}  // namespace varnook
