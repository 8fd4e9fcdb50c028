// Varnook without arguments opens the window's library from its own place; a copy of the built
// program in a scratch folder shows where it looks and what it says when it cannot.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "host/window_loader/window_library.h"

#include "host/window_library/window_entry.h"
#include "tests/support/process_runner.h"
#include "tests/support/search_fixture.h"
#include "tests/support/temp_dir.h"

namespace varnook {
namespace {
namespace fs = std::filesystem;

std::string fileText(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(WindowProgramStart, TheProgramOpensItsOwnWindowLibraryOrSaysWhyNot) {
    const fs::path fakeWindow = VARNOOK_FAKE_WINDOW_LIBRARY;
    const fs::path fakeEngine = fs::path(VARNOOK_FAKE_ENGINE_DIR) / "fake_basic.so";
    const fs::path bin = fs::path("usr") / VARNOOK_INSTALL_BINDIR;
    const fs::path lib = fs::path("usr") / VARNOOK_INSTALL_LIBDIR;
    const struct {
        const char* name;
        fs::path programDir;  // under the scratch folder
        fs::path libraryDir;  // where `library` is put, under the scratch folder
        fs::path library;     // empty: none
        int status;
        std::string stderrHas;  // when it fails
    } cases[] = {
        {"beside", "portable", "portable", fakeWindow, 7, ""},
        {"installed", bin, lib, fakeWindow, 7, ""},
        {"missing", bin, lib, {}, 1, "No such file or directory"},
        {"without the entry", "portable", "portable", fakeEngine, 1,
         "undefined symbol: " VARNOOK_WINDOW_MAIN_SYMBOL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir scratch;
        const fs::path program = scratch.path() / c.programDir / "Varnook";
        fs::create_directories(program.parent_path());
        fs::copy_file(test::kVarnook, program);
        fs::permissions(program, fs::perms::owner_exec, fs::perm_options::add);
        if (!c.library.empty()) {
            fs::create_directories(scratch.path() / c.libraryDir);
            fs::copy_file(c.library, scratch.path() / c.libraryDir / kWindowLibraryName);
        }
        const fs::path report = scratch.path() / "report";
        const fs::path engines = scratch.path() / "engines";
        test::ProcessOptions options;
        // An English locale, so that the language the program chose is seen to cross.
        options.unsetEnv = {"LC_ALL", "LC_MESSAGES", "LANGUAGE"};
        options.setEnv = {{"LANG", "en_US.UTF-8"},
                          {"XDG_DATA_HOME", (scratch.path() / "data").string()},
                          {"VARNOOK_FAKE_WINDOW_REPORT", report.string()}};
        const test::ProcessResult result =
            test::runProcess(program, {"--engine-dir", engines.string()}, options);
        ASSERT_EQ(result.signal, 0) << result.err;
        EXPECT_EQ(result.exitCode, c.status) << result.err;
        if (c.status == 7) {
            EXPECT_EQ(result.err, "");
            EXPECT_EQ(fileText(report), "argc 3\nargv " + program.string() +
                                            "\nargv --engine-dir\nargv " + engines.string() +
                                            "\nprogram Varnook\nfolder " + engines.string() +
                                            "\nlanguage 1\n");
        } else {
            const std::string where = (scratch.path() / c.programDir / kWindowLibraryName).string();
            EXPECT_EQ(result.err.rfind("Varnook: cannot open the window (" + where + "): ", 0), 0)
                << result.err;
            EXPECT_NE(result.err.find(c.stderrHas), std::string::npos) << result.err;
        }
    }
}

}  // namespace
}  // namespace varnook
