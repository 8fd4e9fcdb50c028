#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "host/cli/cli_app.h"
#include "host/cli/command_line.h"
#include "host/cli/program_name.h"
#include "host/process/program_files.h"
#include "host/registry/user_folders.h"
#include "host/text/ui_language.h"
#include "host/text/ui_text.h"
#include "host/translation/program_translations.h"
#include "host/window_loader/window_library.h"

int main(int argc, char** argv) {
    // First of all: every text from here on, the command line's too, is in the locale's
    // language.
    varnook::ProgramTranslations translations(
        varnook::chooseUiLanguage(varnook::localeVariablesFromEnvironment()));
    const std::string program = varnook::programName(argc > 0 ? argv[0] : nullptr);
    const std::vector<std::string> args(argc > 0 ? argv + 1 : argv, argv + argc);
    const varnook::CommandLineParse parsed = varnook::parseCommandLine(args);
    if (!parsed.commandLine) {
        std::cerr << program << ": "
                  << varnook::fillText(varnook::uiText("CommandLine", "%1\nTry '%2 --help'.\n"),
                                       {parsed.error, program});
        return 2;
    }
    varnook::CommandLine commandLine = *parsed.commandLine;
    commandLine.program = program;
    const varnook::CommandLine::Mode mode = commandLine.mode;
    // The modes that use the user's folders; each reads them where it needs them, and a
    // variable that had to be ignored is told once, here.
    if (mode == varnook::CommandLine::Mode::Window ||
        mode == varnook::CommandLine::Mode::ListEngines ||
        mode == varnook::CommandLine::Mode::Search) {
        varnook::reportIgnoredVariables(varnook::userFolders(), program, std::cerr);
    }
    if (mode == varnook::CommandLine::Mode::Window) {
        // Qt Widgets and Gui are loaded only now, with the window's library: the command
        // line's modes never pay for them.
        const varnook::WindowStart start{argc, argv, program, varnook::engineFoldersOf(commandLine),
                                         translations.language()};
        return varnook::runWindowLibrary(varnook::windowLibraryPath(varnook::programDirectory()),
                                         start, std::cerr);
    }
    // Command-line modes never create a QApplication, so they need no display.
    return varnook::runCommandLine(commandLine, std::cout, std::cerr, STDOUT_FILENO);
}
