// Titles and addresses as a page shows them: markup removed, character references decoded as
// the HTML5 tokenizer decodes them, and every text well-formed UTF-8 whatever came in.
#include "engines/definition/html_text.h"

#include <gtest/gtest.h>

#include <string>

#include "engines/definition/html_entity_table.h"

namespace varnook::engines {
namespace {

// One row of a table below: `in` goes to the function under test and `out` is the exact UTF-8 text
// expected back, while `name` feeds SCOPED_TRACE so that a failing row names itself.
struct Case {
    const char* name;
    std::string in;
    std::string out;
};

// From these rows, a '<' starts markup only when a tag, end tag, comment, declaration or
// instruction can follow, so a '<' before a space, a digit or another '<' stays text. A tag or
// comment that never closes is left as it stands. ASCII white space runs fold to one space and are
// trimmed at both ends, and a tag inside a word adds no space.
TEST(StripTags, RemovesMarkupAndFoldsWhiteSpace) {
    const Case cases[] = {
        {"tags between words", "<b>Cloud</b> Drive", "Cloud Drive"},
        {"a tag inside a word adds no space", "Cl<b>ou</b>d", "Cloud"},
        {"Chinese", "电影<em>合集</em> 下载", "电影合集 下载"},
        {"a lone less-than", "a < b", "a < b"},
        {"less-than before a digit", "1<2 and 3>2", "1<2 and 3>2"},
        {"less-than before less-than", "<<b>>", "<>"},
        {"a comment with a tag inside", "x <!-- hidden <b> --> y", "x y"},
        {"empty and abrupt comments", "<!---->a<!-->b<!--->c<!-- x --!>d", "abcd"},
        {"a comment that never ends", "a <!-- never closed", "a <!-- never closed"},
        {"a tag that never ends", "Cloud <b", "Cloud <b"},
        {"greater-than in quoted values", "<a href=\"x>y\" title = '1 > 0'>Cloud</a>", "Cloud"},
        {"a quote that never closes", "<a title=\"never closed>Cloud", "Cloud"},
        {"a quote in a name is no value", "<a b\"c>Cloud</a>", "Cloud"},
        {"declarations, instructions, an empty end tag",
         "<!DOCTYPE html><?xml version=\"1.0\"?></>text</ 3>", "text"},
        {"self-closing and multi-line tags", "a<br/>b<p\nclass=x>c", "abc"},
        {"white space folded and trimmed", " \t\r\n\f a \n\n b \t", "a b"},
        {"white space around a removed tag", "a <b> b", "a b"},
        {"no-break space is no ASCII white space", "a\u00A0 b", "a\u00A0 b"},
        {"references are left to decoding", "&lt;map&gt; &amp;", "&lt;map&gt; &amp;"},
        {"an invalid byte", "a\xFF<b>b</b>", "a\uFFFDb"},
        {"only markup", "<p></p>", ""},
        {"empty", "", ""},
    };
    // EXPECT rather than ASSERT, so every row runs and each failure is reported under its own
    // name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(stripTags(c.in), c.out);
    }
}

// The expected texts are what Python's html.unescape gives for the same input.
TEST(DecodeReferences, DecodesTextAsPythonsHtmlUnescapeDoes) {
    // The legacy names, those valid without ';', decode even before letters by taking the longest
    // such name, so "&notit;" gives "¬it;". Zero, surrogates and anything past U+10FFFF, even a
    // twenty-digit number, give one U+FFFD each. In 128 to 159 all but five numbers map through
    // windows-1252, and those five stay as their own C1 characters.
    const Case cases[] = {
        {"named with semicolon", "a &amp; b &lt;map&gt;", "a & b <map>"},
        {"magnet trackers", "magnet:?xt=urn:btih:abc&amp;dn=x&amp;tr=udp%3A%2F%2Ft",
         "magnet:?xt=urn:btih:abc&dn=x&tr=udp%3A%2F%2Ft"},
        {"two characters", "&NotEqualTilde;", "\u2242\u0338"},
        {"beyond the basic plane", "&Xopf;&zopf;", "𝕏𝕫"},
        {"longest name", "&CounterClockwiseContourIntegral;", "∳"},
        {"legacy without semicolon", "&copy 2024 &amp &lt", "© 2024 & <"},
        {"legacy before letters", "&notit; &ampx", "¬it; &x"},
        {"legacy before an equals sign", "?a=1&copy=2", "?a=1©=2"},
        {"name that needs its semicolon", "&hellip &hellip;", "&hellip …"},
        {"unknown name", "&unknown; &xyz", "&unknown; &xyz"},
        {"case matters", "&AMP; &Amp; &COPY", "& &Amp; ©"},
        {"ampersand alone", "a & b && c &; &#; &#x; &# 1", "a & b && c &; &#; &#x; &# 1"},
        {"decimal and hexadecimal", "&#65;&#66&#20013;&#x4E2D;&#X4e2d", "AB中中中"},
        {"leading zeros", "&#0000065;&#x000041;", "AA"},
        {"zero", "&#0;&#x0;", "\uFFFD\uFFFD"},
        {"surrogates", "&#xD800;&#xDFFF;&#55296;", "\uFFFD\uFFFD\uFFFD"},
        {"beyond U+10FFFF", "&#x110000;&#1114112;&#99999999999999999999;", "\uFFFD\uFFFD\uFFFD"},
        {"windows-1252",
         "&#128;&#129;&#130;&#131;&#132;&#133;&#134;&#135;&#136;&#137;&#138;&#139;&#140;&#141;"
         "&#142;&#143;&#144;&#145;&#146;&#147;&#148;&#149;&#150;&#151;&#152;&#153;&#154;&#155;"
         "&#156;&#157;&#158;&#159;",
         "€\xC2\x81‚ƒ„…†‡ˆ‰Š‹Œ\xC2\x8DŽ\xC2\x8F\xC2\x90‘’“”•–—˜™š›œ\xC2\x9DžŸ"},
        {"hexadecimal C1", "&#x80;&#x9f;", "€Ÿ"},
        {"CR stays", "a&#13;b", "a\rb"},
        {"tab and line feed", "&Tab;&NewLine;", "\t\n"},
        {"numbers then text", "&#65x &#x41g", "Ax Ag"},
        {"decoded once", "&amp;amp; &&amp;", "&amp; &&"},
        {"Chinese around", "电影&nbsp;合集&mdash;下载", "电影\u00A0合集—下载"},
        {"no reference", "plain text", "plain text"},
        {"empty", "", ""},
    };
    // Text context: unlike Attribute, a legacy name before '=' or a letter is decoded here.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodeReferences(c.in, ReferenceContext::Text), c.out);
    }
}

// Where HTML5 and Python part: Python drops the characters that HTML5 calls a parse error
// but keeps (controls, noncharacters).
TEST(DecodeReferences, KeepsWhatHtml5KeepsAndPythonDrops) {
    // U+10FFFF is the highest code point kept; one above it turns into U+FFFD in the table before.
    const Case cases[] = {
        {"last character", "&#x10FFFF;", "\U0010FFFF"},
        {"noncharacter", "&#xFDD0;", "\uFDD0"},
        {"C0 control", "a&#1;b",
         "a\x01"
         "b"},
        {"delete", "&#127;", "\x7F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodeReferences(c.in, ReferenceContext::Text), c.out);
    }
}

// In an attribute's value a legacy name without ';' before a letter, a digit or '=' is no
// reference: a query string's raw '&' is kept.
TEST(DecodeReferences, AttributeValuesKeepQueryStrings) {
    // Attribute context differs from Text only for a legacy name without ';': before a letter, a
    // digit or '=' it stays raw. Before a space or at the end of the text it still decodes, as
    // "&copy 2&amp" shows.
    const Case cases[] = {
        {"before an equals sign", "?a=1&copy=2&not=3", "?a=1&copy=2&not=3"},
        {"before a digit", "&copy2", "&copy2"},
        {"longest legacy name before letters", "&notit;", "&notit;"},
        {"before anything else", "&copy 2&amp", "© 2&"},
        {"with its semicolon", "?a=1&amp;b=2&copy;=3", "?a=1&b=2©=3"},
        {"numeric references as in text", "&#38;b=1&#x26", "&b=1&"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodeReferences(c.in, ReferenceContext::Attribute), c.out);
    }
}

// The expected texts are what Python's bytes.decode("utf-8", "replace") gives.
TEST(HtmlText, InvalidBytesBecomeReplacementCharacters) {
    // A truncated but well-begun sequence gives one U+FFFD ("\xE4\xB8x" keeps only its 'x'), while
    // bytes that can never begin a valid sequence give one each. Both functions get the same
    // input, so they must repair bytes alike.
    const Case cases[] = {
        {"stray byte",
         "a\xFF"
         "b",
         "a\uFFFDb"},
        {"truncated sequence is one", "\xE4\xB8x", "\uFFFDx"},
        {"truncated at the end", "\xF0\x9F\x98", "\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},
        {"over-long form", "\xC0\xAF", "\uFFFD\uFFFD"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"well formed", "中\U0001F600", "中\U0001F600"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodeReferences(c.in, ReferenceContext::Text), c.out);
        EXPECT_EQ(stripTags(c.in), c.out);
    }
}

// Every name of the table is found, and stands for its own text.
TEST(HtmlEntityTable, EveryNameDecodes) {
    // The loop appends no ';', so any table name whose reference needs one must carry it, as
    // "&hellip" without it is kept above.
    EXPECT_EQ(htmlEntities().size(), 2231u);  // the standard's list, whole
    for (const HtmlEntity& entity : htmlEntities()) {
        SCOPED_TRACE(std::string(entity.name));
        EXPECT_EQ(decodeReferences("&" + std::string(entity.name), ReferenceContext::Text),
                  entity.text);
    }
}

}  // namespace
}  // namespace varnook::engines
