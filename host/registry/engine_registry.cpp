/*
 * Turns probe outcomes into the engine list and failures into words. bind, accept and an
 * EngineBinder each end in settle, which adds the plug-ins in scan order; takeDefinitions then
 * moves refused definitions to the failures and the rest through mergeDefinitions into the list by
 * name. Failure text goes from probeFailureReason through bindFailureReason, which marks
 * remembered failures, to describeBindFailure's full line.
 */
#include "host/registry/engine_registry.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>

#include "host/process/poll_loop.h"
#include "host/registry/engine_binder.h"
#include "host/text/ui_text.h"
#include "protocol/run_request.h"

namespace varnook {
namespace fs = std::filesystem;

BindFailure loadFailure(const std::string& name, const fs::path& path, std::optional<int> status,
                        const std::string& answer, std::chrono::milliseconds timeLimit) {
    // CannotLoad is the default and survives only in the load-failed branch; every other branch
    // sets its own reason.
    BindFailure failure{name, path, BindFailure::Reason::CannotLoad, {}};
    if (!status) {
        failure.reason = BindFailure::Reason::TimedOut;
        // No status means the runner was stopped at the limit: 5000 divides by 1000 and reads "5
        // s", while 2500 reads "2500 ms".
        failure.detail = timeLimit.count() % 1000 == 0
                             ? std::to_string(timeLimit.count() / 1000) + " s"
                             : std::to_string(timeLimit.count()) + " ms";
    } else if (WIFSIGNALED(*status)) {
        failure.reason = BindFailure::Reason::Crashed;
        // sigabbrev_np gives the name without its "SIG" prefix, or null for a number it does not
        // know; the bare number is then the detail.
        const char* abbrev = sigabbrev_np(WTERMSIG(*status));
        failure.detail = abbrev ? std::string("SIG") + abbrev : std::to_string(WTERMSIG(*status));
    } else if (WIFEXITED(*status) && WEXITSTATUS(*status) == run_status::kLoadFailed) {
        failure.detail = answer.empty() ? "cannot be loaded" : answer;
    } else {
        // A clean exit without "ok", or any other status: load-time code ended the process.
        failure.reason = BindFailure::Reason::Exited;
        failure.detail = "exit status " + std::to_string(WEXITSTATUS(*status));
    }
    return failure;
}

std::string describeBindFailure(const BindFailure& failure) {
    // Filled in order: %1 the name, %2 the file, %3 the reason, so a remembered failure keeps its
    // "as at the last start" prefix here too.
    return fillText(uiText("Registry", "left out engine %1 (%2): %3"),
                    {failure.name, failure.libraryPath.string(), bindFailureReason(failure)});
}

namespace {

// Why, whenever it was found: bindFailureReason tells a failure remembered from an earlier
// start as such.
std::string probeFailureReason(const BindFailure& failure) {
    std::string why;
    switch (failure.reason) {
        case BindFailure::Reason::NotAFile:
            why = uiText("Registry", "not a regular file");
            break;
        case BindFailure::Reason::CannotLoad:
            why = failure.detail;
            break;
        case BindFailure::Reason::Crashed:
            why = fillText(uiText("Registry", "crashed while loading (%1)"), {failure.detail});
            break;
        case BindFailure::Reason::Exited:
            why = fillText(uiText("Registry", "ended the process while loading (%1)"),
                           {failure.detail});
            break;
        case BindFailure::Reason::TimedOut:
            why = fillText(uiText("Registry", "did not load within %1"), {failure.detail});
            break;
        case BindFailure::Reason::NoRunner:
            why = fillText(uiText("Registry", "no runner could load it: %1"), {failure.detail});
            break;
        case BindFailure::Reason::InvalidDefinition:
        // Both already carry full words, a definition's first problem or distrustReason's text, so
        // they are shown as they are.
        case BindFailure::Reason::Untrusted:
            why = failure.detail;
            break;
        case BindFailure::Reason::FoundEarlier:
            why = fillText(uiText("Registry", "the engine of that name in %1 is used instead"),
                           {failure.detail});
            break;
        case BindFailure::Reason::NameTaken:
            // NameTaken keeps no detail: the plug-in's file name is rebuilt from the shared name,
            // so "web" gives "web.so".
            why =
                fillText(uiText("Registry", "the plug-in %1 has the same name and is used instead"),
                         {failure.name + std::string(kPluginExtension)});
            break;
    }
    return why;
}

}  // namespace

std::string bindFailureReason(const BindFailure& failure) {
    std::string why = probeFailureReason(failure);
    // A remembered failure is wrapped whole, as in "left out, as at the last start: crashed while
    // loading (SIGSEGV)".
    return failure.remembered
               ? fillText(uiText("Registry", "left out, as at the last start: %1"), {why})
               : why;
}

void EngineRegistry::mergeDefinitions() {
    std::vector<EngineEntry> definitions;
    for (EngineEntry& definition : m_definitions) {
        // Across folders, firstOfItsName has already dropped the later name. A clash found here is
        // therefore a plug-in and a definition in one folder, and the plug-in stays.
        if (std::find(m_scanned.begin(), m_scanned.end(), definition.name) != m_scanned.end()) {
            m_failures.push_back(
                {definition.name, definition.libraryPath, BindFailure::Reason::NameTaken, {}});
        } else {
            definitions.push_back(std::move(definition));
        }
    }
    m_definitions.clear();
    std::vector<EngineEntry> merged;
    merged.reserve(m_engines.size() + definitions.size());
    // The merge compares names only and keeps each input's own order; at equal names the entry
    // from m_engines comes first.
    std::merge(std::make_move_iterator(m_engines.begin()), std::make_move_iterator(m_engines.end()),
               std::make_move_iterator(definitions.begin()),
               std::make_move_iterator(definitions.end()), std::back_inserter(merged),
               [](const EngineEntry& a, const EngineEntry& b) { return a.name < b.name; });
    m_engines = std::move(merged);
}

void EngineRegistry::bind(RunnerService& service, std::chrono::milliseconds timeLimit,
                          ProbeCache* cache) {
    // The loop lives only for this call, so bind blocks until the binder finishes or runUntil
    // gives up at timeLimit.
    PollLoop loop;
    EngineBinder binder(*this, service, loop, cache, timeLimit);
    binder.start({});
    loop.runUntil([&binder] { return binder.finished(); }, timeLimit);
    binder.expire();  // what the loop's own limit met first ends as the probes' limit
}

void EngineRegistry::accept() {
    // Nothing here loads a library, so a later run may still fail an engine that accept took.
    m_probed = false;
    std::vector<std::optional<BindFailure>> outcomes(m_scanned.size());
    for (std::size_t i = 0; i < m_scanned.size(); ++i) {
        // Only a stat test: a plug-in that would crash or lacks an entry point is still taken, and
        // a missing file becomes NotAFile.
        if (!isRegularEngineFile(m_scannedPaths[i])) {
            outcomes[i] =
                BindFailure{m_scanned[i], m_scannedPaths[i], BindFailure::Reason::NotAFile, {}};
        }
    }
    // Unprobed like the plug-ins: the run reads the definition, and one that does not parse
    // fails that run with its first problem.
    settle(std::move(outcomes), std::move(m_scannedDefinitions));
}

void EngineRegistry::settle(std::vector<std::optional<BindFailure>> pluginOutcomes,
                            std::vector<ScannedDefinition> definitions) {
    // pluginOutcomes needs a slot per scanned name. An empty slot makes an engine with
    // EngineEntry's defaults: kind Plugin and code page 936.
    for (std::size_t i = 0; i < m_scanned.size(); ++i) {
        if (pluginOutcomes[i]) {
            m_failures.push_back(std::move(*pluginOutcomes[i]));
        } else {
            m_engines.push_back({m_scanned[i], m_scannedPaths[i]});
        }
    }
    m_scannedDefinitions = std::move(definitions);
    takeDefinitions();
}

EngineRegistry EngineRegistry::listing(std::vector<EngineEntry> engines) {
    EngineRegistry registry;
    registry.m_engines = std::move(engines);
    return registry;
}

void EngineRegistry::takeDefinitions() {
    for (ScannedDefinition& definition : m_scannedDefinitions) {
        if (definition.refused) {
            m_failures.push_back(std::move(*definition.refused));
        } else {
            m_definitions.push_back({std::move(definition.name), std::move(definition.path),
                                     EngineKind::Definition, definition.keywordEncoding});
        }
    }
    // Each definition now sits in m_failures or m_definitions, and mergeDefinitions empties the
    // latter into m_engines.
    m_scannedDefinitions.clear();
    mergeDefinitions();
}

void EngineRegistry::load(const std::vector<fs::path>& folders, RunnerService& service,
                          ProbeCache* cache) {
    scan(folders);
    bind(service, kBindTimeLimit, cache);
}

void EngineRegistry::load(const fs::path& folder, RunnerService& service, ProbeCache* cache) {
    load(std::vector<fs::path>{folder}, service, cache);
}

std::string EngineRegistry::name(int index) const {
    // Any index below zero or at count() and above gives an empty string; with three engines,
    // index 3 does.
    if (index < 0 || index >= count()) {
        return {};
    }
    return m_engines[static_cast<std::size_t>(index)].name;
}

}  // namespace varnook
