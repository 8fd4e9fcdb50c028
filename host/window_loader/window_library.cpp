#include "host/window_loader/window_library.h"

#include <ostream>

#include "host/process/program_files.h"
#include "host/text/terminal_text.h"
#include "host/text/ui_text.h"
#include "host/window_library/window_entry.h"
#include "host/window_loader/shared_library.h"

namespace varnook {
namespace fs = std::filesystem;
namespace {

int cannotOpen(const fs::path& library, const std::string& why, const std::string& program,
               std::ostream& err) {
    // The folder is wherever the program was put, and dlerror repeats it: a name that could
    // drive the terminal is shown escaped.
    err << program << ": "
        << escapeTerminalText(fillText(uiText("WindowLibrary", "cannot open the window (%1): %2"),
                                       {library.string(), why}))
        << '\n';
    return 1;
}

}  // namespace

fs::path windowLibraryPath(const fs::path& programDir) {
    return ownProgramFile(programDir, kWindowLibraryName);
}

int runWindowLibrary(const fs::path& library, const WindowStart& start, std::ostream& err) {
    // dlopen would look a bare name up in the library path; only the program's own file will do.
    if (!library.is_absolute()) {
        return cannotOpen(library, uiText("WindowLibrary", "the program's own folder is unknown"),
                          start.program, err);
    }
    SharedLibrary opened(library);
    if (!opened.loaded()) {
        return cannotOpen(library, opened.error(), start.program, err);
    }
    const auto entry =
        reinterpret_cast<VarnookWindowMain>(opened.symbol(VARNOOK_WINDOW_MAIN_SYMBOL));
    if (entry == nullptr) {
        return cannotOpen(library, opened.error(), start.program, err);
    }

    // A path's own text stays valid while `start` lives, which is the whole call.
    std::vector<const char*> folders;
    folders.reserve(start.engineFolders.size());
    for (const fs::path& folder : start.engineFolders) {
        folders.push_back(folder.c_str());
    }
    const VarnookWindowStart cStart{
        start.argc,
        start.argv,
        start.program.c_str(),
        folders.data(),
        folders.size(),
        start.language == UiLanguage::English ? VARNOOK_WINDOW_ENGLISH : VARNOOK_WINDOW_CHINESE,
    };
    return entry(&cStart);
}

}  // namespace varnook
