/*
 * Runs the command-line modes that need no window and turns their outcome into an exit status.
 * runCommandLine dispatches on the mode through runMode. It then passes the status through
 * withOutputWritten, which flushes standard output and turns a failed write into a nonzero status
 * with one line on standard error. The engine listing binds engines in a poll loop of its own
 * through loadEngines, while search and engine check go to their own files. Window mode has no
 * command-line form and ends with status 2.
 */
#include "host/cli/cli_app.h"

#include <ostream>

#include "host/process/poll_loop.h"
#include "host/process/runner_process.h"
#include "host/process/runner_service.h"
#include "host/process/sandbox_support.h"
#include "host/registry/engine_folders.h"
#include "host/registry/engine_loading.h"
#include "host/registry/engine_registry.h"
#include "host/registry/probe_cache.h"
#include "host/text/terminal_text.h"
#include "host/text/ui_text.h"

namespace varnook {

void reportNoEngine(const std::vector<std::filesystem::path>& folders, std::string_view program,
                    std::ostream& err) {
    err << (std::string(program) + ": " +
            fillText(uiText("CommandLine", "no engine found in %1"),
                     {escapeTerminalText(describeEngineFolders(folders))}) +
            '\n')
        << std::flush;
}

std::vector<std::filesystem::path> engineFoldersOf(const CommandLine& commandLine) {
    return chooseEngineFolders(commandLine.engineDirs);
}

void loadEngines(EngineRegistry& registry, const std::vector<std::filesystem::path>& folders,
                 RunnerService& service, std::string_view program, std::ostream& err) {
    PollLoop loop;
    EngineLoading loading(folders, service, loop, ProbeCache::defaultFile(), std::string(program),
                          err);
    loading.start({});
    // The loop turns until binding reports finished or the registry's bind time limit passes,
    // whichever comes first.
    loop.runUntil([&loading] { return loading.finished(); }, EngineRegistry::kBindTimeLimit);
    loading.expire();  // what the loop's own limit met first ends as the probes' limit
    // Assigned last, once loading has either finished or been expired.
    registry = loading.registry();
}

namespace {

// What a mode printed must have reached standard output (a full disk, a closed pipe): a write
// error is a failure, said on standard error, never a silent exit 0.
int withOutputWritten(int status, std::string_view program, std::ostream& out, std::ostream& err) {
    out.flush();
    // The stream tests false once a write or the flush has set badbit or failbit.
    if (out) {
        return status;
    }
    err << program << ": " << uiText("CommandLine", "cannot write to standard output") << '\n'
        << std::flush;
    // A failing mode keeps its own status and only success becomes 1: 0 becomes 1, while 2 stays
    // 2.
    return status == 0 ? 1 : status;
}

// Declared ahead so that runCommandLine can wrap the status of every mode.
int runMode(const CommandLine& commandLine, std::ostream& out, std::ostream& err, int outputFd);

}  // namespace

int runCommandLine(const CommandLine& commandLine, std::ostream& out, std::ostream& err,
                   int outputFd) {
    // runMode finishes before withOutputWritten flushes, so the check covers everything the mode
    // wrote.
    return withOutputWritten(runMode(commandLine, out, err, outputFd), commandLine.program, out,
                             err);
}

namespace {

int runMode(const CommandLine& commandLine, std::ostream& out, std::ostream& err, int outputFd) {
    switch (commandLine.mode) {
        case CommandLine::Mode::Help:
            out << usageText(commandLine.program);
            return 0;
        case CommandLine::Mode::Version:
            out << versionText();
            return 0;
        case CommandLine::Mode::ListEngines: {
            RunnerService service(defaultRunnerPath());
            // Says on err how the runner service is sandboxed, with the verbose flag passed on.
            reportSandbox(service.sandbox(), err, commandLine.verbose, commandLine.program);
            EngineRegistry registry;
            const std::vector<std::filesystem::path> folders = engineFoldersOf(commandLine);
            loadEngines(registry, folders, service, commandLine.program, err);
            // An empty registry still exits 0, since the listing itself did not fail.
            if (registry.count() == 0) {
                reportNoEngine(folders, commandLine.program,
                               err);  // an empty list, but not a silent one
            }
            for (int i = 0; i < registry.count(); ++i) {
                // A file name may hold any byte but '/' and NUL: a line feed must not make two.
                out << escapeTerminalText(registry.name(i));
                // Verbose adds the plug-in's library path after a tab, escaped like the name.
                if (commandLine.verbose) {
                    out << '\t' << escapeTerminalText(registry.entry(i).libraryPath.string());
                }
                out << '\n';
            }
            return 0;
        }
        case CommandLine::Mode::Search:
            return runCommandLineSearch(commandLine, out, err, outputFd);
        case CommandLine::Mode::CheckEngine:
            return runCheckEngine(commandLine, out, err);
        // Window mode leaves the switch and ends as a usage error with status 2.
        case CommandLine::Mode::Window:
            break;
    }
    err << commandLine.program << ": " << uiText("CommandLine", "no command-line mode given")
        << '\n';
    return 2;
}

}  // namespace

}  // namespace varnook
