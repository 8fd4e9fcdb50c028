// Addresses found on a page, resolved against its address as RFC 3986 section 5 says.
#include "engines/definition/address_resolution.h"

#include <gtest/gtest.h>

#include <string>

namespace varnook::engines {
namespace {

// An address as found on a page, and the absolute address it must become once resolved against the
// test's base.
struct Case {
    std::string address;
    std::string resolved;
};

// RFC 3986 section 5.4, its base and every one of its examples.
TEST(AddressResolution, TheExamplesOfRfc3986) {
    // The base has several path segments, a ';p' parameter in its last segment and a query. This
    // lets the cases exercise path merging, dot-segment removal, query replacement and fragment
    // handling.
    const std::string base = "http://a/b/c/d;p?q";
    const Case cases[] = {
        // 5.4.1, normal
        {"g:h", "g:h"},
        {"g", "http://a/b/c/g"},
        {"./g", "http://a/b/c/g"},
        {"g/", "http://a/b/c/g/"},
        {"/g", "http://a/g"},
        {"//g", "http://g"},
        {"?y", "http://a/b/c/d;p?y"},
        {"g?y", "http://a/b/c/g?y"},
        {"#s", "http://a/b/c/d;p?q#s"},
        {"g#s", "http://a/b/c/g#s"},
        {"g?y#s", "http://a/b/c/g?y#s"},
        {";x", "http://a/b/c/;x"},
        {"g;x", "http://a/b/c/g;x"},
        {"g;x?y#s", "http://a/b/c/g;x?y#s"},
        {".", "http://a/b/c/"},
        {"./", "http://a/b/c/"},
        {"..", "http://a/b/"},
        {"../", "http://a/b/"},
        {"../g", "http://a/b/g"},
        {"../..", "http://a/"},
        {"../../", "http://a/"},
        {"../../g", "http://a/g"},
        // 5.4.2, abnormal
        {"../../../g", "http://a/g"},
        {"../../../../g", "http://a/g"},
        {"/./g", "http://a/g"},
        {"/../g", "http://a/g"},
        {"g.", "http://a/b/c/g."},
        {".g", "http://a/b/c/.g"},
        {"g..", "http://a/b/c/g.."},
        {"..g", "http://a/b/c/..g"},
        {"./../g", "http://a/b/g"},
        {"./g/.", "http://a/b/c/g/"},
        {"g/./h", "http://a/b/c/g/h"},
        {"g/../h", "http://a/b/c/h"},
        {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
        {"g;x=1/../y", "http://a/b/c/y"},
        {"g?y/./x", "http://a/b/c/g?y/./x"},
        {"g?y/../x", "http://a/b/c/g?y/../x"},
        {"g#s/./x", "http://a/b/c/g#s/./x"},
        {"g#s/../x", "http://a/b/c/g#s/../x"},
        {"http:g", "http:g"},  // the strict reading: a scheme is a scheme
    };
    for (const Case& c : cases) {
        // The address alone identifies the row, since each address appears once in the table.
        SCOPED_TRACE(c.address);
        EXPECT_EQ(resolveAddress(c.address, base), c.resolved);
    }
}

TEST(AddressResolution, AddressesOfResultPages) {
    // The base carries both a query and a fragment. The cases show that a relative path drops
    // both, '?q=2' replaces only the query and keeps the path, and '#f' keeps the query while
    // replacing the fragment.
    const std::string base = "https://forum.example/board/list?page=2#top";
    const Case cases[] = {
        {"/topic/1", "https://forum.example/topic/1"},
        {"topic/1", "https://forum.example/board/topic/1"},
        {"//host/x", "https://host/x"},
        {"?q=2", "https://forum.example/board/list?q=2"},
        {"#f", "https://forum.example/board/list?page=2#f"},
        {"../s/1?a=1&b=2", "https://forum.example/s/1?a=1&b=2"},
        // Not a scheme: a scheme starts with a letter.
        {"1abc:x", "https://forum.example/board/1abc:x"},
        // Addresses with a scheme stay exactly as written.
        {"magnet:?xt=urn:btih:ABC&dn=x&tr=udp://t:80",
         "magnet:?xt=urn:btih:ABC&dn=x&tr=udp://t:80"},
        {"HTTP://Other.example/a/../b", "HTTP://Other.example/a/../b"},
        {"ed2k://|file|x.iso|1|H|/", "ed2k://|file|x.iso|1|H|/"},
        // An empty address is no address, not the page itself.
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(resolveAddress(c.address, base), c.resolved);
    }
}

TEST(AddressResolution, ABaseWithoutPathOrWithoutSchemeResolvesNothing) {
    EXPECT_EQ(resolveAddress("g", "http://a"), "http://a/g");
    EXPECT_EQ(resolveAddress("?q", "http://a"), "http://a?q");
    EXPECT_EQ(resolveAddress("topic/1", ""), "topic/1");
    EXPECT_EQ(resolveAddress("topic/1", "/relative/page"), "topic/1");
    EXPECT_EQ(resolveAddress("topic/1", "//host/page"), "topic/1");
}

// isWebBase accepts only absolute http or https addresses, whatever the case of the scheme, with
// user info, a port and a bracketed IPv6 host allowed. The false rows cover other schemes, an
// empty host (even with a port or user info), a missing scheme, and a space or control byte in the
// path.
TEST(AddressResolution, WebBases) {
    const struct {
        const char* url;
        bool web;
    } cases[] = {
        {"https://pan.example.com/", true}, {"http://h", true},        {"HTTP://h/x?y#z", true},
        {"https://user@h:8080/x", true},    {"http://[::1]:8/", true}, {"ftp://h/", false},
        {"magnet:?xt=urn:btih:ABC", false}, {"https:///x", false},     {"https://:80/", false},
        {"https://user@/x", false},         {"//h/x", false},          {"h/x", false},
        {"https://h/a b", false},           {"https://h/\x01", false}, {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(isWebBase(c.url), c.web);
    }
}

}  // namespace
}  // namespace varnook::engines
