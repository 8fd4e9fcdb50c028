#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/cli/command_line.h"

namespace varnook {

// The arguments not yet read, for an option to take its value and what may follow it.
class ArgumentCursor {
public:
    explicit ArgumentCursor(const std::vector<std::string>& args) : m_args(args) {}
    bool done() const { return m_next >= m_args.size(); }
    const std::string& take() { return m_args[m_next++]; }
    // The next argument, without taking it; null at the end.
    const std::string* peek() const { return done() ? nullptr : &m_args[m_next]; }

private:
    const std::vector<std::string>& m_args;
    std::size_t m_next = 0;
};

// One option of the command line: how it is read, and how the usage (--help) shows it. The
// man page's OPTIONS are written by hand (data/varnook.1.in).
struct CommandLineOption {
    std::string_view spelling{};
    // The value it takes, the next argument, as the usage names it; empty: none.
    std::string_view valueName{};
    bool valueMayBeEmpty = true;
    // What follows the value when it is not an option, as the usage names it ("[KEYWORD]").
    std::string_view optionalName{};
    // A command chooses the mode; two commands cannot be combined.
    std::optional<CommandLine::Mode> command{};
    // The one mode this option goes with; none: it goes with any.
    std::optional<CommandLine::Mode> goesWith{};
    // An alias the usage leaves out (-h).
    bool hidden = false;
    // The error when its value is missing (or empty where it may not be).
    std::string (*missingValue)() = nullptr;
    // Takes the option into `commandLine`, with its value from `args`; an error when the
    // option cannot be taken so.
    std::optional<std::string> (*take)(CommandLine& commandLine, ArgumentCursor& args) = nullptr;
    // What the usage says of it, one line or more; a command without one is listed with the
    // others that have none ("--help | --version").
    std::string (*summary)() = nullptr;
};

// Every option, in the order the usage lists them and the misplaced ones are told.
std::span<const CommandLineOption> commandLineOptions();

}  // namespace varnook
