/*
 * Checks the command line two ways: parseCommandLine is driven in the test process over a table of
 * argument lists, checking which parse, the chosen mode and the parsed fields, and then the built
 * Varnook program is run as a child process with a controlled environment and its standard output,
 * standard error and exit code are compared. headless() points the program at one engine folder
 * and strips the display variables, putFake fills folders with copies of prebuilt fake engines
 * under chosen names, and lines() splits output for line-by-line checks. programName is tested
 * directly on argv[0] strings.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "host/cli/command_line.h"
#include "host/cli/program_name.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"

namespace varnook {
namespace {
namespace fs = std::filesystem;

// Every process test runs this binary or a symbolic link to it.
const fs::path kVarnook = fs::path(VARNOOK_BUILD_DIR) / "Varnook";

TEST(CommandLineParse, Cases) {
    using Mode = CommandLine::Mode;
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool ok;
        // Compared only when ok is true; for a failing case the loop checks just that an error
        // text came back.
        Mode mode;
    };
    // The word after --search is taken as the keyword whatever it looks like, so "--json" there is
    // a keyword and not an option; an empty keyword parses, but an empty --engine-dir value does
    // not; --json, --time-limit and --verbose fail without the command they go with.
    const Case cases[] = {
        {"no arguments", {}, true, Mode::Window},
        {"list", {"--list-engines"}, true, Mode::ListEngines},
        {"help", {"--help"}, true, Mode::Help},
        {"short help", {"-h"}, true, Mode::Help},
        {"version", {"--version"}, true, Mode::Version},
        {"search", {"--search", "kw"}, true, Mode::Search},
        {"search with options", {"--json", "--search", "kw", "--engine", "A"}, true, Mode::Search},
        {"keyword that looks like an option", {"--search", "--json"}, true, Mode::Search},
        {"empty keyword parses", {"--search", ""}, true, Mode::Search},
        {"unknown option", {"--frobnicate"}, false, Mode::Window},
        {"search without keyword", {"--search"}, false, Mode::Window},
        {"engine without name", {"--search", "k", "--engine"}, false, Mode::Window},
        {"engine twice", {"--search", "k", "--engine", "a", "--engine", "b"}, false, Mode::Window},
        {"json without search", {"--json"}, false, Mode::Window},
        {"two commands", {"--list-engines", "--version"}, false, Mode::Window},
        {"stray word", {"keyword"}, false, Mode::Window},
        {"time limit", {"--search", "k", "--time-limit", "30"}, true, Mode::Search},
        {"time limit of zero", {"--search", "k", "--time-limit", "0"}, false, Mode::Window},
        {"time limit not a number", {"--search", "k", "--time-limit", "3s"}, false, Mode::Window},
        {"time limit too long", {"--search", "k", "--time-limit", "86401"}, false, Mode::Window},
        {"time limit without value", {"--search", "k", "--time-limit"}, false, Mode::Window},
        {"time limit without search", {"--time-limit", "5"}, false, Mode::Window},
        {"check", {"--check-engine", "E.toml"}, true, Mode::CheckEngine},
        {"check with a keyword", {"--check-engine", "E.toml", "k w"}, true, Mode::CheckEngine},
        {"check without a file", {"--check-engine"}, false, Mode::Window},
        {"check and search", {"--check-engine", "E.toml", "--search", "k"}, false, Mode::Window},
        {"check with a search option", {"--check-engine", "E.toml", "--json"}, false, Mode::Window},
        {"check with two keywords", {"--check-engine", "E.toml", "a", "b"}, false, Mode::Window},
        {"window over engine folders",
         {"--engine-dir", "a", "--engine-dir", "b"},
         true,
         Mode::Window},
        {"engine folder with a search", {"--search", "k", "--engine-dir", "a"}, true, Mode::Search},
        {"engine folder missing", {"--list-engines", "--engine-dir"}, false, Mode::Window},
        {"engine folder empty", {"--engine-dir", "", "--list-engines"}, false, Mode::Window},
        {"verbose list", {"--verbose", "--list-engines"}, true, Mode::ListEngines},
        {"verbose search", {"--search", "k", "--verbose"}, false, Mode::Window},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CommandLineParse parsed = parseCommandLine(c.args);
        // The parser's error is streamed so that an unexpected failure shows its message in the
        // test output.
        ASSERT_EQ(parsed.commandLine.has_value(), c.ok) << parsed.error;
        if (c.ok) {
            EXPECT_EQ(parsed.commandLine->mode, c.mode);
        } else {
            // A failed parse must always carry a reason for the user.
            EXPECT_FALSE(parsed.error.empty());
        }
    }
    // --json after --engine is still read, and timeLimitSeconds stays empty when --time-limit is
    // not given.
    const auto parsed = parseCommandLine({"--search", "a b", "--engine", "Q", "--json"});
    ASSERT_TRUE(parsed.commandLine);
    EXPECT_EQ(parsed.commandLine->keyword, "a b");
    EXPECT_EQ(parsed.commandLine->engine, "Q");
    EXPECT_TRUE(parsed.commandLine->json);
    EXPECT_FALSE(parsed.commandLine->timeLimitSeconds);
    // --time-limit before --search is accepted, so option order does not matter for it.
    const auto limited = parseCommandLine({"--time-limit", "7", "--search", "k"});
    ASSERT_TRUE(limited.commandLine);
    EXPECT_EQ(limited.commandLine->timeLimitSeconds, 7);
    const auto check = parseCommandLine({"--check-engine", "E.toml", "k w"});
    ASSERT_TRUE(check.commandLine);
    EXPECT_EQ(check.commandLine->definitionFile, "E.toml");
    EXPECT_EQ(check.commandLine->checkKeyword, "k w");
    // The commandLine is dereferenced without a check because the table above already showed that
    // this argument list parses; with no keyword given, checkKeyword stays empty.
    EXPECT_FALSE(parseCommandLine({"--check-engine", "E.toml"}).commandLine->checkKeyword);
    const auto folders = parseCommandLine({"--engine-dir", "b", "--engine-dir", "a"});
    ASSERT_TRUE(folders.commandLine);
    // The folders keep the order they were given in, b then a, and are not sorted.
    EXPECT_EQ(folders.commandLine->engineDirs, (std::vector<std::string>{"b", "a"}));
}

// Command-line modes run without a display; the engines are those of `engines`.
test::ProcessOptions headless(const fs::path& engines) {
    // The engines come only from the given folder through VARNOOK_ENGINE_DIR.
    test::ProcessOptions options;
    options.setEnv = {{"VARNOOK_ENGINE_DIR", engines.string()}};
    options.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    // A hung child then fails the test instead of blocking it.
    options.timeout = std::chrono::seconds(30);
    return options;
}

// The copies are made out of alphabetical order, and the output expects Alpha, Mid, Zeta, so the
// listing is sorted by name.
TEST(CommandLineProgram, ListEnginesPrintsRegistryNamesInOrder) {
    test::TempDir dir;
    const fs::path engines = dir.path() / "Engine";
    fs::create_directories(engines);
    for (const char* name : {"Zeta.so", "Alpha.so", "Mid.so"}) {
        fs::copy_file(fs::path(VARNOOK_FAKE_ENGINE_DIR) / "fake_basic.so", engines / name);
    }
    // Broken.so never reaches the output while the exit code stays 0, so an engine that fails to
    // load is left out without failing the listing.
    fs::copy_file(fs::path(VARNOOK_FAKE_ENGINE_DIR) / "fake_no_isweb.so", engines / "Broken.so");
    const auto result = test::runProcess(kVarnook, {"--list-engines"}, headless(engines));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "Alpha\nMid\nZeta\n");
}

// A file name may hold a line feed or an escape: each engine stays one line, and the terminal
// gets no control from it.
TEST(CommandLineProgram, ListEnginesWritesEachNameOnOneEscapedLine) {
    test::TempDir dir;
    const fs::path engines = dir.path() / "Engine";
    fs::create_directories(engines);
    // The expected output writes each control byte as a \x escape of two hex digits, so the line
    // feed in "Two\nLines" becomes "\x0a" and the name stays on one line.
    for (const char* name : {"Two\nLines.so", "Bell\x1b]0;x\x07.so"}) {
        fs::copy_file(fs::path(VARNOOK_FAKE_ENGINE_DIR) / "fake_basic.so", engines / name);
    }
    const auto result = test::runProcess(kVarnook, {"--list-engines"}, headless(engines));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // Bell sorts before Two, so the sort still runs on the names as found.
    EXPECT_EQ(result.out, "Bell\\x1b]0;x\\x07\nTwo\\x0aLines\n");
}

// A missing engine folder is no error: the program exits with 0 and prints nothing.
TEST(CommandLineProgram, ListEnginesWithoutEngineFolderPrintsNothing) {
    test::TempDir dir;
    const auto result =
        test::runProcess(kVarnook, {"--list-engines"}, headless(dir.path() / "Engine"));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "");
}

// The folder is created first so that the copy has somewhere to go; copy_file with default options
// fails if the target already exists, so each name can be put into a folder only once.
void putFake(const fs::path& folder, const char* fake, const std::string& name) {
    fs::create_directories(folder);
    fs::copy_file(fs::path(VARNOOK_FAKE_ENGINE_DIR) / (std::string(fake) + ".so"), folder / name);
}

// Only text ended by a line feed counts as a line: "a\nb" gives just {"a"}, and an empty text
// gives an empty vector.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // end is set in the loop condition, and start moves past each line feed found.
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

// Without --engine-dir or VARNOOK_ENGINE_DIR the engines are the build's, beside the program,
// and then the user's own; the current directory's Engine/ is never read, whatever it holds.
// A name found twice is the first folder's, and standard error says which file was left out.
TEST(CommandLineProgram, DefaultFoldersAreBesideTheProgramThenTheUsersNeverTheCurrentOne) {
    test::TempDir dir;
    // An engine in the current directory's Engine/ that must never appear in the listing.
    putFake(dir.path() / "Engine", "fake_basic", "Planted.so");
    const fs::path own = dir.path() / "data" / "varnook" / "Engine";
    putFake(own, "fake_basic", "Mine.so");
    // Avrel also exists among the build's engines, so the two collide by name.
    putFake(own, "fake_basic", "Avrel.so");
    test::ProcessOptions options;
    options.workingDir = dir.path();
    // Leaving VARNOOK_ENGINE_DIR unset makes the default folders apply, and XDG_DATA_HOME under
    // the temporary folder makes own the user's engine folder.
    options.unsetEnv = {"VARNOOK_ENGINE_DIR", "DISPLAY", "WAYLAND_DISPLAY"};
    options.setEnv = {{"XDG_DATA_HOME", (dir.path() / "data").string()},
                      {"XDG_CACHE_HOME", (dir.path() / "cache").string()}};
    // With --verbose each line is the name, a tab and the file it was loaded from.
    const auto result = test::runProcess(kVarnook, {"--list-engines", "--verbose"}, options);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const std::vector<std::string> listed = lines(result.out);
    const fs::path built = fs::path(VARNOOK_BUILD_DIR) / "Engine";
    ASSERT_EQ(listed.size(), 22u) << result.out;
    // The sorted list starts with Avrel, taken from the build's folder and not from own, because
    // the first folder holding a name keeps it.
    EXPECT_EQ(listed.front(), "Avrel\t" + (built / "Avrel.so").string());
    // Mine is only in own, so the user's folder is read after the build's.
    EXPECT_EQ(listed.back(), "Mine\t" + (own / "Mine.so").string());
    EXPECT_EQ(result.out.find("Planted"), std::string::npos);
    EXPECT_NE(result.err.find("Varnook: left out engine Avrel (" + (own / "Avrel.so").string() +
                              "): the engine of that name in " + (built / "Avrel.so").string() +
                              " is used instead\n"),
              std::string::npos)
        << result.err;

    // --engine-dir, given twice, replaces the list and VARNOOK_ENGINE_DIR with it.
    options.setEnv["VARNOOK_ENGINE_DIR"] = (dir.path() / "Engine").string();
    // No built engine appears in the result, so the two --engine-dir folders replace the defaults;
    // the relative "Engine" resolves against the working directory, which is how Planted is found.
    const auto chosen = test::runProcess(
        kVarnook, {"--engine-dir", own.string(), "--list-engines", "--engine-dir", "Engine"},
        options);
    EXPECT_EQ(chosen.exitCode, 0) << chosen.err;
    EXPECT_EQ(chosen.out, "Avrel\nMine\nPlanted\n");
}

// A relative HOME or XDG folder would make the user's engines, cache and settings whatever
// the current directory holds: each is ignored, and said once on standard error.
TEST(CommandLineProgram, RelativeUserFoldersAreIgnoredAndToldOnce) {
    test::TempDir dir;
    // Each relative variable resolved against the working directory would reach one of these
    // engines, so any "From" in the output would show that a relative folder was used.
    putFake(dir.path() / "home" / ".local" / "share" / "varnook" / "Engine", "fake_basic",
            "FromHome.so");
    putFake(dir.path() / "data" / "varnook" / "Engine", "fake_basic", "FromData.so");
    test::ProcessOptions options;
    options.workingDir = dir.path();
    // The other XDG variables are unset so that only the three relative ones can produce the
    // warning lines counted below.
    options.unsetEnv = {"VARNOOK_ENGINE_DIR", "DISPLAY",         "WAYLAND_DISPLAY",
                        "XDG_CONFIG_HOME",    "XDG_RUNTIME_DIR", "QT_QPA_PLATFORM"};
    options.setEnv = {{"HOME", "home"}, {"XDG_DATA_HOME", "data"}, {"XDG_CACHE_HOME", "cache"}};
    const auto result = test::runProcess(kVarnook, {"--list-engines"}, options);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out.find("From"), std::string::npos) << result.out;
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        SCOPED_TRACE(name);
        const std::string line =
            std::string("Varnook: ") + name + " is not an absolute path and is ignored\n";
        const std::size_t at = result.err.find(line);
        EXPECT_NE(at, std::string::npos) << result.err;
        // Searching again from just past the first match must find nothing, so each warning is
        // written exactly once.
        EXPECT_EQ(result.err.find(line, at + 1), std::string::npos) << result.err;
    }
    // Nor was the probe cache written where Varnook stood.
    EXPECT_FALSE(fs::exists(dir.path() / "cache"));
    EXPECT_FALSE(fs::exists(dir.path() / "home" / ".cache"));
}

// The usage and the lines on standard error name the program as it was called: "varnook"
// installed, whatever else a link or a copy is named.
TEST(CommandLineProgram, HelpVersionAndUsageErrors) {
    test::TempDir dir;
    const fs::path link = dir.path() / "varnook";
    // A link named "varnook" makes argv[0] end in the installed name, while the binary itself is
    // called Varnook.
    fs::create_symlink(kVarnook, link);
    for (const auto& [program, name] :
         {std::pair{kVarnook, std::string("Varnook")}, std::pair{link, std::string("varnook")}}) {
        // Exactly one of the two streams speaks: the answer on stdout, or the complaint on
        // stderr.
        struct Case {
            std::vector<std::string> args;
            int exitCode;
            std::string inOut;  // empty: stdout stays empty
            std::string inErr;  // empty: stderr stays empty
        };
        // Usage errors exit with 2; "--search kw" parses, but the engine folder was never created,
        // so it fails with the same code and names the folder it searched.
        const Case cases[] = {
            {{"--help"}, 0, "Usage: " + name + "  ", ""},
            {{"-h"}, 0, "\n       " + name + " --list-engines [--verbose]        list", ""},
            {{"--version"}, 0, "Varnook 1.0.1\n", ""},
            {{"--bogus"}, 2, "", name + ": unknown option '--bogus'\nTry '" + name + " --help'.\n"},
            {{"--search"}, 2, "", name + ": '--search' needs a keyword\n"},
            {{"--search", "kw"}, 2, "", name + ": no engine found in "},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(name + " " + c.args[0]);
            const auto result = test::runProcess(program, c.args, headless(dir.path() / "Engine"));
            EXPECT_EQ(result.exitCode, c.exitCode);
            if (c.inOut.empty()) {
                EXPECT_EQ(result.out, "");
            } else {
                EXPECT_NE(result.out.find(c.inOut), std::string::npos) << result.out;
            }
            if (c.inErr.empty()) {
                EXPECT_EQ(result.err, "");
            } else {
                EXPECT_NE(result.err.find(c.inErr), std::string::npos) << result.err;
                // Run through the link, standard error must not hold "Varnook" anywhere, so no
                // message names the binary instead of argv[0].
                if (name == "varnook") {
                    EXPECT_EQ(result.err.find("Varnook"), std::string::npos) << result.err;
                }
            }
        }
    }
}

// The name is the last path part of argv[0]; a trailing slash is dropped, an empty or null argv[0]
// gives "varnook", and control bytes are escaped as in the engine listing.
TEST(CommandLineProgram, NameIsTheLastPartOfWhatItWasCalledBy) {
    const struct {
        const char* argv0;
        const char* name;
    } cases[] = {
        {"/usr/bin/varnook", "varnook"},
        {"./build/Varnook", "Varnook"},
        {"varnook", "varnook"},
        {"dir/", "dir"},
        {"", "varnook"},
        {nullptr, "varnook"},
        {"/tmp/v\x1b]0;x\x07", "v\\x1b]0;x\\x07"},  // a name cannot drive the terminal
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(programName(c.argv0), c.name);
    }
}

}  // namespace
}  // namespace varnook
