/*
 * Runs a program in a forked child whose standard input, output and error are three pipes, then,
 * in the parent, polls those pipes every 50 ms. Each pass reads what arrived and writes more
 * input, until both output pipes reach end of file or the time-out passes. buildEnvironment turns
 * the caller's environment plus the options into the child's list. The child may change directory
 * and switch user before execve; exit code 127 marks a failed chdir or exec, 126 a failed identity
 * change. waitOrKill is separate: it waits for a child the test forked itself and kills it at the
 * limit.
 */
#include "tests/support/process_runner.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace varnook::test {
namespace {

// Owns both ends of a close-on-exec pipe; -1 marks a closed end, so each end can be closed early
// and closing it again, or in the destructor, does nothing.
struct Pipe {
    int fds[2] = {-1, -1};
    Pipe() {
        if (pipe2(fds, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe2 failed");
        }
    }
    ~Pipe() { closeBoth(); }
    void closeEnd(int k) {
        if (fds[k] >= 0) {
            close(fds[k]);
            fds[k] = -1;
        }
    }
    void closeBoth() {
        closeEnd(0);
        closeEnd(1);
    }
};

std::vector<std::string> buildEnvironment(const ProcessOptions& options) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        // The key is the text before the first '='; an entry without '=' is its own key, since
        // find yields npos and substr then takes it all.
        const std::string key = entry.substr(0, entry.find('='));
        // Keys in setEnv are dropped here and appended below with their new value, so each ends up
        // exactly once.
        bool drop = options.setEnv.count(key) > 0;
        for (const auto& u : options.unsetEnv) {
            drop = drop || u == key;
        }
        if (!drop) {
            env.push_back(std::move(entry));
        }
    }
    for (const auto& [key, value] : options.setEnv) {
        env.push_back(key + "=" + value);
    }
    return env;
}

}  // namespace

ProcessResult runProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                         const ProcessOptions& options) {
    Pipe in, out, err;
    std::vector<std::string> env = buildEnvironment(options);
    // execve's signature wants char*; argv and envp are built before fork, so the child only makes
    // system calls.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);

    const pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid == 0) {
        // The copies on 0, 1 and 2 carry no close-on-exec flag, so they survive execve while the
        // original pipe ends close.
        dup2(in.fds[0], 0);
        dup2(out.fds[1], 1);
        dup2(err.fds[1], 2);
        if (!options.workingDir.empty() && chdir(options.workingDir.c_str()) != 0) {
            _exit(127);
        }
        // Supplementary groups and the group go first: once the user id is dropped, the process
        // could no longer change them.
        if (options.asUser && (setgroups(0, nullptr) != 0 ||
                               setresgid(*options.asUser, *options.asUser, *options.asUser) != 0 ||
                               setresuid(*options.asUser, *options.asUser, *options.asUser) != 0)) {
            _exit(126);
        }
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    // The parent must drop the child's ends; while it holds a write end of an output pipe, that
    // pipe never reports end of file.
    in.closeEnd(0);
    out.closeEnd(1);
    err.closeEnd(1);

    ProcessResult result;
    std::size_t written = 0;
    // With no input, closing stdin at once gives the program end of file. Otherwise the write end
    // is made non-blocking, so a program that reads nothing cannot stall the loop that drains its
    // output.
    if (options.input.empty()) {
        in.closeEnd(1);
    } else {
        fcntl(in.fds[1], F_SETFL, O_NONBLOCK);
    }
    const auto start = std::chrono::steady_clock::now();
    bool signalled = false;
    // Ends when every writer of both output pipes has closed them, including descendants that
    // inherited them, not merely when the child exits.
    while (out.fds[0] >= 0 || err.fds[0] >= 0) {
        pollfd pfds[3];
        int n = 0;
        int outIndex = -1, errIndex = -1, inIndex = -1;
        if (out.fds[0] >= 0) {
            outIndex = n;
            pfds[n++] = {out.fds[0], POLLIN, 0};
        }
        if (err.fds[0] >= 0) {
            errIndex = n;
            pfds[n++] = {err.fds[0], POLLIN, 0};
        }
        if (in.fds[1] >= 0) {
            inIndex = n;
            pfds[n++] = {in.fds[1], POLLOUT, 0};
        }
        poll(pfds, static_cast<nfds_t>(n), 50);
        const auto elapsed = std::chrono::steady_clock::now() - start;
        if (options.signalAfter && !signalled && elapsed >= *options.signalAfter) {
            kill(pid, options.signalToSend);
            signalled = true;
        }
        // On time-out the loop stops with what was read so far; the wait below then reaps the
        // killed child, so signal reads SIGKILL.
        if (elapsed >= options.timeout) {
            kill(pid, SIGKILL);
            result.timedOut = true;
            break;
        }
        char buffer[65536];
        // POLLHUP and POLLERR also trigger a read, so that end of file (a read of 0) or an error
        // other than EINTR closes that end and takes it out of the poll set.
        auto drain = [&](int index, Pipe& p, std::string& into) {
            if (index < 0 || !(pfds[index].revents & (POLLIN | POLLHUP | POLLERR))) {
                return;
            }
            const ssize_t got = read(p.fds[0], buffer, sizeof buffer);
            if (got > 0) {
                into.append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                p.closeEnd(0);
            }
        };
        drain(outIndex, out, result.out);
        drain(errIndex, err, result.err);
        if (inIndex >= 0 && (pfds[inIndex].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t put =
                write(in.fds[1], options.input.data() + written, options.input.size() - written);
            if (put > 0) {
                written += static_cast<std::size_t>(put);
            }
            // A failed write, as when the program has closed its input, ends the input too; so
            // does the last byte, which gives the program end of file.
            if (put < 0 || written == options.input.size()) {
                in.closeEnd(1);
            }
        }
    }
    in.closeEnd(1);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // When neither holds, exitCode stays -1 and signal 0.
    if (WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

// Checks every 2 ms without blocking; after the kill, the blocking waitpid reaps the child so no
// zombie is left, and ended stays false.
ChildEnd waitOrKill(int pid, std::chrono::milliseconds limit) {
    ChildEnd end;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(pid, &end.status, WNOHANG) == pid) {
            end.ended = true;
            return end;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &end.status, 0);
    return end;
}

}  // namespace varnook::test
