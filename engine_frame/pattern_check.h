#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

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

// Compiles `pattern` (code page 936, as RegexMatcher::execute takes it) as the matcher would
// with these flags (multi-line, as the engines run it). Never throws.
PatternCheck checkPattern(std::string_view pattern, bool ignoreCase);

}  // namespace varnook::frame
