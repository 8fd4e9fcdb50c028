#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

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
    {"after double-byte char",
     "\xB0\xA1"
     "abc",
     "abc", 1, LetterCase::Exact, 3},
    {"never on a second byte", "\xB0\xA1\xA1", "\xA1", 1, LetterCase::Exact, 3},
    {"ascii trail byte skipped", "\x81\x40@", "@", 1, LetterCase::Exact, 3},
    {"trail byte not folded",
     "\x81\x41"
     "a",
     "a", 1, LetterCase::IgnoreAscii, 3},
    {"double-byte needle", "ab\xCF\xC2\xD4\xD8", "\xC2\xD4", 1, LetterCase::Exact, kNotFound},
    {"double-byte needle found", "ab\xCF\xC2\xD4\xD8", "\xD4\xD8", 1, LetterCase::Exact, 5},
    {"lead byte at the very end", "ab\xB0", "\xB0", 1, LetterCase::Exact, 3},
};

TEST(TextSearch, Cases) {
    for (const FindCase& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(findText(c.text, c.what, c.from, c.letterCase), c.expected);
    }
}

// The plain walk that defines the search: character by character from `from`.
TextPos referenceFind(std::string_view text, std::string_view what, TextPos from,
                      LetterCase letterCase) {
    const auto fold = [](unsigned char c) {
        return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
    };
    const auto equal = [&](std::size_t at) {
        for (std::size_t k = 0; k < what.size(); ++k) {
            const auto a = static_cast<unsigned char>(text[at + k]);
            const auto b = static_cast<unsigned char>(what[k]);
            if (letterCase == LetterCase::Exact ? a != b : fold(a) != fold(b)) {
                return false;
            }
        }
        return true;
    };
    std::size_t i = static_cast<std::size_t>(std::max<TextPos>(from, 1) - 1);
    if (i > text.size()) {
        return kNotFound;
    }
    if (what.empty()) {
        return static_cast<TextPos>(i) + 1;
    }
    for (; i + what.size() <= text.size();
         i += static_cast<unsigned char>(text[i]) >= 0x80 ? 2 : 1) {
        if (equal(i)) {
            return static_cast<TextPos>(i) + 1;
        }
    }
    return kNotFound;
}

// Mixed texts long enough for the word-at-a-time skipping over ASCII runs: every needle from
// every start position, in both letter cases, must give what the plain walk gives.
TEST(TextSearch, AgreesWithThePlainWalk) {
    const std::string_view pieces[] = {"a",
                                       "B",
                                       "ab",
                                       ">",
                                       "\xCF\xC2",
                                       "\xD2\xBB",
                                       "\x81"
                                       "a",
                                       "\x81"
                                       ">",
                                       "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx",
                                       "\xB0\xA1\xB0\xA1\xB0\xA1"};
    const std::string_view needles[] = {
        "a", "A", "ab", "AB", ">", ">\xCF\xC2", "\xCF\xC2", "\xC2\xD2", "a>", "x\xCF", "\xA1\xB0"};
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        std::string text;
        const int count = static_cast<int>(random() % 24);
        for (int k = 0; k < count; ++k) {
            text += pieces[random() % std::size(pieces)];
        }
        for (const std::string_view what : needles) {
            for (const LetterCase letterCase : {LetterCase::Exact, LetterCase::IgnoreAscii}) {
                for (TextPos from = 1; from <= static_cast<TextPos>(text.size()) + 1; ++from) {
                    ASSERT_EQ(findText(text, what, from, letterCase),
                              referenceFind(text, what, from, letterCase))
                        << "text of " << text.size() << " bytes, from " << from;
                }
            }
        }
    }
}

}  // namespace
}  // namespace varnook::frame
