#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "host/cli/cli_app.h"
#include "host/cli/command_line.h"
#include "host/window/window_app.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const varnook::CommandLineParse parsed = varnook::parseCommandLine(args);
    if (!parsed.commandLine) {
        std::cerr << "Varnook: " << parsed.error << "\nTry 'Varnook --help'.\n";
        return 2;
    }
    if (parsed.commandLine->mode == varnook::CommandLine::Mode::Window) {
        return varnook::runWindowApp(argc, argv, varnook::engineFoldersOf(*parsed.commandLine));
    }
    // Command-line modes never create a QApplication, so they need no display.
    return varnook::runCommandLine(*parsed.commandLine, std::cout, std::cerr, STDOUT_FILENO);
}
