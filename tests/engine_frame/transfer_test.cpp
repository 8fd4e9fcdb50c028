// The frame transfer against a loopback server, for what neither of its callers shows: a
// handle kept by its thread carries nothing from one exchange into the next, and an interim
// response's header lines are not kept.
#include <gtest/gtest.h>

#include <string>

#include "engine_frame/transfer.h"
#include "tests/support/loopback_http_server.h"

namespace varnook::frame {
namespace {

using test::LoopbackHttpServer;

TransferRequest directRequest(const std::string& url) {
    TransferRequest request;
    request.url = url;
    request.proxyChoice = ProxyChoice::Direct;
    return request;
}

TEST(Transfer, AKeptHandleStartsEachExchangeFromTheDefaults) {
    LoopbackHttpServer server(LoopbackHttpServer::reply(LoopbackHttpServer::response(200, "ok")));
    TransferRequest first = directRequest(server.baseUrl() + "/first");
    first.connection = Connection::KeptByThread;
    first.post = TransferRequest::Post{"post", "a=1"};
    first.headerLines = {"X-Carried: yes"};
    first.userAgent = "Carried/1";
    TransferRequest second = directRequest(server.baseUrl() + "/second");
    second.connection = Connection::KeptByThread;

    EXPECT_EQ(transfer(first).body, "ok");
    const TransferResponse response = transfer(second);

    EXPECT_EQ(response.end, TransferEnd::Done);
    EXPECT_EQ(response.body, "ok");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "post");
    EXPECT_EQ(requests[0].header("X-Carried"), "yes");
    EXPECT_EQ(requests[1].method, "GET");
    EXPECT_EQ(requests[1].target, "/second");
    EXPECT_EQ(requests[1].header("X-Carried"), "");
    EXPECT_EQ(requests[1].header("User-Agent"), "");
    EXPECT_EQ(requests[1].body, "");
}

TEST(Transfer, OnlyTheFinalResponsesHeaderBlockIsKept) {
    const std::string finalBlock =
        "HTTP/1.1 200 OK\r\nX-Final: 1\r\nContent-Length: 2\r\nConnection: close\r\n\r\n";
    LoopbackHttpServer server(LoopbackHttpServer::reply(
        "HTTP/1.1 100 Continue\r\nX-Interim: 1\r\n\r\n" + finalBlock + "ok"));
    TransferRequest request = directRequest(server.baseUrl() + "/");
    request.keepResponseHeaders = true;

    const TransferResponse response = transfer(request);

    EXPECT_EQ(response.end, TransferEnd::Done);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "ok");
    EXPECT_EQ(response.headerBlock, finalBlock);
}

}  // namespace
}  // namespace varnook::frame
