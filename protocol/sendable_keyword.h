#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace varnook {

// The host holds the keyword in UTF-8; each engine takes it in its own encoding, converted in
// its run next to the call: a plug-in in code page 936 (fixed by the plug-in contract), a
// definition in the encoding it declares. A conversion turns what it cannot carry into "?", so
// a keyword that an engine would search as something else is not sent to that engine at all:
// the engine is skipped, naming the first character at fault.

enum class KeywordEncoding : char {
    Cp936 = 'G',  // every plug-in; a definition with encoding = "gbk"
    Utf8 = 'U',   // a definition with encoding = "utf-8"
};

struct UnsendableCharacter {
    char32_t codePoint = 0;  // the character; for a stray byte, the byte's value
    bool strayByte = false;  // a byte that belongs to no well-formed UTF-8 sequence
};

// Whether an engine that takes its keyword in `encoding` can take the UTF-8 `keyword`: nothing
// when it converts unchanged, otherwise its first character that cannot reach the engine: one
// the encoding lacks, a byte that is not UTF-8, or the zero character (an engine's text ends
// there). A "?" typed as such is sent like any character.
std::optional<UnsendableCharacter> firstUnsendableCharacter(std::string_view keyword,
                                                            KeywordEncoding encoding);

// `keyword` as an engine of `encoding` takes it; only for a keyword it can take.
std::string keywordInEncoding(std::string_view keyword, KeywordEncoding encoding);

// "gbk" or "utf-8", as a definition names its encoding; and back (nothing for another name).
std::string_view keywordEncodingName(KeywordEncoding encoding);
std::optional<KeywordEncoding> keywordEncodingNamed(std::string_view name);

// "U+1F600" for a character, "byte 0xFF" for a stray byte.
std::string describeUnsendable(const UnsendableCharacter& character);

}  // namespace varnook
