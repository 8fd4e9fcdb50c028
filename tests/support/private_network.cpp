/*
 * Runs a test body in a forked child that has its own network and mount namespaces, loopback up
 * and a private /etc/hosts. The child reports over a pipe with one tag byte and a message, then
 * leaves with _exit. The parent reads until the pipe closes or the timeout passes, reaps the
 * child, and maps the tag and exit status to Passed, Failed or Unavailable. ChildGuard kills and
 * reaps the child on every early return, so the forked child never outlives the call.
 */
#include "tests/support/private_network.h"

#include <fcntl.h>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <utility>

#include "host/process/unique_fd.h"

namespace varnook::test {
namespace {

// The child's report on the pipe: one tag byte, then the message.
constexpr char kPassed = 'P';
constexpr char kFailed = 'F';
constexpr char kUnavailable = 'U';

// Kills and reaps the child unless it was reaped already.
class ChildGuard {
public:
    explicit ChildGuard(pid_t pid) : m_pid(pid) {}
    ~ChildGuard() {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            int status = 0;
            while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
            }
        }
    }
    ChildGuard(const ChildGuard&) = delete;
    ChildGuard& operator=(const ChildGuard&) = delete;

    // Waits for the child; its wait status.
    int reap() {
        int status = 0;
        while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        // Marks the child as reaped so the destructor does not signal a pid that may since have
        // been reused.
        m_pid = -1;
        return status;
    }

private:
    pid_t m_pid;
};

std::string errorText(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

// Writes until the whole report is sent or a write fails. A failure truncates the report, and the
// parent sees a short or empty message.
[[noreturn]] void report(int fd, char tag, const std::string& message) {
    std::string data(1, tag);
    data += message;
    std::size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t n = write(fd, data.data() + sent, data.size() - sent);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        sent += static_cast<std::size_t>(n);
    }
    // _exit: the child must not run the parent's atexit handlers or static destructors.
    _exit(tag == kPassed ? 0 : 1);
}

// A new network namespace starts with lo down, so loopback servers inside the child need it
// brought up.
bool bringLoopbackUp(std::string& error) {
    UniqueFd sock(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (sock.get() < 0) {
        error = errorText("socket");
        return false;
    }
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    if (ioctl(sock.get(), SIOCGIFFLAGS, &request) != 0) {
        error = errorText("reading the flags of lo");
        return false;
    }
    // The current flags were read first and only UP and RUNNING are added, so the other flags of
    // lo are kept.
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP | IFF_RUNNING);
    if (ioctl(sock.get(), SIOCSIFFLAGS, &request) != 0) {
        error = errorText("bringing lo up");
        return false;
    }
    return true;
}

// Writes `text` to a fresh file and binds it over /etc/hosts (in this mount namespace only).
bool replaceHostsFile(const std::string& text, std::string& error) {
    char path[] = "/tmp/varnook-hosts-XXXXXX";
    UniqueFd file(mkstemp(path));
    if (file.get() < 0) {
        error = errorText("mkstemp");
        return false;
    }
    // A single write; a short write counts as a failure.
    const bool written =
        write(file.get(), text.data(), text.size()) == static_cast<ssize_t>(text.size());
    file.reset();
    // The bind is tried only when the write succeeded, and the error text names whichever step
    // failed.
    const bool bound = written && mount(path, "/etc/hosts", nullptr, MS_BIND, nullptr) == 0;
    if (!bound) {
        error = written ? errorText("binding the hosts file over /etc/hosts")
                        : errorText("writing the hosts file");
    }
    // The bind mount holds the file; its name is no longer needed.
    unlink(path);
    return bound;
}

[[noreturn]] void runChild(int fd, const std::string& hostsText,
                           const std::function<std::string()>& body) {
    // Missing privilege or setup is reported as Unavailable rather than Failed, so the parent can
    // tell it apart from a body that failed.
    if (geteuid() != 0) {
        report(fd, kUnavailable, "a private network needs root");
    }
    if (unshare(CLONE_NEWNET | CLONE_NEWNS) != 0) {
        report(fd, kUnavailable, errorText("unshare of the network and mount namespaces"));
    }
    // Keep the bind mount below from reaching the parent's mount namespace.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        report(fd, kUnavailable, errorText("making the mounts private"));
    }
    std::string error;
    if (!bringLoopbackUp(error) || !replaceHostsFile(hostsText, error)) {
        report(fd, kUnavailable, error);
    }
    std::string message;
    try {
        // An empty string from the body means it passed and any other text is the failure message;
        // exceptions become Failed messages instead of leaving the child.
        message = body();
    } catch (const std::exception& e) {
        message = std::string("exception: ") + e.what();
    } catch (...) {
        message = "unknown exception";
    }
    report(fd, message.empty() ? kPassed : kFailed, message);
}

}  // namespace

PrivateNetworkRun runInPrivateNetwork(const std::string& hostsText,
                                      const std::function<std::string()>& body,
                                      std::chrono::milliseconds timeout) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        return {PrivateNetworkRun::Outcome::Failed, errorText("pipe")};
    }
    UniqueFd readEnd(ends[0]);
    UniqueFd writeEnd(ends[1]);

    const pid_t pid = fork();
    if (pid < 0) {
        return {PrivateNetworkRun::Outcome::Failed, errorText("fork")};
    }
    if (pid == 0) {
        // The child drops its copy of the read end; runChild never returns.
        readEnd.reset();
        runChild(writeEnd.get(), hostsText, body);
    }
    ChildGuard child(pid);
    // The parent drops its write end so that read sees end of file once the child's copy closes;
    // if it stayed open, the read would wait until the timeout.
    writeEnd.reset();

    // The report ends when the child's end of the pipe closes, that is when it exits.
    std::string data;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // The time left is recomputed on each pass so that retries after EINTR do not stretch the
        // deadline. On timeout the call returns Failed with whatever has arrived, and the guard
        // kills the child.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return {PrivateNetworkRun::Outcome::Failed, "timed out: " + data};
        }
        pollfd p{readEnd.get(), POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR) {
            return {PrivateNetworkRun::Outcome::Failed, errorText("poll")};
        }
        if (ready <= 0) {
            continue;
        }
        char buffer[4096];
        const ssize_t n = read(readEnd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A read of zero is end of file: the child has exited or closed its end.
        if (n <= 0) {
            break;
        }
        data.append(buffer, static_cast<std::size_t>(n));
    }
    const int status = child.reap();

    // No tag at all means the child ended before it wrote any report.
    if (data.empty()) {
        if (WIFSIGNALED(status)) {
            return {PrivateNetworkRun::Outcome::Failed,
                    "the child was ended by signal " + std::to_string(WTERMSIG(status))};
        }
        return {PrivateNetworkRun::Outcome::Failed, "the child ended without a report"};
    }
    const char tag = data[0];
    std::string message = data.substr(1);
    // Unavailable is returned whatever the exit status was.
    if (tag == kUnavailable) {
        return {PrivateNetworkRun::Outcome::Unavailable, std::move(message)};
    }
    // Passed needs both the tag and a clean zero exit, so a 'P' report with a non-zero or
    // signalled exit counts as Failed.
    if (tag == kPassed && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        return {PrivateNetworkRun::Outcome::Passed, std::move(message)};
    }
    return {PrivateNetworkRun::Outcome::Failed, std::move(message)};
}

}  // namespace varnook::test
