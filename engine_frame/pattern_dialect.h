#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace varnook::frame {

// An engine pattern rewritten where the engines' dialect and PCRE2 read the same text
// differently, so that PCRE2 runs what the pattern's author meant:
// - with multiline on, a line ends before a CR as well as before a line feed: `$` matches
//   before either, and `^` after either (PCRE2 knows one newline only, the line feed, which
//   must stay so, since `.` takes a CR);
// - `\v` is U+000B alone, not PCRE2's class of vertical space.
// A `^` or `$` with a quantifier after it stays as written, so that PCRE2 still refuses it.
// Escapes, \Q...\E, character classes and (?#...) comments are stepped over as PCRE2 reads
// them.
class DialectPattern {
public:
    DialectPattern(std::string_view utf8Pattern, bool multiline);

    // The pattern as PCRE2 should compile it (UTF-8).
    const std::string& text() const { return m_text; }

    // The byte of the author's pattern that byte `offset` of text() came from (a rewritten
    // piece maps to the start of what it replaced), for PCRE2's error offsets.
    std::size_t originalOffset(std::size_t offset) const;

private:
    // One rewritten piece: where it starts in text() and in the author's pattern, and its two
    // lengths.
    struct Edit {
        std::size_t at;
        std::size_t original;
        std::size_t length;
        std::size_t originalLength;
    };
    void replace(std::size_t originalAt, std::size_t originalLength, std::string_view with);

    std::string m_text;
    std::vector<Edit> m_edits;
};

}  // namespace varnook::frame
