#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

#include "engine_frame/code_page.h"

namespace varnook::frame {

// What compiling a pattern in the engines' dialect found, without running it on any text.
struct PatternCheck {
    bool compiles = false;
    // When it does not compile: PCRE2's message and the character (counted from 1) where it
    // noticed the fault.
    std::string error;
    std::size_t errorCharacter = 0;
    // The named groups, (?<name>...), and their numbers as RegexMatcher::subMatch counts them.
    std::map<std::string, int> namedGroups;
};

// Compiles `pattern` (in `form`, as a RegexMatcher of that form takes it) as the matcher would
// with these flags (multi-line, as the engines run it). Never throws.
PatternCheck checkPattern(std::string_view pattern, bool ignoreCase,
                          TextForm form = TextForm::Cp936);

}  // namespace varnook::frame
