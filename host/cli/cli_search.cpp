// Varnook --search KEYWORD [--engine NAME] [--json]: the Find of the window without a window.
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine_frame/code_page.h"
#include "host/cli/cli_app.h"
#include "host/cli/row_writer.h"
#include "host/cli/search_output_format.h"
#include "host/process/blocked_signals.h"
#include "host/process/poll_loop.h"
#include "host/process/runner_process.h"
#include "host/process/runner_service.h"
#include "host/process/unique_fd.h"
#include "host/protocol/sendable_keyword.h"
#include "host/registry/engine_registry.h"
#include "host/search/search_coordinator.h"
#include "host/search/search_messages.h"
#include "host/text/ui_text.h"

namespace varnook {
namespace {

using Clock = std::chrono::steady_clock;

// Failures become one stderr line each.
class CommandLineObserver : public SearchObserver {
public:
    CommandLineObserver(std::string program, std::ostream& err)
        : m_program(std::move(program)), m_err(err) {}
    void reportEngineFailure(const EngineFailureReport& report) override {
        // One piece, so that one write puts the whole line out: runners print to the same
        // standard error, and a plug-in's bytes must not land inside the line.
        m_err << (engineFailureLine(escapeTerminalText(report.engineName)) + '\n') << std::flush;
        m_failed = true;
    }
    void reportEngineLeftOut(const BindFailure& failure) override {
        reportLeftOut(failure, m_program, m_err);
        ++m_leftOut;
    }
    void engineOutcome(const EngineOutcome& outcome) override {
        m_failed = m_failed || outcome.failed;
        m_outcomes.push_back(outcome);
    }
    bool anyFailed() const { return m_failed; }
    // The character of the first skipped engine when every engine was skipped.
    std::optional<std::string> allSkipped() const {
        if (m_outcomes.empty() ||
            !std::all_of(m_outcomes.begin(), m_outcomes.end(),
                         [](const EngineOutcome& outcome) { return !outcome.skipped.empty(); })) {
            return std::nullopt;
        }
        return std::min_element(
                   m_outcomes.begin(), m_outcomes.end(),
                   [](const auto& a, const auto& b) { return a.engineIndex < b.engineIndex; })
            ->skipped;
    }
    int leftOutCount() const { return m_leftOut; }

    // One line an engine, in registry order: "<name>: rows 250, 1.21 s".
    void writeSummary() const {
        std::vector<EngineOutcome> sorted = m_outcomes;
        std::sort(sorted.begin(), sorted.end(),
                  [](const auto& a, const auto& b) { return a.engineIndex < b.engineIndex; });
        std::string lines;
        for (const EngineOutcome& outcome : sorted) {
            char seconds[32];
            std::snprintf(seconds, sizeof seconds, "%.2f s",
                          static_cast<double>(outcome.time.count()) / 1000.0);
            lines += escapeTerminalText(outcome.engineName) + ": " +
                     escapeTerminalText(describeOutcome(outcome)) + ", " + seconds + '\n';
        }
        m_err << lines << std::flush;
    }

private:
    std::string m_program;
    std::ostream& m_err;
    bool m_failed = false;
    int m_leftOut = 0;
    std::vector<EngineOutcome> m_outcomes;
};

// A pipe or socket reports its reader's departure; a file or terminal never does.
bool reportsReaderGone(int fd) {
    struct stat info {};
    return fd >= 0 && fstat(fd, &info) == 0 && (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode));
}

// Whether a failed write was the reader leaving rather than, say, a full disk: the pipe or
// socket says so at once.
bool readerHasLeft(int fd) {
    pollfd watched{fd, 0, 0};
    return reportsReaderGone(fd) && poll(&watched, 1, 0) == 1 && (watched.revents & POLLERR) != 0;
}

}  // namespace

int runCommandLineSearch(const CommandLine& commandLine, std::ostream& out, std::ostream& err,
                         int outputFd) {
    // Before any child exists: the fork server and the runners inherit neither. Each of these
    // ends the search, every process of it, before Varnook exits.
    BlockedSignals signals({SIGINT, SIGTERM, SIGHUP, SIGQUIT});
    if (signals.fd() < 0) {
        err << commandLine.program << ": " << uiText("CommandLine", "cannot set up signal handling")
            << '\n';
        return 1;
    }
    // A reader that went away is a write error to report, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);

    RunnerService service(defaultRunnerPath());
    reportSandbox(service.sandbox(), err, false, commandLine.program);
    // No probes: each run loads its plug-in anyway and leaves out what does not load, so the
    // search starts at once and no library is loaded twice.
    EngineRegistry registry;
    const std::vector<std::filesystem::path> folders = engineFoldersOf(commandLine);
    for (const std::filesystem::path& folder : folders) {
        registry.scan(folder);
    }
    registry.accept();
    for (const BindFailure& failure : registry.failures()) {
        reportLeftOut(failure, commandLine.program, err);
    }
    if (registry.count() == 0) {
        reportNoEngine(folders, commandLine.program, err);
        return 2;
    }

    int engineIndex = SearchCoordinator::kAllEngines;
    if (commandLine.engine) {
        for (int i = 0; i < registry.count() && engineIndex < 0; ++i) {
            if (registry.name(i) == *commandLine.engine) {
                engineIndex = i;
            }
        }
        if (engineIndex < 0) {
            err << commandLine.program << ": "
                << fillText(uiText("CommandLine", "no engine named '%1' (see '%2 --list-engines')"),
                            {escapeTerminalText(*commandLine.engine), commandLine.program})
                << '\n';
            return 2;
        }
    }

    PollLoop loop;
    RowWriter rows(out, registry, commandLine.json);
    CommandLineObserver observer(commandLine.program, err);
    SearchCoordinator coordinator(registry, rows, observer, service, loop);
    if (commandLine.timeLimitSeconds) {
        coordinator.setRunTimeLimit(std::chrono::seconds(*commandLine.timeLimitSeconds));
    }

    int stopSignal = 0;
    bool readerGone = false;
    loop.watch(signals.fd(), [&] { stopSignal = signals.take(); });
    if (reportsReaderGone(outputFd)) {
        loop.watchForError(outputFd, [&] { readerGone = true; });
    }

    // A usage error like an empty keyword, told before anything starts, when no chosen engine
    // can take the keyword (each would search it with "?" in the character's place).
    const FindResult found = coordinator.find(commandLine.keyword, engineIndex);
    if (found == FindResult::EmptyKeyword) {
        err << emptyKeywordMessage() << '\n';
        return 2;
    }
    if (found == FindResult::Unsendable) {
        err << unsendableKeywordLine(commandLine.program,
                                     describeUnsendable(coordinator.refusedCharacter()))
            << '\n';
        return 2;
    }

    auto nextTick = Clock::now() + std::chrono::milliseconds(SearchCoordinator::kTickIntervalMs);
    bool completionShown = false;
    // The first stop signal asks every run to finish: each completes as stopped, with what it
    // found, within kFinishGrace. A second one does not wait for that: what still runs is
    // killed and completes as stopped at once.
    int stoppedBy = 0;
    // A write that failed while engines still run ends them at once: nothing more would reach
    // the reader. After the last block it is the caller's to report, as any write error.
    const auto cutShort = [&] {
        return readerGone || (rows.failed() && !coordinator.allFinished()) ||
               (stoppedBy != 0 && stopSignal != 0);
    };
    while (!coordinator.allFinished() && !cutShort()) {
        if (stopSignal != 0 && stoppedBy == 0) {
            stoppedBy = std::exchange(stopSignal, 0);
            coordinator.stop();
            continue;
        }
        const auto wait =
            std::chrono::duration_cast<std::chrono::milliseconds>(nextTick - Clock::now());
        loop.runOnce(std::max(wait, std::chrono::milliseconds(0)));
        if (cutShort() || (stopSignal != 0 && stoppedBy == 0)) {
            continue;
        }
        if (Clock::now() >= nextTick) {
            const ProgressTick tick = coordinator.tick();
            err << (tick.status + '\n') << std::flush;
            if (tick.complete) {
                completionShown = true;
                break;
            }
            nextTick += std::chrono::milliseconds(SearchCoordinator::kTickIntervalMs);
        }
    }
    stoppedBy = stoppedBy != 0 ? stoppedBy : stopSignal;
    if (stoppedBy != 0 || cutShort()) {
        readerGone = readerGone || (rows.failed() && readerHasLeft(outputFd));
        if (readerGone) {
            rows.stopWriting();
        }
        // Every process of the search ends (killed and reaped) before Varnook does; each
        // unfinished engine completes as stopped, its rows so far written as any block.
        coordinator.stopNow();
        if (readerGone) {
            err << commandLine.program << ": "
                << uiText("CommandLine", "standard output was closed; the search was ended")
                << '\n';
            // Said once: what could not reach the reader is no second error (runCommandLine).
            out.clear();
        }
        observer.writeSummary();
        // Any other write error is the caller's to report (runCommandLine), after the summary.
        return stoppedBy != 0 ? 128 + stoppedBy : 1;
    }
    if (!completionShown) {
        // The tick's end text: the thanks, or the engines that failed and why.
        err << (coordinator.tick().status + '\n') << std::flush;
    }
    if (const std::optional<std::string> character = observer.allSkipped()) {
        // The runs found out what the host could not know beforehand (definitions it did not
        // probe): still, not one engine could take the keyword.
        err << unsendableKeywordLine(commandLine.program, *character) << '\n';
        return 2;
    }
    observer.writeSummary();
    if (observer.leftOutCount() == static_cast<int>(coordinator.report().rows().size())) {
        // Not one chosen plug-in loaded: that is no search, whatever each line said.
        if (engineIndex == SearchCoordinator::kAllEngines) {
            reportNoEngine(folders, commandLine.program, err);
        }
        return 2;
    }
    return observer.anyFailed() ? 1 : 0;
}

}  // namespace varnook
