// The user's folders from the environment: a relative HOME or XDG folder is ignored (the base
// directory rules), never taken from the current directory, and told once.
#include "host/registry/user_folders.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace varnook {
namespace {

// Builds the folders from a map that stands in for the environment. The lookup returns nullptr for
// a name the map lacks, so an unset variable can be told apart from one set to the empty string.
// The returned c_str points into the map, which stays alive while userFoldersFrom runs.
UserFolders foldersOf(const std::map<std::string, std::string>& environment) {
    return userFoldersFrom([&](const char* name) -> const char* {
        const auto found = environment.find(name);
        return found == environment.end() ? nullptr : found->second.c_str();
    });
}

TEST(UserFolders, RelativeFoldersAreIgnoredAndDefaultsComeFromAnAbsoluteHomeOnly) {
    using Names = std::vector<std::string>;
    // Each expected UserFolders gives home, data, config, cache and runtime folder in that order,
    // then the names of the ignored variables in the order the vector must hold them. The runtime
    // folder has no default under HOME, so it stays empty unless XDG_RUNTIME_DIR is absolute.
    const struct {
        const char* name;
        std::map<std::string, std::string> environment;
        UserFolders expected;
    } cases[] = {
        {"home alone gives the defaults",
         {{"HOME", "/h"}},
         {"/h", "/h/.local/share", "/h/.config", "/h/.cache", "", {}}},
        {"absolute XDG folders win over the defaults",
         {{"HOME", "/h"},
          {"XDG_DATA_HOME", "/d"},
          {"XDG_CONFIG_HOME", "/c"},
          {"XDG_CACHE_HOME", "/k"},
          {"XDG_RUNTIME_DIR", "/run/user/0"}},
         {"/h", "/d", "/c", "/k", "/run/user/0", {}}},
        {"a relative XDG folder falls back to the default under HOME",
         {{"HOME", "/h"}, {"XDG_DATA_HOME", "data"}, {"XDG_RUNTIME_DIR", "./run"}},
         {"/h",
          "/h/.local/share",
          "/h/.config",
          "/h/.cache",
          "",
          {"XDG_DATA_HOME", "XDG_RUNTIME_DIR"}}},
        {"a relative HOME means no folder under it",
         {{"HOME", "home"}, {"XDG_CACHE_HOME", "/k"}},
         {"", "", "", "/k", "", {"HOME"}}},
        {"everything relative",
         {{"HOME", "."}, {"XDG_DATA_HOME", "d"}, {"XDG_CONFIG_HOME", "c"}, {"XDG_CACHE_HOME", "k"}},
         {"", "", "", "", "", {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}}},
        {"empty counts as unset, and is not told", {{"HOME", ""}, {"XDG_DATA_HOME", ""}}, {}},
        {"nothing set", {}, {}},
    };
    // Each folder is compared on its own, so a failure names the field that differs, under the
    // case name from SCOPED_TRACE.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const UserFolders folders = foldersOf(c.environment);
        EXPECT_EQ(folders.home, c.expected.home);
        EXPECT_EQ(folders.dataHome, c.expected.dataHome);
        EXPECT_EQ(folders.configHome, c.expected.configHome);
        EXPECT_EQ(folders.cacheHome, c.expected.cacheHome);
        EXPECT_EQ(folders.runtimeDir, c.expected.runtimeDir);
        EXPECT_EQ(folders.ignored, Names(c.expected.ignored));
    }
}

TEST(UserFolders, EachIgnoredVariableIsToldOnOneLine) {
    std::ostringstream err;
    // Both relative variables are reported, each on its own line: first the given program name,
    // then the variable, HOME before XDG_CACHE_HOME. An environment with nothing ignored writes
    // nothing, not even a newline.
    reportIgnoredVariables(foldersOf({{"HOME", "h"}, {"XDG_CACHE_HOME", "k"}}), "Varnook", err);
    EXPECT_EQ(err.str(),
              "Varnook: HOME is not an absolute path and is ignored\n"
              "Varnook: XDG_CACHE_HOME is not an absolute path and is ignored\n");
    std::ostringstream quiet;
    reportIgnoredVariables(foldersOf({{"HOME", "/h"}}), "Varnook", quiet);
    EXPECT_EQ(quiet.str(), "");
}

}  // namespace
}  // namespace varnook
