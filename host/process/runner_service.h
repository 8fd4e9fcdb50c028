#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/process/own_children.h"
#include "host/process/run_cgroups.h"
#include "host/process/runner_process.h"
#include "host/process/sandbox_support.h"
#include "host/process/unique_fd.h"
#include "protocol/run_request.h"

namespace varnook {

// What one engine run may use. Exceeding a limit is that engine failing, never the host.
struct RunnerLimits {
    std::uint64_t addressSpaceBytes = std::uint64_t{1} << 30;  // 0: none
    std::uint32_t processes = 64;  // processes of the run at once, its keeper aside; 0: none
};

// Starts engine runs and probes, each in a sandbox of its own (runner/keeper.h) built of
// the parts this kernel grants (sandbox_support.h). Keeps one fork server (varnook-runner
// --serve, runner/fork_server.h), started by startForkServer() or by the first run, that
// has libcurl, PCRE2, iconv and TLS loaded, so that a run pays only for its own plug-in. A
// server that died or does not answer is replaced; the run that found it so is made by a
// fresh server of its own that serves it alone (a direct start), so a search never fails
// because of the server, and every run has the same sandbox and the host's lifeline.
//
// Makes the process a child subreaper and not dumpable, before any run starts: the keepers
// are its children, whatever escapes a keeper comes back to it and is ended (own_children.h),
// and no run can trace it or read its descriptors. Single-threaded, like the event loop that
// owns it.
class RunnerService {
public:
    explicit RunnerService(std::filesystem::path runner, RunnerLimits limits = {});
    // Ends the fork server and reaps it, and ends whatever the host adopted; keepers still
    // running see the lifeline close once the host is gone.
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

    // One of several runs started together (startAll).
    struct RunOrder {
        RunRequest::Kind kind = RunRequest::Kind::Probe;
        std::filesystem::path library;
        std::string keyword;
        // The run is made now and gets its keyword later, through StartedRun::keyword
        // (handKeyword): it loads its engine and waits (prepared_runs.h).
        bool keywordLater = false;
    };
    struct StartedRun {
        std::optional<RunnerProcess> run;
        std::string error;  // why `run` is empty
        UniqueFd keyword;   // for an order with keywordLater: where its keyword goes
    };
    // Starts every order as start() would, in order, but without waiting for each keeper before
    // asking for the next: several requests stay in flight, so the server makes keepers back to
    // back while the host prepares the next requests (the probes of a start, the runs of a
    // search). A request the server refused or never answered is started again as start() does
    // it, but for one with keywordLater, which is left unstarted: a run made ahead is worth no
    // direct start.
    std::vector<StartedRun> startAll(const std::vector<RunOrder>& orders);

    // The sandbox every run gets.
    const SandboxSupport& sandbox() const { return m_sandbox; }
    // The fork server's process id, or 0 while there is none.
    pid_t forkServerPid() const { return m_server ? m_server->pid : 0; }
    // Runs started directly because the server could not serve them (for tests).
    int directStarts() const { return m_directStarts; }
    // Ends every child the host adopted (own_children.h); the window calls it now and then too.
    void endAdoptedChildren() const { m_own->endAdopted(); }

private:
    struct Server {
        pid_t pid = 0;
        UniqueFd exit;    // pidfd
        UniqueFd socket;  // the host's end of the request socket
    };
    std::optional<Server> spawnServer(std::string& error);
    void stopServer(std::optional<Server>& server);
    bool serverAlive() const;
    // A run's own folder and cgroup, made afresh for each attempt.
    struct RunPlace {
        RunFolder folder;
        RunCgroup cgroup;
    };
    RunPlace makePlace(RunRequest& request);
    // A request on its way to a server: what the host keeps until the keeper's id comes back.
    struct Sent {
        UniqueFd stream;  // the read end
        RunPlace place;
        UniqueFd keyword;  // the host's end of a KeywordChannel, for a keyword sent later
    };
    RunRequest requestFor(RunRequest::Kind kind, const std::filesystem::path& library) const;
    // `keyword` nothing: the keyword goes later, through Sent::keyword.
    std::optional<Sent> send(Server& server, RunRequest request,
                             std::optional<std::string_view> keyword, std::string& error);
    // `silent`, when given, is set when the server did not answer at all.
    std::optional<RunnerProcess> await(Server& server, Sent sent, std::string& error,
                                       bool* silent = nullptr);
    std::optional<RunnerProcess> startThrough(Server& server, const RunRequest& request,
                                              std::string_view keyword, std::string& error);
    std::optional<RunnerProcess> startAfterFailure(const RunRequest& request,
                                                   std::string_view keyword, std::string& error);
    std::optional<RunnerProcess> startDirectly(const RunRequest& request, std::string_view keyword,
                                               std::string& error);
    // startAll's requests, a few in flight at a time, through the live server; the indexes of
    // the orders it did not start.
    std::vector<std::size_t> startThroughServer(const std::vector<RunOrder>& orders,
                                                std::vector<StartedRun>& started);
    // The orders that did not go through the server, started one by one as start() does.
    void startAgain(const std::vector<RunOrder>& orders, std::vector<std::size_t> again,
                    std::vector<StartedRun>& started);

    std::filesystem::path m_runner;
    RunnerLimits m_limits;
    std::shared_ptr<OwnChildren> m_own = std::make_shared<OwnChildren>();
    std::optional<RunCgroups> m_cgroups;
    SandboxSupport m_sandbox;
    std::optional<Server> m_server;
    // One pipe for the service's whole life, handed to every server it starts: the servers and
    // all their keepers see end of file on the read end once the host is gone, and not before,
    // even when a server is replaced while its keepers still run.
    UniqueFd m_lifelineRead;
    UniqueFd m_lifeline;
    int m_directStarts = 0;
};

}  // namespace varnook
