/*
 * Checks firstUnsendableCharacter on a table of keywords twice, once for code page 936 and once
 * for UTF-8, and compares describeUnsendable of what it reports with the expected text. Where
 * nothing should be reported, it also converts the keyword with keywordInEncoding and checks that
 * the first '?' is at the same byte offset before and after, so the conversion put in no '?' of
 * its own.
 */
#include <gtest/gtest.h>

#include <string>

#include "protocol/sendable_keyword.h"

namespace varnook {
namespace {

// The same keywords against both encodings an engine may take.
TEST(SendableKeyword, FirstCharacterThatCannotBeSent) {
    // Each row gives the expected text for each encoding. For "the first of two", Hangul U+D55C
    // comes before the emoji, so code page 936 reports U+D55C. For "stray byte before an emoji",
    // 0x80 comes first and is reported under both encodings.
    const struct {
        const char* name;
        std::string keyword;
        const char* toCp936;  // describeUnsendable of the answer; null: none
        const char* toUtf8;
    } cases[] = {
        {"empty", "", nullptr, nullptr},
        {"ascii", "movie 2024", nullptr, nullptr},
        {"chinese", "电影 下载", nullptr, nullptr},
        {"a typed question mark", "a?b", nullptr, nullptr},
        {"latin letters code page 936 has", "caf\xC3\xA9 \xC2\xB7", nullptr, nullptr},
        {"emoji",
         "a\xF0\x9F\x98\x80"
         "b",
         "U+1F600", nullptr},
        {"hangul", "\xED\x95\x9C\xEA\xB5\xAD", "U+D55C", nullptr},
        {"the first of two", "电影?\xED\x95\x9C\xF0\x9F\x98\x80", "U+D55C", nullptr},
        {"a question mark before it", "?\xF0\x9F\x98\x80", "U+1F600", nullptr},
        {"replacement character", "x\xEF\xBF\xBD", "U+FFFD", nullptr},
        {"stray byte", "ok\xFF", "byte 0xFF", "byte 0xFF"},
        {"cut sequence", "下\xE4\xB8", "byte 0xE4", "byte 0xE4"},
        {"over-long form of /", "\xC0\xAF", "byte 0xC0", "byte 0xC0"},
        {"encoded surrogate", "\xED\xA0\x80", "byte 0xED", "byte 0xED"},
        {"zero character", std::string("a\0b", 3), "U+0000", "U+0000"},
        {"stray byte before an emoji", "\x80\xF0\x9F\x98\x80", "byte 0x80", "byte 0x80"},
    };
    // Each case runs for both encodings; the pair picks the expected text that belongs to that
    // encoding.
    for (const auto& c : cases) {
        for (const auto& [encoding, unsendable] : {std::pair{KeywordEncoding::Cp936, c.toCp936},
                                                   std::pair{KeywordEncoding::Utf8, c.toUtf8}}) {
            // Only the UTF-8 run gets a suffix, so a trace with the bare name is the code page 936
            // run.
            SCOPED_TRACE(std::string(c.name) +
                         (encoding == KeywordEncoding::Utf8 ? " to utf-8" : ""));
            const auto found = firstUnsendableCharacter(c.keyword, encoding);
            if (unsendable == nullptr) {
                // gtest builds the streamed message only when the expectation fails, so *found is
                // read only when a character was actually found.
                EXPECT_FALSE(found) << describeUnsendable(*found);
                EXPECT_EQ(keywordInEncoding(c.keyword, encoding).find('?'),
                          std::string(c.keyword).find('?'))
                    << "the conversion changed nothing but its form";
            } else {
                // ASSERT stops this case when nothing was found, so the next line never
                // dereferences an empty result.
                ASSERT_TRUE(found);
                EXPECT_EQ(describeUnsendable(*found), unsendable);
            }
        }
    }
}

}  // namespace
}  // namespace varnook
