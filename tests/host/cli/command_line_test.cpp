#include <gtest/gtest.h>

#include <filesystem>

#include "host/cli/command_line.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"

namespace varnook {
namespace {
namespace fs = std::filesystem;

const fs::path kVarnook = fs::path(VARNOOK_BUILD_DIR) / "Varnook";

TEST(CommandLineParse, Cases) {
    using Mode = CommandLine::Mode;
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool ok;
        Mode mode;
    };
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CommandLineParse parsed = parseCommandLine(c.args);
        ASSERT_EQ(parsed.commandLine.has_value(), c.ok) << parsed.error;
        if (c.ok) {
            EXPECT_EQ(parsed.commandLine->mode, c.mode);
        } else {
            EXPECT_FALSE(parsed.error.empty());
        }
    }
    const auto parsed = parseCommandLine({"--search", "a b", "--engine", "Q", "--json"});
    ASSERT_TRUE(parsed.commandLine);
    EXPECT_EQ(parsed.commandLine->keyword, "a b");
    EXPECT_EQ(parsed.commandLine->engine, "Q");
    EXPECT_TRUE(parsed.commandLine->json);
    EXPECT_FALSE(parsed.commandLine->timeLimitSeconds);
    const auto limited = parseCommandLine({"--time-limit", "7", "--search", "k"});
    ASSERT_TRUE(limited.commandLine);
    EXPECT_EQ(limited.commandLine->timeLimitSeconds, 7);
    const auto check = parseCommandLine({"--check-engine", "E.toml", "k w"});
    ASSERT_TRUE(check.commandLine);
    EXPECT_EQ(check.commandLine->definitionFile, "E.toml");
    EXPECT_EQ(check.commandLine->checkKeyword, "k w");
    EXPECT_FALSE(parseCommandLine({"--check-engine", "E.toml"}).commandLine->checkKeyword);
}

// Command-line modes run without a display.
test::ProcessOptions headless(const fs::path& cwd) {
    test::ProcessOptions options;
    options.workingDir = cwd;
    options.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    options.timeout = std::chrono::seconds(30);
    return options;
}

TEST(CommandLineProgram, ListEnginesPrintsRegistryNamesInOrder) {
    test::TempDir dir;
    const fs::path engines = dir.path() / "Engine";
    fs::create_directories(engines);
    for (const char* name : {"Zeta.so", "Alpha.so", "Mid.so"}) {
        fs::copy_file(fs::path(VARNOOK_FAKE_ENGINE_DIR) / "fake_basic.so", engines / name);
    }
    fs::copy_file(fs::path(VARNOOK_FAKE_ENGINE_DIR) / "fake_no_isweb.so", engines / "Broken.so");
    const auto result = test::runProcess(kVarnook, {"--list-engines"}, headless(dir.path()));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "Alpha\nMid\nZeta\n");
}

TEST(CommandLineProgram, ListEnginesWithoutEngineFolderPrintsNothing) {
    test::TempDir dir;
    const auto result = test::runProcess(kVarnook, {"--list-engines"}, headless(dir.path()));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "");
}

TEST(CommandLineProgram, HelpVersionAndUsageErrors) {
    test::TempDir dir;
    // Exactly one of the two streams speaks: the answer on stdout, or the complaint on stderr.
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* inOut;  // null: stdout stays empty
        const char* inErr;  // null: stderr stays empty
    };
    const Case cases[] = {
        {{"--help"}, 0, "Usage: Varnook", nullptr},
        {{"--version"}, 0, "Varnook 1.0.1\n", nullptr},
        {{"--bogus"}, 2, nullptr, "Varnook: unknown option '--bogus'\nTry 'Varnook --help'.\n"},
        {{"--search"}, 2, nullptr, "Varnook: '--search' needs a keyword\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const auto result = test::runProcess(kVarnook, c.args, headless(dir.path()));
        EXPECT_EQ(result.exitCode, c.exitCode);
        if (c.inOut == nullptr) {
            EXPECT_EQ(result.out, "");
        } else {
            EXPECT_NE(result.out.find(c.inOut), std::string::npos) << result.out;
        }
        if (c.inErr == nullptr) {
            EXPECT_EQ(result.err, "");
        } else {
            EXPECT_NE(result.err.find(c.inErr), std::string::npos) << result.err;
        }
    }
}

}  // namespace
}  // namespace varnook
