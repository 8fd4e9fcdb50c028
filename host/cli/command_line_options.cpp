/*
 * Holds the constant option table that parseCommandLine searches and the usage lists, with the
 * functions that take each option's value into a CommandLine. Error and summary texts are function
 * pointers, so uiText is called only when a message is needed. Every take function here runs after
 * the value check, so its first take() has an argument to read.
 */
#include "host/cli/command_line_options.h"

#include <charconv>

#include "host/text/ui_text.h"

namespace varnook {
namespace {

using Mode = CommandLine::Mode;
using Taken = std::optional<std::string>;

// --search leaves valueMayBeEmpty true, so an empty keyword is accepted here.
Taken takeSearch(CommandLine& commandLine, ArgumentCursor& args) {
    commandLine.keyword = args.take();
    return std::nullopt;
}

Taken takeCheckEngine(CommandLine& commandLine, ArgumentCursor& args) {
    commandLine.definitionFile = args.take();
    // An optional keyword follows: whatever comes next that is not an option.
    if (const std::string* next = args.peek(); next && !next->starts_with("--")) {
        commandLine.checkKeyword = args.take();
    }
    return std::nullopt;
}

Taken takeEngine(CommandLine& commandLine, ArgumentCursor& args) {
    // A second '--engine' is an error, while '--engine-dir' may repeat.
    if (commandLine.engine) {
        return uiText("CommandLine", "'--engine' given twice");
    }
    commandLine.engine = args.take();
    return std::nullopt;
}

Taken takeEngineDir(CommandLine& commandLine, ArgumentCursor& args) {
    commandLine.engineDirs.push_back(args.take());
    return std::nullopt;
}

std::string timeLimitError() {
    return uiText("CommandLine", "'--time-limit' needs a whole number of seconds from 1 to 86400");
}

Taken takeTimeLimit(CommandLine& commandLine, ArgumentCursor& args) {
    const std::string& value = args.take();
    int seconds = 0;
    // from_chars accepts a leading minus but no plus or space, and the end check rejects trailing
    // text: '30' gives 30; '30s' and '+30' fail; '-5' parses but fails the range; '99999999999'
    // fails as out of range.
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
    if (value.empty() || error != std::errc() || end != value.data() + value.size() ||
        seconds < 1 || seconds > 86400) {
        // The same text serves as this option's missing-value error in the table.
        return timeLimitError();
    }
    commandLine.timeLimitSeconds = seconds;
    return std::nullopt;
}

// The order here is the usage's order and decides which misplaced option is reported; only
// '--check-engine' and '--engine-dir' refuse an empty value.
constexpr CommandLineOption kOptions[] = {
    {.spelling = "--list-engines",
     .command = Mode::ListEngines,
     .summary =
         [] {
             return uiText("CommandLine",
                           "list the engines, one a line\n(--verbose: with its file)");
         }},
    {.spelling = "--search",
     .valueName = "KEYWORD",
     .command = Mode::Search,
     .missingValue = [] { return uiText("CommandLine", "'--search' needs a keyword"); },
     .take = takeSearch,
     .summary = [] { return uiText("CommandLine", "search without a window"); }},
    {.spelling = "--check-engine",
     .valueName = "FILE",
     .valueMayBeEmpty = false,
     .optionalName = "KEYWORD",
     .command = Mode::CheckEngine,
     .missingValue =
         [] { return uiText("CommandLine", "'--check-engine' needs a definition file"); },
     .take = takeCheckEngine,
     .summary =
         [] {
             return uiText(
                 "CommandLine",
                 "check an engine definition file,\nand with a keyword try its first page");
         }},
    {.spelling = "--help", .command = Mode::Help},
    {.spelling = "-h", .command = Mode::Help, .hidden = true},
    {.spelling = "--version", .command = Mode::Version},
    {.spelling = "--engine",
     .valueName = "NAME",
     .goesWith = Mode::Search,
     .missingValue = [] { return uiText("CommandLine", "'--engine' needs an engine name"); },
     .take = takeEngine},
    {.spelling = "--json",
     .goesWith = Mode::Search,
     .take = [](CommandLine& commandLine, ArgumentCursor&) -> Taken {
         // With no valueName nothing is checked or taken, and the cursor is left as it was.
         commandLine.json = true;
         return std::nullopt;
     }},
    {.spelling = "--time-limit",
     .valueName = "SECONDS",
     .goesWith = Mode::Search,
     .missingValue = timeLimitError,
     .take = takeTimeLimit},
    {.spelling = "--verbose",
     .goesWith = Mode::ListEngines,
     .take = [](CommandLine& commandLine, ArgumentCursor&) -> Taken {
         commandLine.verbose = true;
         return std::nullopt;
     }},
    {.spelling = "--engine-dir",
     .valueName = "DIR",
     .valueMayBeEmpty = false,
     .missingValue = [] { return uiText("CommandLine", "'--engine-dir' needs a folder"); },
     .take = takeEngineDir,
     .summary =
         [] {
             return uiText(
                 "CommandLine",
                 "%1, with any of them and given as often as needed, replaces\nthe engine "
                 "folders");
         }},
};

}  // namespace

std::span<const CommandLineOption> commandLineOptions() {
    return kOptions;
}

}  // namespace varnook
