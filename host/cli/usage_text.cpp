// The usage (--help) and the version (--version).
#include <string>
#include <string_view>

#include "host/cli/command_line.h"
#include "host/cli/command_line_options.h"
#include "host/text/ui_text.h"

namespace varnook {
namespace {

// Laid out for a name of seven characters, the installed "varnook": a command's description
// begins in column 49, which is column 44 of the pattern, where the name is still "%1".
constexpr std::size_t kDescriptionColumn = 49;
constexpr std::size_t kPatternColumn = kDescriptionColumn - 7 + 2;
constexpr std::string_view kIndent = "       ";

// "       %1 --search KEYWORD [--engine NAME] ...": a command, its value, and in brackets
// what may follow it and each option that goes with it alone.
std::string synopsis(const CommandLineOption& command) {
    std::string text = std::string(kIndent) + "%1 " + std::string(command.spelling);
    if (!command.valueName.empty()) {
        text += " " + std::string(command.valueName);
    }
    if (!command.optionalName.empty()) {
        text += " [" + std::string(command.optionalName) + "]";
    }
    for (const CommandLineOption& option : commandLineOptions()) {
        if (option.goesWith == command.command) {
            std::string shown(option.spelling);
            if (!option.valueName.empty()) {
                shown += " " + std::string(option.valueName);
            }
            text += " [" + shown + "]";
        }
    }
    return text;
}

// `head`, then the description's first line beside it (below it when there is no room) and
// each further line below, all beginning in the description column.
std::string describedLine(std::string head, std::string_view description) {
    if (head.size() < kPatternColumn) {
        head.append(kPatternColumn - head.size(), ' ');
    } else {
        head += '\n' + std::string(kDescriptionColumn, ' ');
    }
    for (std::size_t start = 0, end = 0; end != std::string_view::npos; start = end + 1) {
        end = description.find('\n', start);
        if (start != 0) {
            head += std::string(kDescriptionColumn, ' ');
        }
        head += std::string(description.substr(start, end - start)) + '\n';
    }
    return head;
}

// Each command with its description, then those without one on one line ("--help |
// --version"), then each option that goes with any, its description below it.
std::string optionLines() {
    std::string described;
    std::string bare;
    std::string anywhere;
    for (const CommandLineOption& option : commandLineOptions()) {
        if (option.hidden || option.goesWith) {
            continue;
        }
        if (option.command && option.summary) {
            described += describedLine(synopsis(option), option.summary());
        } else if (option.command) {
            bare += (bare.empty() ? "" : " | ") + std::string(option.spelling);
        } else if (option.summary) {
            const std::string shown =
                std::string(option.spelling) + " " + std::string(option.valueName);
            std::string text = fillText(option.summary(), {shown});
            for (std::size_t at = text.find('\n'); at != std::string::npos;
                 at = text.find('\n', at + 1)) {
                text.insert(at + 1, kIndent);
            }
            anywhere += std::string(kIndent) + text + '\n';
        }
    }
    return described + std::string(kIndent) + "%1 " + bare + '\n' + anywhere;
}

}  // namespace

std::string usageText(std::string_view program) {
    const std::string pattern =
        describedLine("Usage: %1", uiText("CommandLine", "open the search window")) +
        optionLines() + '\n' +
        uiText(
            "CommandLine",
            "Engines are the plug-ins (NAME.so) and engine definitions (NAME.toml) of the\n"
            "engine folders, in this order: Engine beside the program, the installed\n"
            "PREFIX/lib/varnook/Engine, and $XDG_DATA_HOME/varnook/Engine (by default\n"
            "~/.local/share/varnook/Engine). VARNOOK_ENGINE_DIR (folders separated by colons)\n"
            "or --engine-dir replaces that list. A name found twice is the first folder's.\n"
            "--search prints one row a line: title, kind and address separated by a tab\n"
            "(--json: one JSON object a line). In a field a backslash, tab, CR and LF are\n"
            "written \\\\, \\t, \\r, \\n, any other control character \\xHH, one of\n"
            "U+0080 to U+009F \\u{HH}, and a byte that is not UTF-8 \\xHH, so that no result\n"
            "can drive the terminal; JSON writes them all as \\u00XX. Progress and failures\n"
            "go to standard error (names escaped the same way), and at the end one line per\n"
            "engine: its outcome (rows N, none, or failed with the reason) and its time.\n"
            "Exit status: 0 every engine finished, 1 an engine failed or standard output could\n"
            "not be written (in any mode), 2 a usage error or no engine found, 128+N after\n"
            "signal N (HUP, INT, QUIT, TERM).\n"
            "--check-engine prints each problem of the file as FILE:LINE: PROBLEM and exits\n"
            "with 2 when there is one. With a keyword it fetches the first page and prints the\n"
            "request URL, the HTTP status, the body's size, the number of matches and the first\n"
            "rows: exit status 0 with rows, 1 without.\n");
    return fillText(pattern, {program});
}

// VARNOOK_VERSION comes from the project's version in CMake, its one definition.
std::string versionText() {
    return "Varnook " VARNOOK_VERSION "\n";
}

}  // namespace varnook
