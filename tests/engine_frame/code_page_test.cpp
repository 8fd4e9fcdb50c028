/*
 * Tests conversion between UTF-8, code page 936 and UTF-16, and UTF-8 checking and repair. Table
 * cases run under SCOPED_TRACE with their names, so a failure points to its case. On the way to
 * 936, what cannot be represented becomes '?'. On the way to UTF-8 it becomes U+FFFD. A zero byte
 * ends the text.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine_frame/code_page.h"

namespace varnook::frame {
namespace {

// Inputs are std::string so that an embedded zero byte, as in std::string("abc\0def", 7), reaches
// the converter.
struct ConversionCase {
    const char* name;
    std::string input;
    std::string expected;
};

// Each unmappable or broken piece gives a single '?': the four-byte emoji gives one, and a cut
// three-byte sequence gives one whether it ends the text or not.
TEST(CodePage, Utf8ToCp936) {
    const ConversionCase cases[] = {
        {"ascii unchanged", "hello, world", "hello, world"},
        {"chinese", "下载", "\xCF\xC2\xD4\xD8"},
        {"mixed", "a下b载c",
         "a\xCF\xC2"
         "b\xD4\xD8"
         "c"},
        {"outside 936 becomes ?", "x\xF0\x9F\x98\x80y", "x?y"},
        {"hangul outside 936", "\xEA\xB0\x80", "?"},
        {"invalid utf-8 becomes ?",
         "a\xFF"
         "b",
         "a?b"},
        {"truncated sequence at end", "ab\xE4\xB8", "ab?"},
        {"truncated sequence inside", "a\xE4\xB8z", "a?z"},
        {"empty", "", ""},
        {"stops at zero byte", std::string("abc\0def", 7), "abc"},
        {"euro sign", "\xE2\x82\xAC", "\x80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(utf8ToCp936(c.input), c.expected);
    }
}

// A lead byte with nothing after it becomes U+FFFD, written as EF BF BD.
TEST(CodePage, Cp936ToUtf8) {
    const ConversionCase cases[] = {
        {"ascii unchanged", "plain ASCII 123 ~!@", "plain ASCII 123 ~!@"},
        {"chinese", "\xCF\xC2\xD4\xD8", "下载"},
        {"ascii trail byte", "\x81\x40", "丂"},
        {"lead byte at end", "ab\xB0", "ab\xEF\xBF\xBD"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cp936ToUtf8(c.input), c.expected);
    }
}

// With the flag false, fromUtf16 gives 936 bytes even when asked for kCodePageUtf8. A U+FFFD or a
// character outside 936 gives '?'.
TEST(CodePage, Utf16RoundTrip) {
    EXPECT_EQ(toUtf16("下载", kCodePage936, false), u"下载");
    EXPECT_EQ(toUtf16("\xCF\xC2\xD4\xD8", kCodePage936, true), u"下载");
    EXPECT_EQ(toUtf16("a\xFF", kCodePage936, false), u"a\uFFFD");
    EXPECT_EQ(fromUtf16(u"下载", kCodePage936, true), "\xCF\xC2\xD4\xD8");
    EXPECT_EQ(fromUtf16(u"下载", kCodePageUtf8, true), "下载");
    EXPECT_EQ(fromUtf16(u"下载", kCodePageUtf8, false), "\xCF\xC2\xD4\xD8");  // ANSI is 936
    EXPECT_EQ(fromUtf16(u"a\uFFFDb", kCodePage936, true), "a?b");
    EXPECT_EQ(fromUtf16(u"\U0001F600", kCodePage936, true), "?");
    EXPECT_EQ(toUtf16("", kCodePage936, true), u"");
    EXPECT_EQ(fromUtf16(u"", kCodePage936, true), "");
}

// 100000 repeats make 400000 UTF-8 bytes and 300000 bytes of 936, so a conversion that stops at
// some buffer size fails here.
TEST(CodePage, LongTextIsConvertedWhole) {
    std::string utf8;
    std::string cp936;
    for (int i = 0; i < 100000; ++i) {
        utf8 += "下a";
        cp936 +=
            "\xCF\xC2"
            "a";
    }
    EXPECT_EQ(utf8ToCp936(utf8), cp936);
    EXPECT_EQ(cp936ToUtf8(cp936), utf8);
}

// 936 bytes, over-long forms and surrogates are each rejected; utf8SequenceLength counts the
// sequence from its lead byte.
TEST(CodePage, Utf8Validity) {
    EXPECT_TRUE(isValidUtf8("abc 下载"));
    EXPECT_TRUE(isValidUtf8(""));
    EXPECT_FALSE(isValidUtf8("\xCF\xC2"));
    EXPECT_FALSE(isValidUtf8("\xC0\x80"));      // over-long
    EXPECT_FALSE(isValidUtf8("\xED\xA0\x80"));  // surrogate
    EXPECT_EQ(utf8SequenceLength("\xF0\x9F\x98\x80"), 4u);
}

// What is not UTF-8 becomes U+FFFD, one for each maximal piece, and nothing else changes.
TEST(CodePage, ToValidUtf8) {
    // A cut sequence such as F0 9F counts as one piece. C0 can start no sequence, so each of C0 AF
    // is a piece of its own.
    const struct {
        const char* name;
        std::string text;
        std::string valid;
    } cases[] = {
        {"empty", "", ""},
        {"well formed", "abc 下载 한국어 😀", "abc 下载 한국어 😀"},
        {"stray byte",
         "a\xFF"
         "b",
         "a\uFFFD"
         "b"},
        {"code page 936", "\xCF\xC2", "\uFFFD\uFFFD"},
        {"cut at the end", "x\xE4\xB8", "x\uFFFD"},
        {"cut before ASCII",
         "\xF0\x9F"
         "a",
         "\uFFFD"
         "a"},
        {"over-long", "\xC0\xAF", "\uFFFD\uFFFD"},
        {"surrogate", "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},
        {"ends at a zero byte", std::string("ok\0\xFF", 4), "ok"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(toValidUtf8(c.text), c.valid);
        EXPECT_TRUE(isValidUtf8(toValidUtf8(c.text)));
    }
}

// One decoder for many texts gives what cp936ToUtf8 gives each.
TEST(CodePage, Cp936DecoderConvertsManyTexts) {
    // One decoder is reused across texts, and a stray byte in one text must not change how the
    // next is decoded.
    Cp936Decoder decoder;
    for (const std::string text : {"\xCF\xC2\xD4\xD8", "ascii",
                                   "a\xFF"
                                   "b",
                                   "", "\x80 \x81"}) {
        EXPECT_EQ(decoder.toUtf8(text), cp936ToUtf8(text));
    }
    EXPECT_EQ(decoder.toUtf8("\xCF\xC2\xD4\xD8 x"), "下载 x");
}

}  // namespace
}  // namespace varnook::frame
