#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/process/runner_service.h"
#include "protocol/run_request.h"

namespace varnook {

// Probe runs of engine files (a plug-in's RunRequest::Kind::Probe, a definition's
// DefinitionProbe) through one runner service: all started together (RunnerService::startAll),
// then all waited for at once, all within one time limit, so that one slow file costs the start
// no more than the limit.
// Nothing of an engine file runs or is read here; what each probe answered is kept as it came.
class ProbeRuns {
public:
    struct Result {
        std::string startError;     // not empty: no runner could be started for it
        std::optional<int> status;  // its wait status; nothing when it was stopped at the limit
        std::string answer;         // what it wrote on its stream, up to a bound
    };

    explicit ProbeRuns(RunnerService& service);
    ~ProbeRuns();
    ProbeRuns(const ProbeRuns&) = delete;
    ProbeRuns& operator=(const ProbeRuns&) = delete;

    // Adds a probe of `path`; its index among the results, in the order added.
    std::size_t start(RunRequest::Kind kind, const std::filesystem::path& path);

    // Starts every probe added, then waits until each has ended or `timeLimit` has passed; a
    // probe still running then is killed with everything it started.
    void finish(std::chrono::milliseconds timeLimit);

    // How many were started.
    std::size_t count() const { return m_probes.size(); }
    // Precondition: finish() ran, index < the number started.
    const Result& result(std::size_t index) const;

private:
    struct Probe;

    void launch();

    RunnerService& m_service;
    std::vector<std::unique_ptr<Probe>> m_probes;
    std::vector<RunnerService::RunOrder> m_orders;  // of m_probes, until launch()
};

}  // namespace varnook
