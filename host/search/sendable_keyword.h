#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace varnook {

// Engines take the keyword in code page 936, and the conversion turns whatever it cannot carry
// into "?". A keyword that would be searched as something else is refused instead, naming the
// first character at fault.

struct UnsendableCharacter {
    char32_t codePoint = 0;  // the character; for a stray byte, the byte's value
    bool strayByte = false;  // a byte that belongs to no well-formed UTF-8 sequence
};

// The first character of the UTF-8 `keyword` that cannot reach an engine unchanged: one that
// code page 936 lacks, a byte that is not UTF-8, or the zero character (an engine's text ends
// there). Nothing when all of it converts; a "?" typed as such is sent like any character.
std::optional<UnsendableCharacter> firstUnsendableCharacter(std::string_view keyword);

// "U+1F600" for a character, "byte 0xFF" for a stray byte.
std::string describeUnsendable(const UnsendableCharacter& character);

}  // namespace varnook
