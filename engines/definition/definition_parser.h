#pragma once

#include <string_view>

#include "engines/definition/engine_definition.h"

namespace varnook::engines {

// Reads a definition from the text of its file (TOML, docs/engine-definitions.md) and checks
// everything that can be checked without a network: the syntax, every key's name and type and
// range, the URL template, and the pattern (it compiles, with the named groups title and
// address). Nothing in the text is run. Never throws.
DefinitionParse parseDefinition(std::string_view text);

}  // namespace varnook::engines
