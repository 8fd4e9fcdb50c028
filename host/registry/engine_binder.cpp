#include "host/registry/engine_binder.h"

#include <sys/wait.h>

#include <algorithm>

#include "host/registry/definition_probe.h"
#include "host/registry/probe_cache.h"
#include "protocol/run_request.h"

namespace varnook {
namespace fs = std::filesystem;

namespace {

// A plug-in probe's verdict: nothing when the library bound.
std::optional<BindFailure> judgePluginProbe(const std::string& name, const fs::path& path,
                                            const ProbeRuns::Result& result,
                                            std::chrono::milliseconds timeLimit) {
    if (!result.startError.empty()) {
        return BindFailure{name, path, BindFailure::Reason::NoRunner, result.startError};
    }
    if (result.status && WIFEXITED(*result.status) &&
        WEXITSTATUS(*result.status) == run_status::kDone && result.answer == kProbeBound) {
        return std::nullopt;
    }
    return loadFailure(name, path, result.status, result.answer, timeLimit);
}

// The failures worth remembering (ProbeCache::Failure), as the cache names them.
constexpr struct {
    BindFailure::Reason reason;
    ProbeCache::Failure how;
} kRememberedFailures[] = {
    {BindFailure::Reason::Crashed, ProbeCache::Failure::Crashed},
    {BindFailure::Reason::Exited, ProbeCache::Failure::Exited},
    {BindFailure::Reason::TimedOut, ProbeCache::Failure::Hung},
};

// What the cache remembers of `path` as crashed, ended or hung, as this start's failure.
std::optional<BindFailure> rememberedFailure(const ProbeCache* cache, const std::string& name,
                                             const fs::path& path) {
    const std::optional<ProbeCache::KnownFailure> known =
        cache ? cache->knownFailure(path) : std::nullopt;
    for (const auto& remembered : kRememberedFailures) {
        if (known && known->how == remembered.how) {
            return BindFailure{name, path, remembered.reason, known->detail, true};
        }
    }
    return std::nullopt;
}

// Keeps a probe's failure in the cache when probing the file again would cost as much.
// `machineStalled`: every probe of the start hit the limit, which says more of the machine at
// that moment than of each file; their hangs are not remembered, or one slow start would leave
// every engine out until its file changed.
void rememberFailure(ProbeCache* cache, const BindFailure& failure, bool machineStalled) {
    if (machineStalled && failure.reason == BindFailure::Reason::TimedOut) {
        return;
    }
    for (const auto& remembered : kRememberedFailures) {
        if (cache && failure.reason == remembered.reason) {
            cache->rememberFailure(failure.libraryPath, remembered.how, failure.detail);
        }
    }
}

}  // namespace

EngineBinder::EngineBinder(EngineRegistry& registry, RunnerService& service, FdWatcher& watcher,
                           ProbeCache* cache, std::chrono::milliseconds timeLimit)
    : m_registry(registry),
      m_cache(cache),
      m_timeLimit(timeLimit),
      m_runs(service, watcher),
      m_pluginOutcomes(registry.scannedNames().size()),
      m_definitions(registry.scannedDefinitions()) {}

void EngineBinder::start(Events events) {
    m_events = std::move(events);
    planPlugins();
    // Definitions go through probes as plug-ins do, within the same limit: the host reads none.
    planDefinitions();
    m_runs.launch(m_timeLimit, [this](std::size_t run) { answered(run); });
    if (m_runs.finished() && !m_finished) {
        finish();  // nothing needed a probe
    }
}

void EngineBinder::planPlugins() {
    const std::vector<std::string>& names = m_registry.scannedNames();
    for (std::size_t i = 0; i < names.size(); ++i) {
        const fs::path& path = m_registry.scannedPaths()[i];
        if (!isRegularEngineFile(path)) {
            m_pluginOutcomes[i] = BindFailure{names[i], path, BindFailure::Reason::NotAFile, {}};
        } else if (std::optional<BindFailure> known = rememberedFailure(m_cache, names[i], path)) {
            m_pluginOutcomes[i] = std::move(known);
        } else if (!m_cache || !m_cache->knownBound(path)) {
            m_pluginOutcomes[i] = BindFailure{};  // left out until its probe answers
            m_owners.push_back({false, i});
            m_runs.start(RunRequest::Kind::Probe, path);
        }
    }
}

void EngineBinder::planDefinitions() {
    for (std::size_t i = 0; i < m_definitions.size(); ++i) {
        EngineRegistry::ScannedDefinition& definition = m_definitions[i];
        if (!definition.refused && !isRegularEngineFile(definition.path)) {
            definition.refused =
                BindFailure{definition.name, definition.path, BindFailure::Reason::NotAFile, {}};
        }
        if (!definition.refused) {
            definition.refused = rememberedFailure(m_cache, definition.name, definition.path);
        }
        if (definition.refused) {
            continue;
        }
        // A cache written before the encoding was kept has none: then the probe runs again.
        if (m_cache && m_cache->knownBound(definition.path)) {
            definition.keywordEncoding =
                boundKeywordEncoding(m_cache->boundAnswer(definition.path));
        }
        if (!definition.keywordEncoding) {
            definition.refused = BindFailure{};  // left out until its probe answers
            m_owners.push_back({true, i});
            m_runs.start(RunRequest::Kind::DefinitionProbe, definition.path);
        }
    }
}

void EngineBinder::answered(std::size_t run) {
    const Owner owner = m_owners[run];
    if (owner.definition) {
        judgeDefinition(owner.index, m_runs.result(run));
    } else {
        judgePlugin(owner.index, m_runs.result(run));
    }
    const bool bound =
        owner.definition ? !m_definitions[owner.index].refused : !m_pluginOutcomes[owner.index];
    if (bound && m_events.bound) {
        m_events.bound();
    }
    if (m_runs.finished() && !m_finished) {
        finish();
    }
}

void EngineBinder::judgePlugin(std::size_t plugin, const ProbeRuns::Result& result) {
    const fs::path& path = m_registry.scannedPaths()[plugin];
    m_pluginOutcomes[plugin] =
        judgePluginProbe(m_registry.scannedNames()[plugin], path, result, m_timeLimit);
    if (!m_pluginOutcomes[plugin] && m_cache) {
        m_cache->rememberBound(path);
    }
}

void EngineBinder::judgeDefinition(std::size_t index, const ProbeRuns::Result& result) {
    EngineRegistry::ScannedDefinition& definition = m_definitions[index];
    DefinitionVerdict verdict =
        judgeDefinitionProbe(definition.name, definition.path, result, m_timeLimit);
    definition.refused = std::move(verdict.failure);
    definition.keywordEncoding = verdict.keywordEncoding;
    if (!definition.refused && m_cache) {
        m_cache->rememberBound(definition.path, result.answer);
    }
}

bool EngineBinder::machineStalled() const {
    std::size_t stoppedAtLimit = 0;
    for (std::size_t i = 0; i < m_runs.count(); ++i) {
        const ProbeRuns::Result& result = m_runs.result(i);
        stoppedAtLimit += result.startError.empty() && !result.status ? 1 : 0;
    }
    return m_runs.count() > 1 && stoppedAtLimit == m_runs.count();
}

void EngineBinder::finish() {
    const bool stalled = machineStalled();
    for (const Owner& owner : m_owners) {
        const std::optional<BindFailure>& failure =
            owner.definition ? m_definitions[owner.index].refused : m_pluginOutcomes[owner.index];
        if (failure) {
            rememberFailure(m_cache, *failure, stalled);
        }
    }
    m_registry.settle(std::move(m_pluginOutcomes), std::move(m_definitions));
    m_finished = true;
    if (m_events.finished) {
        m_events.finished();
    }
}

std::vector<EngineEntry> EngineBinder::boundSoFar() const {
    if (m_finished) {
        return m_registry.engines();
    }
    // What is not known yet is left out (an empty failure): the registry's own merge orders the
    // rest.
    EngineRegistry sofar = m_registry;
    sofar.settle(m_pluginOutcomes, m_definitions);
    return sofar.engines();
}

}  // namespace varnook
