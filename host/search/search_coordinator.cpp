/*
 * Coordinates one search at a time across engine runs. m_runs holds the shown search's runs, and
 * m_retiredRuns holds earlier searches' runs until they have ended. find validates the engine,
 * refuses a keyword no chosen engine can take, retires the old runs, clears the sink, starts
 * runners (prepared ones first), then reports encoding skips. Each run's completion comes back
 * through completed(), which moves its rows into the sink and tells the report and the observer.
 * tick() prunes ended retired runs and tallies once nothing is left. m_searches counts searches,
 * so loops that call out to the observer notice when a callback started a new search.
 */
#include "host/search/search_coordinator.h"

#include <algorithm>

#include "host/search/engine_run.h"
#include "host/search/search_messages.h"
#include "protocol/runner_stream_decoder.h"

namespace varnook {
namespace {

// Any kind other than Definition runs as a plug-in search.
RunRequest::Kind runKindOf(const EngineEntry& entry) {
    return entry.kind == EngineKind::Definition ? RunRequest::Kind::Definition
                                                : RunRequest::Kind::Search;
}

}  // namespace

SearchCoordinator::SearchCoordinator(const EngineRegistry& registry, RowSink& sink,
                                     SearchObserver& observer, RunnerService& service,
                                     FdWatcher& watcher)
    : m_registry(registry),
      m_observer(observer),
      m_sink(sink),
      m_service(service),
      m_watcher(watcher),
      m_runRowCap(RunnerStreamDecoder::kMaxResultBytes) {}

SearchCoordinator::~SearchCoordinator() {
    endAll();
}

FindResult SearchCoordinator::find(const std::string& keyword, int engineIndex) {
    if (engineIndex != kAllEngines && (engineIndex < 0 || engineIndex >= m_registry.count())) {
        return FindResult::NoSuchEngine;
    }
    // With 5 engines and kAllEngines the range is 0..4; engine 2 alone gives 2..2. Both bounds are
    // inclusive.
    const ChosenEngines chosen{engineIndex == kAllEngines ? 0 : engineIndex,
                               engineIndex == kAllEngines ? m_registry.count() - 1 : engineIndex};
    const std::vector<std::optional<UnsendableCharacter>> skipped = unsendable(keyword, chosen);
    // The search is refused only when every chosen engine would be skipped. Then the old runs and
    // rows stay as they are. With two engines chosen and one unsendable, the search starts and
    // that one is reported skipped.
    if (!skipped.empty() && std::all_of(skipped.begin(), skipped.end(), [](const auto& character) {
            return character.has_value();
        })) {
        m_refused = *skipped.front();
        return FindResult::Unsendable;
    }
    // Retiring comes before the empty-keyword check, so an empty keyword still clears the list and
    // ends the old search, with a report of no engines.
    retireRuns();
    if (keyword.empty()) {
        m_report.begin({}, SearchReport::Clock::now());
        return FindResult::EmptyKeyword;
    }
    std::vector<std::pair<int, std::string>> names;
    for (int index = chosen.first; index <= chosen.last; ++index) {
        names.emplace_back(index, m_registry.name(index));
    }
    m_report.begin(names, SearchReport::Clock::now());
    startRuns(keyword, chosen, skipped);
    // The skipped engines' outcomes come after every run started: an observer may start the
    // next search from one of them.
    reportSkipped(chosen, skipped);
    return FindResult::Started;
}

std::vector<std::optional<UnsendableCharacter>> SearchCoordinator::unsendable(
    const std::string& keyword, ChosenEngines chosen) const {
    // As far as the host knows the engines' encodings: a run whose engine's encoding it does
    // not know finds out itself.
    std::vector<std::optional<UnsendableCharacter>> skipped;
    for (int index = chosen.first; index <= chosen.last; ++index) {
        // An engine of unknown encoding gets nullopt and is run; it finds out itself.
        const std::optional<KeywordEncoding> encoding = m_registry.entry(index).keywordEncoding;
        skipped.push_back(encoding ? firstUnsendableCharacter(keyword, *encoding) : std::nullopt);
    }
    return skipped;
}

void SearchCoordinator::retireRuns() {
    // Pruning first keeps m_retiredRuns to runs still going. The counter's increment is what stop,
    // stopNow and reportSkipped compare against.
    pruneRetired();
    ++m_searches;
    for (std::unique_ptr<EngineRun>& run : m_runs) {
        run->retire();
        // Retired runs never complete, and completed() would ignore them anyway, since they are no
        // longer in m_runs.
        m_retiredRuns.push_back(std::move(run));
    }
    m_runs.clear();
    m_sink.clearRows();
}

void SearchCoordinator::startRuns(const std::string& keyword, ChosenEngines chosen,
                                  const std::vector<std::optional<UnsendableCharacter>>& skipped) {
    std::vector<EngineJob> jobs;
    for (int index = chosen.first; index <= chosen.last; ++index) {
        // `skipped` is indexed from chosen.first, so engine 3 in a range starting at 2 is entry 1.
        if (!skipped[static_cast<std::size_t>(index - chosen.first)]) {
            const EngineEntry& entry = m_registry.entry(index);
            jobs.push_back(EngineJob{index, entry.name, entry.libraryPath, runKindOf(entry)});
        }
    }
    std::vector<RunnerService::StartedRun> started = startRunners(jobs, keyword);
    // With a search cap of 1000 and a run cap of 400, 4 runs get min(400, 250) = 250 each, and 2
    // runs get 400.
    const std::uint64_t share = rowShare(jobs.size());
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        // started[i] belongs to jobs[i]; startRunners keeps that order.
        m_runs.push_back(std::make_unique<EngineRun>(std::move(jobs[i]), std::move(started[i]),
                                                     m_watcher, share, m_loadLimit, m_timeLimit,
                                                     [this](EngineRun& run) { completed(run); }));
    }
}

std::vector<RunnerService::StartedRun> SearchCoordinator::startRunners(
    const std::vector<EngineJob>& jobs, const std::string& keyword) {
    // Runs prepared ahead take the keyword; the rest start now, all in one go.
    std::vector<RunnerService::StartedRun> started(jobs.size());
    std::vector<RunnerService::RunOrder> orders;
    std::vector<std::size_t> ordered;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        // A prepared runner is used when one matches kind and path; otherwise the job is queued to
        // start fresh.
        std::optional<RunnerProcess> prepared =
            m_prepared ? m_prepared->take(jobs[i].runKind, jobs[i].libraryPath, keyword)
                       : std::nullopt;
        if (prepared) {
            started[i].run.emplace(std::move(*prepared));
        } else {
            orders.push_back({jobs[i].runKind, jobs[i].libraryPath, keyword});
            ordered.push_back(i);
        }
    }
    std::vector<RunnerService::StartedRun> fresh = m_service.startAll(orders);
    // `ordered` maps each fresh result back to its job's slot. The error is copied even when a
    // runner came.
    for (std::size_t k = 0; k < ordered.size(); ++k) {
        if (fresh[k].run) {
            started[ordered[k]].run.emplace(std::move(*fresh[k].run));
        }
        started[ordered[k]].error = std::move(fresh[k].error);
    }
    return started;
}

void SearchCoordinator::prepareRuns() {
    if (!m_prepared) {
        return;
    }
    std::vector<PreparedRuns::Order> orders;
    // One order per registered engine, with no keyword; find later hands the keyword to whichever
    // of them it takes.
    for (int index = 0; index < m_registry.count(); ++index) {
        const EngineEntry& entry = m_registry.entry(index);
        orders.push_back({runKindOf(entry), entry.libraryPath});
    }
    m_prepared->prepare(orders);
}

void SearchCoordinator::reportSkipped(
    ChosenEngines chosen, const std::vector<std::optional<UnsendableCharacter>>& skipped) {
    const std::uint64_t search = m_searches;
    // The loop stops if an observer callback started a new search, whose `skipped` no longer
    // matches this range.
    for (int index = chosen.first; index <= chosen.last && m_searches == search; ++index) {
        if (const auto& character = skipped[static_cast<std::size_t>(index - chosen.first)]) {
            EngineOutcome outcome;
            outcome.engineIndex = index;
            outcome.engineName = m_registry.name(index);
            outcome.skipped = describeUnsendable(*character);
            // A skipped engine reaches the report and the observer as a finished engine, with no
            // run behind it.
            m_report.finish(outcome);
            m_observer.engineOutcome(outcome);
            m_observer.engineFinished(index);
        }
    }
}

void SearchCoordinator::setRowCaps(std::uint64_t searchBytes, std::uint64_t runBytes) {
    // Both caps are clamped to their maxima, whatever the caller asks.
    m_searchRowCap = std::min(searchBytes, kMaxSearchRowBytes);
    m_runRowCap = std::min(runBytes, RunnerStreamDecoder::kMaxResultBytes);
}

std::uint64_t SearchCoordinator::rowShare(std::size_t runs) const {
    // Fixed shares rather than one pool: with a pool, the engine that floods first takes what
    // the others would have kept.
    return runs == 0 ? m_runRowCap : std::min(m_runRowCap, m_searchRowCap / runs);
}

void SearchCoordinator::completed(EngineRun& run) {
    // Looked up by identity: a finished run of an earlier search is not listed.
    if (std::none_of(m_runs.begin(), m_runs.end(),
                     [&run](const auto& listed) { return listed.get() == &run; })) {
        return;  // a run of an earlier search: its rows belong to no list shown
    }
    RunOutcome& outcome = run.outcome();
    const int index = run.job().engineIndex;
    // The count is taken before the rows are moved into the sink.
    const std::size_t rowCount = outcome.rows.size();
    if (!outcome.rows.empty()) {
        m_sink.insertEngineRows(index, std::move(outcome.rows));
        outcome.rows.clear();
    }
    // Nothing proved beforehand that it loads: not loading leaves it out, as a probe would.
    const bool leftOut = outcome.notLoaded && !m_registry.probed();
    // When the registry has probed its engines, a load failure is an ordinary failure instead.
    if (leftOut) {
        m_report.leaveOut(index, describeBindFailure(*outcome.notLoaded),
                          bindFailureReason(*outcome.notLoaded));
        m_observer.reportEngineLeftOut(*outcome.notLoaded);
    } else {
        // The failure box is reported before the outcome; both come from the same reason.
        if (outcome.failed) {
            EngineFailureReport report;
            report.engineIndex = index;
            report.engineName = run.job().engineName;
            report.caption = engineFailureCaption();
            report.text = engineFailureMessage(run.job().engineName);
            report.reason = outcome.reason;
            m_observer.reportEngineFailure(report);
        }
        EngineRunAccount account;
        account.engineIndex = index;
        account.engineName = run.job().engineName;
        account.rows = rowCount;
        // An empty pluginFailure means success to makeEngineOutcome, so a failure without a reason
        // gets a fixed text.
        account.pluginFailure = !outcome.failed          ? ""
                                : outcome.reason.empty() ? "runner failed"
                                                         : outcome.reason;
        account.notes = outcome.notes;
        account.time = outcome.time;
        account.stopped = outcome.stopped;
        account.timeLimitReached = outcome.timeLimitReached;
        const EngineOutcome told = makeEngineOutcome(account);
        m_report.finish(told);
        m_observer.engineOutcome(told);
    }
    // engineFinished comes last for every completion, left out or not.
    m_observer.engineFinished(index);
}

ProgressTick SearchCoordinator::tick() {
    // Runs of earlier searches that have ended since are let go here too, while a search runs.
    pruneRetired();
    // Counted only over the current search's runs.
    const int left = unfinishedCount();
    if (left > 0) {
        return {progressMessage(left), false};
    }
    // Clearing the list makes listedCount 0 and runnerPids empty until the next search.
    m_runs.clear();
    const SearchTally tally = m_report.tally();
    return {tally.failed > 0 ? failedCompletionMessage(tally.failed, tally.commonReason)
                             : completionMessage(),
            true};
}

void SearchCoordinator::pruneRetired() {
    std::erase_if(m_retiredRuns, [](const auto& run) { return run->isFinished(); });
}

// Current runs are ended here; retired runs are destroyed, and their destructors end them.
void SearchCoordinator::endAll() {
    for (const auto& run : m_runs) {
        run->end();
    }
    m_retiredRuns.clear();
}

void SearchCoordinator::finishAll() {
    for (const auto& run : m_runs) {
        run->retire();
    }
    for (const auto& run : m_retiredRuns) {
        run->retire();
    }
    // One shared deadline bounds the whole wait to a single grace, not one grace per run.
    const auto deadline = std::chrono::steady_clock::now() + kFinishGrace;
    for (const auto& run : m_runs) {
        run->awaitExit(deadline);
    }
    for (const auto& run : m_retiredRuns) {
        run->awaitExit(deadline);
    }
    // Whatever has not exited by the deadline is ended and reaped here.
    endAll();
}

int SearchCoordinator::stopNow() {
    int stopped = 0;
    const std::uint64_t search = m_searches;
    // stopNow completes a run at once, so an observer may start a new search inside the loop; the
    // counter check stops it then.
    for (std::size_t i = 0; i < m_runs.size() && m_searches == search; ++i) {
        if (!m_runs[i]->isFinished()) {
            m_runs[i]->stopNow();
            ++stopped;
        }
    }
    return stopped;
}

int SearchCoordinator::stop() {
    int stopped = 0;
    // By index, and only within this search: an observer may start a new search from a
    // completion, which retires these runs (and ends them) under the loop.
    const std::uint64_t search = m_searches;
    // Each unfinished run is asked once; the count returned is how many were asked.
    for (std::size_t i = 0; i < m_runs.size() && m_searches == search; ++i) {
        if (!m_runs[i]->isFinished()) {
            m_runs[i]->stop();
            ++stopped;
        }
    }
    return stopped;
}

int SearchCoordinator::listedCount() const {
    return static_cast<int>(m_runs.size());
}

int SearchCoordinator::unfinishedCount() const {
    return static_cast<int>(std::count_if(m_runs.begin(), m_runs.end(),
                                          [](const auto& run) { return !run->isFinished(); }));
}

std::vector<int> SearchCoordinator::runnerPids() const {
    std::vector<int> pids;
    for (const auto& run : m_runs) {
        // Only keepers still alive are listed; a run that never started or has ended gives 0.
        if (const pid_t pid = run->runnerPid(); pid > 0) {
            pids.push_back(pid);
        }
    }
    return pids;
}

}  // namespace varnook
