#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "host/process/fd_watcher.h"
#include "host/registry/engine_registry.h"
#include "host/registry/probe_runs.h"

namespace varnook {

class ProbeCache;
class RunnerService;

// The bind half of the registry, driven by the caller's loop: probes what a registry's scan
// listed (EngineRegistry::bind tells how each file is judged and what the cache is for), and
// tells of each engine as its probe answers, so that a window can list engines while others
// still load. The probes share one time limit, kept by the loop (RunWatch's deadline).
//
// The registry, the service, the watcher and the cache must outlive the binder; the registry
// is touched only at the end, when it takes the engines and the failures. Destroying the binder
// first kills the probes still running and leaves the registry as scanned.
class EngineBinder {
public:
    struct Events {
        // boundSoFar() has grown: an engine's probe answered that it binds.
        std::function<void()> bound;
        // Every probe has answered or was stopped at the limit; the registry holds the outcome.
        // It may come inside start(), when no file needs a probe.
        std::function<void()> finished;
    };

    EngineBinder(EngineRegistry& registry, RunnerService& service, FdWatcher& watcher,
                 ProbeCache* cache = nullptr,
                 std::chrono::milliseconds timeLimit = EngineRegistry::kBindTimeLimit);
    EngineBinder(const EngineBinder&) = delete;
    EngineBinder& operator=(const EngineBinder&) = delete;

    // Takes what the cache knows and starts the probes of the rest.
    void start(Events events);
    // Ends the probes still running as the time limit would (a caller whose own limit came).
    void expire() { m_runs.expire(); }
    bool finished() const { return m_finished; }
    // The engines known to bind so far, in the order the registry will have them: those the
    // cache knew at once, then each as its probe answers.
    std::vector<EngineEntry> boundSoFar() const;

private:
    void planPlugins();
    void planDefinitions();
    void answered(std::size_t run);
    void judgePlugin(std::size_t plugin, const ProbeRuns::Result& result);
    void judgeDefinition(std::size_t definition, const ProbeRuns::Result& result);
    // Keeps what the probes found in the cache and hands the outcome to the registry.
    void finish();
    bool machineStalled() const;

    EngineRegistry& m_registry;
    ProbeCache* m_cache;
    std::chrono::milliseconds m_timeLimit;
    ProbeRuns m_runs;
    Events m_events;
    // What became of each scanned plug-in: nothing when it binds. While its probe has not
    // answered it holds an empty failure, and so does a definition's `refused`: what is not
    // known yet counts as left out (every probe answers before finish(), the time limit's too).
    std::vector<std::optional<BindFailure>> m_pluginOutcomes;
    std::vector<EngineRegistry::ScannedDefinition> m_definitions;
    // For each probe: whether it is a definition's, and whose.
    struct Owner {
        bool definition = false;
        std::size_t index = 0;
    };
    std::vector<Owner> m_owners;
    bool m_finished = false;
};

}  // namespace varnook
