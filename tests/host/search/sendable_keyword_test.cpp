/*
 * Checks that firstUnsendableCharacter finds the first character of a UTF-8 keyword that cannot be
 * sent, and that describeUnsendable names it as a code point such as U+1F600, or as a single byte
 * when the text is not valid UTF-8 there. Chinese, accented Latin letters and typed question marks
 * pass, while emoji, Hangul, the replacement character, a zero character and broken sequences are
 * each reported at their first occurrence.
 */
#include <gtest/gtest.h>

#include <string>

#include "host/search/sendable_keyword.h"

namespace varnook {
namespace {

TEST(SendableKeyword, FirstCharacterThatCannotBeSent) {
    const struct {
        const char* name;
        std::string keyword;
        const char* unsendable;  // describeUnsendable of the answer; null: none
    } cases[] = {
        {"empty", "", nullptr},
        {"ascii", "movie 2024", nullptr},
        {"chinese", "电影 下载", nullptr},
        {"a typed question mark", "a?b", nullptr},
        {"latin letters code page 936 has", "caf\xC3\xA9 \xC2\xB7", nullptr},
        {"emoji",
         "a\xF0\x9F\x98\x80"
         "b",
         "U+1F600"},
        {"hangul", "\xED\x95\x9C\xEA\xB5\xAD", "U+D55C"},
        {"the first of two", "电影?\xED\x95\x9C\xF0\x9F\x98\x80", "U+D55C"},
        {"a question mark before it", "?\xF0\x9F\x98\x80", "U+1F600"},
        {"replacement character", "x\xEF\xBF\xBD", "U+FFFD"},
        {"stray byte", "ok\xFF", "byte 0xFF"},
        {"cut sequence", "下\xE4\xB8", "byte 0xE4"},
        {"over-long form of /", "\xC0\xAF", "byte 0xC0"},
        {"encoded surrogate", "\xED\xA0\x80", "byte 0xED"},
        {"zero character", std::string("a\0b", 3), "U+0000"},
        {"stray byte before an emoji", "\x80\xF0\x9F\x98\x80", "byte 0x80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = firstUnsendableCharacter(c.keyword);
        if (c.unsendable == nullptr) {
            // The streamed text is only evaluated when the check fails, that is when found holds a
            // value, so it names the unexpected character without reading an empty result.
            EXPECT_FALSE(found) << describeUnsendable(*found);
        } else {
            // ASSERT ends the test here, before an empty result could be dereferenced below.
            ASSERT_TRUE(found);
            EXPECT_EQ(describeUnsendable(*found), c.unsendable);
        }
    }
}

}  // namespace
}  // namespace varnook
