#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "host/text/ui_language.h"

namespace varnook {

// The file name of the window's library (host/window_library/window_entry.h).
inline constexpr const char* kWindowLibraryName = "libvarnook-window.so";

// Where the window's library of a program in `programDir` is, as for the runner: beside the
// program (a build tree, a portable copy), else <prefix>/lib/varnook when the program is
// <prefix>/bin/varnook and it is there; beside the program also when it is missing anywhere,
// so that the error names where it belongs. Empty when `programDir` is.
std::filesystem::path windowLibraryPath(const std::filesystem::path& programDir);

// What the window is started with: main's arguments and what the program chose.
struct WindowStart {
    int argc = 0;
    char** argv = nullptr;
    std::string program;  // the name stderr lines open with
    std::vector<std::filesystem::path> engineFolders;
    UiLanguage language = UiLanguage::Chinese;
};

// Opens the library at `library`, runs the window through its entry and returns its exit
// status. When the library cannot be opened or lacks the entry, says so on `err` (with
// dlerror's text) and returns 1.
int runWindowLibrary(const std::filesystem::path& library, const WindowStart& start,
                     std::ostream& err);

}  // namespace varnook
