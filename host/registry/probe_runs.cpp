/*
 * Collects probe orders through start, launches them all in one RunnerService::startAll call, and
 * hands each started run to a RunWatch on the caller's FdWatcher. Each watch feeds the probe's
 * output into its Result and reports its end status. ended counts the probes that are done and
 * tells the Answered callback, and finished() compares that count with the number of probes.
 * Probes are heap-allocated, so the references the watch callbacks capture stay valid when
 * m_probes grows.
 */
#include "host/registry/probe_runs.h"

#include <algorithm>

#include "host/process/poll_loop.h"
#include "host/process/run_watch.h"
#include "protocol/definition_problems.h"

namespace varnook {

namespace {

// A plug-in probe says "ok" or one line of dlerror(); a definition probe may list problems.
// Anything longer is cut.
constexpr std::size_t kMaxAnswerBytes = kMaxDefinitionAnswerBytes;

}  // namespace

struct ProbeRuns::Probe {
    std::optional<RunWatch> watch;
    Result result;

    bool take(std::string_view bytes) {
        // room is what is left under the bound; the min keeps it from going negative. With a bound
        // of 100 and 90 bytes held, a 30-byte chunk keeps only 10.
        const std::size_t room = kMaxAnswerBytes - std::min(result.answer.size(), kMaxAnswerBytes);
        result.answer.append(bytes.substr(0, room));
        return true;
    }
};

ProbeRuns::ProbeRuns(RunnerService& service, FdWatcher& watcher)
    : m_service(service), m_watcher(watcher) {}

ProbeRuns::~ProbeRuns() = default;

std::size_t ProbeRuns::start(RunRequest::Kind kind, const std::filesystem::path& path) {
    m_probes.push_back(std::make_unique<Probe>());
    // The index is the probe's position in m_probes. m_orders runs parallel to the probes added
    // since the last launch.
    m_orders.push_back({kind, path, {}});
    return m_probes.size() - 1;
}

void ProbeRuns::launch(std::chrono::milliseconds timeLimit, Answered answered) {
    m_answered = std::move(answered);
    const auto deadline = std::chrono::steady_clock::now() + timeLimit;
    std::vector<RunnerService::StartedRun> started = m_service.startAll(m_orders);
    // started[i] belongs to the probe at first + i, since the orders pending at launch are the
    // last probes added.
    const std::size_t first = m_probes.size() - started.size();
    m_orders.clear();
    for (std::size_t i = 0; i < started.size(); ++i) {
        const std::size_t index = first + i;
        Probe& probe = *m_probes[index];
        // A probe that could not be started is reported at once, inside launch, with no watch
        // created.
        if (!started[i].run) {
            probe.result.startError =
                started[i].error.empty() ? "cannot be started" : started[i].error;
            ended(index);
            continue;
        }
        probe.watch.emplace(
            std::move(*started[i].run), m_watcher,
            [&probe](std::string_view bytes) { return probe.take(bytes); },
            [this, &probe, index](std::optional<int> status) {
                probe.result.status = status;
                ended(index);
            },
            deadline);
    }
}

void ProbeRuns::ended(std::size_t index) {
    ++m_ended;
    if (m_answered) {
        m_answered(index);
    }
}

void ProbeRuns::expire() {
    for (const auto& probe : m_probes) {
        if (probe->watch) {
            probe->watch->expire();
        }
    }
}

const ProbeRuns::Result& ProbeRuns::result(std::size_t index) const {
    return m_probes[index]->result;
}

// The loop stops once every probe has ended or after timeLimit. expire then ends anything still
// running, so the result is complete when it is returned. A null Answered is fine, since ended
// checks m_answered before calling it.
ProbeRuns::Result probeOnce(RunnerService& service, RunRequest::Kind kind,
                            const std::filesystem::path& path,
                            std::chrono::milliseconds timeLimit) {
    PollLoop loop;
    ProbeRuns runs(service, loop);
    const std::size_t index = runs.start(kind, path);
    runs.launch(timeLimit, nullptr);
    loop.runUntil([&runs] { return runs.finished(); }, timeLimit);
    runs.expire();
    return runs.result(index);
}

}  // namespace varnook
