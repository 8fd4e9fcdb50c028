// Varnook --check-engine FILE [KEYWORD]: an engine definition checked as the registry checks
// it, by a definition probe in a runner (the host reads no definition), and with a keyword its
// first page fetched and matched in a runner, as a search runs it.
#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine_frame/code_page.h"
#include "host/cli/cli_app.h"
#include "host/cli/cli_session.h"
#include "host/registry/definition_probe.h"
#include "host/registry/engine_registry.h"
#include "host/search/engine_run.h"
#include "host/search/search_messages.h"
#include "host/text/terminal_text.h"
#include "host/text/ui_text.h"
#include "protocol/check_notes.h"
#include "protocol/definition_problems.h"

namespace varnook {
namespace {
namespace fs = std::filesystem;

constexpr std::string_view kDefinitionExtension = ".toml";
// The check ends here at the latest: one page, and the fetcher's own limits end far sooner.
constexpr std::chrono::minutes kCheckTimeLimit{2};

// The engine's name as an engine folder would list the file.
std::string engineName(const fs::path& file) {
    const std::string fileName = file.filename().string();
    if (fileName.size() > kDefinitionExtension.size() && fileName.ends_with(kDefinitionExtension)) {
        return fileName.substr(0, fileName.size() - kDefinitionExtension.size());
    }
    return fileName;
}

// "FILE:LINE: PROBLEM", the form editors jump from; "FILE: PROBLEM" for the file as a whole.
std::string problemLine(const std::string& shownFile, const ReportedProblem& problem) {
    const std::string where =
        problem.line > 0 ? shownFile + ":" + std::to_string(problem.line) : shownFile;
    return where + ": " + escapeTerminalText(problem.text) + '\n';
}

// The first Fail note's words: why the fetch brought nothing.
std::optional<std::string> fetchFailure(const std::vector<frame::RunNote>& notes) {
    for (const frame::RunNote& note : notes) {
        if (note.kind == frame::NoteKind::Fail) {
            return note.text;
        }
    }
    return std::nullopt;
}

// Whether the page answered, and if not, why the fetch brought nothing when the run said so.
std::string statusLine(const RunOutcome& outcome, const PageCheckReport& page) {
    if (page.status.value_or(0) > 0) {
        return fillText(uiText("CommandLine", "status:   HTTP %1"),
                        {std::to_string(*page.status)}) +
               '\n';
    }
    if (const std::optional<std::string> failure = fetchFailure(outcome.notes)) {
        return fillText(uiText("CommandLine", "status:   no response (%1)"),
                        {escapeTerminalText(*failure)}) +
               '\n';
    }
    return uiText("CommandLine", "status:   no response") + '\n';
}

// The first rows, title and address; the count of the rest says how many there were in all.
std::string rowLines(const std::vector<ResultRow>& rows) {
    std::string text;
    const std::size_t shown = std::min(rows.size(), kCheckRowsShown);
    for (std::size_t i = 0; i < shown; ++i) {
        text += "  " + escapeTerminalText(rows[i].title) + "  " +
                escapeTerminalText(rows[i].address) + '\n';
    }
    if (rows.size() > shown) {
        text += fillText(uiText("CommandLine", "  ... %1 more"),
                         {std::to_string(rows.size() - shown)}) +
                '\n';
    }
    return text;
}

// Whether the next-page marker was found; a search reads only the first page either way, which
// matters most when it was not.
std::string nextPageLine(const PageCheckReport& page) {
    if (!page.nextPage) {
        return {};
    }
    const std::string nextText = escapeTerminalText(page.nextPage->text);
    return fillText(page.nextPage->found
                        ? uiText("CommandLine", "next page: found (\"%1\")")
                        : uiText("CommandLine",
                                 "next page: not found (\"%1\"); a search reads only "
                                 "the first page"),
                    {nextText}) +
           '\n';
}

// What the run of the first page found, as lines for standard output.
std::string pageReport(const RunOutcome& outcome, const PageCheckReport& page) {
    std::string text = fillText(uiText("CommandLine", "request:  %1"),
                                {escapeTerminalText(page.url.value_or("?"))}) +
                       '\n';
    text += statusLine(outcome, page);
    text += fillText(uiText("CommandLine", "body:     %1 bytes"),
                     {std::to_string(page.bodyBytes.value_or(0))}) +
            '\n';
    text += fillText(uiText("CommandLine", "matches:  %1"),
                     {std::to_string(page.matches.value_or(0))}) +
            '\n';
    text += rowLines(outcome.rows);
    text += nextPageLine(page);
    return text;
}

// Lines for standard error about the rows shown, each naming the key that would make them
// what the page shows; the runner tells only of what the definition does not already repair.
std::string rowWarnings(const PageCheckReport& page, const std::string& program) {
    std::string text;
    if (page.rowsWithTags) {
        text += program + ": " +
                uiText("CommandLine",
                       "warning: titles shown hold markup tags (such as <b>); strip_tags = true "
                       "removes them") +
                '\n';
    }
    if (page.rowsWithEntities) {
        text += program + ": " +
                uiText("CommandLine",
                       "warning: rows shown hold HTML character references (such as &amp;); "
                       "decode_entities = true decodes them") +
                '\n';
    }
    if (page.rowsWithRelativeAddresses) {
        text += program + ": " +
                uiText("CommandLine",
                       "warning: addresses shown are relative: they will be resolved against "
                       "the page's address (base_url sets another base where that is not the "
                       "right one)") +
                '\n';
    }
    return text;
}

// The probe's verdict told: nothing when the file is a valid definition (said on `out`), or
// the exit status of its problems (each on `err`).
std::optional<int> reportVerdict(const DefinitionVerdict& verdict, const fs::path& file,
                                 const std::string& name, const CommandLine& commandLine,
                                 std::ostream& out, std::ostream& err) {
    const std::string shownFile = escapeTerminalText(file.string());
    if (verdict.failure && verdict.failure->reason == BindFailure::Reason::NoRunner) {
        err << commandLine.program << ": "
            << escapeTerminalText(bindFailureReason(*verdict.failure)) << '\n';
        return 1;
    }
    if (verdict.failure) {
        std::string lines;
        for (const ReportedProblem& problem : verdict.problems) {
            lines += problemLine(shownFile, problem);
        }
        if (verdict.problems.empty()) {  // the probe itself failed: crashed, ended, hung
            lines = problemLine(shownFile, {0, bindFailureReason(*verdict.failure)});
        }
        err << lines << std::flush;
        return 2;
    }
    out << fillText(uiText("CommandLine", "%1: a valid definition of the engine %2"),
                    {shownFile, escapeTerminalText(name)})
        << '\n'
        << std::flush;
    if (!file.filename().string().ends_with(kDefinitionExtension)) {
        err << commandLine.program << ": "
            << uiText("CommandLine", "an engine folder lists only files named NAME.toml") << '\n';
    }
    return std::nullopt;
}

// As --search refuses a keyword, before anything runs: the probe said which encoding the
// definition takes. Whether `keyword` can be searched (else said on `err`).
bool keywordSendable(const std::string& keyword, const DefinitionVerdict& verdict,
                     const CommandLine& commandLine, std::ostream& err) {
    if (keyword.empty()) {
        err << emptyKeywordMessage() << '\n';
        return false;
    }
    if (const auto unsendable = firstUnsendableCharacter(
            keyword, verdict.keywordEncoding.value_or(KeywordEncoding::Utf8))) {
        err << unsendableKeywordLine(commandLine.program, describeUnsendable(*unsendable)) << '\n';
        return false;
    }
    return true;
}

// The first page's report, its warnings, and the exit status they make.
int reportPageCheck(const RunOutcome& outcome, const std::string& name,
                    const CommandLine& commandLine, std::ostream& out, std::ostream& err) {
    const PageCheckReport page = readCheckNotes(outcome.notes);
    out << pageReport(outcome, page) << std::flush;
    err << rowWarnings(page, commandLine.program);
    if (outcome.failed) {
        err << commandLine.program << ": "
            << fillText(uiText("CommandLine", "the check of %1 failed: %2"),
                        {escapeTerminalText(name), escapeTerminalText(outcome.reason)})
            << '\n';
        return 1;
    }
    return outcome.rows.empty() ? 1 : 0;
}

// The definition run on `keyword` as a search runs it, in a runner; a stop signal ends the
// run, every process of it, before Varnook.
int checkPage(CommandLineSession& session, const std::string& name, const fs::path& runFile,
              const std::string& keyword, const CommandLine& commandLine, std::ostream& out,
              std::ostream& err) {
    bool finished = false;
    EngineRun run(EngineJob{0, name, runFile, RunRequest::Kind::DefinitionCheck}, keyword,
                  session.service(), session.loop(), RunnerStreamDecoder::kMaxResultBytes,
                  EngineRegistry::kBindTimeLimit, kCheckTimeLimit,
                  [&](EngineRun&) { finished = true; });
    CommandLineSession::Steps steps;
    steps.finished = [&] { return finished; };
    const CommandLineSession::End end = session.run(steps);
    if (end.stoppedBy != 0) {
        run.end();
        return 128 + end.stoppedBy;
    }
    return reportPageCheck(run.outcome(), name, commandLine, out, err);
}

}  // namespace

int runCheckEngine(const CommandLine& commandLine, std::ostream& out, std::ostream& err) {
    const fs::path file = commandLine.definitionFile;
    const std::string name = engineName(file);
    std::error_code ec;
    const fs::path absolute = fs::absolute(file, ec);
    const fs::path runFile = ec ? file : absolute;

    CommandLineSession session(commandLine.program, err);
    if (!session.ready()) {
        return 1;
    }
    const DefinitionVerdict verdict =
        probeDefinition(session.service(), name, runFile, EngineRegistry::kBindTimeLimit);
    if (const std::optional<int> status =
            reportVerdict(verdict, file, name, commandLine, out, err)) {
        return *status;
    }
    if (!commandLine.checkKeyword) {
        return 0;
    }
    if (!keywordSendable(*commandLine.checkKeyword, verdict, commandLine, err)) {
        return 2;
    }
    return checkPage(session, name, runFile, *commandLine.checkKeyword, commandLine, out, err);
}

}  // namespace varnook
