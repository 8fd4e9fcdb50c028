#pragma once

#include <chrono>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/process/fd_watcher.h"
#include "host/registry/engine_binder.h"
#include "host/registry/engine_registry.h"
#include "host/registry/probe_cache.h"

namespace varnook {

class RunnerService;

// Loading the engines, one way for the window and the command line: `folders` scanned, then
// bound through the caller's loop (EngineBinder), with the probe cache of `cacheFile` (none
// when it is empty), every probe within `timeLimit`. When binding ends the cache is saved and each
// engine left out is named on `err`, once, in one write, escaped for a terminal (reportLeftOut),
// before `finished` is heard.
class EngineLoading {
public:
    EngineLoading(const std::vector<std::filesystem::path>& folders, RunnerService& service,
                  FdWatcher& watcher, const std::filesystem::path& cacheFile, std::string program,
                  std::ostream& err,
                  std::chrono::milliseconds timeLimit = EngineRegistry::kBindTimeLimit);
    EngineLoading(const EngineLoading&) = delete;
    EngineLoading& operator=(const EngineLoading&) = delete;

    // As EngineBinder::start.
    void start(EngineBinder::Events events);
    void expire() { m_binder.expire(); }
    bool finished() const { return m_binder.finished(); }
    std::vector<EngineEntry> boundSoFar() const { return m_binder.boundSoFar(); }
    // Complete once finished().
    const EngineRegistry& registry() const { return m_registry; }

private:
    EngineRegistry m_registry;
    std::optional<ProbeCache> m_cache;
    EngineBinder m_binder;
    std::string m_program;
    std::ostream& m_err;
};

// "<program>: left out engine <name> (<path>): <why>" on `err`, in one write, escaped for a
// terminal (escapeTerminalText).
void reportLeftOut(const BindFailure& failure, std::string_view program, std::ostream& err);

}  // namespace varnook
