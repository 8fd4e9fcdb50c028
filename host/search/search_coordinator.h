#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/registry/engine_registry.h"
#include "host/search/row_sink.h"
#include "host/search/search_observer.h"

namespace varnook {

class SearchWorker;
struct SearchShared;

// What find did.
enum class FindResult {
    Started,       // workers started (possibly none, when the registry is empty); the caller
                   // (re)starts its progress tick with a full period of kTickIntervalMs
    EmptyKeyword,  // refused: show kEmptyKeywordMessage; the caller leaves its tick as it is
    NoSuchEngine,  // refused: the engine index is not below the registry's count; nothing was
                   // ended, cleared or started
};

// One progress tick's outcome.
struct ProgressTick {
    std::string status;     // UTF-8: progressMessage(n) or completionMessage()
    bool complete = false;  // every listed worker finished: the caller stops its tick
};

// Turns a press of Find into a search: ends what is left of the previous search, clears the
// rows, starts one SearchWorker (a thread with its own varnook-runner child process) per chosen
// engine, and reports progress when its owner drives tick() (the window from a QTimer, the
// command line from its own loop, tests by hand).
//
// Threads: find, tick, endAll and the queries run on one owner thread (the window's UI thread).
// Rows reach the RowSink and failures the SearchObserver from worker threads, under the
// contracts written in row_sink.h and search_observer.h. No call of the coordinator ever
// waits for a plug-in, nor for a worker that may be inside a sink or observer call: an ended
// worker's runner is killed at once (its whole process group), its ticket turns stale so its
// rows can never reach the list, and its thread is joined later, or left to finish on its own
// when it is still blocked in a sink or observer call. Ended workers count as finished.
//
// How the window drives it (the command line does the same from its own loop):
//   Find clicked:   find(utf8ToCp936(keyword), chosen); on Started (re)start a QTimer of
//                   kTickIntervalMs; on EmptyKeyword show kEmptyKeywordMessage.
//   QTimer:         ProgressTick t = tick(); show t.status; stop the timer when t.complete.
//   RowSink:        insertEngineRows runs the insertion on the UI thread with a blocking queued
//                   call, checking ticket.isCurrent() there; clearRows runs inline.
//   SearchObserver: reportEngineFailure shows a blocking message box (caption and text of the
//                   report) through a blocking queued call.
//   After such a blocking call returns, the sink or observer must not touch the window: when
//   the window closed meanwhile, it may be gone.
//
// The registry, sink and observer must outlive the coordinator; the sink and observer are not
// called any more once the destructor has returned (except for a call that was already
// running, which returns to a worker that then touches nothing but its own state).
class SearchCoordinator {
public:
    static constexpr int kAllEngines = -1;
    static constexpr int kTickIntervalMs = 5000;

    // `runnerPath`: the engine runner executable, normally defaultRunnerPath()
    // (runner_process.h); tests pass VARNOOK_BUILD_DIR "/varnook-runner".
    SearchCoordinator(const EngineRegistry& registry, RowSink& sink, SearchObserver& observer,
                      std::filesystem::path runnerPath);
    // Ends every worker (see endAll) and releases them; returns without waiting for any sink or
    // observer call that is running.
    ~SearchCoordinator();
    SearchCoordinator(const SearchCoordinator&) = delete;
    SearchCoordinator& operator=(const SearchCoordinator&) = delete;

    // The Find button. `keyword` is the code page 936 text the engines get, byte for byte;
    // `engineIndex` is kAllEngines (every engine in registry order) or one registry index.
    // In this order: ends every running worker, clears the rows (sink.clearRows), refuses the
    // empty keyword, then starts one worker per chosen engine. The caller (re)starts its tick
    // when the result is Started. Never blocks on a plug-in or a worker.
    FindResult find(const std::string& keyword, int engineIndex = kAllEngines);

    // The progress tick: counts the listed workers that have not finished; when none is left,
    // forgets them all and reports completion (ProgressTick::complete), otherwise reports
    // progressMessage with the number left.
    ProgressTick tick();

    // Ends every worker now (the command line on SIGINT/SIGTERM): kills its runner, turns its
    // ticket stale. The workers stay listed and count as finished. Does not clear rows.
    void endAll();

    // Workers listed since the last completed tick, and how many of them have not finished
    // (running, or showing a failure report), at this moment.
    int listedCount() const;
    int unfinishedCount() const;
    bool allFinished() const { return unfinishedCount() == 0; }

    // Process ids of the runners alive at this moment (for tests that check nothing is left).
    std::vector<int> runnerPids() const;

private:
    const EngineRegistry& m_registry;
    std::filesystem::path m_runnerPath;
    std::shared_ptr<SearchShared> m_shared;  // sink, observer, insertion lock, keyword
    std::vector<std::unique_ptr<SearchWorker>> m_workers;
};

}  // namespace varnook
