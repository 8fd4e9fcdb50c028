/*
 * Checks where the program finds its own files: the running program's absolute folder, the runner
 * beside it, and the library folder derived from an installed bin folder.
 */
#include "host/process/program_files.h"

#include <gtest/gtest.h>

#include "host/process/runner_process.h"

namespace varnook {
namespace {
namespace fs = std::filesystem;

// The tests and the runner are built into the same folder.
TEST(ProgramFiles, ProgramDirectoryIsTheRunningProgramsAndTheRunnerIsBesideIt) {
    const fs::path dir = programDirectory();
    ASSERT_FALSE(dir.empty());
    EXPECT_TRUE(dir.is_absolute());
    EXPECT_TRUE(fs::equivalent(dir, VARNOOK_BUILD_DIR));
    EXPECT_EQ(defaultRunnerPath(), dir / "varnook-runner");
}

TEST(ProgramFiles, InstalledLibraryDirectoryOnlyForAProgramInTheInstalledBinFolder) {
    const fs::path bin = VARNOOK_INSTALL_BINDIR;
    const fs::path lib = VARNOOK_INSTALL_LIBDIR;
    // A library folder comes back only when the program folder, after its trailing slash and dot
    // segments are normalized, ends in the install bin folder. For example, /opt/v/x/.. then bin
    // gives /opt/v then lib. A folder named bin plus -old, a portable folder, the bare root and an
    // empty path all give an empty path.
    const struct {
        const char* name;
        fs::path programDir;
        fs::path expected;
    } cases[] = {
        {"installed", fs::path("/usr") / bin, fs::path("/usr") / lib},
        {"trailing slash", fs::path("/opt/v") / bin / "", fs::path("/opt/v") / lib},
        {"dot segments", fs::path("/opt/v/x/..") / bin, fs::path("/opt/v") / lib},
        {"at the root", fs::path("/") / bin, fs::path("/") / lib},
        {"a portable copy", "/home/u/varnook", {}},
        {"a folder only named like it", fs::path("/home/u") / (bin.string() + "-old"), {}},
        {"the root", "/", {}},
        {"nothing", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(installedLibraryDirectory(c.programDir), c.expected);
    }
}

}  // namespace
}  // namespace varnook
