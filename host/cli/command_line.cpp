/*
 * Reads the arguments in one pass: each must be an option spelled exactly as in the option table.
 * The option's value is checked, the option may choose the mode, and then it takes what it needs
 * from the cursor. Options tied to one mode are checked against the chosen mode only after the
 * last argument, so their order does not matter. The first error ends the parse with its one-line
 * message.
 */
#include "host/cli/command_line.h"

#include <algorithm>

#include "host/cli/command_line_options.h"
#include "host/text/ui_text.h"

namespace varnook {
namespace {

// Exact match only: '--search=x' or '--SEARCH' is an unknown option; null when nothing matches.
const CommandLineOption* findOption(std::string_view spelling) {
    const std::span<const CommandLineOption> options = commandLineOptions();
    const auto found = std::find_if(options.begin(), options.end(), [&](const auto& option) {
        return option.spelling == spelling;
    });
    return found == options.end() ? nullptr : &*found;
}

// The option's value is there, and not empty where it may not be; a command is the first.
// Then the option takes what it needs.
std::optional<std::string> applyOption(const CommandLineOption& option, ArgumentCursor& args,
                                       CommandLine& commandLine) {
    if (!option.valueName.empty()) {
        const std::string* value = args.peek();
        // The value is only peeked here and any argument counts, so '--search --json' takes
        // '--json' as the keyword and leaves json false.
        if (!value || (value->empty() && !option.valueMayBeEmpty)) {
            return option.missingValue();
        }
    }
    if (option.command) {
        // Window is the default, so any other mode means a command was already given; even '--help
        // -h' fails here.
        if (commandLine.mode != CommandLine::Mode::Window) {
            return fillText(uiText("CommandLine", "'%1' cannot be combined with another command"),
                            {option.spelling});
        }
        commandLine.mode = *option.command;
    }
    // Commands such as '--help' have no take and only set the mode.
    return option.take ? option.take(commandLine, args) : std::nullopt;
}

// The spelling of the command that chooses `mode`.
std::string_view commandOf(CommandLine::Mode mode) {
    for (const CommandLineOption& option : commandLineOptions()) {
        if (option.command == mode && !option.hidden) {
            return option.spelling;
        }
    }
    return {};
}

// The first option given, in the table's order, that does not go with the mode chosen.
std::optional<std::string> misplacedOption(const std::vector<const CommandLineOption*>& given,
                                           CommandLine::Mode mode) {
    // Table order, not argument order, picks the one reported. With no command the mode is still
    // Window, so '--json' alone gives "'--json' goes with '--search'".
    for (const CommandLineOption& option : commandLineOptions()) {
        if (option.goesWith && *option.goesWith != mode &&
            std::find(given.begin(), given.end(), &option) != given.end()) {
            return fillText(uiText("CommandLine", "'%1' goes with '%2'"),
                            {option.spelling, commandOf(*option.goesWith)});
        }
    }
    return std::nullopt;
}

}  // namespace

CommandLineParse parseCommandLine(const std::vector<std::string>& args) {
    const auto fail = [](std::string message) {
        return CommandLineParse{std::nullopt, std::move(message)};
    };
    CommandLine commandLine;
    std::vector<const CommandLineOption*> given;
    ArgumentCursor cursor(args);
    while (!cursor.done()) {
        const std::string& arg = cursor.take();
        const CommandLineOption* option = findOption(arg);
        if (!option) {
            return fail(fillText(uiText("CommandLine", "unknown option '%1'"), {arg}));
        }
        if (std::optional<std::string> error = applyOption(*option, cursor, commandLine)) {
            return fail(std::move(*error));
        }
        given.push_back(option);
    }
    if (std::optional<std::string> error = misplacedOption(given, commandLine.mode)) {
        return fail(std::move(*error));
    }
    return {commandLine, {}};
}

}  // namespace varnook
