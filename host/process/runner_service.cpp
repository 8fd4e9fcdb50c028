#include "host/process/runner_service.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/process/runner_spawn.h"

extern char** environ;

namespace varnook {
namespace {

// A healthy server answers within microseconds; one that is stopped or stuck is replaced.
constexpr int kReplyTimeoutMs = 2000;

bool sendRequest(int socketFd, const std::string& message, int keywordFd, int streamFd) {
    iovec io{const_cast<char*>(message.data()), message.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 2)] = {};
    msghdr header{};
    header.msg_iov = &io;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&header);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int) * 2);
    const int fds[2] = {keywordFd, streamFd};
    std::memcpy(CMSG_DATA(c), fds, sizeof fds);
    ssize_t put = 0;
    do {
        put = sendmsg(socketFd, &header, MSG_NOSIGNAL);
    } while (put < 0 && errno == EINTR);
    return put == static_cast<ssize_t>(message.size());
}

// The server's answer: a keeper's pid, minus an errno value, or nothing when it did not answer.
std::optional<std::int32_t> receiveReply(int socketFd) {
    pollfd watched{socketFd, POLLIN, 0};
    int ready = 0;
    do {
        ready = poll(&watched, 1, kReplyTimeoutMs);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0) {
        return std::nullopt;
    }
    std::int32_t value = 0;
    ssize_t got = 0;
    do {
        got = recv(socketFd, &value, sizeof value, 0);
    } while (got < 0 && errno == EINTR);
    if (got != sizeof value) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

RunnerService::RunnerService(std::filesystem::path runner, RunnerLimits limits)
    : m_runner(std::move(runner)), m_limits(limits) {
    int lifeline[2];
    m_canServe = prctl(PR_SET_CHILD_SUBREAPER, 1) == 0 && pipe2(lifeline, O_CLOEXEC) == 0;
    if (m_canServe) {
        m_lifelineRead = highFd(lifeline[0]);
        m_lifeline = highFd(lifeline[1]);
    }
}

RunnerService::~RunnerService() {
    stopServer();
}

void RunnerService::startForkServer() {
    if (m_canServe && m_serverPid <= 0) {
        startServer();
    }
}

void RunnerService::startServer() {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) {
        return;
    }
    UniqueFd hostEnd(pair[0]);
    UniqueFd serverEnd = highFd(pair[1]);
    if (!serverEnd.isValid() || !m_lifelineRead.isValid()) {
        return;
    }

    RunnerSpawn spawn;
    posix_spawn_file_actions_addopen(spawn.actions(), 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(spawn.actions(), serverEnd.get(), 3);
    posix_spawn_file_actions_adddup2(spawn.actions(), m_lifelineRead.get(), 4);
    posix_spawn_file_actions_addclosefrom_np(spawn.actions(), 5);

    std::string program = m_runner.string();
    std::string serve = "--serve";
    char* argv[] = {program.data(), serve.data(), nullptr};
    pid_t pid = 0;
    const int rc =
        posix_spawn(&pid, m_runner.c_str(), spawn.actions(), spawn.attributes(), argv, environ);
    if (rc != 0) {
        return;
    }
    m_serverPid = pid;
    m_serverExit.reset(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
    m_socket = std::move(hostEnd);
}

void RunnerService::stopServer() {
    if (m_serverPid <= 0) {
        return;
    }
    // Closing its socket tells the server to leave; the kill covers one that does not listen.
    // The lifeline stays: the keepers that this server made go on with their runs.
    m_socket.reset();
    ::kill(m_serverPid, SIGKILL);
    while (waitpid(m_serverPid, nullptr, 0) < 0 && errno == EINTR) {
    }
    m_serverPid = 0;
    m_serverExit.reset();
}

bool RunnerService::serverAlive() {
    if (m_serverPid <= 0) {
        return false;
    }
    pollfd exited{m_serverExit.get(), POLLIN, 0};
    return m_serverExit.isValid() && poll(&exited, 1, 0) == 0;
}

std::optional<RunnerProcess> RunnerService::startThroughServer(const RunRequest& request,
                                                               std::string_view keyword,
                                                               std::string& error) {
    UniqueFd keywordFd = keywordFile(keyword, error);
    std::optional<StreamPipe> stream = makeStreamPipe(error);
    if (!keywordFd.isValid() || !stream) {
        return std::nullopt;
    }
    if (!sendRequest(m_socket.get(), encodeRunRequest(request), keywordFd.get(),
                     stream->write.get())) {
        error = errnoText("fork server", errno);
        return std::nullopt;
    }
    const std::optional<std::int32_t> reply = receiveReply(m_socket.get());
    if (!reply) {
        error = "fork server: no answer";
        return std::nullopt;
    }
    if (*reply <= 0) {
        error = errnoText("fork server", -*reply);
        return std::nullopt;
    }
    return RunnerProcess::adopt(static_cast<pid_t>(*reply), std::move(stream->read), error);
}

std::optional<RunnerProcess> RunnerService::start(RunRequest::Kind kind,
                                                  const std::filesystem::path& library,
                                                  std::string_view keyword, std::string& error) {
    RunRequest request;
    request.kind = kind;
    request.addressSpaceLimit = m_limits.addressSpaceBytes;
    request.processLimit = m_limits.processes;
    request.library = library.string();
    if (kind == RunRequest::Kind::Probe) {
        keyword = {};
    }
    if (m_canServe) {
        if (!serverAlive()) {
            stopServer();
            startServer();
        }
        if (m_serverPid > 0) {
            if (std::optional<RunnerProcess> run = startThroughServer(request, keyword, error)) {
                return run;
            }
            // Replaced for the next run; this one must not wait for the new server to load.
            stopServer();
            startServer();
        }
    }
    ++m_directStarts;
    error.clear();
    return RunnerProcess::start(m_runner, request, keyword, error);
}

}  // namespace varnook
