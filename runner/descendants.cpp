#include "runner/descendants.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace varnook::runner {
namespace {

// The layout getdents64 fills in; glibc 2.36 has no wrapper that is async-signal-safe.
struct LinuxDirent64 {
    std::uint64_t inode;
    std::int64_t offset;
    unsigned short length;
    unsigned char type;
    char name[1];
};

// A decimal number at the start of `text`, or -1 when it does not start with a digit or holds
// anything else.
long parseNumber(const char* text) {
    if (*text < '0' || *text > '9') {
        return -1;
    }
    long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
    }
    return *text == '\0' ? value : -1;
}

// Appends `text` at `at` of `out` (which holds `size` bytes), keeping room for the final zero.
int appendText(char* out, int at, int size, const char* text) {
    for (; *text && at < size - 1; ++text) {
        out[at++] = *text;
    }
    out[at] = '\0';
    return at;
}

int appendNumber(char* out, int at, int size, long value) {
    char digits[24];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (count > 0 && at < size - 1) {
        out[at++] = digits[--count];
    }
    out[at] = '\0';
    return at;
}

// Calls `visit` with each process id in the children file of task `task` (a folder name under
// `tasks`), "<pid> <pid> ... ", whose numbers may be cut between two reads.
template <typename Visit>
void visitTaskChildren(int tasks, const char* task, Visit& visit) {
    char childrenPath[64];
    const int end = appendText(childrenPath, 0, sizeof childrenPath, task);
    appendText(childrenPath, end, sizeof childrenPath, "/children");
    const int fd = openat(tasks, childrenPath, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    char buffer[4096];
    long number = -1;
    for (;;) {
        const ssize_t read = ::read(fd, buffer, sizeof buffer);
        if (read <= 0) {
            break;
        }
        for (ssize_t i = 0; i < read; ++i) {
            const char c = buffer[i];
            if (c >= '0' && c <= '9') {
                number = (number < 0 ? 0 : number * 10) + (c - '0');
            } else if (number >= 0) {
                visit(number);
                number = -1;
            }
        }
    }
    if (number >= 0) {
        visit(number);
    }
    close(fd);
}

// Calls `visit` with every process id listed in /proc/<pid>/task/*/children: the children of
// every thread of `pid` (-1: of this process). Children listed more than once are visited more
// than once. The ids are those of /proc's namespace, which is the host's also when this process
// is inside a PID namespace of its own.
template <typename Visit>
void forEachChild(long pid, Visit&& visit) {
    char tasksPath[48];
    int at = appendText(tasksPath, 0, sizeof tasksPath, "/proc/");
    if (pid < 0) {
        at = appendText(tasksPath, at, sizeof tasksPath, "self");
    } else {
        at = appendNumber(tasksPath, at, sizeof tasksPath, pid);
    }
    appendText(tasksPath, at, sizeof tasksPath, "/task");
    const int tasks = open(tasksPath, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (tasks < 0) {
        return;
    }
    alignas(LinuxDirent64) char entries[4096];
    for (;;) {
        const long got = syscall(SYS_getdents64, tasks, entries, sizeof entries);
        if (got <= 0) {
            break;
        }
        for (long offset = 0; offset < got;) {
            const auto* entry = reinterpret_cast<const LinuxDirent64*>(entries + offset);
            offset += entry->length;
            if (parseNumber(entry->name) > 0) {
                visitTaskChildren(tasks, entry->name, visit);
            }
        }
    }
    close(tasks);
}

// Sends SIGKILL to every child; returns how many there were. A child that is already a zombie
// is counted too: the caller's wait then reaps it.
int killChildren() {
    int killed = 0;
    forEachChild(-1, [&](long child) {
        kill(static_cast<pid_t>(child), SIGKILL);
        ++killed;
    });
    return killed;
}

void reapExited() {
    int saved = errno;
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    errno = saved;
}

// Whether this process sees other process ids than /proc does: it is inside the PID namespace
// of its run, whose process 1, the keeper, ends everything in it when it ends.
bool insideOwnPidNamespace() {
    char link[24];
    const ssize_t size = readlink("/proc/self", link, sizeof link - 1);
    if (size <= 0) {
        return false;
    }
    link[size] = '\0';
    return parseNumber(link) != getpid();
}

}  // namespace

void adoptDescendants() noexcept {
    prctl(PR_SET_CHILD_SUBREAPER, 1);
}

long countDescendants() noexcept {
    // Breadth first through a fixed queue: the count only has to tell a limit of a few dozen
    // apart, so the walk stops once the queue is full.
    constexpr int kMost = 4096;
    long queue[kMost];
    int size = 0;
    forEachChild(-1, [&](long child) {
        if (size < kMost) {
            queue[size++] = child;
        }
    });
    for (int next = 0; next < size; ++next) {
        forEachChild(queue[next], [&](long child) {
            if (size < kMost) {
                queue[size++] = child;
            }
        });
    }
    return size;
}

void killDescendants() noexcept {
    // /proc names the run's processes by the host's ids, which kill() would take for others.
    if (insideOwnPidNamespace()) {
        return;
    }
    const int saved = errno;
    // Each round kills the children there are; once one has died, its own children are ours,
    // and the next round finds them. A killed process cannot fork any more, so rounds end.
    // A bound on the rounds, so that even a process tree that keeps growing cannot hold the
    // runner here for ever.
    for (int round = 0; round < 1000 && killChildren() > 0; ++round) {
        // Wait for the killed ones: a child's children are re-parented by the time it is
        // reaped.
        for (;;) {
            const pid_t gone = waitpid(-1, nullptr, 0);
            if (gone > 0) {
                reapExited();
                break;
            }
            if (errno != EINTR) {
                break;
            }
        }
    }
    reapExited();
    errno = saved;
}

}  // namespace varnook::runner
