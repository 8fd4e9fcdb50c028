#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace varnook {

class ProgramTranslations;

// Creates the QApplication with `translations`, shows the main window over the engines of
// `engineFolders` and runs until it closes. Its lines on stderr open with `program`, the name
// it was called by (host/cli/program_name.h), as the command line's do.
int runWindowApp(int argc, char** argv, const std::string& program,
                 const std::vector<std::filesystem::path>& engineFolders,
                 ProgramTranslations& translations);

}  // namespace varnook
