/*
 * Builds the ordered list of folders searched for engines. The first source that yields a folder
 * wins: the non-empty --engine-dir values, then the VARNOOK_ENGINE_DIR colon list, then defaults
 * made from the program's location and the user's data folder. Each chosen folder is made absolute
 * once, and describeEngineFolders joins the list for messages.
 */
#include "host/registry/engine_folders.h"

#include <cstdlib>
#include <system_error>

#include "host/process/program_files.h"
#include "host/registry/user_folders.h"

namespace varnook {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kEngineFolderName = "Engine";
constexpr std::string_view kOwnDataFolder = "varnook";

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    // An unset variable reads as empty, which engineFolderList turns into no folders, so the
    // defaults take over.
    return value != nullptr ? std::string(value) : std::string();
}

fs::path absoluteFolder(const fs::path& folder) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(folder, ec);
    // If the absolute form cannot be found, the folder is kept as given rather than dropped.
    return ec ? folder : absolute;
}

}  // namespace

std::vector<fs::path> defaultEngineFolders(const EngineFolderPlaces& places) {
    std::vector<fs::path> folders;
    if (!places.programDir.empty()) {
        folders.push_back(places.programDir / kEngineFolderName);
        // An empty result adds no installed folder, leaving only the one beside the program.
        if (const fs::path installed = installedLibraryDirectory(places.programDir);
            !installed.empty()) {
            folders.push_back(installed / kEngineFolderName);
        }
    }
    if (!places.dataHome.empty()) {
        folders.push_back(places.dataHome / kOwnDataFolder / kEngineFolderName);
    }
    return folders;
}

std::vector<fs::path> engineFolderList(std::string_view list) {
    std::vector<fs::path> folders;
    while (!list.empty()) {
        // Example "a::b:": entries "a", "" (skipped) and "b" give {a, b}; after "b" the rest is
        // empty and the loop stops.
        const std::size_t colon = list.find(':');
        const std::string_view entry = list.substr(0, colon);
        if (!entry.empty()) {
            folders.emplace_back(entry);
        }
        // With no colon left, the last entry has been taken and the loop ends.
        list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
    }
    return folders;
}

std::vector<fs::path> chooseEngineFolders(const std::vector<std::string>& given) {
    std::vector<fs::path> folders;
    for (const std::string& folder : given) {
        if (!folder.empty()) {  // an empty path would be the current directory
            folders.emplace_back(folder);
        }
    }
    // Given values that are all empty count as none given, so the environment is consulted.
    if (folders.empty()) {
        folders = engineFolderList(environment("VARNOOK_ENGINE_DIR"));
    }
    if (folders.empty()) {
        folders = defaultEngineFolders({programDirectory(), userFolders().dataHome});
    }
    for (fs::path& folder : folders) {
        folder = absoluteFolder(folder);
    }
    return folders;
}

std::string describeEngineFolders(const std::vector<fs::path>& folders) {
    std::string text;
    for (const fs::path& folder : folders) {
        // The first folder goes in without a separator.
        text += (text.empty() ? "" : ", ") + folder.string();
    }
    return text;
}

}  // namespace varnook
