/*
 * Wires scanning, caching and binding together: the registry is scanned at construction, a
 * ProbeCache exists only when a cache file is named, and the binder probes into both. start wraps
 * the caller's finished event so the cache is saved and each left-out engine is reported on the
 * error stream before the caller hears of it.
 */
#include "host/registry/engine_loading.h"

#include <ostream>

#include "host/text/terminal_text.h"

namespace varnook {
namespace {

EngineRegistry scanned(const std::vector<std::filesystem::path>& folders) {
    EngineRegistry registry;
    registry.scan(folders);
    return registry;
}

}  // namespace

void reportLeftOut(const BindFailure& failure, std::string_view program, std::ostream& err) {
    // One piece, so that one write puts the whole line out beside what runners print.
    err << (std::string(program) + ": " + escapeTerminalText(describeBindFailure(failure)) + '\n')
        << std::flush;
}

// An empty cacheFile means no cache: the binder gets null and probes every file it does not
// otherwise refuse.
EngineLoading::EngineLoading(const std::vector<std::filesystem::path>& folders,
                             RunnerService& service, FdWatcher& watcher,
                             const std::filesystem::path& cacheFile, std::string program,
                             std::ostream& err, std::chrono::milliseconds timeLimit)
    : m_registry(scanned(folders)),
      m_cache(cacheFile.empty() ? std::nullopt : std::optional<ProbeCache>(cacheFile)),
      m_binder(m_registry, service, watcher, m_cache ? &*m_cache : nullptr, timeLimit),
      m_program(std::move(program)),
      m_err(err) {}

void EngineLoading::start(EngineBinder::Events events) {
    // The caller's callback moves into a wrapper capturing this, which may run inside
    // m_binder.start when nothing needs a probe.
    auto finished = std::move(events.finished);
    events.finished = [this, finished = std::move(finished)] {
        if (m_cache) {
            m_cache->save();
        }
        // Reported after the save, in the registry's order of failures.
        for (const BindFailure& failure : m_registry.failures()) {
            reportLeftOut(failure, m_program, m_err);
        }
        if (finished) {
            finished();
        }
    };
    m_binder.start(std::move(events));
}

}  // namespace varnook
