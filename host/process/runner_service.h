#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "host/process/runner_process.h"
#include "host/process/unique_fd.h"
#include "host/protocol/run_request.h"

namespace varnook {

// What one engine run may use. Exceeding a limit is that engine failing, never the host.
struct RunnerLimits {
    std::uint64_t addressSpaceBytes = std::uint64_t{1} << 30;  // 0: none
    std::uint32_t processes = 64;  // processes below the run's keeper at once; 0: none
};

// Starts engine runs and probes. Keeps one fork server (varnook-runner --serve,
// host/runner/fork_server.h), started by startForkServer() or by the first run, that has
// libcurl, PCRE2, iconv and TLS loaded, so that a run pays only for its own plug-in. A server
// that died or does not answer is started again; the run that found it so starts the runner
// directly instead, so a search never fails because of the server.
//
// Makes the process a child subreaper: the server's keepers are re-parented to it, and so is
// whatever escapes a keeper. Single-threaded, like the event loop that owns it.
class RunnerService {
public:
    explicit RunnerService(std::filesystem::path runner, RunnerLimits limits = {});
    // Ends the fork server and reaps it; keepers still running see the lifeline close.
    ~RunnerService();

    // Starts the fork server now, so that it has loaded its libraries by the first run (the
    // window, at start-up). Without it the first run starts the server; a process that needs
    // no runner (--list-engines with every plug-in in the probe cache) starts none.
    void startForkServer();
    RunnerService(const RunnerService&) = delete;
    RunnerService& operator=(const RunnerService&) = delete;

    // One run of `library` (for a probe, `keyword` is ignored). Nothing, with `error` set, when
    // not even a direct start worked.
    std::optional<RunnerProcess> start(RunRequest::Kind kind, const std::filesystem::path& library,
                                       std::string_view keyword, std::string& error);

    const std::filesystem::path& runnerPath() const { return m_runner; }
    const RunnerLimits& limits() const { return m_limits; }
    // The fork server's process id, or 0 while there is none.
    pid_t forkServerPid() const { return m_serverPid; }
    // Runs started directly because the server could not serve them (for tests).
    int directStarts() const { return m_directStarts; }

private:
    void startServer();
    void stopServer();
    bool serverAlive();
    std::optional<RunnerProcess> startThroughServer(const RunRequest& request,
                                                    std::string_view keyword, std::string& error);

    std::filesystem::path m_runner;
    RunnerLimits m_limits;
    bool m_canServe = false;  // the process is a subreaper, so keepers come back to it
    pid_t m_serverPid = 0;
    UniqueFd m_serverExit;  // pidfd of the server
    UniqueFd m_socket;      // the host's end of the request socket
    // One pipe for the service's whole life, handed to every server it starts: the servers and
    // all their keepers see end of file on the read end once the host is gone, and not before,
    // even when a server is replaced while its keepers still run.
    UniqueFd m_lifelineRead;
    UniqueFd m_lifeline;
    int m_directStarts = 0;
};

}  // namespace varnook
