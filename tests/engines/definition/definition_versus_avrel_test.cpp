// The example definition does what the plug-in Avrel does. Both sit in one engine folder, are
// run by the coordinator in runner processes as the window runs them, and reach one loopback
// server through http_proxy; their requests, rows and outcomes must be the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine_frame/code_page.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/plugin_library.h"
#include "tests/support/query_text.h"
#include "tests/support/refusing_port.h"
#include "tests/support/search_fixture.h"

namespace varnook {
namespace {
namespace fs = std::filesystem;
using test::HttpRequest;
using test::LoopbackHttpServer;

// Each engine's rows as its run handed them over, by engine index.
class RowsByEngine : public RowSink {
public:
    void clearRows() override { m_rows.clear(); }
    void insertEngineRows(int engineIndex, std::vector<ResultRow> rows) override {
        m_rows[engineIndex] = std::move(rows);
    }
    std::vector<ResultRow> rowsOf(int engineIndex) const {
        const auto found = m_rows.find(engineIndex);
        return found == m_rows.end() ? std::vector<ResultRow>{} : found->second;
    }

private:
    std::map<int, std::vector<ResultRow>> m_rows;
};

// Each row as one text, "title | kind | address", so that rows compare and print whole.
std::vector<std::string> described(const std::vector<ResultRow>& rows) {
    std::vector<std::string> texts;
    for (const ResultRow& row : rows) {
        texts.push_back(row.title + " | " + row.kind + " | " + row.address);
    }
    return texts;
}

std::string record(const std::string& title, const std::string& url) {
    return "<div data-log='{\"title\":\"" + title + "\",\"url\":\"" + url + "\"}'>r</div>\n";
}
const std::string kNextPage = "<p><a href=\"/s?pn=next\">下一页&gt;</a></p>\n";

// Three result pages by `pn`, with what the pattern and the title cut must get right: a title
// with the cut marker, keys in upper case (case is ignored), a record that is not followed by
// the single quote (no result), Chinese, an entity left as it stands.
std::string pageFor(const std::string& pn) {
    if (pn == "0") {
        return record("电影合集_免费高速下载_免费网盘", "http://pan.example.com/s/1") +
               "<div data-log='{\"TITLE\":\"Upper Case\",\"URL\":\"http://pan.example.com/s/2\"}'>"
               "</div>\n"
               "<div data-log=\"{&quot;x&quot;}\">{\"title\":\"not a "
               "result\",\"url\":\"u\"}\"</div>\n" +
               kNextPage;
    }
    if (pn == "50") {
        return record("课程讲义 第1讲 &amp; 习题", "http://pan.example.com/s/3?uk=1&shareid=2") +
               record("_免费", "http://pan.example.com/s/4") + kNextPage;
    }
    if (pn == "100") {
        return record("last", "http://pan.example.com/s/5");
    }
    return "";
}

enum class Service { ThreePages, EndlessPages, Refused };

void serve(Service service, const HttpRequest& request, int socket) {
    const auto parameters = test::queryParameters(request.target);
    const auto pn = parameters.find("pn");
    const std::string body =
        service == Service::EndlessPages
            ? record("page " + (pn == parameters.end() ? "" : pn->second), "http://p/") + kNextPage
        : pn == parameters.end() ? ""
                                 : pageFor(pn->second);
    LoopbackHttpServer::sendAll(
        socket,
        LoopbackHttpServer::response(200, body, "Content-Type: text/html; charset=utf-8\r\n"));
}

// Every fetch of the runners goes to `proxy`.
struct ThroughProxy {
    explicit ThroughProxy(const std::string& proxy)
        : httpProxy("http_proxy", proxy.c_str()),
          allProxy("all_proxy", nullptr),
          noProxy("no_proxy", nullptr),
          noProxyUpper("NO_PROXY", nullptr) {}
    test::ScopedEnvironment httpProxy, allProxy, noProxy, noProxyUpper;
};

TEST(DefinitionVersusAvrel, SameRequestsRowsAndOutcomes) {
    struct Case {
        const char* name;
        Service service;
        std::size_t rows;      // of each engine
        std::size_t requests;  // of each engine
        std::string outcome;   // of each engine, as describeOutcome words it
    };
    const Case cases[] = {
        {"three pages", Service::ThreePages, 5, 3, "结果 5"},
        {"every page names a next one", Service::EndlessPages, 100, 100, "结果 100，已到页数上限"},
        {"the proxy refuses", Service::Refused, 0, 0, "失败：连接被拒绝"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackHttpServer server(
            [&c](const HttpRequest& request, int socket) { serve(c.service, request, socket); });
        const test::RefusingPort refusing;
        const ThroughProxy proxy(c.service == Service::Refused ? refusing.baseUrl()
                                                               : server.baseUrl());
        test::EngineFolder folder;
        fs::copy_file(fs::path(VARNOOK_BUILD_DIR) / "Engine" / "Avrel.so",
                      folder.engines() / "Avrel.so");
        fs::copy_file(fs::path(VARNOOK_DEFINITION_EXAMPLES) / "Avrel-definition.toml",
                      folder.engines() / "Avrel-definition.toml");
        const EngineRegistry& registry = folder.load();
        ASSERT_EQ(registry.count(), 2);
        ASSERT_EQ(registry.entry(0).kind, EngineKind::Plugin);
        ASSERT_EQ(registry.entry(1).kind, EngineKind::Definition);

        RowsByEngine sink;
        test::RecordingObserver observer;
        {
            SearchCoordinator coordinator(registry, sink, observer, folder.service(),
                                          folder.loop());
            ASSERT_EQ(coordinator.find("电影 C#"), FindResult::Started);
            ASSERT_TRUE(folder.runUntil([&] { return coordinator.allFinished(); }));
        }

        const std::vector<ResultRow> plugin = sink.rowsOf(0);
        EXPECT_EQ(plugin.size(), c.rows);
        EXPECT_EQ(described(plugin), described(sink.rowsOf(1)));
        if (c.service == Service::ThreePages) {
            ASSERT_EQ(plugin.size(), 5u);
            EXPECT_EQ(plugin[0].title, "电影合集");
            EXPECT_EQ(plugin[1].title, "Upper Case");
            EXPECT_EQ(plugin[3].title, "");
            EXPECT_EQ(plugin[2].address, "http://pan.example.com/s/3?uk=1&shareid=2");
        }

        // The very same URLs, each asked once by each engine.
        std::map<std::string, int> targets;
        for (const HttpRequest& request : server.requests()) {
            ++targets[request.target];
        }
        EXPECT_EQ(server.requests().size(), 2 * c.requests);
        for (const auto& [target, count] : targets) {
            EXPECT_EQ(count, 2) << target;
        }
        if (c.service == Service::ThreePages) {
            EXPECT_EQ(targets.count("http://www.baidu.com/s?wd=site:pan.baidu.com%20"
                                    "%E7%94%B5%E5%BD%B1%20C%23&pn=50&rn=50"),
                      1u);
        }

        ASSERT_EQ(observer.outcomes().size(), 2u);
        for (const EngineOutcome& outcome : observer.outcomes()) {
            SCOPED_TRACE(outcome.engineName);
            EXPECT_EQ(describeOutcome(outcome), c.outcome);
            EXPECT_EQ(outcome.site, "pan.baidu.com");
        }
    }
}

}  // namespace
}  // namespace varnook
