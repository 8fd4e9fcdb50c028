// The site-search engine with the real page fetcher against a loopback server: the requests as
// they arrive on the wire, and the results of made-up UTF-8 pages.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine_frame/code_page.h"
#include "engines/site_search/site_search_engine.h"
#include "tests/engines/site_search/site_pages.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/plugin_library.h"
#include "tests/support/query_text.h"

namespace varnook::engines {
namespace {

using test::LoopbackHttpServer;
using test::pagesByPn;
using test::queryParameters;
using test::sitePage;

std::string gbk(const std::string& utf8) {
    return frame::utf8ToCp936(utf8);
}

// The fetcher honours the proxy variables; a proxy set for the machine must not stand between
// the test and its loopback server.
class SiteSearchLoopback : public ::testing::Test {
private:
    test::ScopedEnvironment m_httpProxy{"http_proxy", nullptr};
    test::ScopedEnvironment m_allProxy{"all_proxy", nullptr};
    test::ScopedEnvironment m_allProxyUpper{"ALL_PROXY", nullptr};
};

// Pages for pn 0, 50 and 100. Three requests must follow, so the first two fixture pages must
// carry the next-page marker and the last must not.
TEST_F(SiteSearchLoopback, ReadsEveryPageAndCutsItsRecords) {
    LoopbackHttpServer server(pagesByPn({{"0", sitePage("first_page.html")},
                                         {"50", sitePage("middle_page.html")},
                                         {"100", sitePage("last_page.html")}}));
    const SiteSearchEngine engine(server.hostPort(), "pan.example.com");
    frame::ResultStore store;

    // The keyword goes in as code page 936, yet queryParameters must read it back as the UTF-8
    // literal. So the real fetcher converts it before sending.
    EXPECT_EQ(engine.search(gbk("电影 合集"), store), 1);

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    const char* pn[] = {"0", "50", "100"};
    for (std::size_t i = 0; i < requests.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(requests[i].method, "GET");
        // Without a proxy the request target is the path alone, starting /s?wd=.
        EXPECT_EQ(requests[i].target.rfind("/s?wd=", 0), 0u) << requests[i].target;
        EXPECT_EQ(queryParameters(requests[i].target),
                  (std::map<std::string, std::string>{
                      {"wd", "site:pan.example.com 电影 合集"}, {"pn", pn[i]}, {"rn", "50"}}));
    }
    // Titles come back in code page 936, cut at the marker. The third title is empty because it
    // began with the marker, and &amp; stays as it stands.
    EXPECT_EQ(store.titles(),
              (std::vector<std::string>{gbk("电影合集"), gbk("课程讲义 第1讲 &amp; 习题"), ""}));
    EXPECT_EQ(store.addresses(),
              (std::vector<std::string>{"http://pan.example.com/s/1abc",
                                        "http://pan.example.com/s/2def?uk=1&shareid=2",
                                        "http://pan.example.com/s/3ghi"}));
}

TEST_F(SiteSearchLoopback, QueryCharactersOfTheKeywordArriveAsTyped) {
    // Each keyword holds a character that would split or alter the query if sent raw. The decoded
    // wd must give back the exact keyword.
    const char* keywords[] = {"C#", "C++", "AT&T", "100%", "50% off & more #1 + 2", "电影 C#"};
    for (const char* keyword : keywords) {
        SCOPED_TRACE(keyword);
        // A fresh server for each keyword, so requests() holds only this search's request.
        LoopbackHttpServer server(pagesByPn({{"0", sitePage("last_page.html")}}));
        const SiteSearchEngine engine(server.hostPort(), "pan.example.com");
        frame::ResultStore store;
        EXPECT_EQ(engine.search(gbk(keyword), store), 1);
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(
            queryParameters(requests[0].target),
            (std::map<std::string, std::string>{
                {"wd", std::string("site:pan.example.com ") + keyword}, {"pn", "0"}, {"rn", "50"}}))
            << requests[0].target;
    }
}

TEST_F(SiteSearchLoopback, EmptyBodyEndsTheSearchWithZero) {
    // First page with results and the next-page marker, then an empty second page.
    LoopbackHttpServer server(pagesByPn({{"0", sitePage("first_page.html")}}));
    const SiteSearchEngine engine(server.hostPort(), "pan.example.com");
    frame::ResultStore store;
    // The empty second page gives 0, yet both records of the first page stay.
    EXPECT_EQ(engine.search("k", store), 0);
    EXPECT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(store.titles().size(), 2u);
    EXPECT_EQ(store.addresses().size(), 2u);

    // With no pages at all, every request gets an empty body.
    LoopbackHttpServer emptyServer(pagesByPn({}));
    const SiteSearchEngine emptyEngine(emptyServer.hostPort(), "pan.example.com");
    // The store still held the two earlier records; the failed search leaves it empty.
    EXPECT_EQ(emptyEngine.search("k", store), 0);
    EXPECT_EQ(store.size(), 0u);
}

}  // namespace
}  // namespace varnook::engines
