/*
 * Checks how the folders searched for engines are chosen. An installed library folder is derived
 * only from a program folder named bin. The default list runs from the program's own Engine folder
 * to the installed one to the user's data folder. A colon-separated list from VARNOOK_ENGINE_DIR
 * or the command line replaces those defaults. The tests also cover how a folder list is joined
 * for a message.
 */
#include "host/registry/engine_folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/process/program_files.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace varnook {
namespace {
namespace fs = std::filesystem;
using Folders = std::vector<fs::path>;

// The installed folder comes only from a program folder named bin, after trailing slashes and ".."
// are resolved: /usr/local/bin/../bin gives /usr/local/lib/varnook, while a build folder, any
// other name or an empty path gives an empty path.
TEST(EngineFolders, InstalledLibraryFolderOnlyBesideABinFolder) {
    const struct {
        const char* programDir;
        const char* expected;
    } cases[] = {
        {"/usr/bin", "/usr/lib/varnook"},
        {"/usr/bin/", "/usr/lib/varnook"},
        {"/opt/varnook/bin", "/opt/varnook/lib/varnook"},
        {"/usr/local/bin/../bin", "/usr/local/lib/varnook"},
        {"/bin", "/lib/varnook"},
        {"/work/build", ""},  // a build tree or a portable copy
        {"/home/u/Downloads/binary", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.programDir);
        EXPECT_EQ(installedLibraryDirectory(c.programDir), fs::path(c.expected));
    }
}

// Each case gives the program folder and then the user data folder; an empty part drops its entry,
// and the installed entry appears only when the program folder is a bin folder.
TEST(EngineFolders, DefaultListBesideTheProgramThenInstalledThenTheUsersOwn) {
    const struct {
        const char* name;
        EngineFolderPlaces places;
        Folders expected;
    } cases[] = {
        {"build tree", {"/work/build", "/x"}, {"/work/build/Engine", "/x/varnook/Engine"}},
        {"installed",
         {"/usr/bin", "/h/.local/share"},
         {"/usr/bin/Engine", "/usr/lib/varnook/Engine", "/h/.local/share/varnook/Engine"}},
        {"no user folder", {"/p", ""}, {"/p/Engine"}},
        {"nothing known", {"", ""}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(defaultEngineFolders(c.places), c.expected);
    }
}

// Empty entries before, between or after colons are dropped, a space stays inside its entry, and a
// relative entry is kept as written.
TEST(EngineFolders, ColonSeparatedListSkipsEmptyEntries) {
    EXPECT_EQ(engineFolderList("/a:/b c:rel"), (Folders{"/a", "/b c", "rel"}));
    EXPECT_EQ(engineFolderList("::/a::"), (Folders{"/a"}));
    EXPECT_EQ(engineFolderList(""), Folders{});
}

using test::ScopedEnv;

// --engine-dir replaces VARNOOK_ENGINE_DIR, which replaces the default list; relative folders
// become absolute at once; and the current directory never comes in by default.
TEST(EngineFolders, CommandLineThenEnvironmentThenDefaults) {
    test::TempDir dir;
    test::ScopedCurrentDir cwd(dir.path());
    ScopedEnv home("HOME", "/h");
    // With XDG_DATA_HOME unset, the user's folder falls back to HOME's .local/share, as the
    // expected /h/.local/share/varnook/Engine shows.
    ScopedEnv data("XDG_DATA_HOME", nullptr);
    {
        ScopedEnv list("VARNOOK_ENGINE_DIR", "/env/a:rel");
        EXPECT_EQ(chooseEngineFolders({"/given", "", "mine"}),
                  (Folders{"/given", dir.path() / "mine"}));
        EXPECT_EQ(chooseEngineFolders({}), (Folders{"/env/a", dir.path() / "rel"}));
    }
    // An unset, empty or colons-only variable all count as absent, because each parses to an empty
    // list.
    for (const char* unset : {static_cast<const char*>(nullptr), "", ":"}) {
        SCOPED_TRACE(unset ? unset : "unset");
        ScopedEnv list("VARNOOK_ENGINE_DIR", unset);
        // The test program lives in the build folder, beside Engine/ of the real plug-ins.
        EXPECT_EQ(chooseEngineFolders({}),
                  (Folders{programDirectory() / "Engine", "/h/.local/share/varnook/Engine"}));
    }
    // A relative HOME or XDG_DATA_HOME is ignored: the user's folder would be in the current
    // one.
    ScopedEnv list("VARNOOK_ENGINE_DIR", nullptr);
    ScopedEnv relativeData("XDG_DATA_HOME", "data");
    EXPECT_EQ(chooseEngineFolders({}),
              (Folders{programDirectory() / "Engine", "/h/.local/share/varnook/Engine"}));
    // With HOME also relative, no user folder is left, so only the program's Engine folder
    // remains.
    ScopedEnv relativeHome("HOME", "home");
    EXPECT_EQ(chooseEngineFolders({}), Folders{programDirectory() / "Engine"});
}

TEST(EngineFolders, DescribedForAMessage) {
    EXPECT_EQ(describeEngineFolders({"/a"}), "/a");
    EXPECT_EQ(describeEngineFolders({"/a", "/b"}), "/a, /b");
}

}  // namespace
}  // namespace varnook
