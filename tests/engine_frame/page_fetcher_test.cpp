// The page fetcher against a loopback server; nothing here reaches the internet.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine_frame/page_fetcher.h"
#include "tests/support/counting_port.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/recorded_notes.h"
#include "tests/support/refusing_port.h"
#include "tests/support/temp_dir.h"

namespace varnook::frame {
namespace {

using test::HttpRequest;
using test::LoopbackHttpServer;

constexpr const char* kProxyVariables[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                           "all_proxy",  "ALL_PROXY",  "no_proxy",    "NO_PROXY"};

// libcurl reads the proxy variables of the environment: a proxy set on the machine that runs
// the tests must not carry loopback requests away, and a test that sets one must not leak it.
class PageFetcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : kProxyVariables) {
            if (const char* value = std::getenv(name)) {
                m_saved.emplace_back(name, value);
            }
            unsetenv(name);
        }
    }
    void TearDown() override {
        for (const char* name : kProxyVariables) {
            unsetenv(name);
        }
        for (const auto& [name, value] : m_saved) {
            setenv(name.c_str(), value.c_str(), 1);
        }
    }

private:
    std::vector<std::pair<std::string, std::string>> m_saved;
};

struct BodyCase {
    const char* name;
    std::string rawResponse;
    std::string body;      // fetchBody
    std::string pageText;  // fetchPageText, code page 936
};

TEST_F(PageFetcherTest, BodiesAndPageTexts) {
    const BodyCase cases[] = {
        {"cut at the zero byte", LoopbackHttpServer::response(200, std::string("abc\0def", 7)),
         std::string("abc\0def", 7), "abc"},
        {"empty body", LoopbackHttpServer::response(200, ""), "", ""},
        {"404 body like any other", LoopbackHttpServer::response(404, "gone 下载"), "gone 下载",
         "gone \xCF\xC2\xD4\xD8"},
        {"200 body", LoopbackHttpServer::response(200, "gone 下载"), "gone 下载",
         "gone \xCF\xC2\xD4\xD8"},
        {"500 body", LoopbackHttpServer::response(500, "oops"), "oops", "oops"},
        {"character outside 936", LoopbackHttpServer::response(200, "a\xEA\xB0\x80z"),
         "a\xEA\xB0\x80z", "a?z"},
        {"body up to the close", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nno length",
         "no length", "no length"},
        {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n",
         "abc", "abc"},
        {"cut short is a failure",
         "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\nonly this", "", ""},
        {"not http at all", "garbage\r\n\r\n", "", ""},
    };
    for (const BodyCase& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackHttpServer server(LoopbackHttpServer::reply(c.rawResponse));
        EXPECT_EQ(PageFetcher::fetchBody(server.baseUrl() + "/page"), c.body);
        EXPECT_EQ(PageFetcher::fetchPageText(server.baseUrl() + "/page"), c.pageText);
        const auto requests = server.requests();
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(requests[0].method, "GET");
        EXPECT_EQ(requests[0].target, "/page");
    }
}

TEST_F(PageFetcherTest, NothingFetchedIsAnEmptyBody) {
    EXPECT_EQ(PageFetcher::fetchBody("http://no-such-host.invalid/"), "");
    EXPECT_EQ(PageFetcher::fetchPageText("http://no-such-host.invalid/"), "");
    EXPECT_EQ(PageFetcher::fetchBody(""), "");
    EXPECT_EQ(PageFetcher::fetchBody("not a url"), "");
    const test::RefusingPort refusing;
    EXPECT_EQ(PageFetcher::fetchBody(refusing.baseUrl() + "/"), "");
}

TEST_F(PageFetcherTest, RedirectsAreFollowed) {
    LoopbackHttpServer server([](const HttpRequest& request, int socket) {
        if (request.target == "/old") {
            LoopbackHttpServer::sendAll(
                socket, LoopbackHttpServer::response(301, "moved", "Location: /older\r\n"));
        } else if (request.target == "/older") {
            LoopbackHttpServer::sendAll(
                socket, LoopbackHttpServer::response(302, "moved", "Location: /new?x=1\r\n"));
        } else {
            LoopbackHttpServer::sendAll(socket, LoopbackHttpServer::response(200, "arrived"));
        }
    });
    const PageFetcher::Response response = PageFetcher::fetch(server.baseUrl() + "/old");
    EXPECT_EQ(response.body, "arrived");
    EXPECT_EQ(response.status, 200);
    // Where the body came from, for the addresses in it that are relative to it.
    EXPECT_EQ(response.url, server.baseUrl() + "/new?x=1");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[2].target, "/new?x=1");
    EXPECT_EQ(requests[2].method, "GET");
}

// Without a redirect the body came from the request's own address, as it went on the wire;
// a fetch that failed came from nowhere.
TEST_F(PageFetcherTest, APageWithoutRedirectCameFromItsRequest) {
    LoopbackHttpServer server(LoopbackHttpServer::reply(LoopbackHttpServer::response(404, "gone")));
    const PageFetcher::Response response = PageFetcher::fetch(server.baseUrl() + "/s?q=a b");
    EXPECT_EQ(response.status, 404);
    EXPECT_EQ(response.url, server.baseUrl() + "/s?q=a%20b");
    const test::RefusingPort refusing;
    EXPECT_EQ(PageFetcher::fetch(refusing.baseUrl() + "/").url, "");
}

// A server that accepts and never answers, or stops in the middle of a body, no longer holds
// the fetch for ever: no byte for the silence limit ends it as a failure. Bytes that keep
// coming, however slowly, are not silence.
TEST_F(PageFetcherTest, SilenceEndsAFetchButASlowBodyIsNotSilence) {
    // Each server holds its connection until its own case lets go, just before the server
    // goes (and waits for its handler): no case can release another's, nor leave one held.
    const auto stallAfter = [](std::string sent, const std::atomic<bool>& release) {
        return [&release, sent](const HttpRequest&, int socket) {
            LoopbackHttpServer::sendAll(socket, sent);
            while (!release) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        };
    };
    const FetchLimits limits{std::chrono::milliseconds(18000), std::chrono::milliseconds(400)};
    const struct {
        const char* name;
        std::string sent;
    } silent[] = {
        {"accepts and never answers", ""},
        {"stops inside the body", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nhalf"},
    };
    for (const auto& c : silent) {
        SCOPED_TRACE(c.name);
        std::atomic<bool> release{false};
        LoopbackHttpServer server(stallAfter(c.sent, release));
        const auto start = std::chrono::steady_clock::now();
        test::takeRecordedNotes();
        EXPECT_EQ(PageFetcher::fetchBody(server.baseUrl() + "/", limits), "");
        EXPECT_EQ(test::takeRecordedNotes(),
                  std::vector<std::string>{"fail no answer within the silence limit"});
        // Without the silence limit nothing would end the fetch: the server holds it until it
        // returns. So it must end at all, and not before the limit.
        const auto waited = std::chrono::steady_clock::now() - start;
        EXPECT_GE(waited, std::chrono::milliseconds(400));
        EXPECT_LT(waited, std::chrono::seconds(120));
        release = true;
    }

    LoopbackHttpServer slow([](const HttpRequest&, int socket) {
        LoopbackHttpServer::sendAll(socket, "HTTP/1.1 200 OK\r\nContent-Length: 12\r\n\r\n");
        for (const char c : std::string("slow but on.")) {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            LoopbackHttpServer::sendAll(socket, std::string(1, c));
        }
    });
    EXPECT_EQ(PageFetcher::fetchBody(slow.baseUrl() + "/", limits), "slow but on.");
}

// A body over the cap ends the fetch as a failure, and says so; one at the cap is whole.
TEST_F(PageFetcherTest, BodyOverTheCapIsAFailedFetch) {
    FetchLimits limits;
    EXPECT_EQ(limits.maxBodyBytes, kMaxBodyBytes);
    limits.maxBodyBytes = 64 * 1024;
    const std::string atTheCap(limits.maxBodyBytes, 'a');
    LoopbackHttpServer fits(LoopbackHttpServer::reply(LoopbackHttpServer::response(200, atTheCap)));
    test::takeRecordedNotes();
    EXPECT_EQ(PageFetcher::fetchBody(fits.baseUrl() + "/", limits), atTheCap);
    EXPECT_EQ(test::takeRecordedNotes(), std::vector<std::string>{});
    LoopbackHttpServer over(
        LoopbackHttpServer::reply(LoopbackHttpServer::response(200, atTheCap + "b")));
    EXPECT_EQ(PageFetcher::fetchBody(over.baseUrl() + "/", limits), "");
    EXPECT_EQ(PageFetcher::fetchPageText(over.baseUrl() + "/", limits), "");
    EXPECT_EQ(test::takeRecordedNotes(),
              std::vector<std::string>(2, "fail page over the size limit"));
}

// A server that is never silent for long, one byte at a time, no longer holds a fetch for as
// long as it likes: the transfer limit ends it as a failure of its own. The limit is the whole
// fetch's, redirects included: a slow redirect to a page that alone would take less still
// goes over it.
TEST_F(PageFetcherTest, TrickleEndsAtTheTransferLimit) {
    // `bytes` bytes, one every 100 ms; it stops when the fetcher hangs up.
    const auto trickle = [](int socket, int bytes) {
        if (!LoopbackHttpServer::sendAll(socket, "HTTP/1.1 200 OK\r\nContent-Length: " +
                                                     std::to_string(bytes) + "\r\n\r\n")) {
            return;
        }
        for (int i = 0; i < bytes; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (!LoopbackHttpServer::sendAll(socket, "x")) {
                return;
            }
        }
    };
    const auto serve = [&trickle](const HttpRequest& request, int socket) {
        if (request.target == "/moved") {
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
            LoopbackHttpServer::sendAll(
                socket, LoopbackHttpServer::response(302, "", "Location: /short\r\n"));
        } else {
            trickle(socket, request.target == "/short" ? 8 : 100);
        }
    };
    FetchLimits limits;
    limits.silence = std::chrono::milliseconds(800);  // longer than the redirect's wait
    limits.transfer = std::chrono::milliseconds(1000);
    for (const char* target : {"/long", "/moved"}) {
        SCOPED_TRACE(target);
        LoopbackHttpServer server(serve);
        test::takeRecordedNotes();
        EXPECT_EQ(PageFetcher::fetchBody(server.baseUrl() + target, limits), "");
        EXPECT_EQ(test::takeRecordedNotes(),
                  std::vector<std::string>{"fail the transfer took over 1 s"});
    }
}

TEST_F(PageFetcherTest, EndlessRedirectsEndAsAFailure) {
    LoopbackHttpServer server(LoopbackHttpServer::reply(
        LoopbackHttpServer::response(302, "again", "Location: /loop\r\n")));
    EXPECT_EQ(PageFetcher::fetchBody(server.baseUrl() + "/loop"), "");
    // The first request and twenty redirects: the cap, not the server, ended it.
    EXPECT_EQ(server.requests().size(), 21u);
}

TEST_F(PageFetcherTest, RedirectToALocalFileIsNotFollowed) {
    test::TempDir dir;
    const auto secret = dir.path() / "secret.txt";
    std::ofstream(secret) << "local secret";
    LoopbackHttpServer server(LoopbackHttpServer::reply(LoopbackHttpServer::response(
        302, "redirect body", "Location: file://" + secret.string() + "\r\n")));
    const std::string body = PageFetcher::fetchBody(server.baseUrl() + "/");
    EXPECT_EQ(body.find("local secret"), std::string::npos);
    EXPECT_EQ(body, "");
    // Nor can an engine's URL name a local file.
    EXPECT_EQ(PageFetcher::fetchBody("file://" + secret.string()), "");
}

// libcurl speaks many schemes; an engine's URL and a page's redirect may use only two. Each
// other scheme is tried against a port that counts connections: the fetcher must not even
// connect, let alone read a local file.
TEST_F(PageFetcherTest, OnlyHttpAndHttpsAreFetchedOrFollowed) {
    test::TempDir dir;
    const auto secret = dir.path() / "secret.txt";
    std::ofstream(secret) << "local secret";
    test::CountingPort port;
    FetchLimits limits;
    limits.connect = std::chrono::seconds(2);
    limits.silence = std::chrono::seconds(2);
    const std::string at = port.hostPort();
    const std::string urls[] = {
        "ftp://" + at + "/file.zip",   "dict://" + at + "/d:word",
        "gopher://" + at + "/1",       "telnet://" + at + "/",
        "ldap://" + at + "/dc=x",      "imap://" + at + "/INBOX",
        "pop3://" + at + "/1",         "smtp://" + at + "/",
        "rtsp://" + at + "/stream",    "mqtt://" + at + "/topic",
        "scp://" + at + "/etc/passwd", "file://localhost" + secret.string(),
        "FILE://" + secret.string(),
    };
    for (const std::string& url : urls) {
        SCOPED_TRACE(url);
        EXPECT_EQ(PageFetcher::fetchBody(url, limits), "");
        LoopbackHttpServer redirect(LoopbackHttpServer::reply(
            LoopbackHttpServer::response(302, "redirect body", "Location: " + url + "\r\n")));
        EXPECT_EQ(PageFetcher::fetchBody(redirect.baseUrl() + "/", limits), "");
        EXPECT_EQ(redirect.requests().size(), 1u);
        EXPECT_EQ(port.connections(), 0);
    }
    // The port does count: a web fetch to it connects (and ends in its silence).
    EXPECT_EQ(PageFetcher::fetchBody("http://" + at + "/", limits), "");
    EXPECT_EQ(port.connections(), 1);
}

TEST_F(PageFetcherTest, HttpProxyVariableIsHonoured) {
    LoopbackHttpServer proxy(
        LoopbackHttpServer::reply(LoopbackHttpServer::response(200, "via proxy")));
    setenv("http_proxy", proxy.baseUrl().c_str(), 1);
    EXPECT_EQ(PageFetcher::fetchBody("http://www.example.invalid/s?wd=x"), "via proxy");
    const auto requests = proxy.requests();
    ASSERT_EQ(requests.size(), 1u);
    // Through a proxy the request target is the absolute URL.
    EXPECT_EQ(requests[0].target, "http://www.example.invalid/s?wd=x");
    EXPECT_EQ(requests[0].header("Host"), "www.example.invalid");
}

TEST_F(PageFetcherTest, NoProxyVariableIsHonoured) {
    LoopbackHttpServer proxy(LoopbackHttpServer::reply(LoopbackHttpServer::response(200, "proxy")));
    LoopbackHttpServer direct(
        LoopbackHttpServer::reply(LoopbackHttpServer::response(200, "direct")));
    setenv("http_proxy", proxy.baseUrl().c_str(), 1);
    setenv("no_proxy", "127.0.0.1", 1);
    EXPECT_EQ(PageFetcher::fetchBody(direct.baseUrl() + "/"), "direct");
    EXPECT_TRUE(proxy.requests().empty());
}

TEST_F(PageFetcherTest, UrlGoesOnTheWireAsUtf8PercentEncoded) {
    LoopbackHttpServer server(LoopbackHttpServer::reply(LoopbackHttpServer::response(200, "ok")));
    // "下载" in code page 936, and a raw space, as the site-search engine builds its URL.
    const std::string url =
        server.baseUrl() + "/s?wd=site:pan.baidu.com \xCF\xC2\xD4\xD8&pn=0&rn=50";
    EXPECT_EQ(PageFetcher::fetchBody(url), "ok");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/s?wd=site:pan.baidu.com%20%E4%B8%8B%E8%BD%BD&pn=0&rn=50");
}

TEST_F(PageFetcherTest, NoRequestHeaderOfItsOwn) {
    LoopbackHttpServer server(LoopbackHttpServer::reply(LoopbackHttpServer::response(200, "ok")));
    EXPECT_EQ(PageFetcher::fetchBody(server.baseUrl() + "/"), "ok");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("User-Agent"), "");
    EXPECT_EQ(requests[0].header("Accept-Encoding"), "");
}

TEST_F(PageFetcherTest, FetchesFromManyThreadsAtOnce) {
    LoopbackHttpServer server([](const HttpRequest& request, int socket) {
        LoopbackHttpServer::sendAll(socket,
                                    LoopbackHttpServer::response(200, "page " + request.target));
    });
    constexpr int kThreads = 8;
    std::vector<std::string> bodies(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            bodies[t] = PageFetcher::fetchBody(server.baseUrl() + "/" + std::to_string(t));
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(bodies[t], "page /" + std::to_string(t));
    }
}

}  // namespace
}  // namespace varnook::frame
