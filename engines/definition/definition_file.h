#pragma once

#include <filesystem>

#include "engines/definition/engine_definition.h"

namespace varnook::engines {

// A definition file is small; one larger than this is refused unread.
inline constexpr std::size_t kMaxDefinitionFileBytes = 256 * 1024;

// Reads and parses the definition file at `path`. Only a regular file is read (never a FIFO or
// a device, which could block or do anything), and one over kMaxDefinitionFileBytes is
// refused; such faults are a problem of no line. Never throws.
DefinitionParse readDefinitionFile(const std::filesystem::path& path);

}  // namespace varnook::engines
