// The built site-search plug-ins, loaded as the host loads them, reaching a loopback server
// through http_proxy: the request names the real search host and each plug-in's own domain.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine_frame/code_page.h"
#include "tests/engines/site_search/site_pages.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/plugin_library.h"
#include "tests/support/query_text.h"

namespace varnook {
namespace {

using test::LoopbackHttpServer;
using test::pagesByPn;
using test::PluginLibrary;
using test::queryParameters;
using test::ScopedEnvironment;
using test::sitePage;

std::string gbk(const std::string& utf8) {
    return frame::utf8ToCp936(utf8);
}

// Plug-ins are found by name in the build tree, e.g. "Avrel" gives <build dir>/Engine/Avrel.so.
std::string pluginPath(const std::string& name) {
    return std::string(VARNOOK_BUILD_DIR) + "/Engine/" + name + ".so";
}

// Points the fetcher of the plug-ins in this process at the loopback server.
struct ThroughProxy {
    // The server's base URL becomes http_proxy, and no_proxy and NO_PROXY are unset, so no
    // exemption can send a request around the loopback server.
    explicit ThroughProxy(const LoopbackHttpServer& server)
        : proxy("http_proxy", server.baseUrl().c_str()),
          noProxy("no_proxy", nullptr),
          noProxyUpper("NO_PROXY", nullptr) {}
    ScopedEnvironment proxy;
    ScopedEnvironment noProxy;
    ScopedEnvironment noProxyUpper;
};

TEST(SiteSearchPlugin, AvrelSearchesItsDomainOnTheSearchHost) {
    LoopbackHttpServer server(
        pagesByPn({{"0", sitePage("first_page.html")}, {"50", sitePage("last_page.html")}}));
    // Constructed before the plug-in is loaded, so the fetcher sees the proxy from its first
    // request.
    const ThroughProxy proxy(server);
    const PluginLibrary avrel(pluginPath("Avrel"));
    ASSERT_TRUE(avrel.loaded()) << avrel.error();

    EXPECT_EQ(avrel.isWeb(), 0);
    // The keyword goes in as code page 936 and must arrive decoded as UTF-8, with # and the space
    // intact.
    ASSERT_EQ(avrel.search(gbk("电影 C#").c_str()), 1);

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    for (std::size_t i = 0; i < requests.size(); ++i) {
        SCOPED_TRACE(requests[i].target);
        // Through a proxy the target is the absolute URL, so the host name shows.
        EXPECT_EQ(requests[i].target.rfind("http://www.baidu.com/s?wd=", 0), 0u);
        EXPECT_EQ(
            queryParameters(requests[i].target),
            (std::map<std::string, std::string>{
                {"wd", "site:pan.baidu.com 电影 C#"}, {"pn", i == 0 ? "0" : "50"}, {"rn", "50"}}));
    }
    // Two records from the first page and one from the last, in order.
    ASSERT_EQ(avrel.getSize(), 3);
    EXPECT_EQ(avrel.text(0, 0), gbk("电影合集"));
    EXPECT_EQ(avrel.text(0, 1), "http://pan.example.com/s/1abc");
    EXPECT_EQ(avrel.text(1, 0), gbk("课程讲义 第1讲 &amp; 习题"));
    // The title stored for row 2 is empty, and the plug-in hands it out as a null pointer rather
    // than as the empty text, so the raw pointer is checked.
    EXPECT_EQ(avrel.getData(2, 0), nullptr);  // the title that began with "_免费"
    EXPECT_EQ(avrel.text(2, 1), "http://pan.example.com/s/3ghi");
}

// The plug-ins differ only in their domain: every one sends the same host and paging, with its own
// site: operator.
TEST(SiteSearchPlugin, EachPluginCarriesItsOwnDomain) {
    const std::map<std::string, std::string> domains{
        {"Avrel", "pan.baidu.com"},    {"Bostir", "yunpan.cn"},
        {"Cadwen", "vdisk.weibo.com"}, {"Dorvik", "115.com"},
        {"Elsmor", "ctdisk.com"},      {"Fennic", "400gb.com"},
        {"Gaskel", "kuai.xunlei.com"}, {"Hollin", "weiyun.com"},
        {"Istrel", "dbank.com"},       {"Jandor", "kanbox.com"},
        {"Kelvar", "cloud.189.cn"},    {"Lorric", "qjwm.com"},
        {"Mabrey", "rayfile.com"},     {"Nolvan", "ishare.iask.sina.com.cn"},
        {"Orsell", "yimuhe.com"},      {"Pellam", "dfpan.com"},
        {"Rovald", "pipipan.com"},     {"Sabrel", "77file.com"},
        {"Tervok", "brsbox.com"},
    };
    for (const auto& [name, domain] : domains) {
        SCOPED_TRACE(name);
        // A new server and proxy for each plug-in, so each request list starts empty.
        LoopbackHttpServer server(pagesByPn({{"0", sitePage("last_page.html")}}));
        const ThroughProxy proxy(server);
        const PluginLibrary plugin(pluginPath(name));
        ASSERT_TRUE(plugin.loaded()) << plugin.error();
        EXPECT_EQ(plugin.isWeb(), 0);
        EXPECT_EQ(plugin.search("k"), 1);
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].target,
                  "http://www.baidu.com/s?wd=site:" + domain + "%20k&pn=0&rn=50");
        // The last-page fixture supplies one record, so the plug-in must report exactly one
        // result.
        EXPECT_EQ(plugin.getSize(), 1);
    }
}

// A null keyword pointer is searched as the empty keyword, so wd ends with the space after the
// domain.
TEST(SiteSearchPlugin, NullKeywordSearchesTheEmptyText) {
    LoopbackHttpServer server(pagesByPn({{"0", sitePage("last_page.html")}}));
    const ThroughProxy proxy(server);
    const PluginLibrary plugin(pluginPath("Tervok"));
    ASSERT_TRUE(plugin.loaded()) << plugin.error();
    EXPECT_EQ(plugin.search(nullptr), 1);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(queryParameters(server.requests()[0].target).at("wd"), "site:brsbox.com ");
}

}  // namespace
}  // namespace varnook
