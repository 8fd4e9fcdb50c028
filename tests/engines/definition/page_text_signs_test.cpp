// The signs a definition check looks for in its rows: markup, character references and
// relative addresses, each against the plain texts that only look like them.
#include "engines/definition/page_text_signs.h"

#include <gtest/gtest.h>

#include <string_view>

namespace varnook::engines {
namespace {

// `text` is a string_view over string literals, which live for the whole program.
struct Case {
    const char* name;
    std::string_view text;
    bool expected;
};

// Markup counts only when a tag-like start after '<' is closed by a later '>'. A stray '<' or
// comparison earlier does not hide a later tag, and a '>' standing before the '<' closes nothing.
TEST(PageTextSigns, Markup) {
    const Case cases[] = {
        {"a bold word", "<b>Cloud</b> 合集", true},
        {"a closing tag alone", "Cloud</span>", true},
        {"a tag with attributes", "<em class=\"hl\">电影</em>", true},
        {"a self-closing tag", "one<br/>two", true},
        {"a comment", "a<!-- x -->b", true},
        {"a processing instruction", "<?xml version=\"1.0\"?>", true},
        {"a plain title", "电影 2024 1080p", false},
        {"a comparison", "a < b > c", false},
        {"a number after '<'", "1<2 and 3>2", false},
        {"a tag that never ends", "<b Cloud", false},
        {"'<' last", "Cloud <", false},
        {"a plain '<' before a tag", "1<2 <i>x</i>", true},
        {"a '>' only before the tag", "> <b", false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(holdsMarkup(c.text), c.expected);
    }
}

// A named reference must start with a letter, may hold digits and needs its ';'. A numeric one
// needs at least one digit of its base, hexadecimal after 'x' or 'X', but no ';'.
TEST(PageTextSigns, CharacterReferences) {
    const Case cases[] = {
        {"a named one", "Tom &amp; Jerry", true},
        {"a decimal one", "Rock &#39;n&#39; Roll", true},
        {"a hexadecimal one", "&#x4E2D;文", true},
        {"a capital X", "&#X27;", true},
        {"decimal without ';'", "it&#39s", true},
        {"in a query string", "/d?a=1&amp;b=2", true},
        {"named with digits", "&frac12;", true},
        {"a bare ampersand", "Tom & Jerry", false},
        {"no ';' after a name", "AT&T", false},
        {"a raw query string", "/d?a=1&b=2", false},
        {"'&#' without digits", "&#;", false},
        {"'&#x' without hex digits", "&#xG;", false},
        {"a name must start with a letter", "&1a;", false},
        {"'&' last", "rock &", false},
        {"a reference after a bare '&'", "a & b &lt;", true},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(holdsCharacterReference(c.text), c.expected);
    }
}

TEST(PageTextSigns, RelativeAddresses) {
    const Case cases[] = {
        {"a path", "/topic/1", true},
        {"a relative path", "topic/1", true},
        {"a path with a colon later", "topic/1:2", true},
        {"without a scheme, with a host", "//host.test/x", true},
        {"a query", "?q=2", true},
        {"a fragment", "#files", true},
        {"a dot segment", "../up", true},
        {"http", "http://files.test/1", false},
        {"https in capitals", "HTTPS://files.test/1", false},
        {"magnet", "magnet:?xt=urn:btih:abc", false},
        {"ed2k", "ed2k://|file|a.mkv|1|ABC|/", false},
        {"a scheme with + - .", "svn+ssh.x-y://host/", false},
        {"a scheme must start with a letter", "1http://x", true},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isRelativeAddress(c.text), c.expected);
    }
}

}  // namespace
}  // namespace varnook::engines
