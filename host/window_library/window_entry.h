#pragma once

// The one door into libvarnook-window.so, which the program opens only when the window is
// wanted: the command line then never loads Qt Widgets and Gui. Plain C types only, so that
// nothing of either side's C++ (its classes, its allocations, its exceptions) crosses; the
// library holds its own copies of the core it shares with the program.
//
// The library and the program are built from one tree and installed together. When this
// struct changes, the number in the symbol's name changes with it, so that a stale library
// fails to bind with a clear message instead of misreading the struct.

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// host/text/ui_language.h's UiLanguage, as the program chose it from the locale.
enum VarnookWindowLanguage { VARNOOK_WINDOW_CHINESE = 0, VARNOOK_WINDOW_ENGLISH = 1 };

// Everything is borrowed for the duration of the call; the texts are UTF-8.
struct VarnookWindowStart {
    int argc;  // main's, handed to QApplication
    char** argv;
    const char* program;               // the name stderr lines open with
    const char* const* engineFolders;  // engineFolderCount paths
    size_t engineFolderCount;
    int language;  // a VarnookWindowLanguage
};

// Shows the window and runs until it closes; returns the program's exit status. Never throws.
typedef int (*VarnookWindowMain)(const struct VarnookWindowStart* start);

#define VARNOOK_WINDOW_MAIN_SYMBOL "varnook_window_main_1"

#ifdef __cplusplus
}
#endif
