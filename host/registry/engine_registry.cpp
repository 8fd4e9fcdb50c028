#include "host/registry/engine_registry.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>
#include <system_error>

#include "protocol/run_request.h"
#include "host/registry/definition_probe.h"
#include "host/registry/file_trust.h"
#include "host/registry/probe_cache.h"
#include "host/registry/probe_runs.h"
#include "host/text/ui_text.h"

namespace varnook {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kExtension = ".so";
constexpr std::string_view kDefinitionExtension = ".toml";

bool hasExtension(const std::string& fileName, std::string_view extension) {
    return fileName.size() >= extension.size() &&
           fileName.compare(fileName.size() - extension.size(), extension.size(), extension) == 0;
}

bool hasEngineExtension(const std::string& fileName) {
    return hasExtension(fileName, kExtension);
}

// stat, not open: opening a FIFO would block, a device could do anything.
bool isRegularFile(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Why the scan leaves `path`, found in `folderPath` (whose stat is `folder`), out unopened:
// not a regular file, or one that another user could change.
std::optional<BindFailure> scanRefusal(const std::string& name, const fs::path& path,
                                       const fs::path& folderPath, const struct stat& folder) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return BindFailure{name, path, BindFailure::Reason::NotAFile, {}};
    }
    if (std::optional<std::string> why =
            distrustReason(path, info, folderPath, folder, ::geteuid())) {
        return BindFailure{name, path, BindFailure::Reason::Untrusted, std::move(*why)};
    }
    return std::nullopt;
}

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

BindFailure loadFailure(const std::string& name, const fs::path& path, std::optional<int> status,
                        const std::string& answer, std::chrono::milliseconds timeLimit) {
    BindFailure failure{name, path, BindFailure::Reason::CannotLoad, {}};
    if (!status) {
        failure.reason = BindFailure::Reason::TimedOut;
        failure.detail = timeLimit.count() % 1000 == 0
                             ? std::to_string(timeLimit.count() / 1000) + " s"
                             : std::to_string(timeLimit.count()) + " ms";
    } else if (WIFSIGNALED(*status)) {
        failure.reason = BindFailure::Reason::Crashed;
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
        case BindFailure::Reason::Untrusted:
            why = failure.detail;
            break;
        case BindFailure::Reason::FoundEarlier:
            why = fillText(uiText("Registry", "the engine of that name in %1 is used instead"),
                           {failure.detail});
            break;
        case BindFailure::Reason::NameTaken:
            why =
                fillText(uiText("Registry", "the plug-in %1 has the same name and is used instead"),
                         {failure.name + std::string(kExtension)});
            break;
    }
    return why;
}

}  // namespace

std::string bindFailureReason(const BindFailure& failure) {
    std::string why = probeFailureReason(failure);
    return failure.remembered
               ? fillText(uiText("Registry", "left out, as at the last start: %1"), {why})
               : why;
}

void EngineRegistry::scan(const fs::path& folder) {
    // A folder named twice (the same list entry twice, or a link to one) is one folder: its
    // engines must not be left out as found in themselves.
    std::error_code ec;
    const fs::path real = fs::canonical(folder, ec);
    if (!ec) {
        if (std::find(m_folders.begin(), m_folders.end(), real) != m_folders.end()) {
            return;
        }
        m_folders.push_back(real);
    }
    m_folderClaims.clear();
    std::vector<fs::path> seen;
    std::vector<std::pair<std::string, fs::path>> found;
    scanFolder(folder, seen, found);
    for (auto& [name, path] : found) {
        // A sub-folder may hold a name the folder holds too: one engine, the first met.
        const auto met = std::find_if(m_folderClaims.begin(), m_folderClaims.end(),
                                      [&](const auto& claim) { return claim.first == name; });
        if (met != m_folderClaims.end()) {
            m_failures.push_back(
                {name, path, BindFailure::Reason::FoundEarlier, met->second.string()});
        } else if (firstOfItsName(name, path)) {
            m_scanned.push_back(name);
            m_scannedPaths.push_back(path);
        }
    }
    scanDefinitions(folder);
    // Only now: within one folder a plug-in and a definition of one name meet in
    // mergeDefinitions.
    for (auto& [name, path] : m_folderClaims) {
        m_claimed.emplace(std::move(name), std::move(path));
    }
}

bool EngineRegistry::firstOfItsName(const std::string& name, const fs::path& path) {
    if (const auto earlier = m_claimed.find(name); earlier != m_claimed.end()) {
        m_failures.push_back(
            {name, path, BindFailure::Reason::FoundEarlier, earlier->second.string()});
        return false;
    }
    m_folderClaims.emplace_back(name, path);
    return true;
}

void EngineRegistry::scanDefinitions(const fs::path& folder) {
    struct stat folderInfo {};
    if (::stat(folder.c_str(), &folderInfo) != 0) {
        return;
    }
    std::vector<std::string> fileNames;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string fileName = it->path().filename().string();
        if (fileName.size() > kDefinitionExtension.size() &&
            hasExtension(fileName, kDefinitionExtension)) {
            fileNames.push_back(fileName);
        }
    }
    std::sort(fileNames.begin(), fileNames.end());
    for (const std::string& fileName : fileNames) {
        const fs::path path = folder / fileName;
        const std::string name = fileName.substr(0, fileName.size() - kDefinitionExtension.size());
        if (!firstOfItsName(name, path)) {
            continue;
        }
        // Its verdict is told with the probes' (bind), in this order, as the file is not read
        // here: a runner reads and checks it.
        m_scannedDefinitions.push_back(
            {name, path, scanRefusal(name, path, folder, folderInfo), std::nullopt});
    }
}

void EngineRegistry::mergeDefinitions() {
    std::vector<EngineEntry> definitions;
    for (EngineEntry& definition : m_definitions) {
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
    std::merge(std::make_move_iterator(m_engines.begin()), std::make_move_iterator(m_engines.end()),
               std::make_move_iterator(definitions.begin()),
               std::make_move_iterator(definitions.end()), std::back_inserter(merged),
               [](const EngineEntry& a, const EngineEntry& b) { return a.name < b.name; });
    m_engines = std::move(merged);
}

void EngineRegistry::scanFolder(const fs::path& folder, std::vector<fs::path>& seen,
                                std::vector<std::pair<std::string, fs::path>>& found) {
    // A sub-folder may be a link back up the tree; enter every real folder once.
    std::error_code ec;
    const fs::path real = fs::canonical(folder, ec);
    if (ec || std::find(seen.begin(), seen.end(), real) != seen.end()) {
        return;
    }
    seen.push_back(real);
    struct stat folderInfo {};
    if (::stat(folder.c_str(), &folderInfo) != 0) {
        return;
    }

    std::vector<fs::directory_entry> entries;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (hasEngineExtension(it->path().filename().string())) {
            entries.push_back(*it);
        }
    }
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return a.path().filename().string() < b.path().filename().string();
    });

    for (const fs::directory_entry& entry : entries) {
        std::error_code typeError;
        if (entry.is_directory(typeError)) {
            scanFolder(entry.path(), seen, found);
            continue;
        }
        const std::string fileName = entry.path().filename().string();
        const std::string name = fileName.substr(0, fileName.size() - kExtension.size());
        if (name.empty()) {
            continue;  // ".so" names no engine
        }
        if (std::optional<BindFailure> refused =
                scanRefusal(name, entry.path(), folder, folderInfo)) {
            m_failures.push_back(std::move(*refused));
            continue;
        }
        // Bound from where it was found: a name met in a sub-folder is that sub-folder's
        // library, never the folder's library of that name once more.
        found.emplace_back(name, entry.path());
    }
}

void EngineRegistry::bind(RunnerService& service, std::chrono::milliseconds timeLimit,
                          ProbeCache* cache) {
    // What became of each scanned name, kept in scan order: the engines keep that order.
    std::vector<std::optional<BindFailure>> outcomes(m_scanned.size());
    ProbeRuns runs(service);
    std::vector<std::optional<std::size_t>> pluginRuns(m_scanned.size());
    for (std::size_t i = 0; i < m_scanned.size(); ++i) {
        const fs::path& path = m_scannedPaths[i];
        if (!isRegularFile(path)) {
            outcomes[i] = BindFailure{m_scanned[i], path, BindFailure::Reason::NotAFile, {}};
        } else if (std::optional<BindFailure> known =
                       rememberedFailure(cache, m_scanned[i], path)) {
            outcomes[i] = std::move(known);
        } else if (!cache || !cache->knownBound(path)) {
            pluginRuns[i] = runs.start(RunRequest::Kind::Probe, path);
        }
    }
    // Definitions go through probes as plug-ins do, within the same limit: the host reads none.
    std::vector<std::optional<std::size_t>> definitionRuns(m_scannedDefinitions.size());
    for (std::size_t i = 0; i < m_scannedDefinitions.size(); ++i) {
        ScannedDefinition& definition = m_scannedDefinitions[i];
        if (!definition.refused && !isRegularFile(definition.path)) {
            definition.refused =
                BindFailure{definition.name, definition.path, BindFailure::Reason::NotAFile, {}};
        }
        if (!definition.refused) {
            definition.refused = rememberedFailure(cache, definition.name, definition.path);
        }
        if (definition.refused) {
            continue;
        }
        // A cache written before the encoding was kept has none: then the probe runs again.
        if (cache && cache->knownBound(definition.path)) {
            definition.keywordEncoding = boundKeywordEncoding(cache->boundAnswer(definition.path));
        }
        if (!definition.keywordEncoding) {
            definitionRuns[i] = runs.start(RunRequest::Kind::DefinitionProbe, definition.path);
        }
    }
    runs.finish(timeLimit);
    std::size_t stoppedAtLimit = 0;
    for (std::size_t i = 0; i < runs.count(); ++i) {
        const ProbeRuns::Result& result = runs.result(i);
        stoppedAtLimit += result.startError.empty() && !result.status ? 1 : 0;
    }
    const bool machineStalled = runs.count() > 1 && stoppedAtLimit == runs.count();

    for (std::size_t i = 0; i < m_scanned.size(); ++i) {
        if (pluginRuns[i]) {
            outcomes[i] = judgePluginProbe(m_scanned[i], m_scannedPaths[i],
                                           runs.result(*pluginRuns[i]), timeLimit);
            if (!outcomes[i] && cache) {
                cache->rememberBound(m_scannedPaths[i]);
            } else if (outcomes[i]) {
                rememberFailure(cache, *outcomes[i], machineStalled);
            }
        }
        if (outcomes[i]) {
            m_failures.push_back(std::move(*outcomes[i]));
        } else {
            m_engines.push_back({m_scanned[i], m_scannedPaths[i]});
        }
    }
    for (std::size_t i = 0; i < m_scannedDefinitions.size(); ++i) {
        ScannedDefinition& definition = m_scannedDefinitions[i];
        if (definitionRuns[i]) {
            DefinitionVerdict verdict = judgeDefinitionProbe(
                definition.name, definition.path, runs.result(*definitionRuns[i]), timeLimit);
            definition.refused = std::move(verdict.failure);
            definition.keywordEncoding = verdict.keywordEncoding;
            if (!definition.refused && cache) {
                cache->rememberBound(definition.path, runs.result(*definitionRuns[i]).answer);
            } else if (definition.refused) {
                rememberFailure(cache, *definition.refused, machineStalled);
            }
        }
    }
    takeDefinitions();
}

void EngineRegistry::accept() {
    m_probed = false;
    for (std::size_t i = 0; i < m_scanned.size(); ++i) {
        const fs::path& path = m_scannedPaths[i];
        if (isRegularFile(path)) {
            m_engines.push_back({m_scanned[i], path});
        } else {
            m_failures.push_back({m_scanned[i], path, BindFailure::Reason::NotAFile, {}});
        }
    }
    // Unprobed like the plug-ins: the run reads the definition, and one that does not parse
    // fails that run with its first problem.
    takeDefinitions();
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
    m_scannedDefinitions.clear();
    mergeDefinitions();
}

void EngineRegistry::load(const std::vector<fs::path>& folders, RunnerService& service,
                          ProbeCache* cache) {
    for (const fs::path& folder : folders) {
        scan(folder);
    }
    bind(service, kBindTimeLimit, cache);
}

void EngineRegistry::load(const fs::path& folder, RunnerService& service, ProbeCache* cache) {
    load(std::vector<fs::path>{folder}, service, cache);
}

std::string EngineRegistry::name(int index) const {
    if (index < 0 || index >= count()) {
        return {};
    }
    return m_engines[static_cast<std::size_t>(index)].name;
}

}  // namespace varnook
