#pragma once

#include <filesystem>
#include <iosfwd>
#include <string_view>
#include <vector>

#include "host/cli/command_line.h"

namespace varnook {

class EngineRegistry;
class RunnerService;

// Runs a command-line mode (not Mode::Window) without any display; returns the exit status.
// `outputFd` is the descriptor behind `out` when there is one (standard output): the search
// ends early when its reader goes away.
int runCommandLine(const CommandLine& commandLine, std::ostream& out, std::ostream& err,
                   int outputFd = -1);

// The command-line search (cli_search.cpp).
int runCommandLineSearch(const CommandLine& commandLine, std::ostream& out, std::ostream& err,
                         int outputFd);

// The check of an engine definition file (cli_check.cpp): 2 when the file has a problem (each
// printed as FILE:LINE: PROBLEM on `err`), 0 when it is valid and, with a keyword, its first
// page gave rows; 1 when that page gave none.
int runCheckEngine(const CommandLine& commandLine, std::ostream& out, std::ostream& err);

// The engine folders of this run: --engine-dir, else VARNOOK_ENGINE_DIR, else the default list
// (engine_folders.h).
std::vector<std::filesystem::path> engineFoldersOf(const CommandLine& commandLine);

// The engines of `folders`, bound through `service` (what the user's probe cache knows as bound
// is not loaded again), a loop of its own turned until binding ends (EngineLoading); each
// plug-in left out is named on `err`, once, with the reason.
void loadEngines(EngineRegistry& registry, const std::vector<std::filesystem::path>& folders,
                 RunnerService& service, std::string_view program, std::ostream& err);

// Each line on standard error begins with `program`, the name Varnook was called by
// (CommandLine::program).

// "varnook: no engine found in <folder>, <folder>" on `err`, the names escaped for a terminal.
void reportNoEngine(const std::vector<std::filesystem::path>& folders, std::string_view program,
                    std::ostream& err);

}  // namespace varnook
