// The site-search engine's logic, fed with pages directly (no network).
#include "engines/site_search/site_search_engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_frame/code_page.h"

namespace varnook::engines {
namespace {

using frame::ResultStore;

// Test texts are written in UTF-8 and handed to the engine in code page 936, as the fetcher
// would hand them over.
std::string gbk(const std::string& utf8) {
    return frame::utf8ToCp936(utf8);
}

constexpr const char kHost[] = "search.test";
// Goes after "site:" in the wd parameter, followed by exactly one space and then the keyword.
constexpr const char kDomain[] = "pan.example.com";

// Serves scripted pages in request order (the empty text once they run out) and records
// every URL asked for.
struct ScriptedPages {
    // The nth fetch, counting from 1, gets pages[n-1].
    std::vector<std::string> pages;
    std::vector<std::string> urls;

    // The callable captures this object by pointer, so the ScriptedPages must outlive every engine
    // built from its source; each test keeps both in the same scope.
    SiteSearchEngine::PageSource source() {
        return [this](const std::string& url) {
            urls.push_back(url);
            // The URL is recorded before the page is chosen, so urls.size() is this fetch's number
            // counted from 1. With two pages, the third fetch gets the empty text, which the
            // engine treats as a failed page.
            return urls.size() <= pages.size() ? pages[urls.size() - 1] : std::string();
        };
    }
};

// One result record as the engine recognises it: a JSON object inside a single-quoted data-log
// attribute, on one line and ending in }'. Title and URL are pasted in without escaping, so tests
// can feed raw code page 936 bytes or line feeds.
std::string record(const std::string& title, const std::string& url) {
    return "<div data-log='{\"title\":\"" + title + "\",\"url\":\"" + url + "\"}'></div>\n";
}

// The > that closes the a tag stands directly before the next-page text, which is what the engine
// looks for (see NextPageMarkerNeedsItsAngleBracket).
const std::string kNextLink = "<a href=\"/s?pn=50\">" + gbk("下一页") + "&gt;</a>\n";

// Only #, + and & and % are percent-escaped in the keyword. Spaces, code page 936 bytes and other
// punctuation stay raw. So "100%" becomes 100%25, and "%41" becomes %2541 rather than being taken
// for an escape.
TEST(SiteSearchEngineUrl, KeywordFollowsSiteOperatorAndOneSpace) {
    struct Case {
        const char* name;
        std::string keyword;
        std::string wd;
    };
    const Case cases[] = {
        {"ascii", "ubuntu", "site:pan.example.com ubuntu"},
        {"empty", "", "site:pan.example.com "},
        {"space and Chinese stay raw", gbk("电影 合集"),
         "site:pan.example.com " + gbk("电影 合集")},
        {"hash", "C#", "site:pan.example.com C%23"},
        {"plus", "C++", "site:pan.example.com C%2B%2B"},
        {"ampersand", "AT&T", "site:pan.example.com AT%26T"},
        {"percent", "100%", "site:pan.example.com 100%25"},
        {"percent before hex digits", "%41", "site:pan.example.com %2541"},
        {"other punctuation kept", "a=b?c/d", "site:pan.example.com a=b?c/d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPages site;
        // One record and no next-page marker, so search answers 1 after exactly one fetch.
        site.pages = {record("t", "u")};
        const SiteSearchEngine engine(kHost, kDomain, site.source());
        ResultStore store;
        EXPECT_EQ(engine.search(c.keyword, store), 1);
        ASSERT_EQ(site.urls.size(), 1u);
        EXPECT_EQ(site.urls[0], "http://search.test/s?wd=" + c.wd + "&pn=0&rn=50");
    }
}

// requestUrl takes a page index counted from 0 and sets pn to 50 times it, matching rn=50 results
// per page; e.g. index 2 gives pn=100.
TEST(SiteSearchEngineUrl, PageIndexStepsPnByFifty) {
    const SiteSearchEngine engine(kHost, kDomain, [](const std::string&) { return ""; });
    EXPECT_EQ(engine.requestUrl("k", 0),
              "http://search.test/s?wd=site:pan.example.com k&pn=0&rn=50");
    EXPECT_EQ(engine.requestUrl("k", 1),
              "http://search.test/s?wd=site:pan.example.com k&pn=50&rn=50");
    EXPECT_EQ(engine.requestUrl("k", 2),
              "http://search.test/s?wd=site:pan.example.com k&pn=100&rn=50");
}

TEST(SiteSearchEngine, ReadsPagesWhileTheNextPageMarkerIsThere) {
    ScriptedPages site;
    // The first two pages carry the marker and the third does not, so exactly three fetches
    // happen. A page without records does not stop the run.
    site.pages = {
        record("a1", "http://x/1") + record("a2", "http://x/2") + kNextLink,
        "<p>nothing here</p>" + kNextLink,  // no match, yet the search goes on
        record("c1", "http://x/3"),
    };
    const SiteSearchEngine engine(kHost, kDomain, site.source());
    ResultStore store;
    EXPECT_EQ(engine.search("k", store), 1);
    ASSERT_EQ(site.urls.size(), 3u);
    EXPECT_NE(site.urls[0].find("&pn=0&rn=50"), std::string::npos);
    EXPECT_NE(site.urls[1].find("&pn=50&rn=50"), std::string::npos);
    EXPECT_EQ(site.urls[2], "http://search.test/s?wd=site:pan.example.com k&pn=100&rn=50");
    // Results of every page are kept, in page order and document order.
    EXPECT_EQ(store.titles(), (std::vector<std::string>{"a1", "a2", "c1"}));
    EXPECT_EQ(store.addresses(),
              (std::vector<std::string>{"http://x/1", "http://x/2", "http://x/3"}));
}

// Every page names a next page: the search stops after kMaxPages pages and keeps what they held.
TEST(SiteSearchEngine, PageLimitEndsASiteThatAlwaysHasANextPage) {
    std::vector<std::string> urls;
    const SiteSearchEngine engine(kHost, kDomain, [&urls](const std::string& url) {
        urls.push_back(url);
        // Each fetch returns one record, titled by the fetch count, together with the marker, so
        // the pages alone would never end the search.
        return record("t" + std::to_string(urls.size()), "http://x/") + kNextLink;
    });
    ResultStore store;
    EXPECT_EQ(engine.search("k", store), 1);
    EXPECT_EQ(urls.size(), static_cast<std::size_t>(SiteSearchEngine::kMaxPages));
    ASSERT_EQ(store.titles().size(), static_cast<std::size_t>(SiteSearchEngine::kMaxPages));
    // The 100th fetch yields "t100", so these expectations hold only while kMaxPages is 100 and
    // one record is stored per page.
    EXPECT_EQ(store.titles().back(), "t100");
}

TEST(SiteSearchEngine, NextPageMarkerNeedsItsAngleBracket) {
    ScriptedPages site;
    site.pages = {record("a", "b") + gbk("<span>下一页</span>"), record("never", "read")};
    const SiteSearchEngine engine(kHost, kDomain, site.source());
    ResultStore store;
    // "<span>" ends in ">" too: the marker is there. A bare "下一页" is not.
    EXPECT_EQ(engine.search("k", store), 1);
    // A second fetch proves the marker was found on the first page.
    EXPECT_EQ(site.urls.size(), 2u);

    ScriptedPages bare;
    bare.pages = {record("a", "b") + gbk("<span> 下一页</span>"), record("never", "read")};
    const SiteSearchEngine engine2(kHost, kDomain, bare.source());
    // The same store is reused; search clears it, so afterwards only engine2's record is left.
    EXPECT_EQ(engine2.search("k", store), 1);
    // The space between > and the text hides the marker, so the second page is never asked for.
    EXPECT_EQ(bare.urls.size(), 1u);
    EXPECT_EQ(store.titles(), std::vector<std::string>{"a"});
}

TEST(SiteSearchEngine, EmptyFirstPageGivesZeroAndAnEmptyStore) {
    ScriptedPages site;  // no pages at all: the first fetch comes back empty
    const SiteSearchEngine engine(kHost, kDomain, site.source());
    ResultStore store;
    // Leftovers go in first to show that search clears the store even when its first page then
    // fails.
    store.appendTitle("left over");
    store.appendAddress("left over");
    // An empty first page gives 0 after a single fetch, and nothing is stored.
    EXPECT_EQ(engine.search("k", store), 0);
    EXPECT_EQ(site.urls.size(), 1u);
    EXPECT_EQ(store.size(), 0u);
    EXPECT_TRUE(store.addresses().empty());
}

TEST(SiteSearchEngine, EmptySecondPageGivesZeroAndKeepsTheFirstPagesResults) {
    ScriptedPages site;
    site.pages = {record("a1", "u1") + kNextLink};
    const SiteSearchEngine engine(kHost, kDomain, site.source());
    ResultStore store;
    // The empty second page makes the result 0, yet the first page's record is not removed.
    EXPECT_EQ(engine.search("k", store), 0);
    EXPECT_EQ(site.urls.size(), 2u);
    EXPECT_EQ(store.titles(), std::vector<std::string>{"a1"});
    EXPECT_EQ(store.addresses(), std::vector<std::string>{"u1"});
}

TEST(SiteSearchEngine, SecondSearchStartsWithAnEmptyStore) {
    ScriptedPages site;
    site.pages = {record("first", "u1"), record("second", "u2")};
    const SiteSearchEngine engine(kHost, kDomain, site.source());
    ResultStore store;
    EXPECT_EQ(engine.search("k", store), 1);
    // The ScriptedPages counter carries on across searches, so the second search fetches the
    // second page and replaces the first search's result.
    EXPECT_EQ(engine.search("k", store), 1);
    EXPECT_EQ(store.titles(), std::vector<std::string>{"second"});
    EXPECT_EQ(store.addresses(), std::vector<std::string>{"u2"});
}

TEST(SiteSearchEngineTitle, CutAtTheFirstFreeMarker) {
    struct Case {
        const char* name;
        std::string title;
        std::string stored;
    };
    // The marker is "_" followed by 免费. A title is cut at its first such marker, and a "_"
    // followed by anything else stays.
    const Case cases[] = {
        {"text, marker, text, marker", gbk("电影合集_免费高速下载_免费网盘"), gbk("电影合集")},
        {"begins with the marker", gbk("_免费下载"), ""},
        {"no marker", gbk("课程讲义_第1讲"), gbk("课程讲义_第1讲")},
        // 0x81 0x5F is one character whose second byte is "_": no marker starts there.
        {"underscore as a second byte", "\x81\x5F" + gbk("免费"), "\x81\x5F" + gbk("免费")},
    };
    // Each case is checked twice: through cutTitle directly and through a whole search. So the
    // stored title must equal the cut one, and the address must be left alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SiteSearchEngine::cutTitle(c.title), c.stored);
        ScriptedPages site;
        site.pages = {record(c.title, "http://x/1")};
        const SiteSearchEngine engine(kHost, kDomain, site.source());
        ResultStore store;
        ASSERT_EQ(engine.search("k", store), 1);
        ASSERT_EQ(store.size(), 1u);
        EXPECT_EQ(store.titles()[0], c.stored);
        EXPECT_EQ(store.addresses()[0], "http://x/1");
    }
}

TEST(SiteSearchEngineRecords, OnlyWholeSingleLineRecordsEndingInAQuoteAreResults) {
    struct Case {
        const char* name;
        std::string page;
        std::vector<std::string> titles;
        std::vector<std::string> addresses;
    };
    const Case cases[] = {
        {"not followed by the single quote", "<b>{\"title\":\"t\",\"url\":\"u\"}</b>\n", {}, {}},
        {"followed by a double quote", "x=\"{\"title\":\"t\",\"url\":\"u\"}\"\n", {}, {}},
        {"line feed in the title", "'{\"title\":\"a\nb\",\"url\":\"u\"}'\n", {}, {}},
        {"line feed in the address", "'{\"title\":\"t\",\"url\":\"u\nv\"}'\n", {}, {}},
        {"letter case of the keys is ignored", "'{\"TITLE\":\"t\",\"Url\":\"u\"}'\n", {"t"}, {"u"}},
        {"stored as they stand",
         record("a &amp; b \\u4e0b", "http://x/?a=1&amp;b=%20"),
         {"a &amp; b \\u4e0b"},
         {"http://x/?a=1&amp;b=%20"}},
        {"empty fields", record("", ""), {""}, {""}},
        {"document order",
         record("1", "a") + record("2", "b") + record("3", "c"),
         {"1", "2", "3"},
         {"a", "b", "c"}},
        {"no record", "<html></html>", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPages site;
        site.pages = {c.page};
        const SiteSearchEngine engine(kHost, kDomain, site.source());
        ResultStore store;
        // A page with no records still answers 1; only an empty page gives 0.
        EXPECT_EQ(engine.search("k", store), 1);
        EXPECT_EQ(store.titles(), c.titles);
        EXPECT_EQ(store.addresses(), c.addresses);
    }
}

TEST(SiteSearchEngineRecords, EveryMatchAddsOneTitleAndOneAddress) {
    ScriptedPages site;
    std::string page;
    for (int i = 0; i < 120; ++i) {
        page += record(gbk("标题_免费") + std::to_string(i), "http://x/" + std::to_string(i));
    }
    // Page one holds 120 records and the marker; page two holds one record with an empty title.
    // That gives 121 titles and 121 addresses.
    site.pages = {page + kNextLink, record("", "last")};
    const SiteSearchEngine engine(kHost, kDomain, site.source());
    ResultStore store;
    ASSERT_EQ(engine.search("k", store), 1);
    ASSERT_EQ(store.titles().size(), 121u);
    ASSERT_EQ(store.addresses().size(), 121u);
    // Each title is cut at _免费, so the number after the marker is lost; e.g. record 7 stores only
    // 标题.
    EXPECT_EQ(store.titles()[7], gbk("标题"));
    EXPECT_EQ(store.addresses()[7], "http://x/7");
    EXPECT_EQ(store.addresses()[120], "last");
}

}  // namespace
}  // namespace varnook::engines
