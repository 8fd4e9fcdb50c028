// The magnet-search engine's logic, fed with pages directly (no network).
#include "engines/magnet_search/magnet_search_engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_frame/code_page.h"
#include "engines/magnet_search/block_cutter.h"
#include "engines/magnet_search/marker_text.h"

namespace varnook::engines {
namespace {

using frame::ResultStore;

// Test texts are written in UTF-8 and handed to the engine in code page 936, as the fetcher
// would hand them over.
std::string gbk(const std::string& utf8) {
    // The fetcher hands the engine code page 936 bytes, so pages, keywords and expected fields are
    // all converted before comparing.
    return frame::utf8ToCp936(utf8);
}

constexpr const char kHost[] = "magnet.test";

// Hands out `pages` in request order while recording each URL asked for. Once the pages run out it
// answers with an empty page, which is how these tests end a search.
struct ScriptedPages {
    std::vector<std::string> pages;
    std::vector<std::string> urls;

    // The lambda captures `this`, so ScriptedPages must outlive every search that uses the source.
    MagnetSearchEngine::PageSource source() {
        return [this](const std::string& url) {
            urls.push_back(url);
            return urls.size() <= pages.size() ? pages[urls.size() - 1] : std::string();
        };
    }
};

// A block as the scan expects it: it opens with `<p class="m-meta`, then '>'. The address is the
// href, the title follows the first 下载 in alt, and 磁力链接 ends the block.
std::string block(const std::string& link, const std::string& name) {
    return gbk("<p class=\"m-meta x\"><a href=\"" + link + "\" alt=\"下载" + name + "\">" + name +
               "</a> 磁力链接</p>\n");
}

// The text 下一页 alone is the next-page marker; the link around it does not matter.
const std::string kNextLink = gbk("<a href=\"/?p=2\">下一页</a>\n");

// The cp936 keyword is turned into UTF-8, then each byte outside ',' to '9' and the ASCII letters
// becomes %XX, in capitals with two digits. So '+' gives %2B and a tab gives %09.
TEST(MagnetKeywordEncoding, KeepsCommaToNineAndLettersOnly) {
    struct Case {
        const char* name;
        std::string keyword;
        std::string encoded;
    };
    const Case cases[] = {
        {"Chinese through UTF-8", gbk("下载"), "%E4%B8%8B%E8%BD%BD"},
        {"space", " ", "%20"},
        {"kept punctuation, digits, letters", ",-./0123456789AZaz", ",-./0123456789AZaz"},
        {"plus underscore tilde", "+_~", "%2B%5F%7E"},
        {"just outside the kept ranges", "*:@[`{", "%2A%3A%40%5B%60%7B"},
        {"control byte gets a leading zero", "\t", "%09"},
        {"query characters", "a&b=c?d#e%f", "a%26b%3Dc%3Fd%23e%25f"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MagnetSearchEngine::encodeKeyword(c.keyword), c.encoded);
    }
}

// Pages are numbered from 1, and a page without blocks still leads to the next one as long as it
// shows the marker. The third page has none, so three requests in all.
TEST(MagnetSearchEngine, RequestsPagesFromOneWhileTheNextPageMarkerIsThere) {
    ScriptedPages site;
    site.pages = {
        block("magnet:?xt=1", "one") + kNextLink,
        "<p>no block</p>" + kNextLink,  // nothing found, yet the search goes on
        block("magnet:?xt=3", "three"),
    };
    // "下载 a+b" is sent as %E4%B8%8B%E8%BD%BD%20a%2Bb, its Chinese in UTF-8 as in the row above.
    const MagnetSearchEngine engine(kHost, site.source());
    ResultStore store;
    EXPECT_EQ(engine.search(gbk("下载 a+b"), store), 1);
    EXPECT_EQ(site.urls, (std::vector<std::string>{
                             "http://magnet.test/?s=%E4%B8%8B%E8%BD%BD%20a%2Bb&p=1",
                             "http://magnet.test/?s=%E4%B8%8B%E8%BD%BD%20a%2Bb&p=2",
                             "http://magnet.test/?s=%E4%B8%8B%E8%BD%BD%20a%2Bb&p=3",
                         }));
    EXPECT_EQ(store.addresses(), (std::vector<std::string>{"magnet:?xt=1", "magnet:?xt=3"}));
    EXPECT_EQ(store.titles(), (std::vector<std::string>{"one", "three"}));
}

// Every page names a next page: the search stops after kMaxPages pages and keeps what they held.
TEST(MagnetSearchEngine, PageLimitEndsASiteThatAlwaysHasANextPage) {
    // Each page's address carries the count of requests so far, so the last stored
    // "magnet:?xt=100" shows kMaxPages is 100.
    std::vector<std::string> urls;
    const MagnetSearchEngine engine(kHost, [&urls](const std::string& url) {
        urls.push_back(url);
        return block("magnet:?xt=" + std::to_string(urls.size()), "n") + kNextLink;
    });
    ResultStore store;
    EXPECT_EQ(engine.search("k", store), 1);
    EXPECT_EQ(urls.size(), static_cast<std::size_t>(MagnetSearchEngine::kMaxPages));
    ASSERT_EQ(store.addresses().size(), static_cast<std::size_t>(MagnetSearchEngine::kMaxPages));
    EXPECT_EQ(store.addresses().back(), "magnet:?xt=100");
}

// The store is cleared before the first request, so leftovers vanish even when no page yields
// anything. The return value is still 1.
TEST(MagnetSearchEngine, EmptyFirstPageStillGivesOneAndAnEmptyStore) {
    ScriptedPages site;
    const MagnetSearchEngine engine(kHost, site.source());
    ResultStore store;
    store.appendTitle("left over");
    store.appendAddress("left over");
    EXPECT_EQ(engine.search("k", store), 1);
    EXPECT_EQ(site.urls.size(), 1u);
    EXPECT_EQ(store.size(), 0u);
    EXPECT_TRUE(store.addresses().empty());
}

// The second request gets an empty page with no marker, which ends the search without touching the
// row kept from page one.
TEST(MagnetSearchEngine, EmptySecondPageEndsTheSearchKeepingEarlierResults) {
    ScriptedPages site;
    site.pages = {block("magnet:?xt=1", "one") + kNextLink};
    const MagnetSearchEngine engine(kHost, site.source());
    ResultStore store;
    EXPECT_EQ(engine.search("k", store), 1);
    EXPECT_EQ(site.urls.size(), 2u);
    EXPECT_EQ(store.titles(), std::vector<std::string>{"one"});
}

// The second search sees the second page and clears the first search's rows, so only "two"
// remains.
TEST(MagnetSearchEngine, SecondSearchStartsWithAnEmptyStore) {
    ScriptedPages site;
    site.pages = {block("magnet:?xt=1", "one"), block("magnet:?xt=2", "two")};
    const MagnetSearchEngine engine(kHost, site.source());
    ResultStore store;
    engine.search("k", store);
    engine.search("k", store);
    EXPECT_EQ(store.titles(), std::vector<std::string>{"two"});
    EXPECT_EQ(store.addresses(), std::vector<std::string>{"magnet:?xt=2"});
}

// scanPage returns whether the page holds the next-page marker. The block start marker is matched
// with its case, so "M-Meta" finds no block, while the href and alt markers ignore ASCII case. A
// field marker may stand anywhere in the block. A missing end marker runs the field to the block's
// end. A block start without '>' or without 磁力链接 ends the scan, keeping the blocks before it.
TEST(MagnetPageScan, BlocksAndTheirFields) {
    struct Case {
        const char* name;
        std::string page;                    // UTF-8; converted before the scan
        std::vector<std::string> addresses;  // UTF-8
        std::vector<std::string> titles;     // UTF-8
        bool asksForMore;
    };
    const Case cases[] = {
        {"address marker in capitals",
         "<p class=\"m-meta\"><A HREF=\"magnet:?xt=A\" ALT=\"下载甲\"> 磁力链接",
         {"magnet:?xt=A"},
         {"甲"},
         false},
        {"block marker in other capitals",
         "<p class=\"M-Meta\"><a href=\"magnet:?xt=B\" alt=\"下载乙\"> 磁力链接 下一页",
         {},
         {},
         true},
        {"title after the first of two 下载",
         "<p class=\"m-meta\"><a href=\"m\" alt=\"下载丙 下载版\"> 磁力链接",
         {"m"},
         {"丙 下载版"},
         false},
        {"title before the address",
         "<p class=\"m-meta\"><span title=\"下载丁\"></span><a href=\"m\" alt=\"\"> 磁力链接",
         {"m"},
         {"丁"},
         false},
        {"block without markers gives empty fields",
         "<p class=\"m-meta\">只有文字 磁力链接",
         {""},
         {""},
         false},
        {"missing end markers run to the end of the block",
         "<p class=\"m-meta\"><a href=\"magnet:?xt=C 下载戊 磁力链接",
         {"magnet:?xt=C 下载戊 "},
         {"戊 "},
         false},
        {"block start without '>' ends the page",
         "<p class=\"m-meta\"><a href=\"1\" alt=\"下载己\"> 磁力链接 <p class=\"m-meta 磁力链接",
         {"1"},
         {"己"},
         false},
        {"block start without end marker ends the page",
         "<p class=\"m-meta\"><a href=\"1\" alt=\"下载庚\"> 磁力链接 <p class=\"m-meta\">下载辛\"",
         {"1"},
         {"庚"},
         false},
        {"blocks in page order",
         "<p class=\"m-meta\"><a href=\"1\" alt=\"下载一\">磁力链接<p class=\"m-meta\">"
         "<a href=\"2\" alt=\"下载二\">磁力链接",
         {"1", "2"},
         {"一", "二"},
         false},
        {"next-page marker without a block", "<a>下一页</a>", {}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Converted once so the scan and the expected fields both compare cp936 bytes.
        const std::string page = gbk(c.page);
        const MagnetSearchEngine engine(kHost, [&page](const std::string&) { return page; });
        ResultStore store;
        EXPECT_EQ(engine.scanPage("http://magnet.test/?s=k&p=1", store), c.asksForMore);
        std::vector<std::string> addresses;
        for (const std::string& address : c.addresses) {
            addresses.push_back(gbk(address));
        }
        std::vector<std::string> titles;
        for (const std::string& title : c.titles) {
            titles.push_back(gbk(title));
        }
        EXPECT_EQ(store.addresses(), addresses);
        EXPECT_EQ(store.titles(), titles);
    }
}

// The marker is looked for only at character starts, so bytes that line up with it across
// character boundaries do not count.
TEST(MagnetPageScan, NextPageMarkerNeverStartsOnASecondByte) {
    // 0xB0 0xCF, 0xC2 0xD2, 0xBB 0xD2, 0xB3 0xA1: the bytes of "下一页" straddle four characters.
    const std::string page = "\xB0\xCF\xC2\xD2\xBB\xD2\xB3\xA1";
    const MagnetSearchEngine engine(kHost, [&page](const std::string&) { return page; });
    ResultStore store;
    EXPECT_FALSE(engine.scanPage("http://magnet.test/?s=k&p=1", store));
    EXPECT_EQ(store.size(), 0u);
}

// The cursor starts at 0 and holds the 1-based position of the end marker just used: find's index
// plus 1. The last marker is 8 bytes at the page's end, hence size - 8 + 1. With no further block,
// cut returns "" and sets the cursor to -1.
TEST(MagnetBlockCutter, CursorFollowsTheBlockEndMarker) {
    const std::string page = gbk("ab<p class=\"m-meta\">一磁力链接<p class=\"m-meta\">二磁力链接");
    BlockCutter cutter;
    EXPECT_EQ(cutter.cursor(), 0);
    EXPECT_EQ(cutter.cut(page, 1), gbk("一"));
    const frame::TextPos firstEnd = static_cast<frame::TextPos>(page.find(gbk("磁力链接"))) + 1;
    EXPECT_EQ(cutter.cursor(), firstEnd);
    EXPECT_EQ(cutter.cut(page, cutter.cursor()), gbk("二"));
    EXPECT_EQ(cutter.cursor(), static_cast<frame::TextPos>(page.size() - 8 + 1));
    EXPECT_EQ(cutter.cut(page, cutter.cursor()), "");
    EXPECT_EQ(cutter.cursor(), -1);
}

// Only ASCII letters fold to one case, and the end marker is searched after the start. A missing
// start gives "" and a missing end gives the rest of the text. A start marker matches only at a
// character boundary.
TEST(MagnetMarkerText, PieceBetweenMarkers) {
    struct Case {
        const char* name;
        std::string text;
        std::string start;
        std::string end;
        std::string piece;
    };
    const Case cases[] = {
        {"both found", "x<a href=\"L\" alt=y", "<a href=\"", "\" alt=", "L"},
        {"ASCII case ignored on both", "<A HREF=\"L\" ALT=y", "<a href=\"", "\" alt=", "L"},
        {"start missing", "no anchor", "<a href=\"", "\" alt=", ""},
        {"end missing", "<a href=\"rest", "<a href=\"", "\" alt=", "rest"},
        {"end searched after the start", "\"<a href=\"L\"", "<a href=\"", "\"", "L"},
        {"empty piece", "<a href=\"\" alt=", "<a href=\"", "\" alt=", ""},
        // 0xB0 0xCF, 0xC2 0xD4, 0xD8 0xA1: the bytes of "下载" straddle three characters.
        {"no match on a second byte", "\xB0\xCF\xC2\xD4\xD8\xA1x\"", gbk("下载"), "\"", ""},
        {"Chinese letters are not folded", gbk("下载A\""), gbk("下载"), "\"", "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(textBetweenMarkers(c.text, c.start, c.end), c.piece);
    }
}

}  // namespace
}  // namespace varnook::engines
