// The music plug-in's HTTP client against loopback servers: URL split, verb, header block,
// proxy choice, response headers, failures.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine_frame/page_fetcher.h"
#include "engines/music_search/http_request_client.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/recorded_notes.h"
#include "tests/support/refusing_port.h"

namespace varnook {
namespace {

using engines::HttpRequestClient;
using test::HttpRequest;
using test::LoopbackHttpServer;

// The default lines the client adds when the caller's header block has none of its own; tests
// compare them byte for byte.
const std::string kAcceptLine =
    "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, "
    "application/x-shockwave-flash, application/vnd.ms-excel, application/vnd.ms-powerpoint, "
    "application/msword, */*\r\n";
const std::string kAcceptLanguageLine = "Accept-Language: zh-cn\r\n";
const std::string kUserAgentLine =
    "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)\r\n";

// The lines libcurl writes itself ahead of the block: Host, and the user agent we set.
std::string curlLines(const LoopbackHttpServer& server) {
    // These come first in every request block: libcurl writes Host and the user agent before the
    // caller's and the client's lines.
    return "Host: " + server.hostPort() + "\r\n" + kUserAgentLine;
}

std::string refererLine(const std::string& url) {
    return "Referer: " + url + "\r\n";
}

// Answers every request with status 200 and the given body.
LoopbackHttpServer::Handler okHandler(const std::string& body = "ok") {
    return LoopbackHttpServer::reply(LoopbackHttpServer::response(200, body));
}

// Counts the entries of /proc/self/fd; the iterator's own descriptor is counted on each call
// alike, so two counts still compare.
std::size_t openDescriptorCount() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/fd")) {
        ++n;
    }
    return n;
}

// Sets an environment variable for a scope and puts the old state back afterwards.
class ScopedEnv {
public:
    // Only the pointer is kept, so the name must outlive the object; the string literals passed
    // here do.
    ScopedEnv(const char* name, const std::string& value) : m_name(name) {
        if (const char* old = std::getenv(name)) {
            m_old = old;
        }
        setenv(name, value.c_str(), 1);
    }
    // Puts back the saved value, or unsets the variable if it was unset before.
    ~ScopedEnv() {
        if (m_old) {
            setenv(m_name, m_old->c_str(), 1);
        } else {
            unsetenv(m_name);
        }
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// The cases show the split: letters in the host fold to lower case, no port means 80, and an empty
// or non-numeric port means 0. A fraction such as 8080.9 is cut to 8080. A path that is missing
// becomes "/". A scheme other than http is no scheme, so "https" becomes the host.
TEST(HttpRequestClientUrl, SplitsHostPortAndPath) {
    struct Case {
        const char* url;
        const char* host;
        int port;
        const char* path;
    };
    const Case cases[] = {
        {"http://Host1:8080/a/b?x=1", "host1", 8080, "/a/b?x=1"},
        {"HTTP://host/p", "host", 80, "/p"},
        {"http://host", "host", 80, "/"},
        {"http://host?x=1", "host?x=1", 80, "/"},
        {"host:81/x", "host", 81, "/x"},
        {"http://host:/x", "host", 0, "/x"},
        {"https://host/x", "https", 0, "//host/x"},
        {"http://host:abc/x", "host", 0, "/x"},
        {"http://host:8080.9/", "host", 8080, "/"},
        {"http://host:inf/", "host", 0, "/"},
        {"http://host:-nan/", "host", 0, "/"},
        {"/x", "", 80, "/x"},
        {"http://host/a b/../c?q=1#f", "host", 80, "/a b/../c?q=1#f"},
        // A host that also occurs inside the scheme: the path still starts behind the host.
        {"http://h/x", "h", 80, "/x"},
        {"http://tt:81/x", "tt", 81, "/x"},
        // Only ASCII letters fold; the trail byte "A" of a double-byte character stays.
        {"http://\xB0\x41Z.cn/x", "\xB0\x41z.cn", 80, "/x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(HttpRequestClient::urlHost(c.url), c.host);
        EXPECT_EQ(HttpRequestClient::urlPort(c.url), c.port);
        EXPECT_EQ(HttpRequestClient::urlPath(c.url), c.path);
    }
}

// No Accept or other default of libcurl's appears; the Referer is the request's own URL.
TEST(HttpRequestClient, GetSendsTheDefaultBlockAndNothingElseOfLibcurls) {
    LoopbackHttpServer server(okHandler("hello"));
    const std::string url = server.baseUrl() + "/a/b?x=1";

    EXPECT_EQ(HttpRequestClient().request(url), "hello");

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const HttpRequest& r = requests[0];
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.target, "/a/b?x=1");
    EXPECT_EQ(r.version, "HTTP/1.1");
    EXPECT_EQ(r.headerBlock,
              curlLines(server) + kAcceptLine + refererLine(url) + kAcceptLanguageLine);
    EXPECT_EQ(r.body, "");
}

// The cases show that only post or POST is kept as given. Any other verb, an empty one or none at
// all goes out as GET. A given method string is overwritten with the verb sent.
TEST(HttpRequestClient, OnlyPostIsHonouredAndTheMethodIsUpdated) {
    LoopbackHttpServer server(okHandler());
    struct Case {
        std::optional<std::string> method;  // nullopt: left out
        const char* onTheWire;
    };
    const Case cases[] = {
        {"post", "post"}, {"POST", "POST"}, {"PUT", "GET"},
        {"get", "GET"},   {"", "GET"},      {std::nullopt, "GET"},
    };
    const std::string url = server.baseUrl() + "/m";
    std::size_t seen = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method.value_or("(left out)"));
        std::string method = c.method.value_or("");
        // Every case passes a body, so the GET cases show that a body is dropped along with its
        // Content-Type.
        const std::optional<std::string_view> body = std::string_view("k=v");
        EXPECT_EQ(HttpRequestClient().request(url, c.method ? &method : nullptr, std::nullopt,
                                              nullptr, body),
                  "ok");
        const auto requests = server.requests();
        // The server keeps every request, so counting them makes each case check exactly one new
        // one.
        ASSERT_EQ(requests.size(), ++seen);
        EXPECT_EQ(requests.back().method, c.onTheWire);
        const bool post = std::string(c.onTheWire) != "GET";
        EXPECT_EQ(requests.back().body, post ? "k=v" : "");
        EXPECT_EQ(requests.back().header("Content-Type").empty(), !post);
        if (c.method) {
            EXPECT_EQ(method, c.onTheWire);
        }
    }
}

// A default line is dropped when its name, colon and space occur anywhere in the caller's block,
// in any letter case. "Referer:x" has no space, so the default Referer still follows it. The
// caller's lines come first and the remaining defaults go behind them.
TEST(HttpRequestClient, CallerHeadersSuppressDefaultsByTheirExactTexts) {
    LoopbackHttpServer server(okHandler());
    const std::string url = server.baseUrl() + "/h";
    struct Case {
        const char* name;
        std::string given;
        std::string sent;  // the whole block behind libcurl's own lines
    };
    const Case cases[] = {
        {"language in small letters", "accept-language: en\r\n",
         "accept-language: en\r\n" + kAcceptLine + refererLine(url)},
        {"referer without a space", "Referer:x\r\n",
         "Referer:x\r\n" + kAcceptLine + refererLine(url) + kAcceptLanguageLine},
        {"own accept", "Accept: text/html\r\n",
         "Accept: text/html\r\n" + refererLine(url) + kAcceptLanguageLine},
        // "Accept: " inside a value suppresses the default line, and libcurl adds none either.
        {"accept text in a value", "X-Note: Accept: none\r\n",
         "X-Note: Accept: none\r\n" + refererLine(url) + kAcceptLanguageLine},
        {"all three given", "ACCEPT: a\r\nREFERER: b\r\nACCEPT-LANGUAGE: c\r\n",
         "ACCEPT: a\r\nREFERER: b\r\nACCEPT-LANGUAGE: c\r\n"},
    };
    std::size_t seen = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string headers = c.given;
        EXPECT_EQ(HttpRequestClient().request(url, nullptr, std::nullopt, &headers), "ok");
        // The caller's string comes back as the whole block the client sent behind libcurl's
        // lines.
        EXPECT_EQ(headers, c.sent);
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), ++seen);
        EXPECT_EQ(requests.back().headerBlock, curlLines(server) + c.sent);
    }
}

// Both an empty body and no body count as empty here.
TEST(HttpRequestClient, PostWithAnEmptyBodyGetsNoContentLinesOfOurs) {
    LoopbackHttpServer server(okHandler());
    const std::string url = server.baseUrl() + "/p";
    for (const std::optional<std::string_view> body :
         {std::optional<std::string_view>(""), std::optional<std::string_view>()}) {
        SCOPED_TRACE(body ? "given empty" : "left out");
        std::string method = "POST";
        std::string headers;
        EXPECT_EQ(HttpRequestClient().request(url, &method, std::nullopt, &headers, body), "ok");
        EXPECT_EQ(headers, kAcceptLine + refererLine(url) + kAcceptLanguageLine);
        const HttpRequest r = server.requests().back();
        EXPECT_EQ(r.method, "POST");
        // libcurl states the empty body's length itself; no Content-Type of anyone's.
        EXPECT_EQ(r.headerBlock, curlLines(server) + kAcceptLine + refererLine(url) +
                                     kAcceptLanguageLine + "Content-Length: 0\r\n");
        EXPECT_EQ(r.body, "");
    }
}

// The body is six ASCII bytes and two double-byte bytes, eight in all. The caller's own
// Content-Type does not stop the client from adding the form type after the defaults.
TEST(HttpRequestClient, PostWithABodyAddsContentTypeAndLength) {
    LoopbackHttpServer server(okHandler());
    const std::string url = server.baseUrl() + "/p";
    std::string method = "POST";
    std::string headers = "Content-Type: text/plain\r\n";
    const std::string body = "a=1&b=\xD2\xF4";

    EXPECT_EQ(HttpRequestClient().request(url, &method, std::nullopt, &headers, body), "ok");

    const std::string block = "Content-Type: text/plain\r\n" + kAcceptLine + refererLine(url) +
                              kAcceptLanguageLine +
                              "Content-Type: application/x-www-form-urlencoded\r\n"
                              "Content-Length: 8\r\n";
    EXPECT_EQ(headers, block);
    const HttpRequest r = server.requests().back();
    EXPECT_EQ(r.headerBlock, curlLines(server) + block);
    EXPECT_EQ(r.body, body);
}

// At 1100 KiB the body is far above the size at which libcurl would add Expect: 100-continue; the
// client keeps that header out.
TEST(HttpRequestClient, LargePostIsSentWithoutExpectContinue) {
    LoopbackHttpServer server(okHandler());
    std::string method = "POST";
    const std::string body(1100 * 1024, 'b');

    EXPECT_EQ(HttpRequestClient().request(server.baseUrl() + "/big", &method, std::nullopt, nullptr,
                                          body),
              "ok");

    const HttpRequest r = server.requests().back();
    EXPECT_EQ(r.header("Expect"), "");
    EXPECT_EQ(r.header("Content-Length"), std::to_string(body.size()));
    EXPECT_EQ(r.body, body);
}

TEST(HttpRequestClient, SpaceHashAndDoubleByteCharactersAreEncodedOnTheWire) {
    LoopbackHttpServer server(okHandler());
    // "音" in code page 936 goes out as its UTF-8 bytes; "%zz", "/../" and "//" stay as written.
    const std::string url = server.baseUrl() + "//a b/../c#d%zz?w=\xD2\xF4 x";
    // On the wire each space becomes %20 and "#" becomes %23, so nothing is cut as a fragment. The
    // two code page 936 bytes go out as three UTF-8 bytes, while the Referer keeps the URL exactly
    // as given.
    EXPECT_EQ(HttpRequestClient().request(url), "ok");
    const HttpRequest r = server.requests().back();
    EXPECT_EQ(r.target, "//a%20b/../c%23d%zz?w=%E9%9F%B3%20x");
    EXPECT_EQ(r.header("Referer"), url);
}

// The 3000-byte header line checks that long headers are kept whole. "stale" is replaced, not
// added to, by everything from the status line through the blank line.
TEST(HttpRequestClient, ResponseHeadersAreTheWholeRawBlock) {
    const std::string longValue(3000, 'v');
    const std::string head = "HTTP/1.1 200 OK\r\nX-Long: " + longValue +
                             "\r\nContent-Length: 4\r\nConnection: close\r\n\r\n";
    LoopbackHttpServer server(LoopbackHttpServer::reply(head + "body"));
    std::string responseHeaders = "stale";

    EXPECT_EQ(HttpRequestClient().request(server.baseUrl() + "/", nullptr, std::nullopt, nullptr,
                                          std::nullopt, &responseHeaders),
              "body");
    EXPECT_EQ(responseHeaders, head);
}

// A 404 body is returned like any other. Reading stops at the first zero byte: "before\0after"
// gives "before", and a leading zero gives the empty text.
TEST(HttpRequestClient, ErrorPagesComeBackAndABodyEndsAtItsFirstZeroByte) {
    const std::string body("before\0after", 12);
    LoopbackHttpServer server(LoopbackHttpServer::reply(LoopbackHttpServer::response(404, body)));
    EXPECT_EQ(HttpRequestClient().request(server.baseUrl() + "/"), "before");

    LoopbackHttpServer leadingZero(
        LoopbackHttpServer::reply(LoopbackHttpServer::response(200, std::string("\0x", 2))));
    EXPECT_EQ(HttpRequestClient().request(leadingZero.baseUrl() + "/"), "");
}

// The given proxy gets the absolute URL with its space encoded, while Host still names the
// target's host and port.
TEST(HttpRequestClient, AGivenProxyReceivesTheAbsoluteUrl) {
    LoopbackHttpServer proxy(okHandler("via proxy"));
    const std::string url = "http://music.example.invalid:8080/s?w=a b";

    EXPECT_EQ(HttpRequestClient().request(url, nullptr, proxy.hostPort()), "via proxy");

    const auto requests = proxy.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "http://music.example.invalid:8080/s?w=a%20b");
    // Through a proxy libcurl adds Proxy-Connection of its own.
    EXPECT_EQ(requests[0].headerBlock, "Host: music.example.invalid:8080\r\n" + kUserAgentLine +
                                           "Proxy-Connection: Keep-Alive\r\n" + kAcceptLine +
                                           refererLine(url) + kAcceptLanguageLine);
}

// All three proxy variables point at a server that must see no request.
TEST(HttpRequestClient, WithoutAGivenProxyTheEnvironmentIsIgnored) {
    LoopbackHttpServer target(okHandler("direct"));
    LoopbackHttpServer environmentProxy(okHandler("via proxy"));
    const ScopedEnv lower("http_proxy", environmentProxy.baseUrl());
    const ScopedEnv upper("HTTP_PROXY", environmentProxy.baseUrl());
    const ScopedEnv all("ALL_PROXY", environmentProxy.baseUrl());
    const ScopedEnv none("no_proxy", "");

    EXPECT_EQ(HttpRequestClient().request(target.baseUrl() + "/d"), "direct");
    // A proxy given empty names no proxy: the request goes direct as well.
    EXPECT_EQ(HttpRequestClient().request(target.baseUrl() + "/e", nullptr, ""), "direct");

    EXPECT_EQ(target.requests().size(), 2u);
    EXPECT_TRUE(environmentProxy.requests().empty());
}

// The first call warms libcurl up; the second must leave the descriptor count where it was. Its
// stale response headers must also be cleared to the empty text.
TEST(HttpRequestClient, RefusedConnectionGivesTheEmptyTextAndLeavesNoDescriptorOpen) {
    const test::RefusingPort refusing;
    const std::string url = refusing.baseUrl() + "/x";
    // One call first, so that libcurl's one-time set-up is not counted.
    EXPECT_EQ(HttpRequestClient().request(url), "");

    const std::size_t before = openDescriptorCount();
    std::string responseHeaders = "stale";
    EXPECT_EQ(HttpRequestClient().request(url, nullptr, std::nullopt, nullptr, std::nullopt,
                                          &responseHeaders),
              "");
    EXPECT_EQ(responseHeaders, "");
    EXPECT_EQ(openDescriptorCount(), before);
}

// Each URL is refused before any connection: ports out of range, a user part, and a query ahead of
// the port, which stays in the host as in the split test. The last URL has an empty host.
TEST(HttpRequestClient, UnusableHostOrPortGivesTheEmptyTextWithoutARequest) {
    LoopbackHttpServer server(okHandler());
    const std::string port = std::to_string(server.port());
    const std::string urls[] = {"http://127.0.0.1:99999/x", "http://127.0.0.1:-1/x",
                                "http://user@127.0.0.1:" + port + "/x",
                                "http://127.0.0.1?x=1:" + port, "http:///x"};
    for (const std::string& url : urls) {
        SCOPED_TRACE(url);
        EXPECT_EQ(HttpRequestClient().request(url), "");
    }
    EXPECT_TRUE(server.requests().empty());
}

// The page fetcher's cap holds here too: a body at it comes back whole; one byte more fails
// the request, which gives nothing and tells the host why, with a length announced or not.
TEST(HttpRequestClient, BodyOverThePageCapFailsTheRequest) {
    // The note recorded on failure, compared exactly.
    const std::string over = "fail page over the size limit";
    const struct {
        const char* name;
        std::size_t bodyBytes;
        bool announced;  // Content-Length, or a body up to the close
        std::vector<std::string> notes;
    } cases[] = {
        {"at the cap", frame::kMaxBodyBytes, true, {}},
        {"one byte over", frame::kMaxBodyBytes + 1, true, {over}},
        {"over, up to the close", 2 * frame::kMaxBodyBytes, false, {over}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string body(c.bodyBytes, 's');
        LoopbackHttpServer server(LoopbackHttpServer::reply(
            c.announced ? LoopbackHttpServer::response(200, body)
                        : "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body));
        // Clears notes left over from earlier cases, so only this request's notes are compared.
        test::takeRecordedNotes();
        // In the last case no Content-Length is sent, so the overrun can only be seen while
        // reading up to the close.
        const std::string answer = HttpRequestClient().request(server.baseUrl() + "/songs");
        // Compared without printing 32 MiB when they differ.
        const bool whole = c.notes.empty();
        // The size is compared first, and the contents only as a bool, so a mismatch never prints
        // the whole body.
        EXPECT_EQ(answer.size(), whole ? body.size() : 0u);
        EXPECT_TRUE(!whole || answer == body);
        EXPECT_EQ(test::takeRecordedNotes(), c.notes);
    }
}

TEST(HttpRequestClient, ASilentExchangeEndsWithTheBytesReceivedSoFar) {
    // Promises 100 bytes, sends 5, then says nothing until the client gives up.
    LoopbackHttpServer server([](const HttpRequest&, int socket) {
        LoopbackHttpServer::sendAll(
            socket, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\nfirst");
        char buffer[64];
        pollfd p{socket, POLLIN, 0};
        while (poll(&p, 1, 50) >= 0) {
            if ((p.revents & (POLLIN | POLLHUP)) != 0 &&
                recv(socket, buffer, sizeof buffer, 0) <= 0) {
                return;
            }
        }
    });
    // The client's 300 ms limit ends the wait, and the 5 bytes received so far come back as the
    // answer.
    const HttpRequestClient client(std::chrono::milliseconds(300));
    EXPECT_EQ(client.request(server.baseUrl() + "/slow"), "first");
}

}  // namespace
}  // namespace varnook
