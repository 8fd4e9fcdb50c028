// The definition engine's logic, fed with pages directly (no network): paging, the pattern's
// named groups, the title cut, markup and references, relative addresses, the encodings, and
// what a check of the first page reports.
#include "engines/definition/definition_engine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "engine_frame/code_page.h"
#include "engines/definition/definition_parser.h"
#include "tests/support/recorded_notes.h"

namespace varnook::engines {
namespace {

using frame::PageFetcher;
using frame::ResultStore;

std::vector<std::string> takeNotes() {
    return test::takeRecordedNotes();
}

std::string gbk(const std::string& utf8) {
    return frame::utf8ToCp936(utf8);
}

EngineDefinition definition(const std::string& text) {
    DefinitionParse parse = parseDefinition(text);
    if (!parse.definition) {
        ADD_FAILURE() << describeProblem(parse.problems.front());
        return {};
    }
    return *parse.definition;
}

// Pages in request order (an empty body once they run out), every URL asked for recorded.
struct ScriptedPages {
    explicit ScriptedPages(std::vector<std::string> pageBodies) : bodies(std::move(pageBodies)) {}

    std::vector<std::string> bodies;
    std::vector<std::string> urls;

    DefinitionEngine::PageSource source() {
        return [this](const std::string& url) {
            urls.push_back(url);
            const std::string body = urls.size() <= bodies.size() ? bodies[urls.size() - 1] : "";
            return PageFetcher::Response{body, body.empty() ? 0 : 200, {}};
        };
    }
};

// Pages of "<li><a href=ADDRESS>TITLE</a>" rows; "next" links to a further page.
const std::string kPaged = R"toml(
site = "list.test"
[request]
url = "http://s.test/s?q={keyword}&p={page}&o={offset}"
first_page = 0
offset_step = 20
max_pages = 3
next_page = ">next<"
[results]
pattern = '<li><a href=(?<address>\S+)>(?<title>[^<]*)</a>'
)toml";

std::string row(const std::string& address, const std::string& title) {
    return "<li><a href=" + address + ">" + title + "</a>\n";
}
const std::string kNext = "<a href=/more>next</a>\n";

std::vector<std::string> titles(const ResultStore& store) {
    return store.titles();
}

TEST(DefinitionEngine, ReadsPagesWhileTheyNameANextPage) {
    ScriptedPages pages({row("/1", "one") + row("/2", "two") + kNext, row("/3", "three")});
    const DefinitionEngine engine(definition(kPaged), pages.source());
    ResultStore store;
    takeNotes();
    EXPECT_EQ(engine.search("k w", store), 1);
    EXPECT_EQ(pages.urls, (std::vector<std::string>{"http://s.test/s?q=k%20w&p=0&o=0",
                                                    "http://s.test/s?q=k%20w&p=1&o=20"}));
    EXPECT_EQ(titles(store), (std::vector<std::string>{"one", "two", "three"}));
    // Relative to the page they stand on.
    EXPECT_EQ(store.addresses(),
              (std::vector<std::string>{"http://s.test/1", "http://s.test/2", "http://s.test/3"}));
    EXPECT_EQ(takeNotes(), std::vector<std::string>{"site list.test"});
}

TEST(DefinitionEngine, StopsAtMaxPagesAndSaysSo) {
    ScriptedPages pages({row("/1", "a") + kNext, row("/2", "b") + kNext, row("/3", "c") + kNext,
                         row("/4", "d") + kNext});
    const DefinitionEngine engine(definition(kPaged), pages.source());
    ResultStore store;
    takeNotes();
    EXPECT_EQ(engine.search("k", store), 1);
    EXPECT_EQ(pages.urls.size(), 3u);
    EXPECT_EQ(titles(store), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(takeNotes(), (std::vector<std::string>{"site list.test", "info page limit reached"}));
}

// A pattern that backtracks without end at every position of a page: that page's scan stops at
// its time with the rows found so far, the search goes on to the next page, and the host is
// told once.
TEST(DefinitionEngine, PageWhosePatternRunsOutOfTimeKeepsItsRowsAndSaysSo) {
    const std::string hostile = "xxy/1\n" + std::string(200000, 'x') + "\n";
    ScriptedPages pages({hostile + kNext, hostile + kNext, "xxxy/3\n"});
    frame::ScanLimits limits;
    limits.pageTime = std::chrono::milliseconds(400);
    const DefinitionEngine engine(
        definition("site = \"list.test\"\n[request]\nurl = \"http://s.test/{keyword}/{page}\"\n"
                   "max_pages = 3\nnext_page = \">next<\"\n[results]\n"
                   "pattern = '(?<title>(?:x+x+)+)y(?<address>/\\d)'\n"),
        pages.source(), limits);
    ResultStore store;
    takeNotes();
    EXPECT_EQ(engine.search("k", store), 1);
    EXPECT_EQ(pages.urls.size(), 3u);
    EXPECT_EQ(titles(store), (std::vector<std::string>{"xx", "xx", "xxx"}));
    EXPECT_EQ(store.addresses(),
              (std::vector<std::string>{"http://s.test/1", "http://s.test/1", "http://s.test/3"}));
    EXPECT_EQ(takeNotes(),
              (std::vector<std::string>{"site list.test", "info pattern time limit reached"}));
}

TEST(DefinitionEngine, WithoutANextPageTextReadsOnePage) {
    ScriptedPages pages({row("/1", "a") + kNext, row("/2", "b")});
    const DefinitionEngine engine(
        definition("[request]\nurl = \"http://s.test/{keyword}\"\n[results]\n"
                   "pattern = '<li><a href=(?<address>\\S+)>(?<title>[^<]*)</a>'\n"),
        pages.source());
    ResultStore store;
    EXPECT_EQ(engine.search("k", store), 1);
    EXPECT_EQ(pages.urls.size(), 1u);
    EXPECT_EQ(titles(store), std::vector<std::string>{"a"});
}

// As for a plug-in, an empty first page is a search that found nothing to read; a later one
// ends the search with what the pages before it held.
TEST(DefinitionEngine, AnEmptyPageEndsTheSearch) {
    const DefinitionEngine empty(definition(kPaged),
                                 [](const std::string&) { return PageFetcher::Response{}; });
    ResultStore store;
    store.appendTitle("old");
    store.appendAddress("old");
    EXPECT_EQ(empty.search("k", store), 0);
    EXPECT_EQ(store.size(), 0u);

    ScriptedPages pages({row("/1", "a") + kNext});
    const DefinitionEngine engine(definition(kPaged), pages.source());
    EXPECT_EQ(engine.search("k", store), 1);
    EXPECT_EQ(pages.urls.size(), 2u);
    EXPECT_EQ(titles(store), std::vector<std::string>{"a"});
}

TEST(DefinitionEngine, CutsTitlesAndIgnoresCaseAsAsked) {
    const std::string text = R"toml(
[request]
url = "http://s.test/{keyword}"
[results]
pattern = '"t":"(?<title>[^"]*)","u":"(?<address>[^"]*)"'
ignore_case = true
title_cut = "_免费"
)toml";
    const std::string page = R"({"t":"电影合集_免费下载_免费","u":"http://a/1"} )"
                             R"({"T":"_免费","U":"http://a/2"} {"t":"讲义","u":"http://a/3"})";
    ScriptedPages pages({page, page});
    const DefinitionEngine engine(definition(text), pages.source());
    ResultStore store;
    EXPECT_EQ(engine.search("k", store), 1);
    EXPECT_EQ(titles(store), (std::vector<std::string>{"电影合集", "", "讲义"}));
    EXPECT_EQ(store.addresses(),
              (std::vector<std::string>{"http://a/1", "http://a/2", "http://a/3"}));

    // Without ignore_case the upper-case record is no result.
    EngineDefinition exact = definition(text);
    exact.ignoreCase = false;
    const DefinitionEngine exactEngine(exact, pages.source());
    EXPECT_EQ(exactEngine.search("k", store), 1);
    EXPECT_EQ(titles(store), (std::vector<std::string>{"电影合集", "讲义"}));
}

// Pages are read in the definition's encoding and rows leave in UTF-8 either way; a page ends
// at its first zero byte, and a byte that is not of its encoding becomes U+FFFD, its row kept.
TEST(DefinitionEngine, ReadsPagesInTheirEncoding) {
    const std::string rest =
        "[request]\nurl = \"http://s.test/{keyword}\"\n[results]\n"
        "pattern = '<li><a href=(?<address>\\S+)>(?<title>[^<]*)</a>'\n";
    const std::string utf8Page =
        row("/1", "한국어 电影") + row("/2", "a\xC3(") + std::string(1, '\0') + row("/3", "lost");
    ScriptedPages utf8Pages({utf8Page});
    const DefinitionEngine utf8Engine(definition("encoding = \"utf-8\"\n" + rest),
                                      utf8Pages.source());
    ResultStore store;
    EXPECT_EQ(utf8Engine.search("电影", store), 1);
    EXPECT_EQ(titles(store), (std::vector<std::string>{"한국어 电影", "a\uFFFD("}));
    EXPECT_EQ(utf8Pages.urls[0], "http://s.test/%E7%94%B5%E5%BD%B1");

    ScriptedPages gbkPages({gbk(row("/1", "电影")) + row("/2", "\xFF")});
    const DefinitionEngine gbkEngine(definition("encoding = \"GBK\"\n" + rest), gbkPages.source());
    EXPECT_EQ(gbkEngine.search("电影", store), 1);
    EXPECT_EQ(titles(store), (std::vector<std::string>{"电影", "\uFFFD"}));
    EXPECT_EQ(gbkPages.urls[0], "http://s.test/%B5%E7%D3%B0");
}

TEST(DefinitionEngine, TheKindIsItsRowsIsWeb) {
    const std::string rest =
        "[request]\nurl = \"http://s.test/{keyword}\"\n[results]\n"
        "pattern = '(?<title>a)(?<address>b)'\n";
    EXPECT_EQ(DefinitionEngine(definition(rest)).isWeb(), 0);
    EXPECT_EQ(DefinitionEngine(definition("kind = 1\n" + rest)).isWeb(), 1);
}

// Rows of links whose titles carry markup and references, on a page that a redirect brought
// from elsewhere.
const std::string kLinks = R"toml(
[request]
url = "http://s.test/s?q={keyword}"
[results]
pattern = '<a href="(?<address>[^"]*)">(?<title>.*?)</a>'
title_cut = " - <i>"
)toml";
const std::string kLinksPage =
    "<a href=\"/topic/1?a=1&amp;b=2\"><b>Cloud</b>  &amp;\t Sun - <i>x</i></a>\n"
    "<a href=\"magnet:?xt=urn:btih:ABC&amp;tr=udp%3A%2F%2Ft\">&lt;map&gt;</a>\n"
    "<a href=\"list?copy=1&not=2\"><b></b></a>\n";

DefinitionEngine::PageSource redirectedTo(std::string pageUrl, std::string body) {
    return [pageUrl, body](const std::string&) {
        return PageFetcher::Response{body, 200, pageUrl};
    };
}

// Titles are cut on the page's text, then lose their markup, then have their references
// decoded, each as the definition asks ("&lt;map&gt;" is decoded after stripping, so it stays
// as text); addresses have their references decoded, then are resolved against the address
// the page came from, or base_url. No row is lost, not even one whose title was all markup.
TEST(DefinitionEngine, MakesTitlesAndAddressesWhatThePageShowsAsAsked) {
    const struct {
        const char* name;
        std::string keys;
        std::vector<std::string> titles;
        std::vector<std::string> addresses;
    } cases[] = {
        {"neither",
         "",
         {"<b>Cloud</b>  &amp;\t Sun", "&lt;map&gt;", "<b></b>"},
         {"https://mirror.test/topic/1?a=1&amp;b=2", "magnet:?xt=urn:btih:ABC&amp;tr=udp%3A%2F%2Ft",
          "https://mirror.test/find/list?copy=1&not=2"}},
        {"strip_tags",
         "strip_tags = true\n",
         {"Cloud &amp; Sun", "&lt;map&gt;", ""},
         {"https://mirror.test/topic/1?a=1&amp;b=2", "magnet:?xt=urn:btih:ABC&amp;tr=udp%3A%2F%2Ft",
          "https://mirror.test/find/list?copy=1&not=2"}},
        {"decode_entities",
         "decode_entities = true\n",
         {"<b>Cloud</b>  &\t Sun", "<map>", "<b></b>"},
         {"https://mirror.test/topic/1?a=1&b=2", "magnet:?xt=urn:btih:ABC&tr=udp%3A%2F%2Ft",
          "https://mirror.test/find/list?copy=1&not=2"}},
        {"both",
         "strip_tags = true\ndecode_entities = true\n",
         {"Cloud & Sun", "<map>", ""},
         {"https://mirror.test/topic/1?a=1&b=2", "magnet:?xt=urn:btih:ABC&tr=udp%3A%2F%2Ft",
          "https://mirror.test/find/list?copy=1&not=2"}},
        {"both and a base",
         "strip_tags = true\ndecode_entities = true\nbase_url = \"https://pan.test/d/\"\n",
         {"Cloud & Sun", "<map>", ""},
         {"https://pan.test/topic/1?a=1&b=2", "magnet:?xt=urn:btih:ABC&tr=udp%3A%2F%2Ft",
          "https://pan.test/d/list?copy=1&not=2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DefinitionEngine engine(definition(kLinks + c.keys),
                                      redirectedTo("https://mirror.test/find/all?q=k", kLinksPage));
        ResultStore store;
        EXPECT_EQ(engine.search("k", store), 1);
        EXPECT_EQ(titles(store), c.titles);
        EXPECT_EQ(store.addresses(), c.addresses);
    }
}

// Where rows are page text, the address field holds text, never an address to resolve or
// decode; the title is still made readable.
TEST(DefinitionEngine, PageTextIsLeftAsItWasCut) {
    const DefinitionEngine engine(
        definition("kind = 1\n" + kLinks + "strip_tags = true\ndecode_entities = true\n"),
        redirectedTo("https://mirror.test/find/all?q=k", kLinksPage));
    ResultStore store;
    EXPECT_EQ(engine.search("k", store), 1);
    EXPECT_EQ(titles(store), (std::vector<std::string>{"Cloud & Sun", "<map>", ""}));
    EXPECT_EQ(store.addresses(),
              (std::vector<std::string>{"/topic/1?a=1&amp;b=2",
                                        "magnet:?xt=urn:btih:ABC&amp;tr=udp%3A%2F%2Ft",
                                        "list?copy=1&not=2"}));
}

// A pattern sets PCRE2's options inline: (?s) lets '.' take line feeds, for a title written
// over several lines.
TEST(DefinitionEngine, APatternSetsOptionsInline) {
    const std::string page = "<a href=\"/1\">Cloud\n  Drive</a>\n";
    const std::string request = "[request]\nurl = \"http://s.test/{keyword}\"\n[results]\n";
    ResultStore store;
    ScriptedPages pages({page, page, page});
    const DefinitionEngine plain(
        definition(request + "pattern = '<a href=\"(?<address>[^\"]*)\">(?<title>.*?)</a>'\n"),
        pages.source());
    EXPECT_EQ(plain.search("k", store), 1);
    EXPECT_EQ(store.size(), 0u);

    const std::string dotAll =
        request + "pattern = '(?s)<a href=\"(?<address>[^\"]*)\">(?<title>.*?)</a>'\n";
    const DefinitionEngine lines(definition(dotAll), pages.source());
    EXPECT_EQ(lines.search("k", store), 1);
    EXPECT_EQ(titles(store), std::vector<std::string>{"Cloud\n  Drive"});
    const DefinitionEngine stripped(definition(dotAll + "strip_tags = true\n"), pages.source());
    EXPECT_EQ(stripped.search("k", store), 1);
    EXPECT_EQ(titles(store), std::vector<std::string>{"Cloud Drive"});
}

TEST(DefinitionEngine, ACheckReadsTheFirstPageOnlyAndReportsIt) {
    const std::string body = row("/1", "a") + row("/2", "b") + kNext;
    ScriptedPages pages({body, body});
    const DefinitionEngine engine(definition(kPaged), pages.source());
    ResultStore store;
    takeNotes();
    const DefinitionEngine::PageCheck check = engine.checkFirstPage("k", store, 10);
    EXPECT_EQ(check.url, "http://s.test/s?q=k&p=0&o=0");
    EXPECT_EQ(check.status, 200);
    EXPECT_EQ(check.bodyBytes, body.size());
    EXPECT_EQ(check.matches, 2);
    EXPECT_EQ(check.nextPageFound, true);
    EXPECT_EQ(pages.urls.size(), 1u);
    EXPECT_EQ(store.size(), 2u);
    EXPECT_EQ(takeNotes(), std::vector<std::string>{"site list.test"});
}

// Whether a second page would be read: said only when there is a next_page text and a page.
TEST(DefinitionEngine, ACheckSaysWhetherThePageHeldTheNextPageText) {
    const std::string withoutNext =
        "[request]\nurl = \"http://s.test/{keyword}\"\n[results]\n"
        "pattern = '<li><a href=(?<address>\\S+)>(?<title>[^<]*)</a>'\n";
    struct Case {
        const char* name;
        const std::string& definitionText;
        std::string body;
        std::optional<bool> expected;
    };
    const Case cases[] = {
        {"held", kPaged, row("/1", "a") + kNext, true},
        {"not held", kPaged, row("/1", "a"), false},
        {"held by a page without rows", kPaged, "<p>none</p>" + kNext, true},
        {"no page", kPaged, "", std::nullopt},
        {"no next_page text", withoutNext, row("/1", "a") + kNext, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPages pages({c.body});
        const DefinitionEngine engine(definition(c.definitionText), pages.source());
        ResultStore store;
        EXPECT_EQ(engine.checkFirstPage("k", store, 10).nextPageFound, c.expected);
    }
    takeNotes();
}

// The rows shown as the pattern cut them out: the signs of keys the definition may be
// missing, but not of those it sets, and not of rows the check does not show.
TEST(DefinitionEngine, ACheckTellsWhatItsRowsShownHoldThatTheDefinitionLeaves) {
    // Titles with their markup: up to the first "</a>".
    const std::string rawTitles =
        "[request]\nurl = \"http://s.test/{keyword}\"\n[results]\n"
        "pattern = '<li><a href=(?<address>[^>\\s]*)>(?<title>.*?)</a>'\n";
    struct Signs {
        bool markup = false;
        bool references = false;
        bool relative = false;
        bool operator==(const Signs&) const = default;
    };
    struct Case {
        const char* name;
        std::string body;
        void (*adjust)(EngineDefinition&);
        Signs expected;
    };
    const auto nothing = [](EngineDefinition&) {};
    const Case cases[] = {
        {"plain rows", row("http://f.test/1", "one") + row("magnet:?xt=a", "two"), nothing, {}},
        {"markup in a title", row("http://f.test/1", "<b>one</b>"), nothing, {true}},
        {"a reference in a title",
         row("http://f.test/1", "Tom &amp; Jerry"),
         nothing,
         {false, true}},
        {"a reference in an address",
         row("http://f.test/1?a=1&amp;b=2", "one"),
         nothing,
         {false, true}},
        {"a relative address", row("/topic/1", "one"), nothing, {false, false, true}},
        {"all three in different rows",
         row("http://f.test/1", "<i>a</i>") + row("?q=2", "&#39;b&#39;"),
         nothing,
         {true, true, true}},
        {"markup cut off with the title",
         row("http://f.test/1", "one - <b>x</b>"),
         [](EngineDefinition& d) { d.titleCut = " - "; },
         {}},
        {"only beyond the rows shown",
         row("http://f.test/1", "a") + row("http://f.test/2", "b") + row("/3", "<b>c</b>&amp;"),
         nothing,
         {}},
        {"strip_tags set",
         row("/1", "<b>&amp;</b>"),
         [](EngineDefinition& d) { d.stripTags = true; },
         {false, true, true}},
        {"decode_entities set",
         row("/1", "<b>&amp;</b>"),
         [](EngineDefinition& d) { d.decodeEntities = true; },
         {true, false, true}},
        {"base_url set",
         row("/1", "<b>&amp;</b>"),
         [](EngineDefinition& d) { d.baseUrl = "http://f.test/"; },
         {true, true, false}},
        {"page text is no address to resolve or decode",
         row("/1?a&amp;b", "one"),
         [](EngineDefinition& d) { d.kind = 1; },
         {}},
        {"a title of page text rows",
         row("/1", "<b>&amp;</b>"),
         [](EngineDefinition& d) { d.kind = 1; },
         {true, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineDefinition d = definition(rawTitles);
        c.adjust(d);
        ScriptedPages pages({c.body});
        const DefinitionEngine engine(d, pages.source());
        ResultStore store;
        const DefinitionEngine::PageCheck check = engine.checkFirstPage("k", store, 2);
        EXPECT_EQ((Signs{check.markupInTitles, check.characterReferences, check.relativeAddresses}),
                  c.expected);
    }
    takeNotes();
}

}  // namespace
}  // namespace varnook::engines
