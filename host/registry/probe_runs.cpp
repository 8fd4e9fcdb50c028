#include "host/registry/probe_runs.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "host/process/poll_loop.h"
#include "host/process/runner_service.h"
#include "host/protocol/definition_problems.h"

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
    auto probe = std::make_unique<Probe>();
    std::string error;
    if (std::optional<RunnerProcess> runner = m_service.start(kind, path, {}, error)) {
        probe->runner.emplace(std::move(*runner));
    } else {
        probe->result.startError = error.empty() ? "cannot be started" : error;
        probe->exited = true;
    }
    m_probes.push_back(std::move(probe));
    return m_probes.size() - 1;
}

void ProbeRuns::finish(std::chrono::milliseconds timeLimit) {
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
