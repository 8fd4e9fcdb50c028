#include "host/search/search_coordinator.h"

#include <algorithm>

#include "host/search/search_messages.h"
#include "host/search/search_worker.h"

namespace varnook {

SearchCoordinator::SearchCoordinator(const EngineRegistry& registry, RowSink& sink,
                                     SearchObserver& observer, std::filesystem::path runnerPath)
    : m_registry(registry),
      m_runnerPath(std::move(runnerPath)),
      m_shared(std::make_shared<SearchShared>()) {
    m_shared->sink = &sink;
    m_shared->observer = &observer;
}

SearchCoordinator::~SearchCoordinator() {
    // End them all first, so that no runner waits for the one before it to be joined.
    endAll();
    m_workers.clear();
}

FindResult SearchCoordinator::find(const std::string& keyword, int engineIndex) {
    if (engineIndex != kAllEngines && (engineIndex < 0 || engineIndex >= m_registry.count())) {
        return FindResult::NoSuchEngine;
    }
    // Ended workers stay listed (they count as finished) until a tick finds all finished.
    endAll();
    m_shared->sink->clearRows();
    if (keyword.empty()) {
        return FindResult::EmptyKeyword;
    }

    // Workers of this search share one copy, written before any of them starts.
    const auto shared = std::make_shared<const std::string>(keyword);
    const int first = engineIndex == kAllEngines ? 0 : engineIndex;
    const int last = engineIndex == kAllEngines ? m_registry.count() - 1 : engineIndex;
    for (int index = first; index <= last; ++index) {
        const EngineEntry& entry = m_registry.entry(index);
        EngineJob job{index, entry.name, entry.libraryPath, m_runnerPath, shared};
        m_workers.push_back(std::make_unique<SearchWorker>(std::move(job), m_shared));
    }
    return FindResult::Started;
}

ProgressTick SearchCoordinator::tick() {
    const int left = unfinishedCount();
    if (left > 0) {
        return {progressMessage(left), false};
    }
    // Finished workers join at once; ended ones still inside a sink or observer call are left
    // to end on their own.
    m_workers.clear();
    return {completionMessage(), true};
}

void SearchCoordinator::endAll() {
    for (const auto& worker : m_workers) {
        worker->end();
    }
}

int SearchCoordinator::listedCount() const {
    return static_cast<int>(m_workers.size());
}

int SearchCoordinator::unfinishedCount() const {
    return static_cast<int>(
        std::count_if(m_workers.begin(), m_workers.end(),
                      [](const auto& worker) { return !worker->isFinished(); }));
}

std::vector<int> SearchCoordinator::runnerPids() const {
    std::vector<int> pids;
    for (const auto& worker : m_workers) {
        if (const pid_t pid = worker->runnerPid(); pid > 0) {
            pids.push_back(pid);
        }
    }
    return pids;
}

}  // namespace varnook
