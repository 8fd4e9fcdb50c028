// The music engine's own HTTP client against servers that misbehave. Its 18 s limit is a
// silence limit (no byte received or sent for that long), as the receive time-out it stands
// for: a trickle that keeps coming is not cut, a stall is; only the transfer limit (120 s)
// ends a trickle. Tests pass short limits.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engines/music_search/http_request_client.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/recorded_notes.h"

namespace varnook {
namespace {

using engines::HttpRequestClient;
using test::HttpRequest;
using test::LoopbackHttpServer;

constexpr std::chrono::milliseconds kLimit{300};

// Sends `text` a byte at a time, `gap` apart; false when the client has gone.
bool trickle(int socket, const std::string& text, std::chrono::milliseconds gap) {
    for (const char c : text) {
        std::this_thread::sleep_for(gap);
        if (!LoopbackHttpServer::sendAll(socket, std::string(1, c))) {
            return false;
        }
    }
    return true;
}

// Keeps the connection open without a word until the client closes it.
void staySilent(int socket) {
    char buffer[256];
    pollfd p{socket, POLLIN, 0};
    while (poll(&p, 1, 50) >= 0) {
        if ((p.revents & (POLLIN | POLLHUP)) != 0 && recv(socket, buffer, sizeof buffer, 0) <= 0) {
            return;
        }
    }
}

TEST(MusicClientHostile, TrickleFasterThanTheLimitIsReadToTheEnd) {
    // Twelve bytes, one every 100 ms: 1.2 s in all, four times the limit, never silent for
    // as long as it.
    LoopbackHttpServer server([](const HttpRequest&, int socket) {
        if (LoopbackHttpServer::sendAll(socket, "HTTP/1.1 200 OK\r\nContent-Length: 12\r\n\r\n")) {
            trickle(socket, "twelve bytes", std::chrono::milliseconds(100));
        }
    });
    const HttpRequestClient client(kLimit);
    EXPECT_EQ(client.request(server.baseUrl() + "/trickle"), "twelve bytes");
}

TEST(MusicClientHostile, TrickleThatStallsEndsAfterTheLimitWithWhatCame) {
    LoopbackHttpServer server([](const HttpRequest&, int socket) {
        if (LoopbackHttpServer::sendAll(socket, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n") &&
            trickle(socket, "abc", std::chrono::milliseconds(100))) {
            staySilent(socket);
        }
    });
    const HttpRequestClient client(kLimit);
    EXPECT_EQ(client.request(server.baseUrl() + "/stall"), "abc");
}

// A trickle that is never silent for as long as the silence limit still ends at the transfer
// limit, with what came before it, and the host hears that limit, not silence, ended it.
TEST(MusicClientHostile, TrickleEndsAtTheTransferLimitWithWhatCame) {
    const std::string song(100, 'x');  // ten seconds of it
    LoopbackHttpServer server([&song](const HttpRequest&, int socket) {
        if (LoopbackHttpServer::sendAll(socket, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n")) {
            trickle(socket, song, std::chrono::milliseconds(100));
        }
    });
    const HttpRequestClient client(
        frame::WaitLimits{std::chrono::seconds(18), kLimit, std::chrono::milliseconds(1000)});
    test::takeRecordedNotes();
    const std::string answer = client.request(server.baseUrl() + "/trickle");
    EXPECT_FALSE(answer.empty());
    EXPECT_LT(answer.size(), song.size());
    EXPECT_TRUE(song.starts_with(answer)) << answer;
    EXPECT_EQ(test::takeRecordedNotes(),
              std::vector<std::string>{"fail the transfer took over 1 s"});
}

TEST(MusicClientHostile, BrokenAnswersGiveWhatCameBeforeTheBreak) {
    const struct {
        const char* name;
        std::string raw;
        std::string body;
    } cases[] = {
        {"closes in the middle of the body",
         "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\nsong list, cut", "song list, cut"},
        {"broken chunked encoding",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nsong\r\nzz\r\nmore\r\n",
         "song"},
        {"a body of zero bytes only", LoopbackHttpServer::response(200, std::string(4096, '\0')),
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackHttpServer server(LoopbackHttpServer::reply(c.raw));
        const HttpRequestClient client(kLimit);
        EXPECT_EQ(client.request(server.baseUrl() + "/x"), c.body);
        EXPECT_EQ(server.requests().size(), 1u);
    }
}

}  // namespace
}  // namespace varnook
