/*
 * Keeps runner processes started ahead of a search, one per engine kind and library, so that a
 * search can take one whose engine has already loaded. prepare() drops runs no longer ordered,
 * starts new ones up to a limit through the runner service and arms one load timer. When that
 * timer fires, endUnloaded() drops each run whose first stream record has not arrived and
 * remembers its order and file identity, so the same file is not prepared again. take() hands out
 * a run only while its library is unchanged, the run has not ended and its keyword could be
 * passed.
 */
#include "host/process/prepared_runs.h"

#include <poll.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <utility>

#include "host/process/one_shot_timer.h"
#include "protocol/runner_stream_format.h"

namespace varnook {
namespace {

bool hasEnded(const RunnerProcess& run) {
    pollfd exited{run.exitFd(), POLLIN, 0};
    // Ended means an exit descriptor exists, the run is not reaped yet and poll reports that
    // descriptor ready.
    return !run.isReaped() && run.exitFd() >= 0 && poll(&exited, 1, 0) != 0;
}

// Whether the run's engine has loaded: the stream's first record, sent at once after the load,
// waits in the pipe (left there for the search that takes the run).
bool hasLoaded(const RunnerProcess& run) {
    int waiting = 0;
    // FIONREAD only counts the waiting bytes; nothing is read, so the record stays in the pipe.
    return !hasEnded(run) && ioctl(run.streamFd(), FIONREAD, &waiting) == 0 &&
           static_cast<std::size_t>(waiting) >= runner_stream::kMagic.size();
}

// Orders match on kind and library alone.
bool sameOrder(const PreparedRuns::Order& a, const PreparedRuns::Order& b) {
    return a.kind == b.kind && a.library == b.library;
}

}  // namespace

// `loadLimit` is how long new runs get to load; `mostWaiting` caps the runs kept.
PreparedRuns::PreparedRuns(RunnerService& service, FdWatcher& watcher,
                           std::chrono::milliseconds loadLimit, std::size_t mostWaiting)
    : m_service(service), m_watcher(watcher), m_loadLimit(loadLimit), m_mostWaiting(mostWaiting) {}

// Unwatched here so the timer's callback, which holds `this`, cannot run after destruction.
PreparedRuns::~PreparedRuns() {
    if (m_loadCheck.isValid()) {
        m_watcher.unwatch(m_loadCheck.get());
    }
}

std::list<PreparedRuns::Prepared>::iterator PreparedRuns::find(
    RunRequest::Kind kind, const std::filesystem::path& library) {
    return std::find_if(m_runs.begin(), m_runs.end(), [&](const Prepared& prepared) {
        return prepared.order.kind == kind && prepared.order.library == library;
    });
}

void PreparedRuns::prepare(const std::vector<Order>& orders) {
    // Runs no longer ordered go first, freeing room under the limit.
    m_runs.remove_if([&](const Prepared& prepared) {
        return std::none_of(orders.begin(), orders.end(),
                            [&](const Order& order) { return sameOrder(order, prepared.order); });
    });
    std::vector<Order> wanted;
    std::vector<FileIdentity> identities;
    std::vector<RunnerService::RunOrder> runOrders;
    for (const Order& order : orders) {
        // Kept and newly chosen runs count together: with a limit of 3, two kept and one new fill
        // it, and later orders are skipped.
        if (m_runs.size() + runOrders.size() >= m_mostWaiting) {
            break;
        }
        // Read before the run loads the file: a change after this is seen at take().
        const std::optional<FileIdentity> identity = FileIdentity::of(order.library);
        // Skipped: a missing or non-regular library, a run already kept, or an order that failed
        // to load before with this very identity.
        if (!identity || find(order.kind, order.library) != m_runs.end() ||
            wontLoad(order, *identity)) {
            continue;
        }
        wanted.push_back(order);
        identities.push_back(*identity);
        runOrders.push_back({order.kind, order.library, {}, true});
    }
    // Results are paired with wanted[i] and identities[i] by index, so they must follow runOrders'
    // order.
    std::vector<RunnerService::StartedRun> started = m_service.startAll(runOrders);
    for (std::size_t i = 0; i < started.size(); ++i) {
        // A run without a keyword descriptor could never be given its keyword at take(), so it is
        // not kept.
        if (started[i].run && started[i].keyword.isValid()) {
            m_runs.push_back(Prepared{std::move(wanted[i]), identities[i],
                                      std::move(*started[i].run), std::move(started[i].keyword)});
        }
    }
    if (!started.empty()) {
        // One check for the runs made now; one made earlier has passed its own already.
        if (m_loadCheck.isValid()) {
            m_watcher.unwatch(m_loadCheck.get());
        }
        // With no timer made, no run is ever dropped for loading slowly.
        m_loadCheck = oneShotTimer(m_loadLimit);
        if (m_loadCheck.isValid()) {
            m_watcher.watch(m_loadCheck.get(), [this] { endUnloaded(); });
        }
    }
}

void PreparedRuns::endUnloaded() {
    // Unwatched before the descriptor is closed, as FdWatcher requires.
    m_watcher.unwatch(m_loadCheck.get());
    m_loadCheck.reset();
    m_runs.remove_if([this](const Prepared& prepared) {
        // A run that has ended counts as not loaded too.
        if (hasLoaded(prepared.run)) {
            return false;
        }
        // Stored with the identity read at prepare(), so a changed file gets a fresh chance.
        m_unloadable.emplace_back(prepared.order, prepared.identity);
        return true;
    });
}

bool PreparedRuns::wontLoad(const Order& order, const FileIdentity& identity) const {
    return std::any_of(m_unloadable.begin(), m_unloadable.end(), [&](const auto& unloadable) {
        return sameOrder(unloadable.first, order) && unloadable.second == identity;
    });
}

std::optional<RunnerProcess> PreparedRuns::take(RunRequest::Kind kind,
                                                const std::filesystem::path& library,
                                                std::string_view keyword) {
    const auto found = find(kind, library);
    if (found == m_runs.end()) {
        return std::nullopt;
    }
    // Moved out and erased first, so the run leaves the list whether or not it is handed out.
    Prepared prepared = std::move(*found);
    m_runs.erase(found);
    // Whatever is not handed out ends here, with `prepared`.
    if (FileIdentity::of(library) != prepared.identity || hasEnded(prepared.run) ||
        !handKeyword(prepared.keyword, keyword)) {
        // Reached on a changed or vanished library, an ended run or a failed hand-off; handKeyword
        // is tried only after both other checks pass.
        return std::nullopt;
    }
    return std::move(prepared.run);
}

std::vector<pid_t> PreparedRuns::pids() const {
    // One pid per waiting run, in the order they were kept.
    std::vector<pid_t> pids;
    for (const Prepared& prepared : m_runs) {
        pids.push_back(prepared.run.pid());
    }
    return pids;
}

}  // namespace varnook
