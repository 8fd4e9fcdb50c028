#pragma once

#include <filesystem>
#include <vector>

namespace varnook {

// Creates the QApplication, shows the main window over the engines of `engineFolders` and runs
// until it closes.
int runWindowApp(int argc, char** argv, const std::vector<std::filesystem::path>& engineFolders);

}  // namespace varnook
