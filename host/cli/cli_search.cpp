// Varnook --search KEYWORD [--engine NAME] [--json]: the Find of the window without a window.
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "engine_frame/code_page.h"
#include "host/cli/cli_app.h"
#include "host/cli/collected_rows.h"
#include "host/process/runner_process.h"
#include "host/process/unique_fd.h"
#include "host/registry/engine_registry.h"
#include "host/search/search_coordinator.h"
#include "host/search/search_messages.h"

namespace varnook {
namespace {

using Clock = std::chrono::steady_clock;

// Failures become one stderr line each; every finished engine wakes the main loop.
class CommandLineObserver : public SearchObserver {
public:
    CommandLineObserver(std::ostream& err, std::mutex& errMutex, int wakeFd)
        : m_err(err), m_errMutex(errMutex), m_wakeFd(wakeFd) {}
    void reportEngineFailure(const EngineFailureReport& report) override {
        std::lock_guard lock(m_errMutex);
        // One piece, so that one write puts the whole line out: runners print to the same
        // standard error, and a plug-in's bytes must not land inside the line.
        m_err << (engineFailureLine(report.engineName) + '\n') << std::flush;
        m_failed = true;
    }
    void engineFinished(int) override {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t put = ::write(m_wakeFd, &one, sizeof one);
    }
    bool anyFailed() const {
        std::lock_guard lock(m_errMutex);
        return m_failed;
    }

private:
    std::ostream& m_err;
    std::mutex& m_errMutex;
    int m_wakeFd;
    bool m_failed = false;
};

// SIGINT and SIGTERM blocked for the whole process (worker threads inherit the mask) and read
// from a signalfd, so nothing runs in a signal handler. The runners get a clean mask.
class BlockedStopSignals {
public:
    BlockedStopSignals() {
        sigemptyset(&m_set);
        sigaddset(&m_set, SIGINT);
        sigaddset(&m_set, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &m_set, &m_previous);
        m_fd.reset(signalfd(-1, &m_set, SFD_CLOEXEC | SFD_NONBLOCK));
    }
    ~BlockedStopSignals() { pthread_sigmask(SIG_SETMASK, &m_previous, nullptr); }
    BlockedStopSignals(const BlockedStopSignals&) = delete;
    BlockedStopSignals& operator=(const BlockedStopSignals&) = delete;

    int fd() const { return m_fd.get(); }
    // The signal that arrived, or 0.
    int take() {
        signalfd_siginfo info{};
        if (::read(m_fd.get(), &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
            return static_cast<int>(info.ssi_signo);
        }
        return 0;
    }

private:
    sigset_t m_set;
    sigset_t m_previous;
    UniqueFd m_fd;
};

}  // namespace

int runCommandLineSearch(const CommandLine& commandLine, std::ostream& out, std::ostream& err) {
    EngineRegistry registry;
    registry.load(engineFolder());

    int engineIndex = SearchCoordinator::kAllEngines;
    if (commandLine.engine) {
        for (int i = 0; i < registry.count() && engineIndex < 0; ++i) {
            if (registry.name(i) == *commandLine.engine) {
                engineIndex = i;
            }
        }
        if (engineIndex < 0) {
            err << "Varnook: no engine named '" << *commandLine.engine
                << "' (see 'Varnook --list-engines')\n";
            return 2;
        }
    }

    BlockedStopSignals signals;
    UniqueFd wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (signals.fd() < 0 || !wake.isValid()) {
        err << "Varnook: cannot set up signal handling\n";
        return 1;
    }
    std::mutex errMutex;
    CollectedRows rows;
    CommandLineObserver observer(err, errMutex, wake.get());
    SearchCoordinator coordinator(registry, rows, observer, defaultRunnerPath());

    const FindResult found = coordinator.find(frame::utf8ToCp936(commandLine.keyword), engineIndex);
    if (found == FindResult::EmptyKeyword) {
        err << kEmptyKeywordMessage << '\n';
        return 2;
    }

    auto nextTick = Clock::now() + std::chrono::milliseconds(SearchCoordinator::kTickIntervalMs);
    bool completionShown = false;
    while (!coordinator.allFinished()) {
        const auto wait =
            std::chrono::duration_cast<std::chrono::milliseconds>(nextTick - Clock::now());
        pollfd fds[2] = {{signals.fd(), POLLIN, 0}, {wake.get(), POLLIN, 0}};
        poll(fds, 2, static_cast<int>(std::max<std::int64_t>(wait.count(), 0)));
        if (fds[0].revents != 0) {
            if (const int sig = signals.take(); sig != 0) {
                // Kill every runner; the destructor joins the workers, which reap them.
                coordinator.endAll();
                return 128 + sig;
            }
        }
        if (fds[1].revents != 0) {
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t got = ::read(wake.get(), &count, sizeof count);
        }
        if (Clock::now() >= nextTick) {
            const ProgressTick tick = coordinator.tick();
            std::lock_guard lock(errMutex);
            err << (tick.status + '\n') << std::flush;
            if (tick.complete) {
                completionShown = true;
                break;
            }
            nextTick += std::chrono::milliseconds(SearchCoordinator::kTickIntervalMs);
        }
    }
    if (!completionShown) {
        std::lock_guard lock(errMutex);
        err << (completionMessage() + '\n') << std::flush;
    }
    rows.write(out, registry, commandLine.json);
    return observer.anyFailed() ? 1 : 0;
}

}  // namespace varnook
