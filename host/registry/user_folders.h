#pragma once

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace varnook {

// The user's own folders, as the environment names them under the XDG base directory rules:
// $XDG_DATA_HOME, $XDG_CONFIG_HOME and $XDG_CACHE_HOME, else their defaults under $HOME, and
// $XDG_RUNTIME_DIR (no default). A relative path is invalid there and is ignored, as if the
// variable were unset; HOME too, since a relative home would put the user's engines, cache and
// settings in whatever folder Varnook was started from. Without HOME there is no default.
// Every path here is absolute or empty (none).
struct UserFolders {
    std::filesystem::path home;
    std::filesystem::path dataHome;    // ~/.local/share
    std::filesystem::path configHome;  // ~/.config
    std::filesystem::path cacheHome;   // ~/.cache
    std::filesystem::path runtimeDir;
    // The variables that held a relative path, in the order above ("HOME", "XDG_DATA_HOME").
    std::vector<std::string> ignored;
};

// A variable's value; null when it is unset.
using EnvironmentLookup = std::function<const char*(const char* name)>;

UserFolders userFoldersFrom(const EnvironmentLookup& variable);
// From the process environment. Read where each folder is used: cheap, and the same each time.
UserFolders userFolders();

// "varnook: HOME is not an absolute path and is ignored", a line for each ignored variable,
// after `program`, the name the program was called by; told once, at start-up, however many
// places read the folders.
void reportIgnoredVariables(const UserFolders& folders, std::string_view program,
                            std::ostream& err);

}  // namespace varnook
