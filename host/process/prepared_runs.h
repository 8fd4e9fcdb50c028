#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <list>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "host/process/fd_watcher.h"
#include "host/process/file_identity.h"
#include "host/process/runner_process.h"
#include "host/process/runner_service.h"
#include "host/process/unique_fd.h"
#include "protocol/run_request.h"

namespace varnook {

// Runs made ahead of Find, at most one per engine: each is a keeper with its engine loaded in a
// sandbox of its own, waiting for its keyword (runner/engine_call.h reads it only after the
// load). A waiting run takes no CPU: its plug-in's process is stopped, whatever threads its
// load started, and its keeper sleeps in a wait that nothing but the keyword, the host's end or
// the run's own end wakes (runner/keeper.cpp; where the kernel does not bound the run's
// processes, a root's run without a cgroup, the keeper still counts them every 100 ms). Find
// then only hands out keywords (take), and the search's time goes to the network, not to
// forks.
//
// A run is used at most once, for one search, exactly as a run started at Find would be: the
// isolation of runs stays as it is. A prepared run is thrown away rather than used when its
// engine file is no longer the file it loaded (FileIdentity), or when it ended meanwhile;
// Find then starts a fresh one. Every run still waiting is ended with the pool, and with the
// host anyway (the lifeline).
//
// An engine's load-time code runs while the run is made, so an engine that has not loaded
// within `loadLimit` (it hangs, spins or died loading) would cost the idle machine its CPU or
// a useless process: its run is ended then, and the engine is not prepared again until its
// file changes. Find starts its runs as it always did.
//
// Single-threaded, on the loop behind the FdWatcher; the runner service and the watcher must
// outlive it.
class PreparedRuns {
public:
    struct Order {
        RunRequest::Kind kind = RunRequest::Kind::Search;
        std::filesystem::path library;  // the plug-in, or the definition file
    };

    // Runs waiting at once, at most: every run is two processes and its sandbox, so a folder
    // of hundreds of engines has only its first ones prepared, and Find starts the rest.
    static constexpr std::size_t kMostWaiting = 64;

    PreparedRuns(RunnerService& service, FdWatcher& watcher, std::chrono::milliseconds loadLimit,
                 std::size_t mostWaiting = kMostWaiting);
    // Ends every run still waiting.
    ~PreparedRuns();
    PreparedRuns(const PreparedRuns&) = delete;
    PreparedRuns& operator=(const PreparedRuns&) = delete;

    // Makes the runs of `orders` that none waits for, all in one go through the fork server,
    // as far as `mostWaiting` allows, in order, and ends those waiting for an engine no longer
    // among them (the engines were reloaded). One that cannot be made is left to Find.
    void prepare(const std::vector<Order>& orders);

    // The run prepared for `kind` and `library`, given `keyword`, and no longer the pool's.
    // Nothing when none waits, or when the one waiting is no use (thrown away): its file
    // changed or cannot be read, it ended, or the keyword could not be handed over.
    std::optional<RunnerProcess> take(RunRequest::Kind kind, const std::filesystem::path& library,
                                      std::string_view keyword);

    std::size_t size() const { return m_runs.size(); }
    // The keepers' process ids (for tests that check what is left).
    std::vector<pid_t> pids() const;

private:
    struct Prepared {
        Order order;
        FileIdentity identity;
        RunnerProcess run;
        UniqueFd keyword;  // the host's end of its keyword channel
    };

    std::list<Prepared>::iterator find(RunRequest::Kind kind, const std::filesystem::path& library);
    // Ends the runs that have not loaded by now, and keeps their files' identities.
    void endUnloaded();
    bool wontLoad(const Order& order, const FileIdentity& identity) const;

    RunnerService& m_service;
    FdWatcher& m_watcher;
    std::chrono::milliseconds m_loadLimit;
    std::size_t m_mostWaiting;
    UniqueFd m_loadCheck;  // a timerfd: the loadLimit of the last runs made
    // Engine files whose runs did not load, as they were then.
    std::vector<std::pair<Order, FileIdentity>> m_unloadable;
    std::list<Prepared> m_runs;  // a list: a RunnerProcess moves but is never assigned
};

}  // namespace varnook
