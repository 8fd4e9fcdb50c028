#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/process/fd_watcher.h"
#include "host/process/prepared_runs.h"
#include "host/process/runner_service.h"
#include "host/registry/engine_registry.h"
#include "host/search/row_sink.h"
#include "host/search/search_observer.h"
#include "host/search/search_report.h"
#include "protocol/sendable_keyword.h"

namespace varnook {

class EngineRun;
struct EngineJob;

enum class FindResult {
    Started,       // runs started (possibly none, when the registry is empty); the caller
                   // (re)starts its progress tick with a full period of kTickIntervalMs
    EmptyKeyword,  // refused: show emptyKeywordMessage(); the caller leaves its tick as it is
    NoSuchEngine,  // refused: the engine index is not below the registry's count; nothing was
                   // ended, cleared or started
    Unsendable,    // refused: no chosen engine can take the keyword (refusedCharacter() says
                   // why); nothing was ended, cleared or started
};

// One progress tick's outcome.
struct ProgressTick {
    std::string status;     // UTF-8: progressMessage(n) or completionMessage()
    bool complete = false;  // every listed run finished: the caller stops its tick
};

// Turns a press of Find into a search: ends what is left of the previous search, clears the
// rows, starts one EngineRun (a runner process of its own) per chosen engine, and reports
// progress when its owner drives tick() (the window from a QTimer, the command line from its
// poll loop, tests by hand).
//
// Everything happens on the thread of the event loop behind the FdWatcher: find, tick, endAll,
// the queries, and the calls to the RowSink and the SearchObserver, which come from the loop
// when a run completes: its rows as one block, then its failure, then engineFinished. A new
// search asks the runs of the one before to finish and leaves them to end, or to be killed
// after kFinishGrace, in the background: their rows never reach the sink.
//
// The registry, sink, observer, service and watcher must outlive the coordinator.
class SearchCoordinator {
public:
    static constexpr int kAllEngines = -1;
    static constexpr int kTickIntervalMs = 5000;
    // What the rows of one search may cost the host in all (each row counted as in
    // RunnerStreamDecoder::kMaxResultBytes). Each run gets an equal share of it, never more
    // than RunnerStreamDecoder::kMaxResultBytes, so an engine that floods the host with rows
    // fails at its own share and costs no other engine a row.
    static constexpr std::uint64_t kMaxSearchRowBytes = 512u * 1024 * 1024;

    SearchCoordinator(const EngineRegistry& registry, RowSink& sink, SearchObserver& observer,
                      RunnerService& service, FdWatcher& watcher);
    // Ends every run.
    ~SearchCoordinator();
    SearchCoordinator(const SearchCoordinator&) = delete;
    SearchCoordinator& operator=(const SearchCoordinator&) = delete;

    // The Find button. `keyword` is UTF-8; each run hands it to its engine in the engine's own
    // encoding. `engineIndex` is kAllEngines (every engine in registry order) or one registry
    // index. An engine known not to take the keyword (EngineEntry::keywordEncoding) is skipped:
    // it gets no run, and its outcome, skipped with the character, comes at once. When every
    // chosen engine would be skipped the search is refused before anything else. Otherwise, in
    // this order: retires every running run (asked to finish, never completed), clears the rows
    // (sink.clearRows), refuses the empty keyword, then starts one run per chosen engine that
    // is not skipped. Nothing waits for the retired runs.
    FindResult find(const std::string& keyword, int engineIndex = kAllEngines);

    // The character the last find refused for (FindResult::Unsendable): the first chosen
    // engine's.
    const UnsendableCharacter& refusedCharacter() const { return m_refused; }

    // The progress tick: counts the listed runs that have not finished; when none is left,
    // forgets them all and reports completion (ProgressTick::complete), otherwise reports
    // progressMessage with the number left.
    ProgressTick tick();

    // Kills every run now, retired ones too. The runs stay listed and count as finished. Does
    // not clear rows.
    void endAll();

    // Closing: asks every run to finish, waits at most kFinishGrace for them (without the
    // loop), then ends them all as endAll does. No run completes.
    void finishAll();

    // The user's Stop (and the command line's first stop signal): asks every unfinished run to
    // finish; each completes on the loop as stopped, with the rows it had sent (to the sink and
    // the observer as any completion), within kFinishGrace. Returns how many runs it asked.
    int stop();

    // As stop(), but kills the runs and completes them at once (the command line's second
    // stop signal). Returns how many runs it stopped.
    int stopNow();

    // Every chosen engine of the current search and how it stands (cleared by find).
    const SearchReport& report() const { return m_report; }

    // Runs of the current search (since the last find, until a tick finds them all finished),
    // and how many of them have not finished.
    int listedCount() const;
    int unfinishedCount() const;
    bool allFinished() const { return unfinishedCount() == 0; }

    // Process ids of the runners alive at this moment (for tests that check nothing is left).
    std::vector<int> runnerPids() const;
    // Runs of earlier searches not yet let go: still within their grace, or ended since the
    // last tick.
    std::size_t retiredCount() const { return m_retiredRuns.size(); }

    // How long a run's plug-in may take to load (EngineRegistry::kBindTimeLimit unless a test
    // shortens it).
    void setLoadTimeLimit(std::chrono::milliseconds limit) { m_loadLimit = limit; }
    // How long each engine's run may take (zero, the default: no limit). A run past it is
    // ended; its outcome says so and the rows it had sent stay.
    void setRunTimeLimit(std::chrono::milliseconds limit) { m_timeLimit = limit; }
    // What the rows of the next searches may cost: `searchBytes` in all, and at most `runBytes`
    // for one run (kMaxSearchRowBytes and RunnerStreamDecoder::kMaxResultBytes unless a test
    // lowers them; neither can be raised).
    void setRowCaps(std::uint64_t searchBytes, std::uint64_t runBytes);
    // One run's share of the search's rows when `runs` engines run.
    std::uint64_t rowShare(std::size_t runs) const;

    // Where Find takes runs made ahead (the window's; none on the command line, where each
    // engine runs once). Must outlive the coordinator or be unset first.
    void setPreparedRuns(PreparedRuns* prepared) { m_prepared = prepared; }
    // Has a run made ahead for every engine of the registry that none waits for, and ends
    // those of engines no longer in it: for when the owner is idle (after start-up, after a
    // search), since making them costs the forks that Find then saves.
    void prepareRuns();

private:
    // The engines one Find chose: indexes first .. last of the registry.
    struct ChosenEngines {
        int first;
        int last;
    };

    // For each chosen engine, the first character of `keyword` it cannot take, if any.
    std::vector<std::optional<UnsendableCharacter>> unsendable(const std::string& keyword,
                                                               ChosenEngines chosen) const;
    // The runs of the search before go on in the background; its rows go.
    void retireRuns();
    void startRuns(const std::string& keyword, ChosenEngines chosen,
                   const std::vector<std::optional<UnsendableCharacter>>& skipped);
    // A runner for each job, in order: one prepared ahead where one waits, else a fresh one.
    std::vector<RunnerService::StartedRun> startRunners(const std::vector<EngineJob>& jobs,
                                                        const std::string& keyword);
    // Tells each skipped engine's outcome, unless an observer starts another search meanwhile.
    void reportSkipped(ChosenEngines chosen,
                       const std::vector<std::optional<UnsendableCharacter>>& skipped);
    void completed(EngineRun& run);
    // Forgets the retired runs that have ended.
    void pruneRetired();

    const EngineRegistry& m_registry;
    SearchObserver& m_observer;
    RowSink& m_sink;
    RunnerService& m_service;
    FdWatcher& m_watcher;
    PreparedRuns* m_prepared = nullptr;
    std::chrono::milliseconds m_loadLimit = EngineRegistry::kBindTimeLimit;
    std::chrono::milliseconds m_timeLimit{0};
    std::uint64_t m_searchRowCap = kMaxSearchRowBytes;
    std::uint64_t m_runRowCap;
    SearchReport m_report;
    UnsendableCharacter m_refused;
    std::uint64_t m_searches = 0;  // finds so far
    // The runs of the search shown.
    std::vector<std::unique_ptr<EngineRun>> m_runs;
    // The runs of the searches before it, finishing in the background. Find may run inside a
    // callback of one of them, so they are destroyed only at the next find or tick, and only
    // once they have ended.
    std::vector<std::unique_ptr<EngineRun>> m_retiredRuns;
};

}  // namespace varnook
