#include "host/window_loader/window_library.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "host/window_library/window_entry.h"

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace varnook {
namespace {
namespace fs = std::filesystem;

void touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
}

std::string fileText(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Beside the program wins, so that a build tree or a portable copy never reaches into an
// installed tree; lib/varnook only for a program in an installed bin folder.
TEST(WindowLibraryPath, BesideTheProgramElseTheInstalledLibraryFolder) {
    const struct {
        const char* name;
        const char* programDir;  // under the scratch folder
        std::vector<const char*> present;
        const char* expected;  // under the scratch folder
    } cases[] = {
        {"a build tree", "build", {"build"}, "build"},
        {"installed",
         "usr/" VARNOOK_INSTALL_BINDIR,
         {"usr/" VARNOOK_INSTALL_LIBDIR},
         "usr/" VARNOOK_INSTALL_LIBDIR},
        {"installed and a copy beside",
         "usr/" VARNOOK_INSTALL_BINDIR,
         {"usr/" VARNOOK_INSTALL_BINDIR, "usr/" VARNOOK_INSTALL_LIBDIR},
         "usr/" VARNOOK_INSTALL_BINDIR},
        {"missing everywhere: named beside",
         "usr/" VARNOOK_INSTALL_BINDIR,
         {},
         "usr/" VARNOOK_INSTALL_BINDIR},
        {"not a bin folder: never above it",
         "opt/varnook",
         {"opt/" VARNOOK_INSTALL_LIBDIR},
         "opt/varnook"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir scratch;
        for (const char* dir : c.present) {
            touch(scratch.path() / dir / kWindowLibraryName);
        }
        EXPECT_EQ(windowLibraryPath(scratch.path() / c.programDir),
                  scratch.path() / c.expected / kWindowLibraryName);
    }
    EXPECT_EQ(windowLibraryPath({}), fs::path());
}

// What the program chose reaches the library's entry intact, and its status comes back.
TEST(WindowLibrary, TheEntryGetsTheStartAndItsStatusIsTheProgramsStatus) {
    for (const UiLanguage language : {UiLanguage::Chinese, UiLanguage::English}) {
        SCOPED_TRACE(static_cast<int>(language));
        test::TempDir scratch;
        const std::string report = (scratch.path() / "report").string();
        const test::ScopedEnv reportTo("VARNOOK_FAKE_WINDOW_REPORT", report.c_str());
        std::string argv0 = "Varnook";
        std::string argv1 = "-style=fusion";
        char* argv[] = {argv0.data(), argv1.data(), nullptr};
        const WindowStart start{2, argv, "vk-called", {"/e/one", "/e/двa 二"}, language};
        std::ostringstream err;
        EXPECT_EQ(runWindowLibrary(VARNOOK_FAKE_WINDOW_LIBRARY, start, err), 7);
        EXPECT_EQ(err.str(), "");
        EXPECT_EQ(fileText(report),
                  "argc 2\nargv Varnook\nargv -style=fusion\nprogram vk-called\n"
                  "folder /e/one\nfolder /e/двa 二\nlanguage " +
                      std::to_string(language == UiLanguage::English ? 1 : 0) + "\n");
    }
}

// A library that cannot be used is named with the loader's reason, never opened from the
// library path, and the status is 1; a name that could drive the terminal is shown escaped.
TEST(WindowLibrary, AnUnusableLibraryIsNamedWithTheReason) {
    test::TempDir scratch;
    const fs::path notElf = scratch.path() / "not-elf.so";
    std::ofstream(notElf) << std::string(200, 'x');
    const fs::path escaping = scratch.path() / "esc\x1b]0;owned\x07.so";
    const struct {
        const char* name;
        fs::path library;
        std::string shown;  // the library as the message names it
        std::string reason;
    } cases[] = {
        {"missing", scratch.path() / kWindowLibraryName,
         (scratch.path() / kWindowLibraryName).string(), "No such file or directory"},
        {"not a library", notElf, notElf.string(), "invalid ELF header"},
        {"without the entry", fs::path(VARNOOK_FAKE_ENGINE_DIR) / "fake_basic.so",
         (fs::path(VARNOOK_FAKE_ENGINE_DIR) / "fake_basic.so").string(),
         "undefined symbol: " VARNOOK_WINDOW_MAIN_SYMBOL},
        {"a bare name", kWindowLibraryName, kWindowLibraryName,
         "the program's own folder is unknown"},
        {"a name with terminal controls", escaping,
         (scratch.path() / "esc\\x1b]0;owned\\x07.so").string(), "No such file or directory"},
    };
    char* argv[] = {nullptr};
    const WindowStart start{0, argv, "vk", {}, UiLanguage::Chinese};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream err;
        EXPECT_EQ(runWindowLibrary(c.library, start, err), 1);
        const std::string text = err.str();
        EXPECT_EQ(text.rfind("vk: cannot open the window (" + c.shown + "): ", 0), 0) << text;
        EXPECT_NE(text.find(c.reason), std::string::npos) << text;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
        EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace varnook
