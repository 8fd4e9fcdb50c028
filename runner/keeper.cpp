#include "runner/keeper.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "runner/descendants.h"
#include "runner/engine_call.h"
#include "runner/finish_request.h"
#include "runner/syscall_filter.h"
#include "runner/write_rules.h"

namespace varnook::runner {
namespace {

// How often the keeper counts the processes below it while the run goes on.
constexpr int kProcessCheckMs = 100;

void onChildChange(int) {
    // Only to end the keeper's wait: what changed is read with waitid.
}

// A stop of the plug-in's process (it stops itself once loaded, until its keyword has come:
// engine_call.cpp) ends the keeper's wait as the request to finish does: SIGCHLD is caught,
// blocked, and let through only while waiting with `waitMask`.
void catchChildStops(sigset_t& waitMask) {
    struct sigaction action {};
    action.sa_handler = onChildChange;
    sigemptyset(&action.sa_mask);
    sigaction(SIGCHLD, &action, nullptr);
    sigset_t child;
    sigemptyset(&child);
    sigaddset(&child, SIGCHLD);
    sigprocmask(SIG_BLOCK, &child, nullptr);
    sigdelset(&waitMask, SIGCHLD);
}

// The plug-in's process gets SIGCHLD as a process normally has it.
void releaseChildStops() {
    signal(SIGCHLD, SIG_DFL);
    sigset_t child;
    sigemptyset(&child);
    sigaddset(&child, SIGCHLD);
    sigprocmask(SIG_UNBLOCK, &child, nullptr);
}

// Moves `fd` to `target` in the child that loads the plug-in; a descriptor already there is
// replaced.
void place(int fd, int target) {
    if (fd == target) {
        fcntl(fd, F_SETFD, 0);
    } else {
        dup2(fd, target);
    }
}

// The sandbox of the plug-in's process, set up before any of its code runs. The keeper stays
// outside Landlock's domain, so that where the kernel scopes signals the run cannot stop it.
void enterSandbox(const RunRequest& request, const SyscallFilter* filter) {
    if (!request.privateFolder.empty()) {
        setenv("TMPDIR", request.privateFolder.c_str(), 1);
    }
    if ((request.sandbox & kSandboxLandlock) != 0) {
        restrictWrites(request.privateFolder.c_str());
    }
    if ((request.sandbox & kSandboxSeccomp) != 0 && filter) {
        filter->install();
    }
}

[[noreturn]] void runPlugin(const RunRequest& request, const KeeperFds& fds, pid_t keeper,
                            const SyscallFilter* filter) {
    // Dies with its keeper; the check closes the window before the setting took effect.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != keeper) {
        std::_Exit(run_status::kHostGone);
    }
    releaseChildStops();
    // Above every number that place() writes to, so that no source is overwritten first.
    const int keyword = fcntl(fds.keyword, F_DUPFD_CLOEXEC, 10);
    const int stream = fcntl(fds.stream, F_DUPFD_CLOEXEC, 10);
    if (keyword < 0 || stream < 0) {
        std::_Exit(run_status::kBadArguments);
    }
    place(keyword, 0);
    // What a plug-in prints goes where the host's own diagnostics go.
    dup2(2, 1);
    place(stream, 3);
    syscall(SYS_close_range, 4u, ~0u, 0u);
    // A host that stops reading gives a write error, not a silent death.
    signal(SIGPIPE, SIG_IGN);
    limitMemory(request.addressSpaceLimit);
    enterSandbox(request, filter);
    if (request.kind == RunRequest::Kind::Probe) {
        probeEngine(request.library.c_str());
    }
    callEngine(request);
}

// Ends the keeper as the run ended: the same exit status, or death by the same signal. Process
// 1 of a namespace cannot die of its own signal, so it says which one by its exit status.
[[noreturn]] void endLike(int status, bool processOne) {
    if (WIFEXITED(status)) {
        std::_Exit(WEXITSTATUS(status));
    }
    if (WIFSIGNALED(status) && processOne) {
        std::_Exit(run_status::kSignalBase + WTERMSIG(status));
    }
    if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        // The plug-in's crash is reported once, by its status; no second core file.
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        signal(sig, SIG_DFL);
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, sig);
        sigprocmask(SIG_UNBLOCK, &set, nullptr);
        // Not raise(): a keeper made by a raw clone must not trust glibc's cached thread id.
        syscall(SYS_tgkill, getpid(), syscall(SYS_gettid), sig);
    }
    std::_Exit(run_status::kHostGone);
}

// Reaps the run's orphans that have ended, which come to the keeper as its children, leaving
// the plug-in's process for the keeper's own wait: a zombie counts against the process limit.
void reapOrphans(pid_t child) {
    for (;;) {
        siginfo_t info{};
        if (waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == 0 ||
            info.si_pid == child) {
            return;
        }
        waitpid(info.si_pid, nullptr, WNOHANG);
    }
}

// The keeper's own settings before it forks the plug-in's process, which inherits them.
void settleKeeper(const RunRequest& request, const KeeperOrigin& origin) {
    if (origin.ownNamespaces) {
        settleOwnNamespaces(origin);
        // Counted per user within the run's own user namespace: the run's processes and
        // threads alone, refused by fork itself. (Root is exempt from this count; a cgroup or
        // the keeper's own count bounds a run of root's.)
        if (request.processLimit > 0) {
            const rlimit processes{request.processLimit, request.processLimit};
            setrlimit(RLIMIT_NPROC, &processes);
        }
    }
    // A session of its own: no controlling terminal for the run to push input into, and a
    // process group the host can signal as one.
    setsid();
    adoptDescendants();
    // Neither the keeper nor the plug-in's process can be traced or read by what the run
    // starts, and nothing it runs gains privileges.
    prctl(PR_SET_DUMPABLE, 0);
    prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
}

// Whether the kernel itself bounds the run's processes: its cgroup's pids.max, or RLIMIT_NPROC
// inside its own user namespace, which root is exempt from. The keeper's own count is then a
// second guard that a run waiting for its keyword can do without.
bool kernelCountsProcesses(const RunRequest& request, const KeeperOrigin& origin) {
    return request.processLimit > 0 &&
           (origin.ownCgroup || (origin.ownNamespaces && origin.outerUid != 0));
}

// Waits for the plug-in's process to end and returns its wait status, forwarding a request to
// finish, reaping orphans and counting processes meanwhile. A host gone or too many processes
// end the run here. Until the keyword has come (`keywordFd` readable: written and closed, or at
// once for a keyword file) a run whose processes the kernel bounds is not counted, so a run
// prepared ahead waits without waking; the plug-in's process, stopped once loaded, is let go
// on only when it has.
int watchPlugin(const RunRequest& request, const KeeperFds& fds, bool kernelCounts, pid_t child,
                const sigset_t& waitMask) {
    const int childFd = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    int keywordFd = fds.keyword;
    int status = 0;
    bool finishForwarded = false;
    bool stopped = false;  // it stopped itself, loaded, to wait for its keyword
    bool resumed = false;
    for (;;) {
        pollfd watched[3] = {
            {childFd, POLLIN, 0}, {fds.lifeline, POLLIN, 0}, {keywordFd, POLLIN, 0}};
        const timespec processCheck{0, kProcessCheckMs * 1000000L};
        const bool counting = request.processLimit > 0 && (keywordFd < 0 || !kernelCounts);
        const timespec* timeout = counting ? &processCheck : nullptr;
        // The request is let through only while waiting, so it can never come between the
        // look at the flag and the wait, and wait there unseen.
        const int ready = childFd >= 0 ? ppoll(watched, 3, timeout, &waitMask) : 0;
        if (ready < 0 && errno != EINTR) {
            return status;
        }
        if (keywordFd >= 0 && ready > 0 && watched[2].revents != 0) {
            close(keywordFd);
            keywordFd = -1;
        }
        if (!resumed) {
            siginfo_t info{};
            stopped = stopped ||
                      (waitid(P_PID, static_cast<id_t>(child), &info, WSTOPPED | WNOHANG) == 0 &&
                       info.si_pid == child);
            if (stopped && keywordFd < 0) {
                kill(child, SIGCONT);
                resumed = true;
            }
        }
        if (finishRequested() && !finishForwarded) {
            // Once: the host kills the run if it has not finished within its grace.
            kill(child, kFinishSignal);
            finishForwarded = true;
        }
        if (childFd < 0 || watched[0].revents != 0) {
            // Without a pidfd (never on the kernels the host needs) waiting blocks instead.
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            // What it left behind has come to the keeper: counted once more, so that a flood
            // made between two counts still ends the run as over its limit.
            if (request.processLimit > 0 &&
                countDescendants() > static_cast<long>(request.processLimit)) {
                killDescendants();
                std::_Exit(run_status::kProcessLimit);
            }
            return status;
        }
        if (fds.lifeline >= 0 && watched[1].revents != 0) {
            kill(child, SIGKILL);
            killDescendants();
            std::_Exit(run_status::kHostGone);
        }
        if (ready == 0) {
            reapOrphans(child);
            if (countDescendants() > static_cast<long>(request.processLimit)) {
                kill(child, SIGSTOP);
                killDescendants();
                std::_Exit(run_status::kProcessLimit);
            }
        }
    }
}

}  // namespace

void keepRun(const RunRequest& request, const KeeperFds& fds, const KeeperOrigin& origin,
             const SyscallFilter* filter) {
    settleKeeper(request, origin);
    const pid_t keeper = getpid();
    // Before the fork: the plug-in's process starts with the request blocked, and lets it
    // through when its Search is about to run (engine_call.cpp).
    sigset_t waitMask;
    catchFinishRequest(waitMask);
    catchChildStops(waitMask);
    const pid_t child = fork();
    if (child == 0) {
        runPlugin(request, fds, keeper, filter);
    }
    // The keyword stays open here only to see when it comes (watchPlugin).
    close(fds.stream);
    if (child < 0) {
        std::_Exit(run_status::kBadArguments);
    }
    const int status =
        watchPlugin(request, fds, kernelCountsProcesses(request, origin), child, waitMask);
    // As process 1 of its namespace the keeper kills nothing itself (descendants.h): its own
    // end ends the rest.
    killDescendants();
    endLike(status, origin.ownNamespaces);
}

}  // namespace varnook::runner
