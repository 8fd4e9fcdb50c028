#include <gtest/gtest.h>

#include "engine_frame/text_search.h"

namespace varnook::frame {
namespace {

struct FindCase {
    const char* name;
    std::string_view text;
    std::string_view what;
    TextPos from;
    LetterCase letterCase;
    TextPos expected;
};

// "\xB0\xA1" is 啊; its second byte 0xA1 and the ASCII trail byte of "\x81\x40" must never
// start a match.
const FindCase kCases[] = {
    {"first occurrence", "abcabc", "bc", 1, LetterCase::Exact, 2},
    {"at or after from", "abcabc", "bc", 3, LetterCase::Exact, 5},
    {"from on the match", "abcabc", "bc", 5, LetterCase::Exact, 5},
    {"none", "abcabc", "x", 1, LetterCase::Exact, kNotFound},
    {"case counts", "ABC", "abc", 1, LetterCase::Exact, kNotFound},
    {"ascii case folded", "xxABC", "abc", 1, LetterCase::IgnoreAscii, 3},
    {"empty what found at from", "abc", "", 2, LetterCase::Exact, 2},
    {"from past the end", "abc", "a", 5, LetterCase::Exact, kNotFound},
    {"from below one", "abc", "a", -4, LetterCase::Exact, 1},
    {"what longer than text", "ab", "abc", 1, LetterCase::Exact, kNotFound},
    {"after double-byte char", "\xB0\xA1" "abc", "abc", 1, LetterCase::Exact, 3},
    {"never on a second byte", "\xB0\xA1\xA1", "\xA1", 1, LetterCase::Exact, 3},
    {"ascii trail byte skipped", "\x81\x40@", "@", 1, LetterCase::Exact, 3},
    {"trail byte not folded", "\x81\x41" "a", "a", 1, LetterCase::IgnoreAscii, 3},
    {"double-byte needle", "ab\xCF\xC2\xD4\xD8", "\xC2\xD4", 1, LetterCase::Exact, kNotFound},
    {"double-byte needle found", "ab\xCF\xC2\xD4\xD8", "\xD4\xD8", 1, LetterCase::Exact, 5},
    {"lead byte at the very end", "ab\xB0", "\xB0", 1, LetterCase::Exact, 3},
};

TEST(TextSearch, Cases)
{
    for (const FindCase& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(findText(c.text, c.what, c.from, c.letterCase), c.expected);
    }
}

}  // namespace
}  // namespace varnook::frame
