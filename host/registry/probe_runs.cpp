#include "host/registry/probe_runs.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "host/process/poll_loop.h"
#include "host/process/runner_service.h"
#include "protocol/definition_problems.h"

namespace varnook {

namespace {

// A plug-in probe says "ok" or one line of dlerror(); a definition probe may list problems.
// Anything longer is cut.
constexpr std::size_t kMaxAnswerBytes = kMaxDefinitionAnswerBytes;

}  // namespace

struct ProbeRuns::Probe {
    std::optional<RunnerProcess> runner;
    Result result;
    bool exited = false;

    // Takes what the stream holds; true at its end of file.
    bool read() {
        char buffer[4096];
        std::string& answer = result.answer;
        for (;;) {
            const ssize_t got = ::read(runner->streamFd(), buffer, sizeof buffer);
            if (got > 0) {
                const std::size_t room = kMaxAnswerBytes - std::min(answer.size(), kMaxAnswerBytes);
                answer.append(buffer, std::min(static_cast<std::size_t>(got), room));
                continue;
            }
            if (got < 0 && errno == EINTR) {
                continue;
            }
            return got == 0;
        }
    }
};

ProbeRuns::ProbeRuns(RunnerService& service) : m_service(service) {}

ProbeRuns::~ProbeRuns() = default;

std::size_t ProbeRuns::start(RunRequest::Kind kind, const std::filesystem::path& path) {
    m_probes.push_back(std::make_unique<Probe>());
    m_orders.push_back({kind, path, {}});
    return m_probes.size() - 1;
}

void ProbeRuns::launch() {
    std::vector<RunnerService::StartedRun> started = m_service.startAll(m_orders);
    for (std::size_t i = 0; i < started.size(); ++i) {
        Probe& probe = *m_probes[m_probes.size() - started.size() + i];
        if (started[i].run) {
            probe.runner.emplace(std::move(*started[i].run));
        } else {
            probe.result.startError =
                started[i].error.empty() ? "cannot be started" : started[i].error;
            probe.exited = true;
        }
    }
    m_orders.clear();
}

void ProbeRuns::finish(std::chrono::milliseconds timeLimit) {
    launch();
    PollLoop loop;
    for (const auto& probe : m_probes) {
        if (!probe->runner) {
            continue;
        }
        Probe* p = probe.get();
        loop.watch(p->runner->streamFd(), [p, &loop] {
            if (p->read()) {
                loop.unwatch(p->runner->streamFd());
            }
        });
        loop.watch(p->runner->exitFd(), [p, &loop] {
            loop.unwatch(p->runner->exitFd());
            p->read();
            loop.unwatch(p->runner->streamFd());
            p->result.status = p->runner->reap();
            p->exited = true;
        });
    }
    loop.runUntil(
        [&] {
            return std::all_of(m_probes.begin(), m_probes.end(),
                               [](const auto& p) { return p->exited; });
        },
        timeLimit);
    for (const auto& probe : m_probes) {
        if (!probe->exited) {
            probe->runner->killGroup();
            probe->runner->reap();
            probe->exited = true;
        }
    }
}

const ProbeRuns::Result& ProbeRuns::result(std::size_t index) const {
    return m_probes[index]->result;
}

}  // namespace varnook
