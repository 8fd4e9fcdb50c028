#pragma once

#include <filesystem>
#include <vector>

namespace varnook {

class ProgramTranslations;

// Creates the QApplication with `translations`, shows the main window over the engines of
// `engineFolders` and runs until it closes.
int runWindowApp(int argc, char** argv, const std::vector<std::filesystem::path>& engineFolders,
                 ProgramTranslations& translations);

}  // namespace varnook
