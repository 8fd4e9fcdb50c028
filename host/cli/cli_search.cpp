// Varnook --search KEYWORD [--engine NAME] [--json]: the Find of the window without a window.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine_frame/code_page.h"
#include "host/cli/cli_app.h"
#include "host/cli/cli_session.h"
#include "host/cli/row_writer.h"
#include "host/registry/engine_loading.h"
#include "host/registry/engine_registry.h"
#include "host/search/search_coordinator.h"
#include "host/search/search_messages.h"
#include "host/text/terminal_text.h"
#include "host/text/ui_text.h"
#include "protocol/sendable_keyword.h"

namespace varnook {
namespace {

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

// No probes: each run loads its plug-in anyway and leaves out what does not load, so the
// search starts at once and no library is loaded twice. False when no engine was found (said
// on `err`).
bool scanEngines(EngineRegistry& registry, const std::vector<std::filesystem::path>& folders,
                 const CommandLine& commandLine, std::ostream& err) {
    registry.scan(folders);
    registry.accept();
    for (const BindFailure& failure : registry.failures()) {
        reportLeftOut(failure, commandLine.program, err);
    }
    if (registry.count() == 0) {
        reportNoEngine(folders, commandLine.program, err);
        return false;
    }
    return true;
}

// The index of the engine --engine names, or every engine without it; nothing when no engine
// has that name (said on `err`).
std::optional<int> chosenEngine(const EngineRegistry& registry, const CommandLine& commandLine,
                                std::ostream& err) {
    if (!commandLine.engine) {
        return SearchCoordinator::kAllEngines;
    }
    for (int i = 0; i < registry.count(); ++i) {
        if (registry.name(i) == *commandLine.engine) {
            return i;
        }
    }
    err << commandLine.program << ": "
        << fillText(uiText("CommandLine", "no engine named '%1' (see '%2 --list-engines')"),
                    {escapeTerminalText(*commandLine.engine), commandLine.program})
        << '\n';
    return std::nullopt;
}

// A usage error like an empty keyword, told before anything starts, when no chosen engine
// can take the keyword (each would search it with "?" in the character's place). False when
// the search did not start.
bool startSearch(SearchCoordinator& coordinator, const CommandLine& commandLine, int engineIndex,
                 std::ostream& err) {
    const FindResult found = coordinator.find(commandLine.keyword, engineIndex);
    if (found == FindResult::EmptyKeyword) {
        err << emptyKeywordMessage() << '\n';
        return false;
    }
    if (found == FindResult::Unsendable) {
        err << unsendableKeywordLine(commandLine.program,
                                     describeUnsendable(coordinator.refusedCharacter()))
            << '\n';
        return false;
    }
    return true;
}

// The search as it ran: what it needs to say how it ended.
struct RunningSearch {
    const CommandLine& commandLine;
    const std::vector<std::filesystem::path>& folders;
    int engineIndex;
    CommandLineSession& session;
    RowWriter& rows;
    CommandLineObserver& observer;
    SearchCoordinator& coordinator;
};

// Ended by a stop signal, the reader leaving or a failed write: every process of the search
// ends (killed and reaped) before Varnook does; each unfinished engine completes as stopped,
// its rows so far written as any block.
int endCutShort(const RunningSearch& search, int stoppedBy, std::ostream& out, std::ostream& err) {
    const bool readerGone = search.session.readerGone(search.rows.failed());
    if (readerGone) {
        search.rows.stopWriting();
    }
    search.coordinator.stopNow();
    if (readerGone) {
        err << search.commandLine.program << ": "
            << uiText("CommandLine", "standard output was closed; the search was ended") << '\n';
        // Said once: what could not reach the reader is no second error (runCommandLine).
        out.clear();
    }
    search.observer.writeSummary();
    // Any other write error is the caller's to report (runCommandLine), after the summary.
    return stoppedBy != 0 ? 128 + stoppedBy : 1;
}

// Every engine finished: the end text, the summary, and the exit status they make.
int endFinished(const RunningSearch& search, bool completionShown, std::ostream& err) {
    const std::string& program = search.commandLine.program;
    if (!completionShown) {
        // The tick's end text: the thanks, or the engines that failed and why.
        err << (search.coordinator.tick().status + '\n') << std::flush;
    }
    if (const std::optional<std::string> character = search.observer.allSkipped()) {
        // The runs found out what the host could not know beforehand (definitions it did not
        // probe): still, not one engine could take the keyword.
        err << unsendableKeywordLine(program, *character) << '\n';
        return 2;
    }
    search.observer.writeSummary();
    if (search.observer.leftOutCount() ==
        static_cast<int>(search.coordinator.report().rows().size())) {
        // Not one chosen plug-in loaded: that is no search, whatever each line said.
        if (search.engineIndex == SearchCoordinator::kAllEngines) {
            reportNoEngine(search.folders, program, err);
        }
        return 2;
    }
    return search.observer.anyFailed() ? 1 : 0;
}

// The first stop signal asks every run to finish: each completes as stopped, with what it
// found, within kFinishGrace. A second one does not wait for that: what still runs is killed
// and completes as stopped at once. A write that failed while engines still run ends them at
// once: nothing more would reach the reader. After the last block it is the caller's to
// report, as any write error.
int runSearch(const RunningSearch& search, std::ostream& out, std::ostream& err) {
    SearchCoordinator& coordinator = search.coordinator;
    CommandLineSession::Steps steps;
    steps.finished = [&] { return coordinator.allFinished(); };
    steps.writeFailed = [&] { return search.rows.failed() && !coordinator.allFinished(); };
    steps.askToFinish = [&] { coordinator.stop(); };
    steps.tick = [&] {
        const ProgressTick tick = coordinator.tick();
        err << (tick.status + '\n') << std::flush;
        return tick.complete;
    };
    steps.tickInterval = std::chrono::milliseconds(SearchCoordinator::kTickIntervalMs);
    const CommandLineSession::End end = search.session.run(steps);
    if (end.stoppedBy != 0 || end.cutShort) {
        return endCutShort(search, end.stoppedBy, out, err);
    }
    return endFinished(search, end.completed, err);
}

}  // namespace

int runCommandLineSearch(const CommandLine& commandLine, std::ostream& out, std::ostream& err,
                         int outputFd) {
    CommandLineSession session(commandLine.program, err);
    if (!session.ready()) {
        return 1;
    }
    EngineRegistry registry;
    const std::vector<std::filesystem::path> folders = engineFoldersOf(commandLine);
    if (!scanEngines(registry, folders, commandLine, err)) {
        return 2;
    }
    const std::optional<int> engineIndex = chosenEngine(registry, commandLine, err);
    if (!engineIndex) {
        return 2;
    }

    RowWriter rows(out, registry, commandLine.json);
    CommandLineObserver observer(commandLine.program, err);
    SearchCoordinator coordinator(registry, rows, observer, session.service(), session.loop());
    if (commandLine.timeLimitSeconds) {
        coordinator.setRunTimeLimit(std::chrono::seconds(*commandLine.timeLimitSeconds));
    }
    session.watchOutput(outputFd);
    if (!startSearch(coordinator, commandLine, *engineIndex, err)) {
        return 2;
    }
    return runSearch({commandLine, folders, *engineIndex, session, rows, observer, coordinator},
                     out, err);
}

}  // namespace varnook
