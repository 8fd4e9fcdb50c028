#include "host/runner/descendants.h"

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

// "/proc/<pid>/stat" into `path`.
void statPath(long pid, char (&path)[32]) {
    char digits[20];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + pid % 10);
        pid /= 10;
    } while (pid > 0);
    const char prefix[] = "/proc/";
    int at = 0;
    for (const char* p = prefix; *p; ++p) {
        path[at++] = *p;
    }
    while (count > 0) {
        path[at++] = digits[--count];
    }
    for (const char* p = "/stat"; *p; ++p) {
        path[at++] = *p;
    }
    path[at] = '\0';
}

// The parent of `pid` and whether it is still running (not a zombie); false when it is gone.
bool readParent(long pid, long& parent, bool& running) {
    char path[32];
    statPath(pid, path);
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    char stat[512];
    const ssize_t got = read(fd, stat, sizeof stat - 1);
    close(fd);
    if (got <= 0) {
        return false;
    }
    stat[got] = '\0';
    // "<pid> (<name>) <state> <ppid> ...": the name may hold anything, so the last ')' counts.
    const char* close = nullptr;
    for (const char* p = stat; *p; ++p) {
        if (*p == ')') {
            close = p;
        }
    }
    if (!close || close[1] != ' ' || close[2] == '\0' || close[3] != ' ') {
        return false;
    }
    running = close[2] != 'Z' && close[2] != 'X';
    parent = 0;
    for (const char* p = close + 4; *p >= '0' && *p <= '9'; ++p) {
        parent = parent * 10 + (*p - '0');
    }
    return true;
}

// Sends SIGKILL to every living child; returns how many there were.
int killChildren() {
    const int proc = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (proc < 0) {
        return 0;
    }
    const long self = getpid();
    int killed = 0;
    alignas(LinuxDirent64) char entries[4096];
    for (;;) {
        const long got = syscall(SYS_getdents64, proc, entries, sizeof entries);
        if (got <= 0) {
            break;
        }
        for (long at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const LinuxDirent64*>(entries + at);
            at += entry->length;
            const long pid = parseNumber(entry->name);
            long parent = 0;
            bool running = false;
            if (pid > 0 && readParent(pid, parent, running) && parent == self && running) {
                kill(static_cast<pid_t>(pid), SIGKILL);
                ++killed;
            }
        }
    }
    close(proc);
    return killed;
}

void reapExited() {
    int saved = errno;
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    errno = saved;
}

}  // namespace

void adoptDescendants() noexcept {
    prctl(PR_SET_CHILD_SUBREAPER, 1);
}

void killDescendants() noexcept {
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
