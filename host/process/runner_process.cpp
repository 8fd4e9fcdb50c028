#include "host/process/runner_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "host/process/descendant_killer.h"
#include "host/process/program_files.h"

namespace varnook {
namespace {

constexpr int kFirstHighFd = 10;
constexpr const char* kRunnerName = "varnook-runner";

}  // namespace

std::string errnoText(const char* what, int error) {
    return std::string(what) + ": " + std::strerror(error);
}

UniqueFd highFd(int fd) {
    UniqueFd original(fd);
    if (fd < 0) {
        return {};
    }
    return UniqueFd(fcntl(fd, F_DUPFD_CLOEXEC, kFirstHighFd));
}

UniqueFd keywordFile(std::string_view keyword, std::string& error) {
    UniqueFd fd = highFd(memfd_create("varnook-keyword", MFD_CLOEXEC));
    if (!fd.isValid()) {
        error = errnoText("memfd_create", errno);
        return {};
    }
    std::size_t done = 0;
    while (done < keyword.size()) {
        const ssize_t put = write(fd.get(), keyword.data() + done, keyword.size() - done);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            error = errnoText("writing the keyword", errno);
            return {};
        }
        done += static_cast<std::size_t>(put);
    }
    if (lseek(fd.get(), 0, SEEK_SET) != 0) {
        error = errnoText("lseek", errno);
        return {};
    }
    return fd;
}

std::optional<KeywordChannel> makeKeywordChannel(std::string& error) {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        error = errnoText("socketpair", errno);
        return std::nullopt;
    }
    KeywordChannel channel{highFd(ends[0]), highFd(ends[1])};
    if (!channel.runner.isValid() || !channel.host.isValid()) {
        error = errnoText("fcntl", errno);
        return std::nullopt;
    }
    // The runner's end only reads and the host's only writes: nothing a plug-in writes to its
    // standard input ever waits in the host's end.
    shutdown(channel.runner.get(), SHUT_WR);
    return channel;
}

bool handKeyword(UniqueFd& host, std::string_view keyword) {
    std::size_t done = 0;
    while (done < keyword.size()) {
        const ssize_t put = send(host.get(), keyword.data() + done, keyword.size() - done,
                                 MSG_DONTWAIT | MSG_NOSIGNAL);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            host.reset();
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    host.reset();
    return true;
}

std::optional<StreamPipe> makeStreamPipe(std::string& error) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        error = errnoText("pipe2", errno);
        return std::nullopt;
    }
    StreamPipe pipe{highFd(ends[0]), highFd(ends[1])};
    if (!pipe.read.isValid() || !pipe.write.isValid()) {
        error = errnoText("fcntl", errno);
        return std::nullopt;
    }
    // A bigger pipe lets a runner with many rows stream them in fewer rounds; the default size
    // works too, so a refusal is fine.
    fcntl(pipe.read.get(), F_SETPIPE_SZ, 1 << 20);
    fcntl(pipe.read.get(), F_SETFL, O_NONBLOCK);
    return pipe;
}

std::filesystem::path defaultRunnerPath() {
    return ownProgramFile(programDirectory(), kRunnerName);
}

RunnerProcess::RunnerProcess(pid_t pid, UniqueFd stream, UniqueFd exitFd, RunFolder folder,
                             RunCgroup cgroup, std::shared_ptr<OwnChildren> own)
    : m_pid(pid),
      m_stream(std::move(stream)),
      m_exit(std::move(exitFd)),
      m_folder(std::move(folder)),
      m_cgroup(std::move(cgroup)),
      m_own(std::move(own)),
      m_reaped(false) {
    if (m_own) {
        m_own->add(m_pid);
    }
}

RunnerProcess::RunnerProcess(RunnerProcess&& other) noexcept
    : m_pid(std::exchange(other.m_pid, -1)),
      m_stream(std::move(other.m_stream)),
      m_exit(std::move(other.m_exit)),
      m_folder(std::move(other.m_folder)),
      m_cgroup(std::move(other.m_cgroup)),
      m_own(std::move(other.m_own)),
      m_reaped(std::exchange(other.m_reaped, true)),
      m_status(other.m_status) {}

RunnerProcess::~RunnerProcess() {
    if (!m_reaped) {
        killGroup();
        reap();
    }
}

std::optional<RunnerProcess> RunnerProcess::adopt(pid_t pid, UniqueFd stream, RunFolder folder,
                                                  RunCgroup cgroup,
                                                  std::shared_ptr<OwnChildren> own,
                                                  std::string& error) {
    UniqueFd exitFd(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
    RunnerProcess process(pid, std::move(stream), std::move(exitFd), std::move(folder),
                          std::move(cgroup), std::move(own));
    if (!process.m_exit.isValid()) {
        error = errnoText("pidfd_open", errno);
        return std::nullopt;  // the destructor kills and reaps the runner
    }
    return process;
}

void RunnerProcess::requestFinish() noexcept {
    if (!m_reaped && m_pid > 0) {
        ::kill(m_pid, kFinishSignal);
    }
}

void RunnerProcess::killGroup() noexcept {
    if (!m_reaped && m_pid > 0) {
        // A plug-in may have started processes outside the group (setsid); the runner adopts
        // them, so while it lives they are all below it. Stopped, it starts no more.
        ::kill(m_pid, SIGSTOP);
        killDescendantsOf(m_pid);
        ::kill(-m_pid, SIGKILL);
        // The runner itself too: its plug-in may have moved it into another group (setpgid).
        ::kill(m_pid, SIGKILL);
    }
}

int RunnerProcess::reap() noexcept {
    if (m_reaped) {
        return m_status;
    }
    // The runner is not reaped yet, so its process id, which is also its group's id, cannot
    // have been reused: the group signal reaches only what the runner left behind.
    ::kill(-m_pid, SIGKILL);
    int status = 0;
    while (waitpid(m_pid, &status, 0) < 0) {
        if (errno != EINTR) {
            status = 0;
            break;
        }
    }
    m_status = runWaitStatus(status);
    if (WIFSIGNALED(m_status) && WTERMSIG(m_status) == SIGKILL && m_cgroup.wentOverMemory()) {
        m_status = W_EXITCODE(run_status::kMemoryLimit, 0);
    }
    m_reaped = true;
    // Every process of the run has ended: nothing writes to its folder any more, and its cgroup
    // is empty.
    m_folder.remove();
    m_cgroup.remove();
    if (m_own) {
        m_own->remove(m_pid);
        m_own->endAdopted();
    }
    return m_status;
}

}  // namespace varnook
