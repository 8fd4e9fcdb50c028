/*
 * Locates the program's own files from the path /proc/self/exe links to, never from the current
 * directory. ownProgramFile prefers the file beside the program, and falls back to
 * <prefix>/VARNOOK_INSTALL_LIBDIR only when the program directory ends in the install bin folder.
 */
#include "host/process/program_files.h"

#include <system_error>

namespace varnook {
namespace fs = std::filesystem;

fs::path programDirectory() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec || self.empty()) {
        return {};
    }
    return self.parent_path();
}

// VARNOOK_INSTALL_BINDIR and VARNOOK_INSTALL_LIBDIR are the install rules' own folders
// (CMakeLists.txt), relative to the prefix.
fs::path installedLibraryDirectory(const fs::path& programDir) {
    const fs::path binDir = VARNOOK_INSTALL_BINDIR;
    fs::path prefix = programDir.lexically_normal();
    if (!prefix.has_filename()) {
        prefix = prefix.parent_path();  // "/usr/bin/" as "/usr/bin"
    }
    // Matches the bin folder's parts from last to first against the directory's tail. With a bin
    // folder of "bin", "/usr/bin" leaves prefix "/usr", and "/opt/x" returns empty.
    for (auto part = binDir.end(); part != binDir.begin();) {
        --part;
        if (prefix.filename() != *part) {
            return {};
        }
        prefix = prefix.parent_path();
    }
    return prefix / VARNOOK_INSTALL_LIBDIR;
}

fs::path ownProgramFile(const fs::path& programDir, const fs::path& name) {
    if (programDir.empty()) {
        return {};
    }
    const fs::path beside = programDir / name;
    const fs::path installedDir = installedLibraryDirectory(programDir);
    std::error_code ec;
    // A failed exists check counts as absent, so any doubt falls back to the file beside the
    // program.
    if (!installedDir.empty() && !fs::exists(beside, ec) && fs::exists(installedDir / name, ec)) {
        return installedDir / name;
    }
    return beside;
}

}  // namespace varnook
