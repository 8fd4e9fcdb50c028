#pragma once

#include <filesystem>

namespace varnook {

// Where Varnook's own files are, found from the running program and never from the current
// directory or the PATH: a build tree and a portable copy keep everything beside the program;
// an installed Varnook is <prefix>/bin/varnook with the rest under <prefix>/lib/varnook.

// The directory of the running program (of /proc/self/exe); empty when it cannot be read.
std::filesystem::path programDirectory();

// <prefix>/lib/varnook when `programDir` is <prefix>/bin; empty for any other folder, so that
// a copy in some folder never reaches up into whatever lies beside that folder.
std::filesystem::path installedLibraryDirectory(const std::filesystem::path& programDir);

// One of Varnook's own files, `name`, for the program in `programDir`: beside it, or in the
// installed layout's library folder when only that one has it; beside the program also when
// neither has it, so that an error names where it belongs. Empty when `programDir` is.
std::filesystem::path ownProgramFile(const std::filesystem::path& programDir,
                                     const std::filesystem::path& name);

}  // namespace varnook
