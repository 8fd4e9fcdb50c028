#include "host/cli/cli_app.h"

#include <ostream>

#include "host/registry/engine_registry.h"

namespace varnook {

int runCommandLine(const CommandLine& commandLine, std::ostream& out, std::ostream& err) {
    switch (commandLine.mode) {
        case CommandLine::Mode::Help:
            out << usageText();
            return 0;
        case CommandLine::Mode::Version:
            out << versionText();
            return 0;
        case CommandLine::Mode::ListEngines: {
            EngineRegistry registry;
            registry.load(engineFolder());
            for (int i = 0; i < registry.count(); ++i) {
                out << registry.name(i) << '\n';
            }
            return 0;
        }
        case CommandLine::Mode::Search:
            return runCommandLineSearch(commandLine, out, err);
        case CommandLine::Mode::Window:
            break;
    }
    err << "Varnook: no command-line mode given\n";
    return 2;
}

}  // namespace varnook
