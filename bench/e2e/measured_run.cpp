/*
 * Starts a program with posix_spawn, with stdin from /dev/null and stdout and stderr on
 * non-blocking pipes, then polls a pidfd for its exit together with both pipes until it exits or
 * the timeout passes, at which point it is killed. When the sample interval is positive, a
 * ProcessSampler watches it meanwhile and is stopped before wait4 reaps it. Wall time ends when
 * the pidfd turns readable, so descendants that keep the pipes open do not stretch it.
 */
#include "bench/e2e/measured_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "host/process/unique_fd.h"

extern char** environ;

namespace varnook::bench {
namespace {

using Clock = std::chrono::steady_clock;

// Owns the file actions so that each early return in runMeasured destroys them.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    SpawnSetup() { posix_spawn_file_actions_init(&actions); }
    ~SpawnSetup() { posix_spawn_file_actions_destroy(&actions); }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

// Keeps each entry whose name, the text before the first '=', is not in `unset`; with unset
// {"http_proxy"}, "http_proxy=x" is dropped and "HOME=/root" is kept.
std::vector<std::string> environmentWithout(const std::vector<std::string>& unset) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const std::string key = entry.substr(0, entry.find('='));
        if (std::find(unset.begin(), unset.end(), key) == unset.end()) {
            env.push_back(entry);
        }
    }
    return env;
}

// Reads what is there now; false at end of file.
bool drain(UniqueFd& fd, std::string& into) {
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(fd.get(), buffer, sizeof buffer);
        if (got > 0) {
            into.append(buffer, static_cast<std::size_t>(got));
            continue;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return true;
        }
        // End of file, or an error other than EINTR and EAGAIN, closes the pipe; the callers check
        // get() before draining it again.
        fd.reset();
        return false;
    }
}

}  // namespace

MeasuredRunResult runMeasured(const MeasuredRunOptions& options) {
    MeasuredRunResult result;
    int outEnds[2];
    int errEnds[2];
    // O_CLOEXEC keeps the parent's pipe ends out of the child; dup2 copies onto 1 and 2 do not
    // carry the flag, so the child still gets those.
    if (pipe2(outEnds, O_CLOEXEC) != 0) {
        return result;
    }
    UniqueFd outRead(outEnds[0]), outWrite(outEnds[1]);
    if (pipe2(errEnds, O_CLOEXEC) != 0) {
        return result;
    }
    UniqueFd errRead(errEnds[0]), errWrite(errEnds[1]);
    // Non-blocking read ends let drain stop at an empty pipe instead of stalling the loop.
    fcntl(outRead.get(), F_SETFL, O_NONBLOCK);
    fcntl(errRead.get(), F_SETFL, O_NONBLOCK);

    SpawnSetup setup;
    posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&setup.actions, outWrite.get(), 1);
    posix_spawn_file_actions_adddup2(&setup.actions, errWrite.get(), 2);
    if (!options.workingDir.empty()) {
        posix_spawn_file_actions_addchdir_np(&setup.actions, options.workingDir.c_str());
    }
    // argv[0] is the program path; argv and envp point into args and env, which must outlive the
    // spawn.
    std::vector<std::string> args{options.program.string()};
    args.insert(args.end(), options.args.begin(), options.args.end());
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> env = environmentWithout(options.unsetEnv);
    std::vector<char*> envp;
    for (std::string& entry : env) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);

    pid_t pid = -1;
    const auto start = Clock::now();
    result.startTime = start;
    if (posix_spawn(&pid, options.program.c_str(), &setup.actions, nullptr, argv.data(),
                    envp.data()) != 0) {
        return result;
    }
    result.started = true;
    UniqueFd exitFd(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
    // Only once the parent's write ends are closed can the read ends reach end of file when the
    // child and its descendants close theirs.
    outWrite.reset();
    errWrite.reset();

    std::optional<ProcessSampler> sampler;
    if (options.sampleInterval.count() > 0) {
        sampler.emplace(pid, options.childProgram, options.sampleInterval);
    }

    bool exited = false;
    while (!exited) {
        pollfd fds[3] = {
            {exitFd.get(), POLLIN, 0}, {outRead.get(), POLLIN, 0}, {errRead.get(), POLLIN, 0}};
        // The remaining budget is recomputed each round and truncated to whole milliseconds: with
        // a 60000 ms timeout and 59999.6 ms elapsed, 0.4 ms becomes 0 and the child is killed as
        // timed out.
        const auto left = options.timeout - (Clock::now() - start);
        const int wait =
            static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(left).count());
        if (wait <= 0) {
            kill(pid, SIGKILL);
            result.timedOut = true;
            break;
        }
        // EINTR just runs another round; any other poll failure kills the child without setting
        // timedOut.
        if (poll(fds, 3, wait) < 0 && errno != EINTR) {
            kill(pid, SIGKILL);
            break;
        }
        // The exit is seen here, and the pipes are still drained in this same round.
        if (fds[0].revents != 0) {
            result.wall = Clock::now() - start;
            exited = true;
        }
        if (outRead.get() >= 0 && fds[1].revents != 0) {
            drain(outRead, result.out);
        }
        if (errRead.get() >= 0 && fds[2].revents != 0) {
            drain(errRead, result.err);
        }
    }
    // The last look comes before the reaping: a reaped process's number may be reused.
    if (sampler) {
        sampler->stop();
        result.process = sampler->process();
        result.children = sampler->children();
        result.sampleRounds = sampler->rounds();
    }
    int status = 0;
    // Blocks until the process is reaped, retrying on EINTR; after a kill the status reports
    // SIGKILL.
    while (wait4(pid, &status, 0, &result.usage) < 0 && errno == EINTR) {
    }
    // After a timeout or a poll failure, wall runs until the reaping.
    if (!exited) {
        result.wall = Clock::now() - start;
    }
    // Whatever is left in the pipes; a descendant that still holds them is not waited for.
    if (outRead.get() >= 0) {
        drain(outRead, result.out);
    }
    if (errRead.get() >= 0) {
        drain(errRead, result.err);
    }
    // A status that is neither an exit nor a signal leaves exitCode at -1 and signal at 0.
    if (WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

}  // namespace varnook::bench
