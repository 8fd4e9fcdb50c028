/*
 * Builds UserFolders from an injected environment lookup. Each variable is read through
 * absoluteFolder, which records relative values in ignored, and the three XDG homes fall back to
 * fixed paths under home through orUnderHome. userFolders plugs in getenv, and
 * reportIgnoredVariables writes one translated line for each ignored name.
 */
#include "host/registry/user_folders.h"

#include <cstdlib>

#include "host/text/ui_text.h"

namespace varnook {
namespace fs = std::filesystem;

namespace {

// The variable's folder when it is absolute; an empty value counts as unset, as the rules say.
fs::path absoluteFolder(const EnvironmentLookup& variable, const char* name,
                        std::vector<std::string>& ignored) {
    const char* value = variable(name);
    // Both null and empty mean unset, and neither is added to ignored.
    if (value == nullptr || *value == '\0') {
        return {};
    }
    fs::path folder(value);
    // With HOME=me, for example, "HOME" is recorded in ignored and the folder comes back empty.
    if (!folder.is_absolute()) {
        ignored.emplace_back(name);
        return {};
    }
    return folder;
}

fs::path orUnderHome(fs::path folder, const fs::path& home, const fs::path& underHome) {
    // A set folder wins. With no home there is no default and the result stays empty. With
    // XDG_CACHE_HOME unset and HOME=/home/u, the result is /home/u/.cache.
    if (!folder.empty() || home.empty()) {
        return folder;
    }
    return home / underHome;
}

}  // namespace

UserFolders userFoldersFrom(const EnvironmentLookup& variable) {
    UserFolders folders;
    // HOME is read first, so ignored names it before any XDG variable, in the order of the
    // struct's fields.
    folders.home = absoluteFolder(variable, "HOME", folders.ignored);
    folders.dataHome = orUnderHome(absoluteFolder(variable, "XDG_DATA_HOME", folders.ignored),
                                   folders.home, fs::path(".local") / "share");
    folders.configHome = orUnderHome(absoluteFolder(variable, "XDG_CONFIG_HOME", folders.ignored),
                                     folders.home, ".config");
    folders.cacheHome = orUnderHome(absoluteFolder(variable, "XDG_CACHE_HOME", folders.ignored),
                                    folders.home, ".cache");
    folders.runtimeDir = absoluteFolder(variable, "XDG_RUNTIME_DIR", folders.ignored);
    return folders;
}

UserFolders userFolders() {
    return userFoldersFrom([](const char* name) { return std::getenv(name); });
}

void reportIgnoredVariables(const UserFolders& folders, std::string_view program,
                            std::ostream& err) {
    for (const std::string& name : folders.ignored) {
        // fillText puts the variable's name in place of %1 in the translated text.
        err << (std::string(program) + ": " +
                fillText(uiText("Registry", "%1 is not an absolute path and is ignored"), {name}) +
                '\n')
            << std::flush;
    }
}

}  // namespace varnook
