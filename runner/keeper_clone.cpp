#include "runner/keeper_clone.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <linux/sched.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace varnook::runner {
namespace {

constexpr unsigned long kNamespaceFlags = CLONE_NEWUSER | CLONE_NEWPID | CLONE_NEWIPC;

// One attempt: clone3 when a cgroup is to be entered (only it can), clone otherwise.
long cloneWith(unsigned long long flags, int cgroupFd) {
    if ((flags & CLONE_INTO_CGROUP) != 0) {
        clone_args arguments{};
        arguments.flags = flags;
        arguments.exit_signal = SIGCHLD;
        arguments.cgroup = static_cast<std::uint64_t>(cgroupFd);
        return syscall(SYS_clone3, &arguments, sizeof arguments);
    }
    return syscall(SYS_clone, static_cast<unsigned long>(flags) | SIGCHLD, nullptr, nullptr,
                   nullptr, 0);
}

// Writes `text` to a file of /proc/self; async-signal-safe.
bool writeProcFile(const char* path, const char* text) {
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const std::size_t size = std::strlen(text);
    const bool written = write(fd, text, size) == static_cast<ssize_t>(size);
    close(fd);
    return written;
}

}  // namespace

long cloneKeeper(bool namespaces, int cgroupFd, KeeperOrigin& origin) {
    origin.outerUid = getuid();
    origin.outerGid = getgid();
    const unsigned long long wanted =
        CLONE_PARENT | (namespaces ? kNamespaceFlags : 0) | (cgroupFd >= 0 ? CLONE_INTO_CGROUP : 0);
    // The fullest sandbox first; then without the cgroup, then without the namespaces.
    const unsigned long long attempts[] = {wanted, wanted & ~CLONE_INTO_CGROUP,
                                           wanted & ~kNamespaceFlags,
                                           wanted & ~(CLONE_INTO_CGROUP | kNamespaceFlags)};
    long pid = -1;
    int error = 0;
    for (std::size_t i = 0; i < sizeof attempts / sizeof attempts[0]; ++i) {
        if (i > 0 && attempts[i] == attempts[i - 1]) {
            continue;
        }
        origin.ownNamespaces = (attempts[i] & CLONE_NEWPID) != 0;
        origin.ownCgroup = (attempts[i] & CLONE_INTO_CGROUP) != 0;
        pid = cloneWith(attempts[i], cgroupFd);
        if (pid >= 0) {
            return pid;
        }
        error = errno;
        // Out of processes or memory: no other form would do better.
        if (error == EAGAIN || error == ENOMEM) {
            break;
        }
    }
    return -error;
}

void settleOwnNamespaces(const KeeperOrigin& origin) noexcept {
    // The fork server is not dumpable, and neither is its copy here, so /proc/self belongs to
    // root and its maps could not be written; nothing of the run exists yet to take advantage
    // of this moment. The keeper makes itself not dumpable again afterwards.
    prctl(PR_SET_DUMPABLE, 1);
    char map[64];
    writeProcFile("/proc/self/setgroups", "deny");
    std::snprintf(map, sizeof map, "%u %u 1", origin.outerUid, origin.outerUid);
    writeProcFile("/proc/self/uid_map", map);
    std::snprintf(map, sizeof map, "%u %u 1", origin.outerGid, origin.outerGid);
    writeProcFile("/proc/self/gid_map", map);
    // The new user namespace gave every capability within it; the run needs none.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
    syscall(SYS_capset, &header, none);
}

}  // namespace varnook::runner
