#include "host/cli/cli_app.h"

#include <ostream>

#include "host/cli/search_output_format.h"
#include "host/process/runner_process.h"
#include "host/process/runner_service.h"
#include "host/registry/engine_registry.h"
#include "host/registry/probe_cache.h"

namespace varnook {

void reportLeftOut(const BindFailure& failure, std::ostream& err) {
    // One piece, so that one write puts the whole line out beside what runners print.
    err << ("Varnook: " + escapeTerminalText(describeBindFailure(failure)) + '\n') << std::flush;
}

void reportNoEngine(const std::filesystem::path& folder, std::ostream& err) {
    err << ("Varnook: no engine found in " + escapeTerminalText(folder.string()) + '\n')
        << std::flush;
}

void loadEngines(EngineRegistry& registry, RunnerService& service, std::ostream& err) {
    ProbeCache cache(ProbeCache::defaultFile());
    registry.load(engineFolder(), service, &cache);
    cache.save();
    for (const BindFailure& failure : registry.failures()) {
        reportLeftOut(failure, err);
    }
}

namespace {

// What a mode printed must have reached standard output (a full disk, a closed pipe): a write
// error is a failure, said on standard error, never a silent exit 0.
int withOutputWritten(int status, std::ostream& out, std::ostream& err) {
    out.flush();
    if (out) {
        return status;
    }
    err << "Varnook: cannot write to standard output\n" << std::flush;
    return status == 0 ? 1 : status;
}

int runMode(const CommandLine& commandLine, std::ostream& out, std::ostream& err, int outputFd);

}  // namespace

int runCommandLine(const CommandLine& commandLine, std::ostream& out, std::ostream& err,
                   int outputFd) {
    return withOutputWritten(runMode(commandLine, out, err, outputFd), out, err);
}

namespace {

int runMode(const CommandLine& commandLine, std::ostream& out, std::ostream& err, int outputFd) {
    switch (commandLine.mode) {
        case CommandLine::Mode::Help:
            out << usageText();
            return 0;
        case CommandLine::Mode::Version:
            out << versionText();
            return 0;
        case CommandLine::Mode::ListEngines: {
            RunnerService service(defaultRunnerPath());
            EngineRegistry registry;
            loadEngines(registry, service, err);
            if (registry.count() == 0) {
                reportNoEngine(engineFolder(), err);  // an empty list, but not a silent one
            }
            for (int i = 0; i < registry.count(); ++i) {
                out << registry.name(i) << '\n';
            }
            return 0;
        }
        case CommandLine::Mode::Search:
            return runCommandLineSearch(commandLine, out, err, outputFd);
        case CommandLine::Mode::CheckEngine:
            return runCheckEngine(commandLine, out, err);
        case CommandLine::Mode::Window:
            break;
    }
    err << "Varnook: no command-line mode given\n";
    return 2;
}

}  // namespace

}  // namespace varnook
