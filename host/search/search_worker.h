#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "host/search/row_sink.h"
#include "host/search/search_observer.h"

namespace varnook {

// What the coordinator and its workers share. Owned jointly, so that a worker left to finish
// on its own after the coordinator is gone still has its lock.
struct SearchShared {
    RowSink* sink = nullptr;
    SearchObserver* observer = nullptr;
    // Serialises the handing over of engine blocks, so blocks never interleave.
    std::mutex insertionLock;
};

// One engine's part in one search.
struct EngineJob {
    int engineIndex = -1;
    std::string engineName;
    std::filesystem::path libraryPath;
    std::filesystem::path runnerPath;
    std::shared_ptr<const std::string> keyword;  // code page 936, as the engine gets it
};

// A worker thread that runs one engine through its own varnook-runner child: reads the stream
// as it comes, reaps the runner, then (unless ended) hands the rows it got to the sink as one
// block under the insertion lock, and reports a failure to the observer and waits for it.
//
// end() may be called from any thread at any time and never waits: it kills the runner's
// process group and turns the worker's InsertionTicket stale; from then on the worker counts as
// finished and makes no further sink or observer call. The destructor ends the worker and
// joins its thread, unless the thread is inside a sink or observer call at that moment: then
// the thread is left to return from it and end on its own (it holds everything it still
// touches), so that destroying a worker on the thread that serves those calls cannot
// deadlock.
class SearchWorker {
public:
    SearchWorker(EngineJob job, std::shared_ptr<SearchShared> shared);
    ~SearchWorker();
    SearchWorker(const SearchWorker&) = delete;
    SearchWorker& operator=(const SearchWorker&) = delete;

    void end();
    // Done (rows handed over, failure report closed), or ended.
    bool isFinished() const;
    bool isEnded() const;
    // The runner's process id while it is alive, else 0.
    pid_t runnerPid() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
    std::thread m_thread;
};

}  // namespace varnook
