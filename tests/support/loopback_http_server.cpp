/*
 * Implements a small threaded HTTP/1.1 test server. The constructor binds loopback, records the
 * real port and starts acceptLoop(), which polls the listener every 50 ms and starts a serve()
 * thread for each connection. serve() parses one request with readRequest, records it under
 * m_mutex, hands the socket to the handler and then closes it. Destruction sets m_stopping, which
 * ends the accept loop and any read still waiting in readRequest, and then joins every connection
 * thread, so a handler that never returns blocks the destructor.
 */
#include "tests/support/loopback_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <strings.h>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace varnook::test {
namespace {

// Reads one request (headers and a Content-Length body). False when the peer sent none.
bool readRequest(int socket, HttpRequest& request, const std::atomic<bool>& stopping) {
    std::string data;
    std::size_t headerEnd = std::string::npos;
    char buffer[8192];
    // Polls in 100 ms slices so that a stopping server gives up on a silent client. Each call
    // appends the bytes of one recv and returns false on close, error or stop.
    auto readMore = [&]() {
        while (!stopping.load()) {
            pollfd p{socket, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) {
                continue;
            }
            const ssize_t got = recv(socket, buffer, sizeof buffer, 0);
            if (got <= 0) {
                return false;
            }
            data.append(buffer, static_cast<std::size_t>(got));
            return true;
        }
        return false;
    };
    // The headers end at the first blank line; body bytes that arrived together with them stay in
    // `data` after headerEnd.
    while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
        if (!readMore()) {
            return false;
        }
    }
    const std::size_t lineEnd = data.find("\r\n");
    const std::string requestLine = data.substr(0, lineEnd);
    const std::size_t s1 = requestLine.find(' ');
    // The method ends at the first space and the version starts after the last one, so a target
    // with spaces stays whole: "GET /a b HTTP/1.1" gives the target "/a b". A line with a single
    // space (s1 == s2) is rejected.
    const std::size_t s2 = requestLine.rfind(' ');
    if (s1 == std::string::npos || s2 == s1) {
        return false;
    }
    request.method = requestLine.substr(0, s1);
    request.target = requestLine.substr(s1 + 1, s2 - s1 - 1);
    request.version = requestLine.substr(s2 + 1);
    // Spans from after the request line through the CR LF of the last header line, leaving out the
    // blank line. For "GET / HTTP/1.1\r\nA: 1\r\n\r\n", lineEnd is 14 and headerEnd is 20, which
    // gives "A: 1\r\n".
    request.headerBlock = data.substr(lineEnd + 2, headerEnd + 2 - (lineEnd + 2));
    std::size_t pos = 0;
    while (pos < request.headerBlock.size()) {
        const std::size_t end = request.headerBlock.find("\r\n", pos);
        const std::string line = request.headerBlock.substr(pos, end - pos);
        pos = end + 2;
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) {
            continue;
        }
        std::string value = line.substr(colon + 1);
        // Only leading spaces are removed; tabs and trailing whitespace stay in the value.
        while (!value.empty() && value.front() == ' ') {
            value.erase(0, 1);
        }
        request.headers.emplace_back(line.substr(0, colon), value);
    }
    const std::string length = request.header("Content-Length");
    // With no Content-Length the body is empty; chunked bodies are not decoded.
    const std::size_t want = length.empty() ? 0 : std::stoul(length);
    std::string rest = data.substr(headerEnd + 4);
    while (rest.size() < want) {
        const std::size_t before = data.size();
        if (!readMore()) {
            break;
        }
        // readMore appends to `data`, so everything past `before` is exactly the new bytes.
        rest.append(data, before, std::string::npos);
    }
    // A peer that closes early leaves a shorter body, and bytes beyond Content-Length are cut off.
    request.body = rest.substr(0, want);
    return true;
}

}  // namespace

std::string HttpRequest::header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
        // The first match in the order the headers were sent wins.
        if (strcasecmp(key.c_str(), name.c_str()) == 0) {
            return value;
        }
    }
    return {};
}

LoopbackHttpServer::LoopbackHttpServer(Handler handler, std::uint16_t port)
    : m_handler(std::move(handler)) {
    m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listener < 0) {
        throw std::runtime_error("socket failed");
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    socklen_t size = sizeof address;
    if (bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(m_listener, 64) != 0 ||
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        close(m_listener);
        throw std::runtime_error("cannot listen on loopback");
    }
    // Reading the port back covers port 0, where the system chooses the port.
    m_port = ntohs(address.sin_port);
    m_acceptor = std::thread([this] { acceptLoop(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    // Setting the flag first lets acceptLoop exit within one 50 ms poll. Only after that join can
    // m_connections stop growing, so the swap under the lock catches every thread.
    m_stopping = true;
    m_acceptor.join();
    std::vector<std::thread> connections;
    {
        std::lock_guard lock(m_mutex);
        connections.swap(m_connections);
    }
    for (auto& t : connections) {
        t.join();
    }
    close(m_listener);
}

std::string LoopbackHttpServer::hostPort() const {
    return "127.0.0.1:" + std::to_string(m_port);
}

std::string LoopbackHttpServer::baseUrl() const {
    return "http://" + hostPort();
}

std::vector<HttpRequest> LoopbackHttpServer::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void LoopbackHttpServer::acceptLoop() {
    while (!m_stopping.load()) {
        pollfd p{m_listener, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) {
            continue;
        }
        const int client = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            continue;
        }
        std::lock_guard lock(m_mutex);
        // The thread is stored so the destructor can join it. Finished threads are not removed, so
        // the list grows by one for every connection over the server's life.
        m_connections.emplace_back([this, client] { serve(client); });
    }
}

void LoopbackHttpServer::serve(int socket) {
    HttpRequest request;
    if (readRequest(socket, request, m_stopping)) {
        {
            std::lock_guard lock(m_mutex);
            m_requests.push_back(request);
        }
        m_handler(request, socket);
    }
    shutdown(socket, SHUT_RDWR);
    close(socket);
}

std::string LoopbackHttpServer::response(int status, const std::string& body,
                                         const std::string& extraHeaders) {
    // The reason phrase is always "Status", and each line in extraHeaders must end with CR LF. For
    // example, response(404, "no") gives "HTTP/1.1 404 Status\r\nContent-Type:
    // text/html\r\nContent-Length: 2\r\nConnection: close\r\n\r\nno".
    return "HTTP/1.1 " + std::to_string(status) + " Status\r\n" + extraHeaders +
           "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
           body;
}

bool LoopbackHttpServer::sendAll(int socket, const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        // MSG_NOSIGNAL turns a send to a closed peer into an EPIPE error instead of a SIGPIPE that
        // would end the test process.
        const ssize_t n = send(socket, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

LoopbackHttpServer::Handler LoopbackHttpServer::reply(std::string rawResponse) {
    // The response text is moved into the handler once and sent unchanged for every request; a
    // failed send is ignored.
    return [rawResponse = std::move(rawResponse)](const HttpRequest&, int socket) {
        sendAll(socket, rawResponse);
    };
}

}  // namespace varnook::test
