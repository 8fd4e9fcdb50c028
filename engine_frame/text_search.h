#pragma once

#include <cstddef>
#include <string_view>

namespace varnook::frame {

enum class LetterCase { Exact, IgnoreAscii };

// Position in a code page 936 text: 1-based byte position; kNotFound when there is none.
using TextPos = std::ptrdiff_t;
inline constexpr TextPos kNotFound = -1;

// Finds the first occurrence of `what` in `text` at or after the 1-based position `from`.
//
// The text is walked character by character from `from`, which must be a character boundary:
// a byte of 0x80 or more and the byte after it form one double-byte character, and no match
// ever starts on the second byte of one. With LetterCase::IgnoreAscii only A-Z and a-z fold;
// bytes of double-byte characters compare exactly. An empty `what` is found at `from`.
// A `from` below 1 counts as 1; past the end of the text, nothing is found.
TextPos findText(std::string_view text, std::string_view what, TextPos from = 1,
                 LetterCase letterCase = LetterCase::Exact);

}  // namespace varnook::frame
