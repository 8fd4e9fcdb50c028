#include "host/process/runner_service.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <utility>

#include "host/process/runner_spawn.h"

extern char** environ;

namespace varnook {
namespace {

// A healthy server answers within microseconds; one that is stopped or stuck is replaced.
constexpr int kReplyTimeoutMs = 2000;

// Requests sent ahead of their answers in startAll(): enough to keep the server forking while
// the host prepares the next ones, few enough that their messages and descriptors always fit
// in the socket's buffer, so that a send never blocks on a server that stopped reading.
constexpr std::size_t kRequestsInFlight = 8;

// The request with its descriptors: the keyword, the stream's write end, and the run's cgroup
// when it has one (-1: none).
bool sendRequest(int socketFd, const std::string& message, int keywordFd, int streamFd,
                 int cgroupFd) {
    const int count = cgroupFd >= 0 ? 3 : 2;
    iovec io{const_cast<char*>(message.data()), message.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 3)] = {};
    msghdr header{};
    header.msg_iov = &io;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = CMSG_SPACE(sizeof(int) * count);
    cmsghdr* c = CMSG_FIRSTHDR(&header);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int) * count);
    const int fds[3] = {keywordFd, streamFd, cgroupFd};
    std::memcpy(CMSG_DATA(c), fds, sizeof(int) * count);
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
    // Before any run starts: no run, and nothing a run starts, may trace this process, read its
    // memory or take its descriptors (another run's result stream among them).
    prctl(PR_SET_DUMPABLE, 0);
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    const char* turnedOff = std::getenv("VARNOOK_SANDBOX_OFF");
    std::string cgroupWhy;
    // Before the fork server starts, so that it starts in the host's leaf with it.
    if ((sandboxPartsNamed(turnedOff, nullptr) & kSandboxCgroup) == 0) {
        m_cgroups = RunCgroups::setUp(cgroupWhy);
    }
    m_sandbox = probeSandbox(turnedOff, m_cgroups.has_value(), cgroupWhy);
    int lifeline[2];
    if (pipe2(lifeline, O_CLOEXEC) == 0) {
        m_lifelineRead = highFd(lifeline[0]);
        m_lifeline = highFd(lifeline[1]);
    }
}

RunnerService::~RunnerService() {
    stopServer(m_server);
    m_own->endAdopted();
}

void RunnerService::startForkServer() {
    if (!m_server) {
        std::string error;
        m_server = spawnServer(error);
    }
}

std::optional<RunnerService::Server> RunnerService::spawnServer(std::string& error) {
    if (!m_lifelineRead.isValid()) {
        error = "no lifeline for the engine runner";
        return std::nullopt;
    }
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) {
        error = errnoText("socketpair", errno);
        return std::nullopt;
    }
    UniqueFd hostEnd(pair[0]);
    UniqueFd serverEnd = highFd(pair[1]);
    if (!serverEnd.isValid()) {
        error = errnoText("fcntl", errno);
        return std::nullopt;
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
        error = errnoText("starting the engine runner", rc);
        return std::nullopt;
    }
    m_own->add(pid);
    Server server;
    server.pid = pid;
    server.exit.reset(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
    server.socket = std::move(hostEnd);
    return server;
}

void RunnerService::stopServer(std::optional<Server>& server) {
    if (!server) {
        return;
    }
    // Closing its socket tells the server to leave; the kill covers one that does not listen.
    // The lifeline stays: the keepers that this server made go on with their runs.
    server->socket.reset();
    ::kill(server->pid, SIGKILL);
    while (waitpid(server->pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    m_own->remove(server->pid);
    server.reset();
}

bool RunnerService::serverAlive() const {
    if (!m_server) {
        return false;
    }
    pollfd exited{m_server->exit.get(), POLLIN, 0};
    return m_server->exit.isValid() && poll(&exited, 1, 0) == 0;
}

RunnerService::RunPlace RunnerService::makePlace(RunRequest& request) {
    RunPlace place;
    // A probe only loads: it gets no folder and so writes nowhere at all, and the start makes
    // and removes none. A run that cannot have a folder of its own writes nowhere either; one
    // without a cgroup has the keeper's count and its address-space limit.
    const bool probe = request.kind == RunRequest::Kind::Probe ||
                       request.kind == RunRequest::Kind::DefinitionProbe;
    std::string error;
    if (!probe) {
        place.folder = RunFolder::make(error);
    }
    request.privateFolder = place.folder.path().string();
    if (m_cgroups && (m_sandbox.granted & kSandboxCgroup) != 0) {
        place.cgroup = m_cgroups->make(m_limits.processes, m_limits.addressSpaceBytes);
    }
    return place;
}

RunRequest RunnerService::requestFor(RunRequest::Kind kind,
                                     const std::filesystem::path& library) const {
    RunRequest request;
    request.kind = kind;
    request.addressSpaceLimit = m_limits.addressSpaceBytes;
    request.processLimit = m_limits.processes;
    request.sandbox = m_sandbox.granted;
    request.library = library.string();
    return request;
}

std::optional<RunnerService::Sent> RunnerService::send(Server& server, RunRequest request,
                                                       std::optional<std::string_view> keyword,
                                                       std::string& error) {
    if (request.kind == RunRequest::Kind::Probe) {
        keyword = std::string_view();
    }
    Sent sent{{}, makePlace(request), {}};
    // The server holds its own copies of the descriptors once the message is sent.
    UniqueFd keywordFd;
    if (keyword) {
        keywordFd = keywordFile(*keyword, error);
    } else if (std::optional<KeywordChannel> channel = makeKeywordChannel(error)) {
        keywordFd = std::move(channel->runner);
        sent.keyword = std::move(channel->host);
    }
    std::optional<StreamPipe> stream = makeStreamPipe(error);
    if (!keywordFd.isValid() || !stream) {
        return std::nullopt;
    }
    if (!sendRequest(server.socket.get(), encodeRunRequest(request), keywordFd.get(),
                     stream->write.get(), sent.place.cgroup.fd())) {
        error = errnoText("fork server", errno);
        return std::nullopt;
    }
    sent.stream = std::move(stream->read);
    return sent;
}

std::optional<RunnerProcess> RunnerService::await(Server& server, Sent sent, std::string& error,
                                                  bool* silent) {
    const std::optional<std::int32_t> reply = receiveReply(server.socket.get());
    if (!reply) {
        error = "fork server: no answer";
        if (silent) {
            *silent = true;
        }
        return std::nullopt;
    }
    if (*reply <= 0) {
        error = errnoText("fork server", -*reply);
        return std::nullopt;
    }
    return RunnerProcess::adopt(static_cast<pid_t>(*reply), std::move(sent.stream),
                                std::move(sent.place.folder), std::move(sent.place.cgroup), m_own,
                                error);
}

std::optional<RunnerProcess> RunnerService::startThrough(Server& server, const RunRequest& request,
                                                         std::string_view keyword,
                                                         std::string& error) {
    std::optional<Sent> sent = send(server, request, keyword, error);
    if (!sent) {
        return std::nullopt;
    }
    return await(server, std::move(*sent), error);
}

std::optional<RunnerProcess> RunnerService::start(RunRequest::Kind kind,
                                                  const std::filesystem::path& library,
                                                  std::string_view keyword, std::string& error) {
    const RunRequest request = requestFor(kind, library);
    if (!serverAlive()) {
        stopServer(m_server);
        m_server = spawnServer(error);
    }
    if (m_server) {
        if (std::optional<RunnerProcess> run = startThrough(*m_server, request, keyword, error)) {
            return run;
        }
        // Replaced for the next run; this one must not wait for the new server to load.
        stopServer(m_server);
        m_server = spawnServer(error);
    }
    return startDirectly(request, keyword, error);
}

std::optional<RunnerProcess> RunnerService::startAfterFailure(const RunRequest& request,
                                                              std::string_view keyword,
                                                              std::string& error) {
    // As in start(): the server is replaced for the runs after it, and the run that found it
    // failing does not wait for the new one to load.
    stopServer(m_server);
    std::string spawnError;
    m_server = spawnServer(spawnError);
    return startDirectly(request, keyword, error);
}

std::optional<RunnerProcess> RunnerService::startDirectly(const RunRequest& request,
                                                          std::string_view keyword,
                                                          std::string& error) {
    // A server of its own for this run alone, gone once it has made the keeper.
    ++m_directStarts;
    error.clear();
    std::optional<Server> own = spawnServer(error);
    if (!own) {
        return std::nullopt;
    }
    std::optional<RunnerProcess> run = startThrough(*own, request, keyword, error);
    stopServer(own);
    return run;
}

std::vector<RunnerService::StartedRun> RunnerService::startAll(
    const std::vector<RunOrder>& orders) {
    std::vector<StartedRun> started(orders.size());
    if (orders.empty()) {
        return started;  // a start whose probes are all in the cache starts no server
    }
    std::string error;
    if (!serverAlive()) {
        stopServer(m_server);
        m_server = spawnServer(error);
    }
    std::vector<std::size_t> again;
    if (m_server) {
        again = startThroughServer(orders, started);
    } else {
        for (std::size_t index = 0; index < orders.size(); ++index) {
            again.push_back(index);
        }
    }
    startAgain(orders, std::move(again), started);
    return started;
}

std::vector<std::size_t> RunnerService::startThroughServer(const std::vector<RunOrder>& orders,
                                                           std::vector<StartedRun>& started) {
    // What went wrong on the way through the server; each is started again as start() does.
    std::vector<std::size_t> again;
    std::deque<std::pair<std::size_t, Sent>> inFlight;
    std::size_t next = 0;
    bool answering = true;
    while (answering && (next < orders.size() || !inFlight.empty())) {
        while (next < orders.size() && inFlight.size() < kRequestsInFlight) {
            const RunOrder& order = orders[next];
            std::optional<Sent> sent = send(
                *m_server, requestFor(order.kind, order.library),
                order.keywordLater ? std::nullopt : std::optional<std::string_view>(order.keyword),
                started[next].error);
            if (!sent) {
                again.push_back(next++);
                break;
            }
            inFlight.emplace_back(next++, std::move(*sent));
        }
        if (inFlight.empty()) {
            continue;
        }
        auto [index, sent] = std::move(inFlight.front());
        inFlight.pop_front();
        bool silent = false;
        started[index].keyword = std::move(sent.keyword);
        if (std::optional<RunnerProcess> run =
                await(*m_server, std::move(sent), started[index].error, &silent)) {
            started[index].run.emplace(std::move(*run));
        } else {
            started[index].keyword.reset();
            again.push_back(index);
            // No answer: what else is in flight will get none either.
            answering = !silent;
        }
    }
    // Requests left unanswered: dropping them closes their streams, so a keeper the server
    // made for one has no one to tell, and is ended and reaped with what the host adopted.
    for (auto& [index, sent] : inFlight) {
        again.push_back(index);
    }
    for (std::size_t index = next; index < orders.size(); ++index) {
        again.push_back(index);
    }
    return again;
}

void RunnerService::startAgain(const std::vector<RunOrder>& orders, std::vector<std::size_t> again,
                               std::vector<StartedRun>& started) {
    std::sort(again.begin(), again.end());
    std::erase_if(again, [&](std::size_t index) { return orders[index].keywordLater; });
    for (std::size_t i = 0; i < again.size(); ++i) {
        const std::size_t index = again[i];
        const RunOrder& order = orders[index];
        started[index].error.clear();
        // The first goes through startAfterFailure, which replaces a server that failed; the
        // rest then go as any start does.
        std::optional<RunnerProcess> run =
            i == 0 ? startAfterFailure(requestFor(order.kind, order.library), order.keyword,
                                       started[index].error)
                   : start(order.kind, order.library, order.keyword, started[index].error);
        if (run) {
            started[index].run.emplace(std::move(*run));
        }
    }
}

}  // namespace varnook
