// The magnet-search engine with the real page fetcher against a loopback server: the requests
// as they arrive on the wire, and the results of made-up UTF-8 pages.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine_frame/code_page.h"
#include "engines/magnet_search/magnet_search_engine.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/plugin_library.h"
#include "tests/support/query_text.h"

namespace varnook::engines {
namespace {

using test::HttpRequest;
using test::LoopbackHttpServer;

std::string gbk(const std::string& utf8) {
    return frame::utf8ToCp936(utf8);
}

std::string page(const std::string& name) {
    return test::readFile(std::string(VARNOOK_TEST_DATA_DIR) + "/pages/" + name);
}

// Answers each request with the page for its `p` value; the empty body for any other.
LoopbackHttpServer::Handler pagesByP(std::map<std::string, std::string> pages) {
    return [pages = std::move(pages)](const HttpRequest& request, int socket) {
        const auto parameters = test::queryParameters(request.target);
        const auto p = parameters.find("p");
        const auto found = p == parameters.end() ? pages.end() : pages.find(p->second);
        const std::string body = found == pages.end() ? "" : found->second;
        LoopbackHttpServer::sendAll(
            socket,
            LoopbackHttpServer::response(200, body, "Content-Type: text/html; charset=utf-8\r\n"));
    };
}

// The fetcher honours the proxy variables; a proxy set for the machine must not stand between
// the test and its loopback server.
class MagnetSearchLoopback : public ::testing::Test {
private:
    test::ScopedEnvironment m_httpProxy{"http_proxy", nullptr};
    test::ScopedEnvironment m_allProxy{"all_proxy", nullptr};
    test::ScopedEnvironment m_allProxyUpper{"ALL_PROXY", nullptr};
};

TEST_F(MagnetSearchLoopback, ReadsEveryPageAndCutsItsBlocks) {
    LoopbackHttpServer server(
        pagesByP({{"1", page("first_page.html")}, {"2", page("last_page.html")}}));
    const MagnetSearchEngine engine(server.hostPort());
    frame::ResultStore store;

    EXPECT_EQ(engine.search(gbk("下载 a+b"), store), 1);

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    // The encoded keyword is all URL characters: it arrives exactly as the engine built it.
    EXPECT_EQ(requests[0].target, "/?s=%E4%B8%8B%E8%BD%BD%20a%2Bb&p=1");
    EXPECT_EQ(requests[1].target, "/?s=%E4%B8%8B%E8%BD%BD%20a%2Bb&p=2");
    EXPECT_EQ(store.addresses(), (std::vector<std::string>{"magnet:?xt=urn:btih:1111aaaa",
                                                           "magnet:?xt=urn:btih:2222bbbb",
                                                           "magnet:?xt=urn:btih:3333cccc"}));
    EXPECT_EQ(store.titles(), (std::vector<std::string>{gbk("电影合集.mkv"), gbk("课程讲义.pdf"),
                                                        gbk("音乐专辑 下载版.zip")}));
}

TEST_F(MagnetSearchLoopback, EmptyPageEndsTheSearchWithOne) {
    LoopbackHttpServer server(pagesByP({{"1", page("first_page.html")}}));
    const MagnetSearchEngine engine(server.hostPort());
    frame::ResultStore store;
    EXPECT_EQ(engine.search("k", store), 1);
    EXPECT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(store.titles().size(), 2u);
    EXPECT_EQ(store.addresses().size(), 2u);
}

}  // namespace
}  // namespace varnook::engines
