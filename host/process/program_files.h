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

}  // namespace varnook
