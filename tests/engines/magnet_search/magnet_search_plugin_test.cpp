// The built Quintor plug-in, loaded as the host loads it, reaching a loopback server through
// http_proxy: the request names the real site host.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine_frame/code_page.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/plugin_library.h"
#include "tests/support/query_text.h"

namespace varnook {
namespace {

using test::HttpRequest;
using test::LoopbackHttpServer;
using test::ScopedEnvironment;

// Turns a UTF-8 literal into code page 936 bytes, the text the plug-in takes as its keyword and
// gives back as its titles.
std::string gbk(const std::string& utf8) {
    return frame::utf8ToCp936(utf8);
}

std::string page(const std::string& name) {
    return test::readFile(std::string(VARNOOK_TEST_DATA_DIR) + "/pages/" + name);
}

// The proxy receives each request in absolute form, so the expected targets name the real site
// host, not the loopback address.
TEST(MagnetSearchPlugin, QuintorSearchesTheSiteThroughTheProxy) {
    // Declared before the server, so the map outlives the server and the handler that reads it by
    // reference.
    const std::map<std::string, std::string> pages{{"1", page("first_page.html")},
                                                   {"2", page("last_page.html")}};
    LoopbackHttpServer server([&pages](const HttpRequest& request, int socket) {
        const auto parameters = test::queryParameters(request.target);
        const auto p = parameters.find("p");
        const auto found = p == parameters.end() ? pages.end() : pages.find(p->second);
        LoopbackHttpServer::sendAll(
            socket, LoopbackHttpServer::response(200, found == pages.end() ? "" : found->second));
    });
    // Clearing no_proxy and NO_PROXY keeps any exclusion list on the machine from sending the
    // request direct past the loopback proxy.
    const ScopedEnvironment proxy("http_proxy", server.baseUrl().c_str());
    const ScopedEnvironment noProxy("no_proxy", nullptr);
    const ScopedEnvironment noProxyUpper("NO_PROXY", nullptr);
    const test::PluginLibrary quintor(std::string(VARNOOK_BUILD_DIR) + "/Engine/Quintor.so");
    ASSERT_TRUE(quintor.loaded()) << quintor.error();

    EXPECT_EQ(quintor.isWeb(), 0);
    // Page 1 holds two results and page 2 one; both pages are fetched, so the search sends two
    // requests.
    ASSERT_EQ(quintor.search(gbk("下载").c_str()), 1);

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "http://www.cilisou.org/?s=%E4%B8%8B%E8%BD%BD&p=1");
    EXPECT_EQ(requests[1].target, "http://www.cilisou.org/?s=%E4%B8%8B%E8%BD%BD&p=2");
    ASSERT_EQ(quintor.getSize(), 3);
    // text(row, column) gives column 0 as the title in code page 936 and column 1 as the magnet
    // address.
    EXPECT_EQ(quintor.text(0, 0), gbk("电影合集.mkv"));
    EXPECT_EQ(quintor.text(0, 1), "magnet:?xt=urn:btih:1111aaaa");
    EXPECT_EQ(quintor.text(2, 0), gbk("音乐专辑 下载版.zip"));
    EXPECT_EQ(quintor.text(2, 1), "magnet:?xt=urn:btih:3333cccc");
}

TEST(MagnetSearchPlugin, UnreachableSiteStillGivesOneAndNoResults) {
    // A proxy port that nobody listens on: the fetch fails and the page text is empty.
    std::string deadProxy;
    {
        // The server is destroyed at the end of the block, so nothing listens on its port when the
        // plug-in connects.
        LoopbackHttpServer closed(LoopbackHttpServer::reply(""));
        deadProxy = closed.baseUrl();
    }
    const ScopedEnvironment proxy("http_proxy", deadProxy.c_str());
    const ScopedEnvironment noProxy("no_proxy", nullptr);
    const ScopedEnvironment noProxyUpper("NO_PROXY", nullptr);
    const test::PluginLibrary quintor(std::string(VARNOOK_BUILD_DIR) + "/Engine/Quintor.so");
    ASSERT_TRUE(quintor.loaded()) << quintor.error();
    // A failed fetch still gives 1 from search, but getSize reports no results.
    EXPECT_EQ(quintor.search("k"), 1);
    EXPECT_EQ(quintor.getSize(), 0);
}

}  // namespace
}  // namespace varnook
