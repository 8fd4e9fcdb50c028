/*
 * Checks toWireUrl against a table of cases. Characters allowed in a URL and existing percent
 * escapes pass unchanged. Spaces, control bytes and DEL become percent escapes. Code page 936 text
 * goes out as percent-escaped UTF-8, and the input ends at its first zero byte.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine_frame/wire_url.h"

namespace varnook::frame {
namespace {

struct WireCase {
    const char* name;
    std::string url;  // code page 936, as an engine builds it
    std::string wire;
};

TEST(WireUrl, Cases) {
    // The zero-byte case builds its string with an explicit length of 12, so the "\0b" tail is
    // really in the input; a plain literal would already stop at the zero.
    const WireCase cases[] = {
        {"url characters as they stand", "http://h:8080/p/a.b?x=1&y=a-b_c~d#f!$'()*+,;=@[]",
         "http://h:8080/p/a.b?x=1&y=a-b_c~d#f!$'()*+,;=@[]"},
        {"an engine's own escapes kept", "http://h/?q=%E4%B8%8B%20", "http://h/?q=%E4%B8%8B%20"},
        {"space", "http://h/s?wd=site:a.com key", "http://h/s?wd=site:a.com%20key"},
        // "下载" in code page 936 goes out as its UTF-8 bytes.
        {"chinese", "http://h/s?wd=\xCF\xC2\xD4\xD8", "http://h/s?wd=%E4%B8%8B%E8%BD%BD"},
        {"control bytes and DEL", "http://h/?a=\t\r\n\x01\x7F", "http://h/?a=%09%0D%0A%01%7F"},
        {"euro sign", "http://h/?a=\x80", "http://h/?a=%E2%82%AC"},
        {"cut at a zero byte", std::string("http://h/a\0b", 12), "http://h/a"},
        {"empty", "", ""},
    };
    for (const WireCase& c : cases) {
        // SCOPED_TRACE adds the case name to any failed expectation, so one loop checks every row
        // and still says which one broke.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(toWireUrl(c.url), c.wire);
    }
}

}  // namespace
}  // namespace varnook::frame
