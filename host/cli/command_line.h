#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnook {

// What the arguments ask of Varnook. Without arguments it opens its window.
struct CommandLine {
    enum class Mode { Window, ListEngines, Search, CheckEngine, Help, Version };
    Mode mode = Mode::Window;
    std::string keyword;                      // --search, in the locale's encoding (UTF-8)
    std::string definitionFile;               // --check-engine FILE
    std::optional<std::string> checkKeyword;  // --check-engine FILE KEYWORD (UTF-8)
    std::optional<std::string> engine;        // --engine NAME
    bool json = false;                        // --json
    std::optional<int> timeLimitSeconds;      // --time-limit SECONDS: each engine's run at most
    bool verbose = false;                     // --list-engines --verbose: each engine's file
    std::vector<std::string> engineDirs;      // --engine-dir DIR, in order: the engine folders
    // The name Varnook was called by (programName): its lines on standard error begin with it.
    std::string program = "varnook";
};

struct CommandLineParse {
    std::optional<CommandLine> commandLine;  // set when the arguments were understood
    std::string error;                       // otherwise: what was wrong, one line
};

// `args` are the arguments after the program name.
CommandLineParse parseCommandLine(const std::vector<std::string>& args);

// The usage, naming the program `program` (programName).
std::string usageText(std::string_view program);
std::string versionText();

}  // namespace varnook
