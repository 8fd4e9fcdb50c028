// A window library that opens no window: it writes what crossed its entry, one value a line,
// to the file that VARNOOK_FAKE_WINDOW_REPORT names, and returns 7.
#include <cstdlib>
#include <fstream>

#include "host/window_library/window_entry.h"

extern "C" __attribute__((visibility("default"))) int varnook_window_main_1(
    const VarnookWindowStart* start) {
    const char* report = std::getenv("VARNOOK_FAKE_WINDOW_REPORT");
    if (report == nullptr) {
        return 99;
    }
    std::ofstream out(report);
    out << "argc " << start->argc << '\n';
    for (int i = 0; i < start->argc; ++i) {
        out << "argv " << start->argv[i] << '\n';
    }
    out << "program " << start->program << '\n';
    for (size_t i = 0; i < start->engineFolderCount; ++i) {
        out << "folder " << start->engineFolders[i] << '\n';
    }
    out << "language " << start->language << '\n';
    return 7;
}
