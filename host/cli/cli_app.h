#pragma once

#include <iosfwd>

#include "host/cli/command_line.h"

namespace varnook {

// Runs a command-line mode (not Mode::Window) without any display; returns the exit status.
int runCommandLine(const CommandLine& commandLine, std::ostream& out, std::ostream& err);

// The command-line search (cli_search.cpp).
int runCommandLineSearch(const CommandLine& commandLine, std::ostream& out, std::ostream& err);

}  // namespace varnook
