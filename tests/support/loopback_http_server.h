#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace varnook::test {

struct HttpRequest {
    std::string method;
    std::string target;  // as sent: path and query, or an absolute URL through a proxy
    std::string version;
    std::string headerBlock;  // the raw header lines after the request line, CR LF included
    std::vector<std::pair<std::string, std::string>> headers;  // in order, names as sent
    std::string body;

    // The value of the first header of that name (ASCII case ignored); empty when absent.
    std::string header(const std::string& name) const;
};

// An HTTP/1.1 server on 127.0.0.1, on a port the system chooses (or a fixed one, for a
// private network namespace where nothing else can hold it), for tests only. Each
// connection is served on its own thread; the handler writes the raw response to the socket
// (so it may also misbehave: stall, trickle, close early). The connection is closed after
// the handler returns. Every request is recorded.
class LoopbackHttpServer {
public:
    using Handler = std::function<void(const HttpRequest& request, int socket)>;

    explicit LoopbackHttpServer(Handler handler, std::uint16_t port = 0);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    std::uint16_t port() const { return m_port; }
    // "127.0.0.1:<port>"
    std::string hostPort() const;
    // "http://127.0.0.1:<port>"
    std::string baseUrl() const;
    std::vector<HttpRequest> requests() const;
    // True once stop began: long-running handlers should give up.
    bool stopping() const { return m_stopping.load(); }

    // A whole response with Content-Length and Connection: close.
    static std::string response(int status, const std::string& body,
                                const std::string& extraHeaders = "Content-Type: text/html\r\n");
    // Writes all of `data` to the socket; false when the peer has gone.
    static bool sendAll(int socket, const std::string& data);
    // A handler that answers every request with the same response text.
    static Handler reply(std::string rawResponse);

private:
    void acceptLoop();
    void serve(int socket);

    Handler m_handler;
    int m_listener = -1;
    std::uint16_t m_port = 0;
    std::atomic<bool> m_stopping{false};
    mutable std::mutex m_mutex;
    std::vector<HttpRequest> m_requests;
    std::vector<std::thread> m_connections;
    std::thread m_acceptor;
};

}  // namespace varnook::test
