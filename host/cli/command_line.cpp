#include "host/cli/command_line.h"

#include <charconv>

#include "host/text/ui_text.h"

namespace varnook {

std::string usageText(std::string_view program) {
    // Laid out for a name of seven characters, the installed "varnook".
    return fillText(
        uiText(
            "CommandLine",
            "Usage: %1                                   open the search window\n"
            "       %1 --list-engines [--verbose]        list the engines, one a line\n"
            "                                                 (--verbose: with its file)\n"
            "       %1 --search KEYWORD [--engine NAME] [--json] [--time-limit SECONDS]\n"
            "                                                 search without a window\n"
            "       %1 --check-engine FILE [KEYWORD]     check an engine definition file,\n"
            "                                                 and with a keyword try its first "
            "page\n"
            "       %1 --help | --version\n"
            "       --engine-dir DIR, with any of them and given as often as needed, replaces\n"
            "       the engine folders\n"
            "\n"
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
            "rows: exit status 0 with rows, 1 without.\n"),
        {program});
}

// VARNOOK_VERSION comes from the project's version in CMake, its one definition.
std::string versionText() {
    return "Varnook " VARNOOK_VERSION "\n";
}

CommandLineParse parseCommandLine(const std::vector<std::string>& args) {
    CommandLine cl;
    bool haveMode = false;
    auto fail = [](std::string message) {
        return CommandLineParse{std::nullopt, std::move(message)};
    };
    auto setMode = [&](CommandLine::Mode mode) {
        if (haveMode) {
            return false;
        }
        cl.mode = mode;
        haveMode = true;
        return true;
    };

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--list-engines" || arg == "--help" || arg == "-h" || arg == "--version") {
            const auto mode = arg == "--list-engines" ? CommandLine::Mode::ListEngines
                              : arg == "--version"    ? CommandLine::Mode::Version
                                                      : CommandLine::Mode::Help;
            if (!setMode(mode)) {
                return fail(fillText(
                    uiText("CommandLine", "'%1' cannot be combined with another command"), {arg}));
            }
        } else if (arg == "--search") {
            if (i + 1 >= args.size()) {
                return fail(uiText("CommandLine", "'--search' needs a keyword"));
            }
            if (!setMode(CommandLine::Mode::Search)) {
                return fail(fillText(
                    uiText("CommandLine", "'%1' cannot be combined with another command"), {arg}));
            }
            cl.keyword = args[++i];
        } else if (arg == "--check-engine") {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                return fail(uiText("CommandLine", "'--check-engine' needs a definition file"));
            }
            if (!setMode(CommandLine::Mode::CheckEngine)) {
                return fail(fillText(
                    uiText("CommandLine", "'%1' cannot be combined with another command"), {arg}));
            }
            cl.definitionFile = args[++i];
            // An optional keyword follows: whatever comes next that is not an option.
            if (i + 1 < args.size() && !args[i + 1].starts_with("--")) {
                cl.checkKeyword = args[++i];
            }
        } else if (arg == "--engine") {
            if (i + 1 >= args.size()) {
                return fail(uiText("CommandLine", "'--engine' needs an engine name"));
            }
            if (cl.engine) {
                return fail(uiText("CommandLine", "'--engine' given twice"));
            }
            cl.engine = args[++i];
        } else if (arg == "--engine-dir") {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                return fail(uiText("CommandLine", "'--engine-dir' needs a folder"));
            }
            cl.engineDirs.push_back(args[++i]);
        } else if (arg == "--verbose") {
            cl.verbose = true;
        } else if (arg == "--json") {
            cl.json = true;
        } else if (arg == "--time-limit") {
            int seconds = 0;
            const std::string value = i + 1 < args.size() ? args[i + 1] : std::string();
            const auto [end, error] =
                std::from_chars(value.data(), value.data() + value.size(), seconds);
            if (value.empty() || error != std::errc() || end != value.data() + value.size() ||
                seconds < 1 || seconds > 86400) {
                return fail(
                    uiText("CommandLine",
                           "'--time-limit' needs a whole number of seconds from 1 to 86400"));
            }
            cl.timeLimitSeconds = seconds;
            ++i;
        } else {
            return fail(fillText(uiText("CommandLine", "unknown option '%1'"), {arg}));
        }
    }
    if ((cl.engine || cl.json || cl.timeLimitSeconds) && cl.mode != CommandLine::Mode::Search) {
        return fail(
            fillText(uiText("CommandLine", "'%1' goes with '%2'"), {cl.engine ? "--engine"
                                                                    : cl.json ? "--json"
                                                                              : "--time-limit",
                                                                    "--search"}));
    }
    if (cl.verbose && cl.mode != CommandLine::Mode::ListEngines) {
        return fail(fillText(uiText("CommandLine", "'%1' goes with '%2'"),
                             {"--verbose", "--list-engines"}));
    }
    return {cl, {}};
}

}  // namespace varnook
