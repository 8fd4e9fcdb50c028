#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/process/fd_watcher.h"
#include "host/process/runner_service.h"
#include "protocol/run_request.h"

namespace varnook {

// Probe runs of engine files (a plug-in's RunRequest::Kind::Probe, a definition's
// DefinitionProbe) through one runner service: all started together (RunnerService::startAll),
// then watched through the caller's loop, all within one time limit, so that one slow file costs
// the start no more than the limit and the loop's owner (the window) is never held.
// Nothing of an engine file runs or is read here; what each probe answered is kept as it came.
class ProbeRuns {
public:
    struct Result {
        std::string startError;     // not empty: no runner could be started for it
        std::optional<int> status;  // its wait status; nothing when it was stopped at the limit
        std::string answer;         // what it wrote on its stream, up to a bound
    };
    // A probe has ended, its result complete: its index among the results.
    using Answered = std::function<void(std::size_t index)>;

    ProbeRuns(RunnerService& service, FdWatcher& watcher);
    // Kills every probe still running.
    ~ProbeRuns();
    ProbeRuns(const ProbeRuns&) = delete;
    ProbeRuns& operator=(const ProbeRuns&) = delete;

    // Adds a probe of `path`; its index among the results, in the order added.
    std::size_t start(RunRequest::Kind kind, const std::filesystem::path& path);

    // Starts every probe added; each ends by `timeLimit` from now, a probe still running then
    // killed with everything it started. `answered` hears of each as it ends, on the loop; of a
    // probe that could not be started, at once, inside launch.
    void launch(std::chrono::milliseconds timeLimit, Answered answered);
    // Ends the probes still running as the limit would (for a caller whose loop has stopped).
    void expire();

    bool finished() const { return m_ended == m_probes.size(); }
    // How many were started.
    std::size_t count() const { return m_probes.size(); }
    // Complete once `answered` has told of it; index < the number started.
    const Result& result(std::size_t index) const;

private:
    struct Probe;

    void ended(std::size_t index);

    RunnerService& m_service;
    FdWatcher& m_watcher;
    Answered m_answered;
    std::vector<std::unique_ptr<Probe>> m_probes;
    std::vector<RunnerService::RunOrder> m_orders;  // of m_probes, until launch()
    std::size_t m_ended = 0;
};

// Probes the one file `path` and turns a loop of its own until it has answered, within
// `timeLimit` (the command line's check of one definition).
ProbeRuns::Result probeOnce(RunnerService& service, RunRequest::Kind kind,
                            const std::filesystem::path& path, std::chrono::milliseconds timeLimit);

}  // namespace varnook
