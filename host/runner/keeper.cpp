#include "host/runner/keeper.h"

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

#include "host/runner/descendants.h"
#include "host/runner/engine_call.h"

namespace varnook::runner {
namespace {

// How often the keeper counts the processes below it while the run goes on.
constexpr int kProcessCheckMs = 100;

// Moves `fd` to `target` in the child that loads the plug-in; a descriptor already there is
// replaced.
void place(int fd, int target) {
    if (fd == target) {
        fcntl(fd, F_SETFD, 0);
    } else {
        dup2(fd, target);
    }
}

[[noreturn]] void runPlugin(const RunRequest& request, const KeeperFds& fds, pid_t keeper) {
    // Dies with its keeper; the check closes the window before the setting took effect.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != keeper) {
        std::_Exit(run_status::kHostGone);
    }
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
    if (request.kind == RunRequest::Kind::Probe) {
        probeEngine(request.library.c_str());
    }
    callEngine(request);
}

// Ends the keeper as the run ended: the same exit status, or death by the same signal.
[[noreturn]] void endLike(int status) {
    if (WIFEXITED(status)) {
        std::_Exit(WEXITSTATUS(status));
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

}  // namespace

void keepRun(const RunRequest& request, const KeeperFds& fds) {
    setpgid(0, 0);
    adoptDescendants();
    const pid_t keeper = getpid();
    const pid_t child = fork();
    if (child == 0) {
        runPlugin(request, fds, keeper);
    }
    close(fds.keyword);
    close(fds.stream);
    if (child < 0) {
        std::_Exit(run_status::kBadArguments);
    }
    const int childFd = static_cast<int>(syscall(SYS_pidfd_open, child, 0));

    int status = 0;
    bool done = false;
    while (!done) {
        pollfd watched[2] = {{childFd, POLLIN, 0}, {fds.lifeline, POLLIN, 0}};
        const int timeout = request.processLimit > 0 ? kProcessCheckMs : -1;
        const int ready = childFd >= 0 ? poll(watched, fds.lifeline >= 0 ? 2 : 1, timeout) : 0;
        if (ready < 0 && errno != EINTR) {
            break;
        }
        if (childFd < 0 || watched[0].revents != 0) {
            // Without a pidfd (never on the kernels the host needs) waiting blocks instead.
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            done = true;
        } else if (fds.lifeline >= 0 && watched[1].revents != 0) {
            kill(child, SIGKILL);
            killDescendants();
            std::_Exit(run_status::kHostGone);
        } else if (ready == 0 && countDescendants() > static_cast<long>(request.processLimit)) {
            kill(child, SIGSTOP);
            killDescendants();
            std::_Exit(run_status::kProcessLimit);
        }
    }
    killDescendants();
    endLike(status);
}

}  // namespace varnook::runner
