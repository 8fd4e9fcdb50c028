#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace varnook {

// What the default list of engine folders is made from; each may be empty.
struct EngineFolderPlaces {
    std::filesystem::path programDir;  // where the running program is
    std::filesystem::path dataHome;    // the user's data folder (UserFolders::dataHome)
};

// The folders that engines are looked for in, in order (a name found in two is taken from the
// first): Engine beside the program (the build tree, a portable copy), then the installed
// <prefix>/lib/varnook/Engine when the program is <prefix>/bin/varnook, then the user's own
// $XDG_DATA_HOME/varnook/Engine (~/.local/share/varnook/Engine; user_folders.h). Never the
// current directory: whatever folder a user starts Varnook in, it could plant code there.
std::vector<std::filesystem::path> defaultEngineFolders(const EngineFolderPlaces& places);

// The folders of a colon-separated list (VARNOOK_ENGINE_DIR); empty entries count for nothing.
std::vector<std::filesystem::path> engineFolderList(std::string_view list);

// The engine folders of this run: `given` (--engine-dir, in order) when there is one, else
// those of VARNOOK_ENGINE_DIR when it names one, else the default list. Relative folders are
// taken from the current directory now, so that every later use means the same folder.
std::vector<std::filesystem::path> chooseEngineFolders(const std::vector<std::string>& given);

// "A", or "A, B, C": the folders for a message.
std::string describeEngineFolders(const std::vector<std::filesystem::path>& folders);

}  // namespace varnook
